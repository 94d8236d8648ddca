// Fuzz target for the problem-file loader of the file-driven drill
// (permo1/yomikomi.h): any bytes, of any length, as a problem file.
//
// The bytes are read three ways: from a QBuffer, from a device that hands them
// out a few at a time, and from a file into a problem table with yomikomi.
// The lines must be what a plain reference makes of the bytes (split at LF,
// CRs dropped, UTF-8 or code page 932, each cut to the bytes a line may take),
// the same all three ways; the table must change exactly where the file
// reaches, and not at all when the count cannot be used. A broken property
// prints what broke and traps, so libFuzzer keeps the input. Memory is bounded
// by running with -rss_limit_mb / -malloc_limit_mb.
#include "expect.h"
#include "kit/base/error.h"
#include "kit/base/numbers.h"
#include "permo1/yomikomi.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString show(const QString &t)
{
    QString s = u"\""_s + t + u"\" ["_s;
    for (QChar c : t)
        s += QString::number(c.unicode(), 16) + u' ';
    return s + u']';
}

// ------------------------------------------------------------ the reference

// Bytes of one character in code page 932: ASCII and half-width katakana take
// one (glibc also writes the yen sign and the overline as 0x5C and 0x7E), as
// does U+FFFD, which stands for one stray byte of a code page 932 file;
// everything else takes two, or cannot be written and counts as two.
int cp932Width(char32_t c)
{
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) || c == 0xFFFD || c == 0xA5 || c == 0x203E)
        return 1;
    return 2;
}

int cp932Bytes(const QString &s)
{
    int bytes = 0;
    for (char32_t c : s.toUcs4())
        bytes += cp932Width(c);
    return bytes;
}

// The longest run of whole characters from the start of s that fits in n bytes.
QString cutTo(const QString &s, int n)
{
    int used = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
        used += cp932Width(c);
        if (used > n)
            break;
        i += pair ? 2 : 1;
    }
    return s.first(i);
}

// The whole line, not only what the loader keeps, as code page 932 through
// glibc: a byte that starts no character there stands for U+FFFD.
QString decodeCp932(const QByteArray &bytes)
{
    static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    EXPECT(cd != reinterpret_cast<iconv_t>(-1), u"no CP932 in glibc"_s);
    QString out;
    char16_t buf[8];
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char *o = reinterpret_cast<char *>(buf);
        size_t oLeft = sizeof buf;
        char *before = in;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out += QStringView(buf, (reinterpret_cast<char16_t *>(o) - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            out += QChar::ReplacementCharacter;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r == size_t(-1) && in == before && o == reinterpret_cast<char *>(buf)) {
            broken("iconv makes no progress", QString());
        }
    }
    return out;
}

// UTF-8 through Qt; a byte-order mark at the start of a line is a character
// (fromUtf8 would drop it, so a letter goes in front and comes off again).
QString decodeUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8("a" + bytes).mid(1);
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Qt turns whatever is not valid UTF-8 into U+FFFD, so only valid bytes
    // come back unchanged.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool isAscii(const QByteArray &bytes)
{
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
}

// What the loader should make of the bytes, written out plainly.
QStringList expectedLines(const QByteArray &file)
{
    const bool bom = file.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? file.mid(3) : file;

    // The lines without their CRs; a last line with nothing but CRs is none.
    QList<QByteArray> raw;
    qsizetype start = 0;
    qsizetype readTo = body.size(); // the bytes the loader gets to see
    while (raw.size() < permo1::kTableLines) {
        const qsizetype lf = body.indexOf('\n', start);
        if (lf < 0) {
            const QByteArray last = body.mid(start).replace('\r', QByteArray());
            if (!last.isEmpty() || raw.isEmpty())
                raw.append(last);
            break;
        }
        raw.append(body.mid(start, lf - start).replace('\r', QByteArray()));
        start = lf + 1;
        if (raw.size() == permo1::kTableLines)
            readTo = start;
    }

    const QByteArray seen = body.first(readTo);
    const bool utf8 = bom || (isValidUtf8(seen) && !isAscii(seen));
    QStringList lines;
    for (const QByteArray &bytes : raw)
        lines.append(cutTo(utf8 ? decodeUtf8(bytes) : decodeCp932(bytes), permo1::kLineBytes));
    return lines;
}

// --------------------------------------------------------------- the devices

// A sequential device that gives at most `piece` bytes per read, as a pipe
// or a slow file system might.
class Trickle : public QIODevice {
public:
    Trickle(const QByteArray &bytes, qsizetype piece) : m_bytes(bytes), m_piece(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(qMin(maxSize, qint64(m_piece)), qint64(m_bytes.size() - m_pos));
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qsizetype m_piece;
    qsizetype m_pos = 0;
};

QStringList readFrom(QIODevice &device, const char *how)
{
    try {
        return permo1::readProblemLines(device);
    } catch (const kit::Error &e) {
        broken(how, e.text());
    }
}

void checkLines(const QStringList &lines, const QStringList &expected, const char *how)
{
    EXPECT(lines.size() >= 1 && lines.size() <= permo1::kTableLines,
           QString::fromLatin1(how) + u" lines "_s + QString::number(lines.size()));
    for (const QString &line : lines)
        EXPECT(cp932Bytes(line) <= permo1::kLineBytes && !line.contains(u'\r') && !line.contains(u'\n'),
               QString::fromLatin1(how) + u' ' + show(line));
    EXPECT(lines.size() == expected.size(), QString::fromLatin1(how) + u" lines "_s + QString::number(lines.size()) +
                                                u" expected "_s + QString::number(expected.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT(lines[i] == expected[i], QString::fromLatin1(how) + u" line "_s + QString::number(i + 1) + u' ' +
                                            show(lines[i]) + u" expected "_s + show(expected[i]));
}

// ----------------------------------------------------------------- the table

std::string g_path;

// A table as an earlier file left it: every text marks its own place.
permo1::MondaiTable earlierTable()
{
    permo1::MondaiTable t;
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = {u"前の問題%1"_s.arg(i), u"前の答%1"_s.arg(i)};
    return t;
}

const QString &field(const permo1::MondaiTable &t, qsizetype line) // line 0-based
{
    const permo1::Record &r = t[std::size_t(line / 2)];
    return line % 2 == 0 ? r.mondaibun : r.kotaebun;
}

void checkTable(const QByteArray &bytes, const QStringList &lines)
{
    std::FILE *f = std::fopen(g_path.c_str(), "wb");
    EXPECT(f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size()) &&
               std::fclose(f) == 0,
           QString::fromLocal8Bit(g_path) + u" cannot be written"_s);

    static const permo1::MondaiTable before = earlierTable();
    permo1::MondaiTable table = before;
    permo1::LoadOutcome outcome{};
    try {
        outcome = permo1::yomikomi(QString::fromLocal8Bit(g_path), table);
    } catch (const kit::Error &e) {
        broken("yomikomi raised", e.text());
    }
    std::remove(g_path.c_str()); // nothing is left behind when a later input stops the run

    int errpos = 0;
    const qint32 count = kit::seisuyomu(lines.value(1), errpos);
    const bool usable = count >= 1 && count <= permo1::kMaxProblems;
    EXPECT((outcome == permo1::LoadOutcome::Loaded) == usable, u"count "_s + QString::number(count));
    if (!usable) {
        EXPECT(table == before, u"the table changed on count "_s + QString::number(count));
        return;
    }
    for (qsizetype i = 0; i < permo1::kTableLines; ++i) {
        const QString &want = i < lines.size() ? lines[i] : field(before, i);
        EXPECT(field(table, i) == want,
               u"table line "_s + QString::number(i + 1) + u' ' + show(field(table, i)) + u" expected "_s + show(want));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The file is written for every input: memory-backed /dev/shm keeps that
    // off the disk unless TMPDIR names a place.
    const char *dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(dir) + "/fuzz-yomikomi-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    close(fd);
    std::remove(name.c_str());
    g_path = name; // a name of our own; the file is made anew for each input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList expected = expectedLines(bytes);

    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QStringList lines = readFrom(buffer, "buffer");
    checkLines(lines, expected, "buffer");

    // Small inputs come in pieces down to one byte, large ones in a few
    // hundred bytes at a time.
    Trickle trickle(bytes, qsizetype(1 + size % 1031));
    checkLines(readFrom(trickle, "pieces"), expected, "pieces");

    checkTable(bytes, lines);
    return 0;
}
