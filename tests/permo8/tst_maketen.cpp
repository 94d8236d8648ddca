// Tests of the make-ten drill's judging (hantei): which typed texts are
// judged right or wrong against the answer, and which raise the conversion
// error instead, with the text of that error.
#include "kit/base/error.h"
#include "permo8/maketen.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString conversionError(const QString &named) { return u"'%1' は整数ではありません"_s.arg(named); }

} // namespace

class TestMaketen : public QObject {
    Q_OBJECT

private slots:
    void hantei_data();
    void hantei();
};

void TestMaketen::hantei_data()
{
    QTest::addColumn<QString>("nyuryoku");
    QTest::addColumn<qint32>("kotae");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("error"); // empty: judged without an error

    auto judged = [](const char *name, const QString &nyuryoku, qint32 kotae, bool right) {
        QTest::newRow(name) << nyuryoku << kotae << right << QString();
    };
    auto raises = [](const char *name, const QString &nyuryoku, const QString &named) {
        QTest::newRow(name) << nyuryoku << 7 << false << conversionError(named);
    };

    judged("7 for 7", u"7"_s, 7, true);
    judged("3 for 7", u"3"_s, 7, false);
    judged("10 for 10", u"10"_s, 10, true);
    judged("1 for 10", u"1"_s, 10, false);
    judged("blanks in front", u"   7"_s, 7, true);
    judged("plus sign", u"+7"_s, 7, true);
    judged("-7 is wrong, not an error", u"-7"_s, 7, false);
    judged("leading zeros", u"007"_s, 7, true);
    judged("hex $A", u"$A"_s, 10, true);
    judged("hex 0xa", u"0xa"_s, 10, true);
    judged("hex X9", u"X9"_s, 9, true);
    judged("hex x10 is 16", u"x10"_s, 10, false);
    judged("smallest 32-bit number", u"-2147483648"_s, 7, false);
    // A long entry that reads cleanly is judged like a short one.
    judged("21 characters of zeros and 7", u"000000000000000000007"_s, 7, true);

    raises("empty", QString(), QString());
    raises("blanks only", u"  "_s, u"  "_s);
    raises("trailing blank", u"7 "_s, u"7 "_s);
    raises("trailing letter", u"7a"_s, u"7a"_s);
    raises("decimal point", u"7.0"_s, u"7.0"_s);
    raises("full-width digits", u"１０"_s, u"１０"_s);
    raises("blank after the sign", u"- 7"_s, u"- 7"_s);
    raises("two signs", u"+-7"_s, u"+-7"_s);
    raises("hex mark alone", u"0x"_s, u"0x"_s);
    raises("tab in front", u"\t7"_s, u"\t7"_s);
    raises("one past the largest", u"2147483648"_s, u"2147483648"_s);
    // Too long for 32 bits: an error, never a number wrapped down to 7.
    raises("2^32+7", u"4294967303"_s, u"4294967303"_s);
    // More than 20 characters: named by the first 8 and the last 8.
    raises("long digits", u"123456789012345678901234"_s, u"12345678…78901234"_s);
    raises("long, junk at the end", u"0000000000000000000007x"_s, u"00000000…0000007x"_s);
}

void TestMaketen::hantei()
{
    QFETCH(QString, nyuryoku);
    QFETCH(qint32, kotae);
    QFETCH(bool, right);
    QFETCH(QString, error);
    try {
        const bool seikaif = permo8::hantei(nyuryoku, kotae);
        QVERIFY2(error.isEmpty(), qPrintable(u"no error, judged "_s + (seikaif ? u"right"_s : u"wrong"_s)));
        QCOMPARE(seikaif, right);
    } catch (const kit::Error &e) {
        QCOMPARE(e.text(), error);
    }
}

QTEST_APPLESS_MAIN(TestMaketen)
#include "tst_maketen.moc"
