// The ratio drill's problem table: its rows, the asked field of each kind, the
// 歩合 digits and the exact decimal texts.
#include "kit/numbers.h"
#include "kit/random.h"
#include "permo5/wariai.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdlib>

using namespace permo5;

namespace {

constexpr int kSeeds = 200;

permo5::MondaiTable table(int syurui, quint64 seed)
{
    kit::Random random(seed);
    return permo5::sakumon(syurui, random);
}

qint64 mag(qint32 sen) { return std::llabs(qint64(sen)); }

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
        const bool buaiKind = syurui >= 9;
        for (quint64 seed = 1; seed <= 20; ++seed) {
            const MondaiTable t = table(syurui, seed);
            QList<qint64> bases;
            for (int i = 1; i <= kRows; ++i) {
                const Row &r = t[i];
                bases.append(mag(r[motoryo]));
                QCOMPARE(mag(r[motowariai]), qint64(kSen));
                QCOMPARE(mag(r[motohyakubunritu]), 100 * qint64(kSen));
                QCOMPARE(mag(r[kuraberyo]) * kSen, mag(r[motoryo]) * mag(r[kurabewariai]));
                QCOMPARE(mag(r[kurabehyakubunritu]), 100 * mag(r[kurabewariai]));
                const qint64 ratio = mag(r[kurabewariai]);
                if (buaiKind) {
                    // Thousandths 1..999 and a compared quantity of one decimal.
                    QVERIFY2(ratio >= 1 && ratio <= 999, qPrintable(text(r[kurabewariai])));
                    QCOMPARE(mag(r[kuraberyo]) % 100, 0);
                } else {
                    // Hundredths 1..999 and a whole compared quantity 1..999.
                    QCOMPARE(ratio % 10, 0);
                    QVERIFY(ratio >= 10 && ratio <= 9990);
                    QCOMPARE(mag(r[kuraberyo]) % kSen, 0);
                    QVERIFY(mag(r[kuraberyo]) >= kSen && mag(r[kuraberyo]) <= 999 * kSen);
                    if (mag(r[motoryo]) == 37 * kSen) // 37 x n / 100 whole only for n = 100..900
                        QCOMPARE(ratio % kSen, 0);
                }
            }
            std::sort(bases.begin(), bases.end());
            for (int a = 1; a <= 100; ++a)
                QCOMPARE(bases[a - 1], qint64(a) * kSen);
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
                if (mag(t[i][motoryo]) == 100 * kSen) {
                    oddHundredthsFor100 = oddHundredthsFor100 || n % 10 != 0;
                    rowOf100 += i;
                } else if (mag(t[i][motoryo]) == 25 * kSen) {
                    QCOMPARE(n % 4, 0);
                    notTenthsFor25 = notTenthsFor25 || n % 10 != 0;
                } else if (mag(t[i][motoryo]) == 37 * kSen) {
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
                    QVERIFY(t[i].sen[c] != 0);
                    if (t[i].sen[c] < 0) {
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
                        const qint64 expected = c >= kuraberyo && k == 9 ? mag(one[i].sen[c]) / 10
                                                                          : mag(one[i].sen[c]);
                        QCOMPARE(mag(t[i].sen[c]), expected);
                    }
                }
            }
        }
    }

    void buaiDigits_data()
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
    void buaiDigits()
    {
        QFETCH(int, thousandths);
        QFETCH(int, wari);
        QFETCH(int, bu);
        QFETCH(int, rin);
        Row row;
        row[kurabewariai] = thousandths;
        QCOMPARE(buai(row), (Buai{wari, bu, rin}));
        row[kurabewariai] = -thousandths; // the digits of an asked ratio are its magnitude's
        QCOMPARE(buai(row), (Buai{wari, bu, rin}));
    }

    void exactTexts_data()
    {
        QTest::addColumn<int>("sen");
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
        QFETCH(int, sen);
        QFETCH(QString, text);
        QCOMPARE(permo5::text(sen), text);
        QCOMPARE(value(sen), kit::yomu(text));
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
                    for (qint32 sen : t[i].sen) {
                        const qint32 m = qint32(mag(sen));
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
};

QTEST_APPLESS_MAIN(TestWariai)
#include "tst_wariai.moc"
