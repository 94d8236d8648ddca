/*
 * Keeps a UTF-8 copy of the text, so the pointer what() returns lives as long as the error.
 */
#include "kit/base/error.h"

namespace kit {

Error::Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

} // namespace kit
