#pragma once
// Reading the texts teachers write (problem files, class lists): UTF-8 or code
// page 932 (Shift-JIS with the Windows extensions), through glibc's iconv,
// which always has CP932 (Qt's own codecs have none without ICU).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <iconv.h>

namespace kit {

// An iconv conversion, closed when it goes out of scope. Throws kit::Error
// when glibc has no such conversion.
class Conversion {
public:
    Conversion(const char *to, const char *from);
    ~Conversion() { iconv_close(m_cd); }
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    // Converts as much of in as it can into out, advancing both; false on an
    // error, with errno set (EILSEQ, EINVAL or E2BIG).
    bool convert(const char *&in, size_t &inLeft, char *&out, size_t &outLeft);
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_cd;
};

// Code page 932 bytes as text; a byte that starts no character is read as U+FFFD.
QString decodeCp932(const QByteArray &bytes);

// A whole teacher's file: UTF-8 when it starts with the byte-order mark
// (dropped) or its bytes are valid UTF-8 and not all ASCII, else code page 932.
QString decodeTeachersText(const QByteArray &bytes);

} // namespace kit
