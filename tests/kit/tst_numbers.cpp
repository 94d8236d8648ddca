// Tests of the number routines shared by the drills: reading answers
// (seisuyomu, yomu), the raising conversion (strToInt) and writing numbers into
// fixed-width boxes (mojika, zerokesi).
#include "kit/base/error.h"
#include "kit/base/numbers.h"

#include <QScopeGuard>
#include <QTest>

#include <clocale>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A double written with 17 significant digits: two doubles give the same text
// exactly when they are the same number, so comparing these texts checks the
// rounding to the last bit (QCOMPARE on doubles is fuzzy) and shows both values
// on failure.
QString exact(double x)
{
    return QString::number(x, 'g', 17);
}

// The 32-bit bounds serve as expected values both for texts right at the limits and for texts
// whose value wraps past them.
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

} // namespace

// QtTest runs each private slot once for every row that its matching "_data" slot adds, fetching
// that row's columns by name; yomuAndMojikaIgnoreTheCLocale has no data slot and runs once.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    void seisuyomu_data();
    void seisuyomu();
    void strToInt_data();
    void strToInt();
    void yomu_data();
    void yomu();
    void yomuAndMojikaIgnoreTheCLocale();
    void mojika_data();
    void mojika();
    void zerokesi_data();
    void zerokesi();
};

// In each row, errpos 0 means the whole text was accepted. Otherwise it is the 1-based position
// where reading stopped, and it can be one past the end when the text ends too early. The value is
// then whatever digits were taken so far.
void TestNumbers::seisuyomu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<int>("errpos");

    // The documented examples.
    QTest::newRow("42") << u"42"_s << 42 << 0;
    // Spaces may come before the sign, but rows further down show that a tab, an ideographic space
    // or a blank after the sign stops the read.
    QTest::newRow("blank +7") << u" +7"_s << 7 << 0;
    QTest::newRow("12a") << u"12a"_s << 12 << 3;
    // On a stray character the value is the digits read so far without the minus, so -12a gives
    // 12, with errpos 4 pointing at the a.
    QTest::newRow("-12a keeps no sign") << u"-12a"_s << 12 << 4;
    QTest::newRow("-12") << u"-12"_s << -12 << 0;
    QTest::newRow("$1F") << u"$1F"_s << 31 << 0;
    // An empty text stops at position 1 with value 0.
    QTest::newRow("empty") << QString() << 0 << 1;
    QTest::newRow("こたえ") << u"こたえ"_s << 0 << 1;
    QTest::newRow("full-width 12") << u"１２"_s << 0 << 1;
    QTest::newRow("3.5") << u"3.5"_s << 3 << 2;
    QTest::newRow("20こ") << u"20こ"_s << 20 << 3;
    QTest::newRow("7 blank") << u"7 "_s << 7 << 2;
    QTest::newRow("0") << u"0"_s << 0 << 0;
    // A hex mark with no digit after it reports one past the end: 0x has two characters, so errpos
    // is 3.
    QTest::newRow("0x") << u"0x"_s << 0 << 3;

    // Blanks, signs and stray characters.
    QTest::newRow("blanks only") << u"   "_s << 0 << 4;
    QTest::newRow("blanks -5") << u"  -5"_s << -5 << 0;
    QTest::newRow("- alone") << u"-"_s << 0 << 2;
    QTest::newRow("+ alone") << u"+"_s << 0 << 2;
    QTest::newRow("blank - alone") << u" -"_s << 0 << 3;
    QTest::newRow("blank after sign") << u"- 5"_s << 0 << 2;
    QTest::newRow("two signs") << u"+-5"_s << 0 << 2;
    QTest::newRow("tab is no blank") << u"\t5"_s << 0 << 1;
    QTest::newRow("ideographic space is no blank") << u"\u30005"_s << 0 << 1;
    QTest::newRow("leading zeros") << u"0000000000007"_s << 7 << 0;
    // A 0x mark counts only as the first two characters after the sign; here 00 is read as decimal
    // and the x stops it at position 3.
    QTest::newRow("00x1 is decimal") << u"00x1"_s << 0 << 3;

    // Hexadecimal marks.
    QTest::newRow("x1f") << u"x1f"_s << 31 << 0;
    QTest::newRow("X1F") << u"X1F"_s << 31 << 0;
    QTest::newRow("0x1f") << u"0x1f"_s << 31 << 0;
    QTest::newRow("0XaB") << u"0XaB"_s << 171 << 0;
    QTest::newRow("-0x10") << u"-0x10"_s << -16 << 0;
    QTest::newRow("+$A") << u"+$A"_s << 10 << 0;
    QTest::newRow("$ alone") << u"$"_s << 0 << 2;
    QTest::newRow("x alone") << u"x"_s << 0 << 2;
    QTest::newRow("-$ alone") << u"-$"_s << 0 << 3;
    QTest::newRow("0X alone") << u"0X"_s << 0 << 3;
    QTest::newRow("$1G") << u"$1G"_s << 1 << 3;
    QTest::newRow("-$1G keeps no sign") << u"-$1G"_s << 1 << 4;
    QTest::newRow("0xg") << u"0xg"_s << 0 << 3;
    QTest::newRow("$$1") << u"$$1"_s << 0 << 2;

    // Decimal limits: a digit is taken only while the number is at most
    // 214748364; a full text must fit in 32 bits with its sign, else it wraps.
    QTest::newRow("2147483647") << u"2147483647"_s << kMax << 0;
    QTest::newRow("-2147483648") << u"-2147483648"_s << kMin << 0;
    // All ten digits are taken, because the number before the last digit is 214748364, which is at
    // the bound. 2147483648 then wraps to -2147483648, and errpos 11, one past the end, flags the
    // range error.
    QTest::newRow("2147483648 wraps") << u"2147483648"_s << kMin << 11;
    QTest::newRow("+2147483648 wraps") << u"+2147483648"_s << kMin << 12;
    QTest::newRow("2147483649 wraps") << u"2147483649"_s << -2147483647 << 11;
    // The magnitude 2147483649 is negated to -2147483649, which wraps to 2147483647; errpos 12 is
    // one past the eleven characters.
    QTest::newRow("-2147483649 wraps") << u"-2147483649"_s << kMax << 12;
    // After nine digits the number is 214748365, above the bound 214748364, so the tenth digit is
    // not taken and errpos 10 points at it.
    QTest::newRow("2147483650: digit does not fit") << u"2147483650"_s << 214748365 << 10;
    QTest::newRow("9999999999: digit does not fit") << u"9999999999"_s << 999999999 << 10;
    // After ten digits the number is 1234567890, above the bound, so the eleventh digit stays at
    // position 11; the value itself fits.
    QTest::newRow("11 digits") << u"12345678901"_s << 1234567890 << 11;
    QTest::newRow("-11 digits keeps no sign") << u"-12345678901"_s << 1234567890 << 12;
    QTest::newRow("21474836470") << u"21474836470"_s << kMax << 11;
    // Ten digits give 2147483649, which wraps to -2147483647, and the unread eleventh digit sits
    // at position 11.
    QTest::newRow("21474836490 digits so far wrap") << u"21474836490"_s << -2147483647 << 11;

    // Hexadecimal limits: a digit is taken while the number is at most FFFFFFF;
    // eight digits give the 32-bit pattern without a range error.
    QTest::newRow("$7FFFFFFF") << u"$7FFFFFFF"_s << kMax << 0;
    QTest::newRow("$80000000") << u"$80000000"_s << kMin << 0;
    QTest::newRow("-$80000000") << u"-$80000000"_s << kMin << 0;
    QTest::newRow("$FFFFFFFF") << u"$FFFFFFFF"_s << -1 << 0;
    // The pattern FFFFFFFF is -1, and the minus negates it to 1.
    QTest::newRow("-$FFFFFFFF") << u"-$FFFFFFFF"_s << 1 << 0;
    QTest::newRow("$FFFFFFF0") << u"$FFFFFFF0"_s << -16 << 0;
    // Eight digits give 0x10000000, above FFFFFFF, so the ninth digit at position 10 is left
    // unread.
    QTest::newRow("$100000000: digit does not fit") << u"$100000000"_s << 0x10000000 << 10;
    // Leading zeros keep the number at 0, so nine hex digits are all taken here.
    QTest::newRow("0x000000001") << u"0x000000001"_s << 1 << 0;
}

void TestNumbers::seisuyomu()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QFETCH(int, errpos);

    // pos starts at -1, which no row expects, so a call that leaves pos unwritten fails the
    // comparison.
    int pos = -1;
    QCOMPARE(kit::seisuyomu(text, pos), value);
    QCOMPARE(pos, errpos);
}

void TestNumbers::strToInt_data()
{
    // message is empty for an accepted text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    // A rejected text gets a message made of the text in single quotes followed by a fixed
    // Japanese phrase.
    QTest::addColumn<QString>("message");

    QTest::newRow("42") << u"42"_s << 42 << QString();
    QTest::newRow("blanks +7") << u"  +7"_s << 7 << QString();
    QTest::newRow("-12") << u"-12"_s << -12 << QString();
    QTest::newRow("0") << u"0"_s << 0 << QString();
    QTest::newRow("$1F") << u"$1F"_s << 31 << QString();
    QTest::newRow("-0x10") << u"-0x10"_s << -16 << QString();
    QTest::newRow("2147483647") << u"2147483647"_s << kMax << QString();
    QTest::newRow("-2147483648") << u"-2147483648"_s << kMin << QString();
    QTest::newRow("$FFFFFFFF") << u"$FFFFFFFF"_s << -1 << QString();

    QTest::newRow("empty") << QString() << 0 << u"'' は整数ではありません"_s;
    QTest::newRow("blanks only") << u"  "_s << 0 << u"'  ' は整数ではありません"_s;
    QTest::newRow("12a") << u"12a"_s << 0 << u"'12a' は整数ではありません"_s;
    QTest::newRow("7 blank") << u"7 "_s << 0 << u"'7 ' は整数ではありません"_s;
    QTest::newRow("3.5") << u"3.5"_s << 0 << u"'3.5' は整数ではありません"_s;
    QTest::newRow("full-width 12") << u"１２"_s << 0 << u"'１２' は整数ではありません"_s;
    QTest::newRow("- alone") << u"-"_s << 0 << u"'-' は整数ではありません"_s;
    QTest::newRow("0x") << u"0x"_s << 0 << u"'0x' は整数ではありません"_s;
    QTest::newRow("2147483648") << u"2147483648"_s << 0 << u"'2147483648' は整数ではありません"_s;
    QTest::newRow("-2147483649") << u"-2147483649"_s << 0 << u"'-2147483649' は整数ではありません"_s;
    QTest::newRow("11 digits") << u"12345678901"_s << 0 << u"'12345678901' は整数ではありません"_s;
    // The text goes into the message as it is, even when it looks like a
    // placeholder.
    QTest::newRow("%1") << u"%1"_s << 0 << u"'%1' は整数ではありません"_s;
}

// Cross-checks strToInt against seisuyomu. A text is accepted exactly when seisuyomu reports
// errpos 0, and then both give the same value; any other text must raise kit::Error carrying the
// expected message.
void TestNumbers::strToInt()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QFETCH(QString, message);

    int errpos = -1;
    const qint32 read = kit::seisuyomu(text, errpos);
    if (message.isEmpty()) {
        QCOMPARE(errpos, 0);
        QCOMPARE(kit::strToInt(text), value);
        QCOMPARE(read, value);
        return;
    }

    QVERIFY(errpos != 0);
    try {
        const qint32 got = kit::strToInt(text);
        // Reaching this line means strToInt returned instead of throwing, so the failure shows the
        // value it gave.
        QFAIL(qPrintable(u"no error raised; gave %1"_s.arg(got)));
    } catch (const kit::Error &e) {
        QCOMPARE(e.text(), message);
    }
}

// yomu returns a double. Rows below show that on any stray character it gives the digits read so
// far as a whole number, dropping sign, point and exponent.
void TestNumbers::yomu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // The documented examples.
    QTest::newRow("0.5") << u"0.5"_s << 0.5;
    QTest::newRow(".5") << u".5"_s << 0.5;
    QTest::newRow("0.50") << u"0.50"_s << 0.5;
    QTest::newRow("5e-1") << u"5e-1"_s << 0.5;
    QTest::newRow("12") << u"12"_s << 12.0;
    // Reading stops at the x, so the digits 1 and 5 come back as 15.
    QTest::newRow("1.5x") << u"1.5x"_s << 15.0;
    QTest::newRow("0.5 blank") << u"0.5 "_s << 5.0;
    QTest::newRow("-3a") << u"-3a"_s << 3.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("blanks") << u"   "_s << 0.0;
    QTest::newRow("full-width ？") << u"？"_s << 0.0;
    QTest::newRow("1,5") << u"1,5"_s << 1.0;
    QTest::newRow("lone point") << u"."_s << 0.0;
    QTest::newRow("12.3 blank") << u"12.3 "_s << 123.0;

    // Signs, blanks and points.
    QTest::newRow("-1.25") << u"-1.25"_s << -1.25;
    QTest::newRow("blanks +2.5") << u"  +2.5"_s << 2.5;
    QTest::newRow("5.") << u"5."_s << 5.0;
    QTest::newRow("-.75") << u"-.75"_s << -0.75;
    // The second point stops the read, leaving the digits 1 and 2, so the result is 12.
    QTest::newRow("second point") << u"1.2.3"_s << 12.0;
    QTest::newRow("blank after sign") << u"- 5"_s << 0.0;
    QTest::newRow("two signs") << u"--5"_s << 0.0;
    QTest::newRow("full-width digits") << u"１.５"_s << 0.0;
    QTest::newRow("leading zeros") << u"000000000000000000000001.5"_s << 1.5;

    // Exponents.
    QTest::newRow("1e3") << u"1e3"_s << 1000.0;
    QTest::newRow("1E+3") << u"1E+3"_s << 1000.0;
    QTest::newRow("2.5e-3") << u"2.5e-3"_s << 0.0025;
    QTest::newRow("-4.5E2") << u"-4.5E2"_s << -450.0;
    QTest::newRow(".5e1") << u".5e1"_s << 5.0;
    QTest::newRow("e without digits") << u"-1.5e"_s << 15.0;
    QTest::newRow("e sign without digits") << u"1.5e+"_s << 15.0;
    QTest::newRow("e then letter") << u"1.5eA"_s << 15.0;
    QTest::newRow("stop after exponent") << u"2.5e2 "_s << 25.0;
    // Reading stops at the point inside the exponent, so only the mantissa digits 2 and 5 remain,
    // giving 25.
    QTest::newRow("point in exponent") << u"-2.5e2.5"_s << 25.0;
    // An exponent beyond the double range gives infinity, and one far below it gives 0, not an
    // error.
    QTest::newRow("1e400 overflows") << u"1e400"_s << std::numeric_limits<double>::infinity();
    QTest::newRow("1e-400 underflows") << u"1e-400"_s << 0.0;
    // The exponent digits far exceed any integer type, yet the result still saturates to infinity
    // rather than wrapping.
    QTest::newRow("huge exponent") << u"1e99999999999999999999999"_s
                                   << std::numeric_limits<double>::infinity();
    QTest::newRow("huge negative exponent") << u"-1e-99999999999999999999999"_s << 0.0;
    // A zero mantissa gives 0 however large the exponent.
    QTest::newRow("zero with huge exponent") << u"0e99999999999999999999999"_s << 0.0;

    // Correct rounding to the nearest double, also where multiplying or dividing
    // by a power of ten in double arithmetic would be off.
    QTest::newRow("0.1") << u"0.1"_s << 0.1;
    QTest::newRow("0.3") << u"0.3"_s << 0.3;
    QTest::newRow("1.23e-25") << u"1.23e-25"_s << 1.23e-25;
    QTest::newRow("8.41e21") << u"8.41e21"_s << 8.41e21;
    QTest::newRow("30 digits") << u"123456789012345678901234567890"_s << 123456789012345678901234567890.0;
    // 9007199254740993 lies exactly halfway between two doubles, and the tie goes to the even one,
    // 9007199254740992.
    QTest::newRow("2^53+1") << u"9007199254740993"_s << 9007199254740992.0;
    QTest::newRow("smallest normal") << u"2.2250738585072014e-308"_s
                                     << std::numeric_limits<double>::min();
    QTest::newRow("largest") << u"1.7976931348623157e308"_s << std::numeric_limits<double>::max();
    // This text lies beyond the halfway point above the largest double, so it rounds to infinity.
    QTest::newRow("above largest") << u"1.7976931348623159e308"_s
                                   << std::numeric_limits<double>::infinity();
    QTest::newRow("smallest subnormal") << u"4.9406564584124654e-324"_s
                                        << std::numeric_limits<double>::denorm_min();
    // The mantissa is 1.25e-50, and e50 brings it back to 1.25 exactly, although the fraction is
    // long.
    QTest::newRow("long fraction, big exponent")
            << u"0.0000000000000000000000000000000000000000000000000125e50"_s << 1.25;
}

void TestNumbers::yomu()
{
    QFETCH(QString, text);
    QFETCH(double, value);

    QCOMPARE(exact(kit::yomu(text)), exact(value));
}

// Qt applications take the C locale from the environment; a German one writes
// and reads "," as the decimal point. The routines must not follow it.
void TestNumbers::yomuAndMojikaIgnoreTheCLocale()
{
    // setlocale's returned string may be overwritten by the next setlocale call, so the name is
    // copied before the locale is switched.
    const QByteArray saved = std::setlocale(LC_ALL, nullptr);
    // The guard restores the saved locale on every exit from this slot, including QSKIP and a
    // failing QCOMPARE, which both return early.
    const auto restore = qScopeGuard([&] { std::setlocale(LC_ALL, saved.constData()); });

    bool german = false;
    // The || stops the tries at the first German locale name the system accepts.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        german = german || std::setlocale(LC_ALL, name) != nullptr;
    if (!german)
        QSKIP("no German locale (de_DE) is installed");
    // Confirms that the switched locale really writes "," as its decimal point, so the checks
    // below test something.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));

    QCOMPARE(exact(kit::yomu(u"0.5")), exact(0.5));
    QCOMPARE(exact(kit::yomu(u"-2.25e1")), exact(-22.5));
    // The comma is not taken as a point: reading stops there and gives 1.
    QCOMPARE(exact(kit::yomu(u"1,5")), exact(1.0));
    QCOMPARE(kit::mojika(2.5, 6, 2), u"  2.5"_s);
    QCOMPARE(kit::mojika(1234.5, 0, 1), u"1234.5"_s);
}

// The rows show that mojika formats v with d decimals right-aligned to width w, then strips
// trailing fraction zeros as zerokesi does. For example, 7 with w 6 and d 2 becomes "  7.00", then
// "  7". Text longer than w is never cut.
void TestNumbers::mojika_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("text");

    // The documented examples.
    QTest::newRow("7,6,2") << 7.0 << 6 << 2 << u"  7"_s;
    QTest::newRow("0.07,6,2") << 0.07 << 6 << 2 << u"  0.07"_s;
    QTest::newRow("2.5,6,2") << 2.5 << 6 << 2 << u"  2.5"_s;
    QTest::newRow("1234,6,2 longer, not cut") << 1234.0 << 6 << 2 << u"1234"_s;
    QTest::newRow("100,6,0") << 100.0 << 6 << 0 << u"   100"_s;
    QTest::newRow("0.25,6,3") << 0.25 << 6 << 3 << u" 0.25"_s;
    QTest::newRow("12.3,6,1") << 12.3 << 6 << 1 << u"  12.3"_s;
    // 19 with six decimals is "19.000000", exactly nine characters, so no padding is added and
    // stripping the zeros leaves "19".
    QTest::newRow("19,9,6") << 19.0 << 9 << 6 << u"19"_s;
    QTest::newRow("0.5,9,6") << 0.5 << 9 << 6 << u" 0.5"_s;

    // Signs, zero, widths and values far from the boxes' usual ones.
    QTest::newRow("-2.5,6,2") << -2.5 << 6 << 2 << u" -2.5"_s;
    QTest::newRow("-1234,2,1 not cut") << -1234.0 << 2 << 1 << u"-1234"_s;
    QTest::newRow("0,6,2") << 0.0 << 6 << 2 << u"  0"_s;
    // Negative zero is written without its minus sign.
    QTest::newRow("-0,3,0") << -0.0 << 3 << 0 << u"  0"_s;
    QTest::newRow("-0,6,2") << -0.0 << 6 << 2 << u"  0"_s;
    QTest::newRow("120,0,0 keeps zeros") << 120.0 << 0 << 0 << u"120"_s;
    QTest::newRow("width 0") << 2.5 << 0 << 2 << u"2.5"_s;
    QTest::newRow("123456.789,0,3") << 123456.789 << 0 << 3 << u"123456.789"_s;
    QTest::newRow("0.001,6,3") << 0.001 << 6 << 3 << u" 0.001"_s;
    // Large values are written in fixed notation, never with an exponent.
    QTest::newRow("1e20 without exponent") << 1e20 << 0 << 0 << u"100000000000000000000"_s;
}

void TestNumbers::mojika()
{
    QFETCH(double, v);
    QFETCH(int, w);
    QFETCH(int, d);
    QFETCH(QString, text);

    QCOMPARE(kit::mojika(v, w, d), text);
}

// zerokesi drops the zeros at the end of a text that has a point, then the point itself if no
// fraction is left. A text without a point, or one that does not end in those zeros, is returned
// unchanged.
void TestNumbers::zerokesi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    QTest::newRow("blanks 7.000") << u"  7.000"_s << u"  7"_s;
    QTest::newRow("0.50") << u"0.50"_s << u"0.5"_s;
    QTest::newRow("120 without point") << u"120"_s << u"120"_s;
    QTest::newRow("100.00 keeps integer zeros") << u"100.00"_s << u"100"_s;
    QTest::newRow("2.05 keeps inner zero") << u"2.05"_s << u"2.05"_s;
    QTest::newRow("0.0") << u"0.0"_s << u"0"_s;
    QTest::newRow("7.") << u"7."_s << u"7"_s;
    QTest::newRow("12.30 with blanks") << u"  12.30"_s << u"  12.3"_s;
    // The trailing blank means the text does not end in a zero, so nothing is removed.
    QTest::newRow("only zeros come off") << u"1.50 "_s << u"1.50 "_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestNumbers::zerokesi()
{
    QFETCH(QString, text);
    QFETCH(QString, result);

    QCOMPARE(kit::zerokesi(text), result);
}

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
