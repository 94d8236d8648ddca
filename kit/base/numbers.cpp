#include "kit/base/numbers.h"

#include "kit/base/error.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

using namespace Qt::StringLiterals;

namespace kit {

namespace {

// The value of c as a digit, or -1. Only ASCII digits count: full-width digits
// and other characters stop the reading.
int digitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (hex && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (hex && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool isDecimalDigit(QChar c)
{
    return digitValue(c, false) >= 0;
}

// 1-based position of index i, for errpos. Texts typed into a box are short;
// the clamp only keeps an absurdly long text from wrapping the int.
int positionOf(qsizetype i)
{
    return int(qMin<qsizetype>(i + 1, std::numeric_limits<int>::max()));
}

// digits (ASCII '0'-'9', maybe empty) taken as a whole number, times 10^exp10,
// rounded correctly to a double by std::from_chars, which ignores the C locale.
// Overflow gives +infinity, underflow 0.
double decimalToDouble(std::string digits, qint64 exp10)
{
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0.0;
    const auto last = digits.find_last_not_of('0');
    exp10 += qint64(digits.size() - 1 - last);
    digits = digits.substr(first, last - first + 1);

    // The value lies in [10^(magnitude-1), 10^magnitude). Decide the far-out
    // cases here, so that the exponent written below stays small.
    const qint64 magnitude = qint64(digits.size()) + exp10;
    if (magnitude > 310)
        return std::numeric_limits<double>::infinity();
    if (magnitude < -330)
        return 0.0;

    digits += 'e';
    digits += std::to_string(exp10);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range)
        return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

} // namespace

qint32 seisuyomu(QStringView text, int &errpos)
{
    const qsizetype n = text.size();
    qsizetype i = 0;

    while (i < n && text[i] == u' ')
        ++i;
    if (i == n) {
        errpos = positionOf(n);
        return 0;
    }

    bool minus = false;
    if (text[i] == u'-' || text[i] == u'+') {
        minus = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n) {
        if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
            hex = true;
            ++i;
        } else if (text[i] == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            hex = true;
            i += 2;
        }
    }
    // A sign or a hexadecimal mark with nothing after it.
    if (i == n) {
        errpos = positionOf(n);
        return 0;
    }

    // A digit is taken only while the number so far leaves room for one more
    // digit, so value stays below 2^32 (at most 2147483649 decimal, FFFFFFFF
    // hexadecimal). Unsigned arithmetic: wrapping below is well defined.
    const quint32 base = hex ? 16 : 10;
    const quint32 limit = hex ? 0x0FFFFFFFu : 214748364u;
    quint32 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i], hex);
        if (digit < 0 || value > limit) {
            // Digits so far without the sign; a value above 2^31-1 (ten decimal
            // digits, or eight hexadecimal ones) is given wrapped to 32 bits.
            errpos = positionOf(i);
            return qint32(value);
        }
        value = value * base + quint32(digit);
    }

    // The whole text was read. A decimal number must fit in 32 bits with its
    // sign; hexadecimal digits simply give the 32-bit pattern ($FFFFFFFF is -1).
    errpos = 0;
    if (!hex && value > (minus ? 2147483648u : 2147483647u))
        errpos = positionOf(n);
    return qint32(minus ? 0u - value : value);
}

double yomu(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;

    while (i < n && text[i] == u' ')
        ++i;
    bool minus = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        minus = text[i] == u'-';
        ++i;
    }

    // All digits of the mantissa, before and after the point, as one whole
    // number; each digit after the point lowers the exponent by one.
    std::string mantissa;
    qint64 exp10 = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (isDecimalDigit(text[i])) {
            mantissa += char(text[i].unicode());
            if (point)
                --exp10;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }

    bool complete = true;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool expMinus = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            expMinus = text[i] == u'-';
            ++i;
        }
        if (i == n || !isDecimalDigit(text[i]))
            complete = false; // an exponent mark without digits
        // Beyond 10^12 the result is 0 or infinity anyway; stop growing so the
        // exponent cannot overflow however many digits are typed.
        qint64 exponent = 0;
        for (; i < n && isDecimalDigit(text[i]); ++i) {
            if (exponent < 1'000'000'000'000)
                exponent = exponent * 10 + digitValue(text[i], false);
        }
        exp10 += expMinus ? -exponent : exponent;
    }
    if (i < n)
        complete = false;

    // A reading stopped early gives the mantissa digits alone ("1.5x" is 15).
    if (!complete)
        return decimalToDouble(mantissa, 0);
    const double value = decimalToDouble(mantissa, exp10);
    return minus && value != 0.0 ? -value : value;
}

QString mojika(double v, int w, int d)
{
    d = qMax(d, 0);
    // Fixed point of a finite double needs at most 309 integer digits, a sign,
    // a point and d decimals.
    std::string buf(std::size_t(d) + 320, '\0');
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, d);
    QString t = ec == std::errc() ? QString::fromLatin1(buf.data(), end - buf.data()) : QString();

    // "-0", "-0.00": a negative value that rounds to zero is written as 0.
    if (t.startsWith(u'-')) {
        bool zero = true;
        for (qsizetype k = 1; k < t.size(); ++k)
            zero = zero && (t[k] == u'0' || t[k] == u'.');
        if (zero)
            t.remove(0, 1);
    }

    // The blanks are counted before the zeros come off, so they stay in front.
    if (t.size() < w)
        t.prepend(QString(w - t.size(), u' '));
    return zerokesi(t);
}

QString zerokesi(const QString &t)
{
    if (!t.contains(u'.'))
        return t;
    qsizetype end = t.size();
    while (end > 0 && t[end - 1] == u'0')
        --end;
    if (end > 0 && t[end - 1] == u'.')
        --end;
    return t.left(end);
}

qint32 strToInt(QStringView text)
{
    int errpos = 0;
    const qint32 value = seisuyomu(text, errpos);
    if (errpos != 0)
        throw Error(u"'%1' は整数ではありません"_s.arg(text));
    return value;
}

QString entryAsNamed(QStringView typed)
{
    constexpr qsizetype kLongest = 20;
    constexpr qsizetype kKept = 8;
    if (typed.size() <= kLongest)
        return typed.toString();
    // Whole characters only: a pair of surrogates is not cut in two.
    qsizetype head = kKept;
    if (typed[head - 1].isHighSurrogate())
        ++head;
    qsizetype tail = kKept;
    if (typed[typed.size() - tail].isLowSurrogate())
        ++tail;
    return typed.first(head).toString() + QStringLiteral("…") + typed.last(tail).toString();
}

qint32 entryToInt(QStringView typed)
{
    try {
        return strToInt(typed);
    } catch (const Error &) {
        // The same error, naming the entry as it fits the box.
        throw Error(QStringLiteral("'%1' は整数ではありません").arg(entryAsNamed(typed)));
    }
}

} // namespace kit
