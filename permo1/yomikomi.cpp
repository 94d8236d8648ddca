#include "permo1/yomikomi.h"

#include "kit/base/error.h"
#include "kit/base/numbers.h"
#include "kit/base/text.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace permo1 {

namespace {

using kit::Conversion;
using kit::decodeCp932;

// Bytes of a line kept for decoding. A character that takes one code page 932
// byte takes at most three in UTF-8 (half-width kana), one that takes two at
// most four, so kLineBytes code page 932 bytes come from at most 3 * kLineBytes
// bytes of either encoding; the rest leaves room for a character cut off at the
// end of the kept bytes, which then lies beyond the limit.
constexpr qsizetype kKeptBytes = 4 * kLineBytes;

constexpr qsizetype kChunkBytes = 64 * 1024;

const char kBom[] = "\xEF\xBB\xBF";
constexpr qsizetype kBomBytes = 3;

[[noreturn]] void raiseReadError(const QString &name, const QString &reason)
{
    if (name.isEmpty())
        throw kit::Error(u"ファイルを読めません。 %1"_s.arg(reason));
    throw kit::Error(u"ファイル %1 を読めません。 %2"_s.arg(name, reason));
}

[[noreturn]] void raiseTooLarge(const QString &name)
{
    raiseReadError(name, u"問題ファイルにしては大きすぎます（1 MB まで）。"_s);
}

// Undecodable bytes become U+FFFD, a character cut short at the end of the
// line too (stateless: a stateful decoder would hold those bytes back for a
// next call that never comes). A U+FEFF at the start of a line is a character
// here: only the file's own byte-order mark is dropped, before this.
QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

// text cut to at most n code page 932 bytes, whole characters only.
QString cutToCp932Bytes(const QString &text, int n)
{
    Conversion cp932("CP932", "UTF-8");
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                                    ? 2
                                    : 1;
        const QByteArray utf8 = QStringView(text).sliced(i, units).toUtf8();
        char encoded[8];
        const char *in = utf8.constData();
        size_t inLeft = size_t(utf8.size());
        char *out = encoded;
        size_t outLeft = sizeof encoded;
        int width = 2; // what code page 932 cannot write counts as a double-byte character
        if (text[i] == QChar::ReplacementCharacter)
            width = 1; // a stray byte of a code page 932 file took one byte there
        else if (cp932.convert(in, inLeft, out, outLeft))
            width = int(out - encoded);
        else
            cp932.reset();
        if (used + width > n)
            break;
        used += width;
        i += units;
    }
    return text.first(i);
}

// Tells whether a stream of bytes, fed in pieces, is valid UTF-8 (no overlong
// forms, surrogates or code points above U+10FFFF) and whether it holds a
// byte that is not ASCII.
class Utf8Check {
public:
    void feed(const char *p, const char *end)
    {
        for (; p < end && m_valid; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            if (m_need == 0) {
                if (b < 0x80)
                    continue;
                m_nonAscii = true;
                m_lo = 0x80;
                m_hi = 0xBF;
                if (b >= 0xC2 && b <= 0xDF) {
                    m_need = 1;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    m_need = 2;
                    if (b == 0xE0)
                        m_lo = 0xA0;
                    else if (b == 0xED)
                        m_hi = 0x9F;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    m_need = 3;
                    if (b == 0xF0)
                        m_lo = 0x90;
                    else if (b == 0xF4)
                        m_hi = 0x8F;
                } else {
                    m_valid = false;
                }
            } else if (b < m_lo || b > m_hi) {
                m_valid = false;
            } else {
                m_lo = 0x80;
                m_hi = 0xBF;
                --m_need;
            }
        }
    }

    // Valid UTF-8 that is not plain ASCII, ending on a whole character.
    bool isUtf8Text() const { return m_valid && m_need == 0 && m_nonAscii; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_need = 0; // continuation bytes still to come
    unsigned char m_lo = 0x80;
    unsigned char m_hi = 0xBF;
};

QStringList readLines(QIODevice &device, const QString &name)
{
    if (!device.isReadable())
        raiseReadError(name, device.errorString());

    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    // Fills chunk from offset have; the count of bytes now in it.
    auto fill = [&](qsizetype have) {
        const qint64 got = device.read(chunk.data() + have, chunk.size() - have);
        if (got < 0)
            raiseReadError(name, device.errorString());
        total += got;
        if (total > kMaxFileBytes)
            raiseTooLarge(name);
        return have + qsizetype(got);
    };

    // The byte-order mark is looked for in the first three bytes, however the
    // device hands them out.
    qsizetype size = 0;
    qsizetype before = -1;
    while (size < kBomBytes && size != before) {
        before = size;
        size = fill(size);
    }
    const bool bom = size >= kBomBytes && std::memcmp(chunk.constData(), kBom, kBomBytes) == 0;

    QList<QByteArray> raw; // the kept bytes of each line, CRs dropped
    raw.reserve(kTableLines);
    QByteArray line;
    Utf8Check utf8;
    const char *p = chunk.constData() + (bom ? kBomBytes : 0);
    while (size > 0) {
        const char *end = chunk.constData() + size;
        while (p < end) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *lineEnd = lf ? lf : end;
            for (const char *q = p; q < lineEnd && line.size() < kKeptBytes; ++q) {
                if (*q != '\r')
                    line.append(*q);
            }
            const char *next = lf ? lf + 1 : end;
            if (!bom)
                utf8.feed(p, next);
            p = next;
            if (lf) {
                raw.append(line);
                line.clear();
                if (raw.size() == kTableLines)
                    break;
            }
        }
        if (raw.size() == kTableLines)
            break;
        size = fill(0);
        p = chunk.constData();
    }
    // The last line needs no line end, but a line end at the very end makes
    // no empty line after it; an empty file is one empty line.
    if (raw.size() < kTableLines && (!line.isEmpty() || raw.isEmpty()))
        raw.append(line);

    const bool asUtf8 = bom || utf8.isUtf8Text();
    QStringList lines;
    lines.reserve(raw.size());
    for (const QByteArray &bytes : std::as_const(raw))
        lines.append(cutToCp932Bytes(asUtf8 ? decodeUtf8(bytes) : decodeCp932(bytes), kLineBytes));
    return lines;
}

} // namespace

QStringList readProblemLines(const QString &filename)
{
    const QString name = QFileInfo(filename).absoluteFilePath();
    // Opened without waiting, then looked at before anything is read: opening
    // a FIFO would wait until something writes into it, and a device such as
    // /dev/zero never ends.
    const int fd = ::open(QFile::encodeName(filename).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        raiseReadError(name, qt_error_string(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseReadError(name, file.errorString());
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        raiseReadError(name, qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        raiseReadError(name, u"ふつうのファイルではありません。"_s);
    if (st.st_size > kMaxFileBytes)
        raiseTooLarge(name);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        raiseReadError(name, qt_error_string(errno));
    return readLines(file, name);
}

QStringList readProblemLines(QIODevice &device)
{
    const auto *file = qobject_cast<QFileDevice *>(&device);
    return readLines(device, file ? QFileInfo(file->fileName()).absoluteFilePath() : QString());
}

LoadOutcome yomikomi(const QString &filename, MondaiTable &mondai)
{
    // Everything is read before anything is stored, so a file that fails to
    // read, or one with a count the drill cannot use, leaves the table as it was.
    const QStringList lines = readProblemLines(filename);
    int errpos = 0;
    const qint32 count = kit::seisuyomu(lines.value(1), errpos);
    if (count < 1 || count > kMaxProblems)
        return LoadOutcome::CountOutOfRange;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Record &record = mondai[size_t(i / 2)]; // line i + 1
        (i % 2 == 0 ? record.mondaibun : record.kotaebun) = lines[i];
    }
    return LoadOutcome::Loaded;
}

} // namespace permo1
