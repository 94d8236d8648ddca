// Fuzz target for the number routines of the answer and problem boxes
// (kit/base/numbers.h) and for the decimals the unit-conversion and ratio drills
// write and read through them.
//
// The whole input is one text (as UTF-8, and as UTF-16 when its length is
// even); numbers for the writing side (a double's bits, a whole number, a
// width and a count of decimals) are taken from the end of the same bytes.
// Every property is compared with a plain reference: the C library's strtoull,
// strtod and printf, or whole-number arithmetic. A broken property prints what
// broke and traps, so libFuzzer keeps the input.
#include "expect.h"
#include "kit/base/error.h"
#include "kit/base/numbers.h"
#include "permo4/tani.h"
#include "permo5/wariai.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// A text shown with its code units, so blanks and odd characters are visible.
QString show(QStringView t)
{
    QString s = u"\""_s + t.toString() + u"\" ["_s;
    for (QChar c : t)
        s += QString::number(c.unicode(), 16) + u' ';
    return s + u']';
}

QString showDouble(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (%a)", v, v);
    return QString::fromLatin1(buf);
}

int digitOf(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (hex && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (hex && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// ---------------------------------------------------------------- seisuyomu

struct IntReading {
    qint32 value;
    int errpos;
};

// Where the digits of a whole-number text start: after blanks, one sign and a
// hexadecimal mark ("$", "x", "X", "0x", "0X").
struct IntHead {
    qsizetype start;
    bool minus = false;
    bool hex = false;
    bool complete; // false: the text ends before any digit could come
};

IntHead intHead(QStringView t)
{
    IntHead h{0, false, false, false};
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n && t[i] == u' ')
        ++i;
    if (i == n)
        return h;
    if (t[i] == u'-' || t[i] == u'+')
        h.minus = t[i++] == u'-';
    if (i < n && (t[i] == u'$' || t[i] == u'x' || t[i] == u'X')) {
        h.hex = true;
        ++i;
    } else if (i + 1 < n && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        h.hex = true;
        i += 2;
    }
    h.start = i;
    h.complete = i < n;
    return h;
}

// The reading rule written out plainly in 64-bit arithmetic: digits are taken
// while the number so far leaves room for one more; on an error the value is
// the digits read so far without the sign; a decimal number outside 32 bits
// is an error after the last character, its value wrapped.
IntReading referenceSeisuyomu(QStringView t)
{
    const qsizetype n = t.size();
    const IntHead h = intHead(t);
    if (!h.complete)
        return {0, int(n + 1)};
    const qint64 base = h.hex ? 16 : 10;
    const qint64 room = h.hex ? 0xFFFFFFF : 214748364;
    qint64 v = 0;
    for (qsizetype i = h.start; i < n; ++i) {
        const int d = digitOf(t[i], h.hex);
        if (d < 0 || v > room)
            return {qint32(quint32(quint64(v))), int(i + 1)};
        v = v * base + d;
    }
    const qint64 signedValue = h.minus ? -v : v;
    const bool fits = h.hex || (signedValue >= -2147483648LL && signedValue <= 2147483647LL);
    return {qint32(quint32(quint64(signedValue))), fits ? 0 : int(n + 1)};
}

// For a clean text only (blanks, sign, mark, then nothing but digits): its
// value through the C library, and whether it fits (decimal: signed 32 bits
// with its sign; hexadecimal: 32 bits, taken as a bit pattern).
struct CleanInt {
    bool clean;
    qint32 value;
};

CleanInt cleanInt(QStringView t)
{
    const IntHead h = intHead(t);
    if (!h.complete)
        return {false, 0};
    std::string digits;
    for (qsizetype i = h.start; i < t.size(); ++i) {
        if (digitOf(t[i], h.hex) < 0)
            return {false, 0};
        digits += char(t[i].unicode());
    }
    errno = 0;
    const unsigned long long u = std::strtoull(digits.c_str(), nullptr, h.hex ? 16 : 10);
    if (errno == ERANGE)
        return {false, 0};
    if (h.hex) {
        if (u > 0xFFFFFFFFull)
            return {false, 0};
        const quint32 bits = quint32(u);
        return {true, qint32(h.minus ? 0u - bits : bits)};
    }
    if (u > (h.minus ? 2147483648ull : 2147483647ull))
        return {false, 0};
    return {true, qint32(h.minus ? -qint64(u) : qint64(u))};
}

void checkSeisuyomu(QStringView t)
{
    int errpos = -7;
    const qint32 value = kit::seisuyomu(t, errpos);
    const IntReading ref = referenceSeisuyomu(t);
    EXPECT(errpos >= 0 && errpos <= t.size() + 1, show(t) + u" errpos "_s + QString::number(errpos));
    EXPECT(errpos == ref.errpos && value == ref.value,
           show(t) + u" gave "_s + QString::number(value) + u" at "_s + QString::number(errpos) +
               u", expected "_s + QString::number(ref.value) + u" at "_s + QString::number(ref.errpos));

    // Position 0 is given exactly for the clean texts, and then with their value.
    const CleanInt clean = cleanInt(t);
    EXPECT((errpos == 0) == clean.clean, show(t) + u" errpos "_s + QString::number(errpos));
    EXPECT(errpos != 0 || value == clean.value,
           show(t) + u" read "_s + QString::number(value) + u" for "_s + QString::number(clean.value));

    // The raising conversion accepts exactly those texts, with the same number.
    bool raised = false;
    qint32 converted = 0;
    try {
        converted = kit::strToInt(t);
    } catch (const kit::Error &e) {
        raised = true;
        EXPECT(e.text() == u"'"_s + t.toString() + u"' は整数ではありません"_s, show(t) + u" -> "_s + e.text());
    }
    EXPECT(raised == (errpos != 0), show(t) + u" raised "_s + QString::number(raised));
    EXPECT(raised || converted == value, show(t) + u" converted "_s + QString::number(converted));
}

// A whole number written in decimal or hexadecimal reads back as itself.
void checkIntRoundTrip(qint32 x, int blanks, bool plus, int zeros)
{
    const QString digits = QString(zeros, u'0') + QString::number(std::llabs(qint64(x)));
    const QString sign = x < 0 ? u"-"_s : plus ? u"+"_s : QString();
    for (const QString &t : {QString::number(x), QString(blanks, u' ') + sign + digits}) {
        int errpos = -1;
        const qint32 v = kit::seisuyomu(t, errpos);
        EXPECT(errpos == 0 && v == x, show(t) + u" read "_s + QString::number(v) + u" at "_s + QString::number(errpos));
        EXPECT(kit::strToInt(t) == x, show(t));
    }
    const quint32 bits = quint32(x);
    for (const QString &mark : {u"$"_s, u"0x"_s, u"X"_s}) {
        const QString t = QString(blanks, u' ') + mark + QString(zeros, u'0') + QString::number(bits, 16).toUpper();
        int errpos = -1;
        const qint32 v = kit::seisuyomu(t, errpos);
        EXPECT(errpos == 0 && v == x, show(t) + u" read "_s + QString::number(v) + u" at "_s + QString::number(errpos));
    }
}

// --------------------------------------------------------------------- yomu

double cRead(const std::string &s)
{
    return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr);
}

// A clean decimal text is blanks, one sign, digits with at most one point
// (at least one digit), then maybe "e"/"E", a sign and at least one digit,
// and nothing after. Gives the text without the blanks for strtod.
bool cleanDecimal(QStringView t, std::string &plain)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n && t[i] == u' ')
        ++i;
    plain.clear();
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        plain += char(t[i++].unicode());
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (digitOf(t[i], false) >= 0)
            ++digits;
        else if (t[i] == u'.' && !point)
            point = true;
        else
            break;
        plain += char(t[i].unicode());
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            plain += char(t[i++].unicode());
        const qsizetype first = i;
        for (; i < n && digitOf(t[i], false) >= 0; ++i)
            plain += char(t[i].unicode());
        if (i == first)
            return false;
    }
    return i == n;
}

// The mantissa digits met before the reading stops (blanks and one sign
// skipped, one point passed over), as a whole number.
std::string mantissaDigits(QStringView t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n && t[i] == u' ')
        ++i;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    std::string digits;
    bool point = false;
    for (; i < n; ++i) {
        if (digitOf(t[i], false) >= 0)
            digits += char(t[i].unicode());
        else if (t[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    return digits;
}

void checkYomu(QStringView t)
{
    const double v = kit::yomu(t);
    EXPECT(!std::isnan(v), show(t));
    std::string plain;
    // A clean text is the decimal it spells, correctly rounded (strtod in the
    // C locale); any other text is its mantissa digits alone, never negative.
    const double expected = cleanDecimal(t, plain) ? cRead(plain) : cRead(mantissaDigits(t));
    EXPECT(v == expected, show(t) + u" read "_s + showDouble(v) + u" expected "_s + showDouble(expected));
}

// ----------------------------------------------------------------- zerokesi

void checkZerokesi(const QString &t)
{
    const QString r = kit::zerokesi(t);
    const auto detail = [&] { return show(t) + u" -> "_s + show(r); };
    if (!t.contains(u'.')) {
        EXPECT(r == t, detail());
        return;
    }
    // What came off is "0"s, maybe with a "." before them; and no more "0"s
    // were left behind unless a "." came off after them.
    EXPECT(t.startsWith(r), detail());
    const QString tail = t.mid(r.size());
    const bool pointOff = tail.startsWith(u'.');
    for (qsizetype k = pointOff ? 1 : 0; k < tail.size(); ++k)
        EXPECT(tail[k] == u'0', detail());
    EXPECT(pointOff || r.isEmpty() || (!r.endsWith(u'0') && !r.endsWith(u'.')), detail());
    // A text with one point (the only kind the drills pass) keeps no trailing
    // zero after it and no bare point, and a second pass changes nothing.
    if (t.count(u'.') == 1) {
        EXPECT(!r.contains(u'.') || (!r.endsWith(u'0') && !r.endsWith(u'.')), detail());
        EXPECT(kit::zerokesi(r) == r, detail());
    }
}

// --------------------------------------------------------------- the texts

void checkText(QStringView t)
{
    checkSeisuyomu(t);
    checkYomu(t);
    checkZerokesi(t.toString());
}

// ------------------------------------------------------------------- mojika

// The exact value of v rounded to d decimals (glibc's printf is exact, ties
// to even), with the minus sign of a value that rounds to zero dropped.
std::string fixedText(double v, int d)
{
    const int len = std::snprintf(nullptr, 0, "%.*f", d, v);
    std::string s(std::size_t(len) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", d, v);
    s.resize(std::size_t(len));
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

// mojika(v, w, d) for a finite v is exactly:
//   F = v rounded to max(d, 0) decimals as an exact decimal, "-" dropped when
//       every digit is 0;
//   blanks put in front of F up to w characters, then trailing "0"s and a
//   bare "." taken off when F has a point;
// and yomu of that text is the double nearest to the decimal F. With 1074 or
// more decimals F is v itself, so yomu gives v back.
void checkMojika(double v, int w, int d)
{
    const QString t = kit::mojika(v, w, d);
    checkZerokesi(t);
    if (!std::isfinite(v))
        return;
    const std::string f = fixedText(v, qMax(d, 0));
    std::string expected = std::string(std::size_t(qMax<qsizetype>(0, w - qsizetype(f.size()))), ' ') + f;
    if (f.find('.') != std::string::npos) {
        expected.erase(expected.find_last_not_of('0') + 1);
        if (expected.back() == '.')
            expected.pop_back();
    }
    const auto detail = [&] {
        return showDouble(v) + u" w "_s + QString::number(w) + u" d "_s + QString::number(d) + u" -> "_s + show(t);
    };
    EXPECT(t == QString::fromLatin1(expected), detail() + u" expected \""_s + QString::fromLatin1(expected) + u'"');
    const double back = kit::yomu(t);
    EXPECT(back == cRead(f), detail() + u" read back "_s + showDouble(back));
    EXPECT(d < 1074 || back == v, detail() + u" read back "_s + showDouble(back));
}

// ------------------------------------------------------- the drills' values

// The exact decimal n / 10^k with k decimals, as whole-number arithmetic
// writes it.
QString exactDecimal(qint64 n, int k)
{
    qint64 scale = 1;
    for (int i = 0; i < k; ++i)
        scale *= 10;
    const qint64 m = n < 0 ? -n : n;
    QString s = QString::number(m / scale);
    if (k > 0)
        s += u'.' + QStringLiteral("%1").arg(m % scale, k, 10, QLatin1Char('0'));
    return (n < 0 ? u"-"_s : QString()) + s;
}

// What a box shows for n / 10^k with width w: blanks in front, trailing
// zeros and a bare point off.
QString boxText(qint64 n, int w, int k)
{
    QString s = exactDecimal(n, k);
    if (s.size() < w)
        s.prepend(QString(w - s.size(), u' '));
    if (k > 0) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

qint32 within(qint32 x, qint32 count) // x mapped onto 0..count-1
{
    return qint32(((qint64(x) % count) + count) % count);
}

// The unit-conversion drill: the answer text of the problem made for ryou is
// the exact decimal of the quantity, and typing it (as shown, bare, with one
// more zero or a leading zero) is judged right.
void checkTani(int syurui, bool seisudake, qint32 ryou, int muki)
{
    const permo4::Syurui &s = permo4::syuruiHyo()[std::size_t(syurui)];
    const permo4::Mondai m = permo4::tukuru(syurui, seisudake, ryou, muki);
    const qint64 smaller = seisudake ? qint64(ryou) * s.F : ryou; // the quantity in the smaller unit
    const QString expected = muki == 0 ? boxText(smaller, s.w, s.k) : boxText(smaller, s.w, 0);
    const auto detail = [&] {
        return u"kind "_s + QString::number(syurui) + u" seisudake "_s + QString::number(seisudake) +
               u" ryou "_s + QString::number(ryou) + u" muki "_s + QString::number(muki) + u": "_s +
               show(m.kotaemoji) + u" expected "_s + show(expected);
    };
    EXPECT(m.kotaemoji == expected, detail());
    const QString bare = m.kotaemoji.trimmed();
    for (const QString &typed : {m.kotaemoji, bare, bare + (bare.contains(u'.') ? u"0"_s : u".0"_s),
                                 bare.startsWith(u'-') ? bare : u"0"_s + bare})
        EXPECT(permo4::seikai(typed, m.kotaeatai), detail() + u" typed "_s + show(typed));
}

// The ratio drill: a cell of thousandths, written by mojika with three
// decimals, is its shortest exact text and reads back as the cell's value.
void checkWariai(qint32 sen)
{
    const double value = permo5::value(sen);
    const QString text = permo5::text(sen);
    EXPECT(value == std::strtod(text.toLatin1().constData(), nullptr), show(text) + u" value "_s + showDouble(value));
    for (int w : {1, 6}) {
        const QString shown = kit::mojika(value, w, 3);
        EXPECT(shown.trimmed() == text, show(shown) + u" for "_s + show(text));
        EXPECT(kit::yomu(shown) == value, show(shown) + u" for "_s + show(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkText(text);
    if (size % 2 == 0) {
        QString utf16(qsizetype(size / 2), Qt::Uninitialized);
        std::memcpy(utf16.data(), data, size);
        checkText(utf16);
    }

    FuzzedDataProvider fdp(data, size);
    const auto bits = fdp.ConsumeIntegral<quint64>();
    const auto x = fdp.ConsumeIntegral<qint32>();
    const int w = fdp.ConsumeIntegralInRange(-2, 14);
    const int d = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange(-2, 12) : fdp.ConsumeIntegralInRange(0, 1100);
    const int blanks = fdp.ConsumeIntegralInRange(0, 3);
    const int zeros = fdp.ConsumeIntegralInRange(0, 12);
    const int syurui = fdp.ConsumeIntegralInRange(0, permo4::kSyuruiSu - 1);
    const bool seisudake = fdp.ConsumeBool();
    const int muki = fdp.ConsumeIntegralInRange(0, 1);

    double raw = 0.0;
    std::memcpy(&raw, &bits, sizeof raw);
    for (const double v : {raw, kit::yomu(text), double(x), double(x) / 1000.0, double(x) / 1e6})
        checkMojika(v, w, d);

    checkIntRoundTrip(x, blanks, (bits & 1) != 0, zeros);
    // The quantity as the drill draws it, and any whole number at all.
    const permo4::Syurui &s = permo4::syuruiHyo()[std::size_t(syurui)];
    checkTani(syurui, seisudake, seisudake ? within(x, s.integerSpread) + 1 : within(x, s.spread) + s.lowest, muki);
    checkTani(syurui, seisudake, x, muki);
    checkWariai(x);
    checkWariai(within(x, 100001)); // the drill's cells: a few hundred units at most
    return 0;
}
