#pragma once
// An error raised inside an event handler. It ends the handler; the kit's guard
// catches it, shows the error box with its text and lets the program go on.
#include <QString>
#include <exception>

namespace kit {

class Error : public std::exception {
public:
    explicit Error(QString text);
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace kit
