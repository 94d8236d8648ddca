#include "kit/base/text.h"

#include "kit/base/error.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kit {

Conversion::Conversion(const char *to, const char *from) : m_cd(iconv_open(to, from))
{
    if (m_cd == invalid())
        throw Error(u"文字コード %1 から %2 への変換がありません。"_s.arg(QLatin1StringView(from),
                                                                      QLatin1StringView(to)));
}

bool Conversion::convert(const char *&in, size_t &inLeft, char *&out, size_t &outLeft)
{
    char *src = const_cast<char *>(in); // iconv's signature; it does not write the input
    const bool ok = iconv(m_cd, &src, &inLeft, &out, &outLeft) != size_t(-1);
    in = src;
    return ok;
}

QString decodeCp932(const QByteArray &bytes)
{
    Conversion cp932("UTF-8", "CP932");
    // Every input byte gives at most three output bytes: a double-byte
    // character at most three, a single byte (half-width kana) at most three,
    // and an undecodable byte one U+FFFD of three.
    QByteArray utf8(3 * bytes.size(), Qt::Uninitialized);
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    char *out = utf8.data();
    size_t outLeft = size_t(utf8.size());
    while (inLeft > 0 && !cp932.convert(in, inLeft, out, outLeft)) {
        if ((errno != EILSEQ && errno != EINVAL) || outLeft < 3)
            break; // E2BIG cannot happen with the room given; stop rather than loop
        // A byte that starts no character here (or a lead byte at the end of
        // the kept bytes): U+FFFD for it, then go on with the next byte.
        std::memcpy(out, "\xEF\xBF\xBD", 3); // U+FFFD
        out += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        cp932.reset();
    }
    utf8.truncate(out - utf8.constData());
    return QString::fromUtf8(utf8);
}

QString decodeTeachersText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii && QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    return decodeCp932(bytes);
}

} // namespace kit
