// The ratio drill's problem table: its rows, the asked field of each kind, the
// 歩合 digits and the exact decimal texts; and the judging of typed answers,
// in one box and in the three 歩合 boxes.
#include "kit/base/numbers.h"
#include "kit/base/random.h"
#include "permo5/wariai.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdlib>

using namespace permo5;
using namespace Qt::StringLiterals;

namespace {

constexpr int kSeeds = 200;

permo5::MondaiTable table(int syurui, quint64 seed)
{
    kit::Random random(seed);
    return permo5::sakumon(syurui, random);
}

qint64 mag(qint32 milli) { return std::llabs(qint64(milli)); }

} // namespace

class TestWariai : public QObject {
    Q_OBJECT

private slots:
    void rowsOfEveryKind_data()
    {
        QTest::addColumn<int>("syurui");
        for (int k = 1; k <= 10; ++k)
            QTest::addRow("kind %d", k) << k;
    }
    // Base quantities 1..100 once each; compared = base x ratio and
    // percentage = 100 x ratio, exactly, in the scaled whole numbers.
    void rowsOfEveryKind()
    {
        QFETCH(int, syurui);
        const bool digitsKind = syurui >= 9;
        for (quint64 seed = 1; seed <= 20; ++seed) {
            const MondaiTable t = table(syurui, seed);
            QList<qint64> bases;
            for (int i = 1; i <= kRows; ++i) {
                const Row &r = t[i];
                bases.append(mag(r[motoryo]));
                QCOMPARE(mag(r[motowariai]), qint64(kMilli));
                QCOMPARE(mag(r[motohyakubunritu]), 100 * qint64(kMilli));
                QCOMPARE(mag(r[kuraberyo]) * kMilli, mag(r[motoryo]) * mag(r[kurabewariai]));
                QCOMPARE(mag(r[kurabehyakubunritu]), 100 * mag(r[kurabewariai]));
                const qint64 ratio = mag(r[kurabewariai]);
                if (digitsKind) {
                    // Thousandths 1..999 and a compared quantity of one decimal.
                    QVERIFY2(ratio >= 1 && ratio <= 999, qPrintable(text(r[kurabewariai])));
                    QCOMPARE(mag(r[kuraberyo]) % 100, 0);
                } else {
                    // Hundredths 1..999 and a whole compared quantity 1..999.
                    QCOMPARE(ratio % 10, 0);
                    QVERIFY(ratio >= 10 && ratio <= 9990);
                    QCOMPARE(mag(r[kuraberyo]) % kMilli, 0);
                    QVERIFY(mag(r[kuraberyo]) >= kMilli && mag(r[kuraberyo]) <= 999 * kMilli);
                    if (mag(r[motoryo]) == 37 * kMilli) // 37 x n / 100 whole only for n = 100..900
                        QCOMPARE(ratio % kMilli, 0);
                }
            }
            std::sort(bases.begin(), bases.end());
            for (int a = 1; a <= 100; ++a)
                QCOMPARE(bases[a - 1], qint64(a) * kMilli);
        }
    }

    // The acceptance rule is "the compared quantity is whole", no stricter:
    // base 100 takes any hundredth and base 25 the steps of 0.04. And since a
    // refused pair draws a new base, bases with many ratios come early.
    void acceptedRatios()
    {
        bool oddHundredthsFor100 = false, notTenthsFor25 = false;
        qint64 rowOf100 = 0, rowOf37 = 0;
        for (quint64 seed = 1; seed <= kSeeds; ++seed) {
            const MondaiTable t = table(1, seed);
            for (int i = 1; i <= kRows; ++i) {
                const qint64 n = mag(t[i][kurabewariai]) / 10; // hundredths
                if (mag(t[i][motoryo]) == 100 * kMilli) {
                    oddHundredthsFor100 = oddHundredthsFor100 || n % 10 != 0;
                    rowOf100 += i;
                } else if (mag(t[i][motoryo]) == 25 * kMilli) {
                    QCOMPARE(n % 4, 0);
                    notTenthsFor25 = notTenthsFor25 || n % 10 != 0;
                } else if (mag(t[i][motoryo]) == 37 * kMilli) {
                    rowOf37 += i;
                }
            }
        }
        QVERIFY(oddHundredthsFor100);
        QVERIFY(notTenthsFor25);
        QVERIFY2(rowOf100 * 2 < rowOf37, "base 100 should come well before base 37 on average");
    }

    // The asked field per kind: how many twelfths of the rows ask each column
    // (motoryo, motowariai, motohyakubunritu, kuraberyo, kurabewariai,
    // kurabehyakubunritu). Exactly one field is asked per row in kinds 1-8.
    void askedField_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<QList<int>>("twelfths");
        QTest::newRow("1 量→割合") << 1 << QList<int>{0, 1, 0, 0, 11, 0};
        QTest::newRow("2 割合→量") << 2 << QList<int>{6, 0, 0, 6, 0, 0};
        QTest::newRow("3 割合←→量") << 3 << QList<int>{4, 1, 0, 4, 3, 0};
        QTest::newRow("4 量→百分率") << 4 << QList<int>{0, 0, 2, 0, 0, 10};
        QTest::newRow("5 百分率→量") << 5 << QList<int>{6, 0, 0, 6, 0, 0};
        QTest::newRow("6 量←→百分率") << 6 << QList<int>{3, 0, 3, 3, 0, 3};
        QTest::newRow("7 量・割合・百分率") << 7 << QList<int>{3, 1, 1, 3, 2, 2};
        QTest::newRow("8 割合←→百分率") << 8 << QList<int>{0, 2, 2, 0, 4, 4};
        QTest::newRow("9 割合→歩合") << 9 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("10 歩合→割合") << 10 << QList<int>{0, 0, 0, 0, 0, 0};
    }
    void askedField()
    {
        QFETCH(int, syurui);
        QFETCH(QList<int>, twelfths);
        const bool asks = syurui <= 8;
        QList<int> count(kColumns, 0);
        for (quint64 seed = 1; seed <= kSeeds; ++seed) {
            const MondaiTable t = table(syurui, seed);
            for (int i = 1; i <= kRows; ++i) {
                int negative = 0;
                for (int c = 0; c < kColumns; ++c) {
                    QVERIFY(t[i].cells[c] != 0);
                    if (t[i].cells[c] < 0) {
                        ++negative;
                        ++count[c];
                    }
                }
                QCOMPARE(negative, asks ? 1 : 0);
            }
        }
        // 20000 rows: a share is off by more than 0.02 only if the mapping is wrong.
        for (int c = 0; c < kColumns; ++c) {
            const double share = double(count[c]) / (kSeeds * kRows);
            QVERIFY2(qAbs(share - twelfths[c] / 12.0) < 0.02,
                     qPrintable(QStringLiteral("column %1: %2").arg(c).arg(share)));
            if (twelfths[c] == 0)
                QCOMPARE(count[c], 0);
        }
    }

    // The draw of the asked field is made for every kind, so one seed gives
    // the same pairs in every kind: kinds 2 and 5 the same table, and kinds 9
    // and 10 the same rows with a tenth of the compared side.
    void oneSeedSamePairsInEveryKind()
    {
        for (quint64 seed : {3u, 11u, 2024u}) {
            const MondaiTable one = table(1, seed);
            QCOMPARE(table(1, seed), one);
            QVERIFY(table(1, seed + 1) != one);
            QCOMPARE(table(5, seed), table(2, seed));
            QCOMPARE(table(10, seed), table(9, seed));
            for (int k = 2; k <= 9; ++k) {
                const MondaiTable t = table(k, seed);
                for (int i = 1; i <= kRows; ++i) {
                    for (int c = 0; c < kColumns; ++c) {
                        const qint64 expected = c >= kuraberyo && k == 9 ? mag(one[i].cells[c]) / 10
                                                                          : mag(one[i].cells[c]);
                        QCOMPARE(mag(t[i].cells[c]), expected);
                    }
                }
            }
        }
    }

    void digitsOfARatio_data()
    {
        QTest::addColumn<int>("thousandths");
        QTest::addColumn<int>("wari");
        QTest::addColumn<int>("bu");
        QTest::addColumn<int>("rin");
        QTest::newRow("0.999") << 999 << 9 << 9 << 9;
        QTest::newRow("0.35") << 350 << 3 << 5 << 0;
        QTest::newRow("0.001") << 1 << 0 << 0 << 1;
        QTest::newRow("0.1") << 100 << 1 << 0 << 0;
        QTest::newRow("0.07") << 70 << 0 << 7 << 0;
    }
    void digitsOfARatio()
    {
        QFETCH(int, thousandths);
        QFETCH(int, wari);
        QFETCH(int, bu);
        QFETCH(int, rin);
        Row row;
        row[kurabewariai] = thousandths;
        QCOMPARE(ratioDigits(row), (RatioDigits{wari, bu, rin}));
        row[kurabewariai] = -thousandths; // the digits of an asked ratio are its magnitude's
        QCOMPARE(ratioDigits(row), (RatioDigits{wari, bu, rin}));
    }

    void exactTexts_data()
    {
        QTest::addColumn<int>("milli");
        QTest::addColumn<QString>("text");
        QTest::newRow("37") << 37000 << "37";
        QTest::newRow("1") << 1000 << "1";
        QTest::newRow("259") << 259000 << "259";
        QTest::newRow("0.07") << 70 << "0.07";
        QTest::newRow("2.5") << 2500 << "2.5";
        QTest::newRow("100") << 100000 << "100";
        QTest::newRow("0.999") << 999 << "0.999";
        QTest::newRow("99.9") << 99900 << "99.9";
        QTest::newRow("asked 0.35") << -350 << "-0.35";
        QTest::newRow("zero") << 0 << "0";
    }
    void exactTexts()
    {
        QFETCH(int, milli);
        QFETCH(QString, text);
        QCOMPARE(permo5::text(milli), text);
        QCOMPARE(value(milli), kit::yomu(text));
    }

    // Every cell of every kind, read back as a double and written with the
    // widths and decimals the boxes use, gives its exact decimal and nothing
    // else: no 0.07000000000000001, no 2.4999999.
    void noFloatNoiseInAnyCell()
    {
        const QRegularExpression clean(QStringLiteral("^(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
        for (int syurui = 1; syurui <= 10; ++syurui) {
            for (quint64 seed = 1; seed <= 10; ++seed) {
                const MondaiTable t = table(syurui, seed);
                for (int i = 1; i <= kRows; ++i) {
                    for (qint32 milli : t[i].cells) {
                        const qint32 m = qint32(mag(milli));
                        const QString exact = text(m);
                        QVERIFY2(clean.match(exact).hasMatch(), qPrintable(exact));
                        const int decimals = exact.contains(u'.') ? int(exact.size() - exact.indexOf(u'.') - 1) : 0;
                        for (int d = decimals; d <= 3; ++d) {
                            const QString shown = kit::mojika(value(m), 6, d);
                            QCOMPARE(shown.trimmed(), exact);
                        }
                    }
                }
            }
        }
    }

    // The expected value is made as the window makes it, from the cell's
    // thousandths, so the rows check that every way of typing the exact
    // decimal meets that same double.
    void hantei_data()
    {
        QTest::addColumn<QString>("nyuryoku");
        QTest::addColumn<int>("milli");
        QTest::addColumn<bool>("right");
        QTest::newRow("1") << u"1"_s << 1000 << true;
        QTest::newRow("1.0") << u"1.0"_s << 1000 << true;
        QTest::newRow("+1") << u"+1"_s << 1000 << true;
        QTest::newRow("01") << u"01"_s << 1000 << true;
        QTest::newRow("1e0") << u"1e0"_s << 1000 << true;
        QTest::newRow("2 for 1") << u"2"_s << 1000 << false;
        QTest::newRow("full-width 1 is 0") << u"１"_s << 1000 << false;
        QTest::newRow("0.07") << u"0.07"_s << 70 << true;
        QTest::newRow(".07") << u".07"_s << 70 << true;
        QTest::newRow("0.070") << u"0.070"_s << 70 << true;
        QTest::newRow("7e-2") << u"7e-2"_s << 70 << true;
        QTest::newRow("blanks in front of 0.07") << u"  0.07"_s << 70 << true;
        QTest::newRow("0.7 for 0.07") << u"0.7"_s << 70 << false;
        QTest::newRow("-0.07 for 0.07") << u"-0.07"_s << 70 << false;
        QTest::newRow("0.3 as 0.30") << u"0.30"_s << 300 << true;
        QTest::newRow("0.35 as 35e-2") << u"35e-2"_s << 350 << true;
        QTest::newRow("0.999") << u"0.999"_s << 999 << true;
        QTest::newRow("2.5") << u"2.5"_s << 2500 << true;
        QTest::newRow("259") << u"259"_s << 259000 << true;
        QTest::newRow("0.1 for 0.01") << u"0.1"_s << 10 << false;
        // A reading stopped early gives the digits alone: no sign, point or
        // exponent.
        QTest::newRow("0.7 and a blank is 7") << u"0.7 "_s << 7000 << true;
        QTest::newRow("0.7 and a blank is not 0.7") << u"0.7 "_s << 700 << false;
        QTest::newRow("2.5x is 25") << u"2.5x"_s << 25000 << true;
        QTest::newRow("1,5 is 1") << u"1,5"_s << 1000 << true;
        QTest::newRow("-3a is 3") << u"-3a"_s << 3000 << true;
        QTest::newRow("5e is 5") << u"5e"_s << 5000 << true;
        QTest::newRow("no hexadecimal: 0x10 is 0") << u"0x10"_s << 16000 << false;
        QTest::newRow("untouched ？ is 0") << u"？"_s << 1000 << false;
        QTest::newRow("empty is 0") << QString() << 1000 << false;
        // Exact as doubles: digits beyond what a double holds change nothing,
        // a difference a double can hold is wrong.
        QTest::newRow("0.07 with 20 more digits") << u"0.0700000000000000000001"_s << 70 << true;
        QTest::newRow("0.07 plus 1e-16") << u"0.0700000000000001"_s << 70 << false;
        QTest::newRow("many leading zeros") << u"000000000000000000000000000001"_s << 1000 << true;
    }
    void hantei()
    {
        QFETCH(QString, nyuryoku);
        QFETCH(int, milli);
        QFETCH(bool, right);
        QCOMPARE(permo5::hantei(nyuryoku, value(milli)), right);
    }

    void judgesDigits_data()
    {
        QTest::addColumn<QString>("nyuryokuwari");
        QTest::addColumn<QString>("nyuryokubu");
        QTest::addColumn<QString>("nyuryokurin");
        QTest::addColumn<int>("thousandths"); // the expected ratio, as ratioDigits() splits it
        QTest::addColumn<bool>("right");
        auto row = [](const char *name, const QString &w, const QString &b, const QString &r,
                      int thousandths, bool right) {
            QTest::newRow(name) << w << b << r << thousandths << right;
        };
        row("3割5分0厘", u"3"_s, u"5"_s, u"0"_s, 350, true);
        row("3割5分1厘 for 0.35", u"3"_s, u"5"_s, u"1"_s, 350, false);
        row("5割3分0厘 for 0.35", u"5"_s, u"3"_s, u"0"_s, 350, false);
        // Only the weighted total counts.
        row("2割15分0厘 for 0.35", u"2"_s, u"15"_s, u"0"_s, 350, true);
        row("0割35分0厘 for 0.35", u"0"_s, u"35"_s, u"0"_s, 350, true);
        row("0割0分350厘 for 0.35", u"0"_s, u"0"_s, u"350"_s, 350, true);
        row("3割4分10厘 for 0.35", u"3"_s, u"4"_s, u"10"_s, 350, true);
        row("4割-5分0厘 for 0.35", u"4"_s, u"-5"_s, u"0"_s, 350, true);
        row("3.5割 for 0.35", u"3.5"_s, u"0"_s, u"0"_s, 350, true);
        row("9割9分9厘", u"9"_s, u"9"_s, u"9"_s, 999, true);
        row("0割0分1厘", u"0"_s, u"0"_s, u"1"_s, 1, true);
        row("1厘 typed as 割 for 0.001", u"1"_s, u"0"_s, u"0"_s, 1, false);
        // Each box reads as yomu reads: blanks in front, a stopped reading
        // giving its digits alone, texts of no number as 0.
        row("blanks in front", u"  3"_s, u" 5"_s, u"0"_s, 350, true);
        row("割 left at ? for 0.05", u"?"_s, u"5"_s, u"0"_s, 50, true);
        row("empty 割 and 厘", QString(), u"5"_s, QString(), 50, true);
        row("3 and a blank", u"3 "_s, u"5"_s, u"0"_s, 350, true);
        row("0.3 and a blank is 3", u"0.3 "_s, u"5"_s, u"0"_s, 350, true);
        row("full-width 3 is 0", u"３"_s, u"5"_s, u"0"_s, 350, false);
        // The total is worked in doubles: 0.07 x 100 is 7.000000000000001, so
        // 0.07割 is not taken for 7厘, while 0.5分 x 10 is exactly 5.
        row("0.07割 for 0.007", u"0.07"_s, u"0"_s, u"0"_s, 7, false);
        row("0.5分 for 0.005", u"0"_s, u"0.5"_s, u"0"_s, 5, true);
    }
    void judgesDigits()
    {
        QFETCH(QString, nyuryokuwari);
        QFETCH(QString, nyuryokubu);
        QFETCH(QString, nyuryokurin);
        QFETCH(int, thousandths);
        QFETCH(bool, right);
        Row row;
        row[kurabewariai] = thousandths;
        const RatioDigits expected = ratioDigits(row);
        QCOMPARE(permo5::judgeDigits(nyuryokuwari, nyuryokubu, nyuryokurin, expected.wari, expected.bu,
                                    expected.rin),
                 right);
    }
};

QTEST_APPLESS_MAIN(TestWariai)
#include "tst_wariai.moc"
