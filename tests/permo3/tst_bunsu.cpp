// Tests of the fraction problems (sakumon) and their answers. Every problem is
// checked against exact fraction arithmetic of the test's own, so an answer
// that is wrong in value, or right in value but not in its one accepted form,
// fails even where the generator agrees with itself.
#include "permo3/bunsu.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <numeric>

using permo3::Mondai;

namespace {

constexpr int kProblems = 4000; // problems per kind, mode and level

// An exact fraction, kept in lowest terms with a positive denominator.
struct Q {
    qint64 n = 0, d = 1;
    static Q of(qint64 n, qint64 d)
    {
        const qint64 g = std::gcd(n, d);
        return d < 0 ? Q{-n / g, -d / g} : Q{n / g, d / g};
    }
    static Q mixed(qint64 whole, qint64 numerator, qint64 denominator)
    {
        return of(whole * denominator + numerator, denominator);
    }
    Q operator+(Q o) const { return of(n * o.d + o.n * d, d * o.d); }
    Q operator-(Q o) const { return of(n * o.d - o.n * d, d * o.d); }
    Q operator*(Q o) const { return of(n * o.n, d * o.d); }
    Q operator/(Q o) const { return of(n * o.d, d * o.n); }
    bool operator==(const Q &) const = default;
};

// What the problem asks for, worked out from its operands alone.
Q expected(const Mondai &m, qint32 syurui)
{
    const Q a = Q::mixed(m.seisu1, m.bunsi1, m.bunbo1);
    if (syurui == permo3::Yakubun)
        return a;
    const Q b = Q::mixed(m.seisu2, m.bunsi2, m.bunbo2);
    switch (syurui) {
    case permo3::DobunboTasu:
    case permo3::IbunboTasu: return a + b;
    case permo3::DobunboHiku:
    case permo3::IbunboHiku: return a - b;
    case permo3::Kakeru: return a * b;
    default: return a / b;
    }
}

struct Range {
    qint32 lo = std::numeric_limits<qint32>::max();
    qint32 hi = std::numeric_limits<qint32>::min();
    void see(qint32 v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool within(qint32 a, qint32 b) const { return lo >= a && hi <= b; }
};

// Whether n and d are two multiples a·k and b·k of one k, with a, b, k in 1..9.
bool twoMultiples(qint32 n, qint32 d)
{
    for (qint32 k = 1; k <= 9; ++k) {
        if (n % k == 0 && d % k == 0 && n / k >= 1 && n / k <= 9 && d / k >= 1 && d / k <= 9)
            return true;
    }
    return false;
}

// The operands of one problem drawn in the order each kind's rule gives,
// written out on its own so that a draw moved, added or left out makes the
// generator's stream of draws part from this one.
QList<int> drawnInOrder(int syurui, int taibunsu, int nanido, kit::Random &random)
{
    const int R = syurui <= 1 ? (nanido ? 98 : 8)
                  : syurui == 4 ? (nanido ? 18 : 8)
                  : syurui == 5 ? (nanido ? 19 : 8)
                                : 8;
    const auto rnd = [&](int n) { return random.R(n); };
    const auto drawnFor = [&](int d, int top) {
        int n = 0;
        do {
            n = rnd(top) + 1;
        } while (n % d == 0);
        return n;
    };
    int s1 = 0, b1 = 0, n1 = 0, s2 = 0, b2 = 0, n2 = 0;
    const auto wholeParts = [&] {
        if (taibunsu) {
            s1 = rnd(10);
            s2 = rnd(10);
        }
    };
    switch (syurui) {
    case 0:
    case 1: // subtraction draws all again until the first is not the smaller
        do {
            b1 = b2 = rnd(R) + 2;
            n1 = drawnFor(b1, R + 1);
            n2 = drawnFor(b2, R + 1);
            wholeParts();
        } while (syurui == 1 && s1 * b1 + n1 < s2 * b2 + n2);
        break;
    case 2:
    case 3:
        do {
            b1 = rnd(8) + 2;
            n1 = drawnFor(b1, 9);
            do {
                b2 = rnd(syurui == 2 ? 9 : 8) + 2;
            } while (b2 == n1);
            n2 = drawnFor(b2, syurui == 2 ? 8 : 9);
            wholeParts();
        } while (syurui == 3 && (s1 * b1 + n1) * b2 < (s2 * b2 + n2) * b1);
        break;
    case 4:
    case 5:
        b1 = rnd(R) + 2;
        b2 = rnd(R) + 2;
        n1 = drawnFor(b1, syurui == 4 ? R : R + 1);
        n2 = drawnFor(b2, syurui == 4 ? R : R + 1);
        if (taibunsu) {
            s1 = rnd(10);
            s2 = rnd(10);
            b1 = rnd(R) + 2;
            if (syurui == 4) {
                n1 = drawnFor(b1, R + 1);
                b2 = rnd(R) + 2;
            } else {
                b2 = rnd(R) + 2;
                n1 = drawnFor(b1, R + 1);
            }
            n2 = drawnFor(b2, R + 1);
        }
        break;
    default: {
        const int k = rnd(9) + 1;
        do {
            b1 = (rnd(9) + 1) * k;
            n1 = (rnd(9) + 1) * k;
        } while (nanido == 0 && n1 > b1);
        if (taibunsu)
            s1 = rnd(10);
        break;
    }
    }
    return {s1, b1, n1, s2, b2, n2};
}

} // namespace

class TestBunsu : public QObject {
    Q_OBJECT

private slots:
    // Many problems of every kind, mode and level: the range of every draw,
    // the rejection rules, and the answer's value and form.
    void problems_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("taibunsu");
        QTest::addColumn<int>("nanido");
        QTest::addColumn<QList<int>>("ranges"); // bunbo1, bunsi1, bunbo2, bunsi2: lo, hi each
        // The smallest first numerator and the largest second one need two
        // rare draws together when a difference without whole parts must not
        // go below 0; their ends are then not looked for.
        QTest::addColumn<bool>("allEndsSeen");

        const char *names[] = {"same-denominator +", "same-denominator -", "different-denominator +",
                               "different-denominator -", "times", "divided by", "reducing"};
        for (int syurui = 0; syurui <= 6; ++syurui) {
            for (int taibunsu = 0; taibunsu <= 1; ++taibunsu) {
                for (int nanido = 0; nanido <= 1; ++nanido) {
                    QList<int> r;
                    switch (syurui) {
                    case 0:
                    case 1:
                        r = nanido ? QList<int>{2, 99, 1, 99, 2, 99, 1, 99} : QList<int>{2, 9, 1, 9, 2, 9, 1, 9};
                        break;
                    case 2: r = {2, 9, 1, 9, 2, 10, 1, 8}; break;
                    case 3: r = {2, 9, 1, 9, 2, 9, 1, 9}; break;
                    case 4:
                        // Mixed numbers draw their numerators one wider.
                        if (taibunsu)
                            r = nanido ? QList<int>{2, 19, 1, 19, 2, 19, 1, 19} : QList<int>{2, 9, 1, 9, 2, 9, 1, 9};
                        else
                            r = nanido ? QList<int>{2, 19, 1, 18, 2, 19, 1, 18} : QList<int>{2, 9, 1, 8, 2, 9, 1, 8};
                        break;
                    case 5:
                        r = nanido ? QList<int>{2, 20, 1, 20, 2, 20, 1, 20} : QList<int>{2, 9, 1, 9, 2, 9, 1, 9};
                        break;
                    default: r = {1, 81, 1, 81, 0, 0, 0, 0}; break;
                    }
                    QTest::addRow("%s, %s, %s", names[syurui], taibunsu ? "whole parts" : "fractions",
                                  nanido ? "hard" : "easy")
                        << syurui << taibunsu << nanido << r << !(syurui == 1 && !taibunsu && nanido);
                }
            }
        }
    }
    void problems()
    {
        QFETCH(int, syurui);
        QFETCH(int, taibunsu);
        QFETCH(int, nanido);
        QFETCH(QList<int>, ranges);
        QFETCH(bool, allEndsSeen);

        const QString signs[] = {"＋", "－", "＋", "－", "×", "÷", ""};
        kit::Random random(quint64(1000 + syurui * 4 + taibunsu * 2 + nanido));
        Range bunbo1, bunsi1, bunbo2, bunsi2, seisu1, seisu2;
        int equalDenominators = 0, zeroAnswers = 0, wholeAnswers = 0, improper = 0, numeratorIsDenominator = 0,
            overOne = 0;
        for (int i = 0; i < kProblems; ++i) {
            const Mondai m = permo3::sakumon(syurui, taibunsu, nanido, random);
            const QByteArray at = QByteArray::number(i);
            QCOMPARE(m.kigo, signs[syurui]);
            bunbo1.see(m.bunbo1);
            bunsi1.see(m.bunsi1);
            bunbo2.see(m.bunbo2);
            bunsi2.see(m.bunsi2);
            seisu1.see(m.seisu1);
            seisu2.see(m.seisu2);
            QCOMPARE(m.nyuryokuseisu | m.nyuryokubunbo | m.nyuryokubunsi, 0);

            if (syurui == permo3::Yakubun) {
                QVERIFY2(twoMultiples(m.bunsi1, m.bunbo1), at);
                if (nanido == 0)
                    QVERIFY2(m.bunsi1 <= m.bunbo1, at);
                numeratorIsDenominator += m.bunsi1 == m.bunbo1;
                overOne += m.bunbo1 == 1;
                improper += m.bunsi1 > m.bunbo1;
            } else {
                // Never a whole number written as a fraction.
                QVERIFY2(m.bunsi1 % m.bunbo1 != 0 && m.bunsi2 % m.bunbo2 != 0, at);
                if (syurui <= permo3::DobunboHiku)
                    QCOMPARE(m.bunbo1, m.bunbo2);
                if (syurui == permo3::IbunboTasu || syurui == permo3::IbunboHiku)
                    QVERIFY2(m.bunbo2 != m.bunsi1, at);
                equalDenominators += m.bunbo1 == m.bunbo2;
                improper += m.bunsi1 > m.bunbo1;
            }

            // The answer: the exact value, as a whole part and a proper
            // fraction in lowest terms (or a whole number with 0/0).
            const Q value = expected(m, syurui);
            QVERIFY2(value.n >= 0, at); // a difference never below 0
            QVERIFY2(m.kotaeseisu >= 0, at);
            if (m.kotaebunbo == 0) {
                QCOMPARE(m.kotaebunsi, 0);
                QCOMPARE(Q::of(m.kotaeseisu, 1), value);
                ++wholeAnswers;
            } else {
                QVERIFY2(m.kotaebunsi > 0 && m.kotaebunsi < m.kotaebunbo, at);
                QCOMPARE(std::gcd(m.kotaebunsi, m.kotaebunbo), 1);
                QCOMPARE(Q::mixed(m.kotaeseisu, m.kotaebunsi, m.kotaebunbo), value);
            }
            zeroAnswers += value.n == 0;
        }

        QVERIFY(bunbo1.within(ranges[0], ranges[1]));
        QVERIFY(bunsi1.within(ranges[2], ranges[3]));
        QVERIFY(bunbo2.within(ranges[4], ranges[5]));
        QVERIFY(bunsi2.within(ranges[6], ranges[7]));
        // Every end of a range comes up, so a range one too narrow fails too.
        QCOMPARE(bunbo1.lo, ranges[0]);
        QCOMPARE(bunbo1.hi, ranges[1]);
        QCOMPARE(bunbo2.lo, ranges[4]);
        QCOMPARE(bunbo2.hi, ranges[5]);
        QCOMPARE(bunsi1.hi, ranges[3]);
        QCOMPARE(bunsi2.lo, ranges[6]);
        if (allEndsSeen) {
            QCOMPARE(bunsi1.lo, ranges[2]);
            QCOMPARE(bunsi2.hi, ranges[7]);
        }
        const bool secondWhole = taibunsu && syurui != permo3::Yakubun;
        QCOMPARE(seisu1.lo, 0);
        QCOMPARE(seisu1.hi, taibunsu ? 9 : 0);
        QCOMPARE(seisu2.lo, 0);
        QCOMPARE(seisu2.hi, secondWhole ? 9 : 0);

        QVERIFY(wholeAnswers > 0); // such as 5/3 + 4/3 = 3, stored as 3 and 0/0
        if (syurui == permo3::DobunboHiku || syurui == permo3::IbunboHiku)
            QVERIFY(zeroAnswers > 0);
        if (syurui == permo3::IbunboTasu || syurui == permo3::IbunboHiku)
            QVERIFY(equalDenominators > 0);
        if (syurui == permo3::Yakubun) {
            QVERIFY(numeratorIsDenominator > 0);
            QVERIFY(overOne > 0);
            QCOMPARE(improper > 0, nanido != 0);
        } else {
            QVERIFY(improper > 0); // operands may be improper fractions
        }
    }

    // The ranges are not all: the draws come in the order the kinds give, so
    // the same seed gives the same problems as that order drawn by hand.
    void drawOrder_data() { problems_data(); }
    void drawOrder()
    {
        QFETCH(int, syurui);
        QFETCH(int, taibunsu);
        QFETCH(int, nanido);
        kit::Random random(quint64(77 + syurui)), byHand(quint64(77 + syurui));
        for (int i = 0; i < 500; ++i) {
            const Mondai m = permo3::sakumon(syurui, taibunsu, nanido, random);
            const QList<int> drawn{m.seisu1, m.bunbo1, m.bunsi1, m.seisu2, m.bunbo2, m.bunsi2};
            QCOMPARE(drawn, drawnInOrder(syurui, taibunsu, nanido, byHand));
        }
    }

    // The worked examples, found in the generator's own output: each problem
    // is drawn until the given operands come up.
    void workedExamples_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("taibunsu");
        QTest::addColumn<int>("nanido");
        QTest::addColumn<QList<int>>("operands"); // seisu1, bunbo1, bunsi1, seisu2, bunbo2, bunsi2
        QTest::addColumn<QList<int>>("answer");   // kotaeseisu, kotaebunbo, kotaebunsi
        QTest::newRow("7/9 + 5/9 = 1 1/3") << 0 << 0 << 0 << QList<int>{0, 9, 7, 0, 9, 5} << QList<int>{1, 3, 1};
        QTest::newRow("1/6 + 3/4 = 11/12") << 2 << 0 << 0 << QList<int>{0, 6, 1, 0, 4, 3} << QList<int>{0, 12, 11};
        QTest::newRow("2 1/3 - 2 1/3 = 0") << 1 << 1 << 0 << QList<int>{2, 3, 1, 2, 3, 1} << QList<int>{0, 0, 0};
        QTest::newRow("3/4 / 1/2 = 1 1/2") << 5 << 0 << 0 << QList<int>{0, 4, 3, 0, 2, 1} << QList<int>{1, 2, 1};
        QTest::newRow("14/6 = 2 1/3") << 6 << 0 << 1 << QList<int>{0, 6, 14, 0, 0, 0} << QList<int>{2, 3, 1};
        QTest::newRow("5/3 + 4/3 = 3") << 0 << 0 << 0 << QList<int>{0, 3, 5, 0, 3, 4} << QList<int>{3, 0, 0};
        QTest::newRow("5/1 = 5") << 6 << 0 << 1 << QList<int>{0, 1, 5, 0, 0, 0} << QList<int>{5, 0, 0};
        QTest::newRow("3 5/2 x 1 1/2 = 8 1/4") << 4 << 1 << 0 << QList<int>{3, 2, 5, 1, 2, 1} << QList<int>{8, 4, 1};
    }
    void workedExamples()
    {
        QFETCH(int, syurui);
        QFETCH(int, taibunsu);
        QFETCH(int, nanido);
        QFETCH(QList<int>, operands);
        QFETCH(QList<int>, answer);
        kit::Random random(7);
        for (int i = 0; i < 2'000'000; ++i) {
            const Mondai m = permo3::sakumon(syurui, taibunsu, nanido, random);
            if (QList<int>{m.seisu1, m.bunbo1, m.bunsi1, m.seisu2, m.bunbo2, m.bunsi2} != operands)
                continue;
            QCOMPARE((QList<int>{m.kotaeseisu, m.kotaebunbo, m.kotaebunsi}), answer);
            return;
        }
        QFAIL("the example never came up");
    }

    // The raw answer W + N/D brought into its one form.
    void acceptedForm_data()
    {
        QTest::addColumn<QList<qint64>>("raw"); // W, N, D
        QTest::addColumn<QList<int>>("answer");
        QTest::newRow("12/9") << QList<qint64>{0, 12, 9} << QList<int>{1, 3, 1};
        QTest::newRow("11/12 stays") << QList<qint64>{0, 11, 12} << QList<int>{0, 12, 11};
        QTest::newRow("3 + 30/20") << QList<qint64>{3, 30, 20} << QList<int>{4, 2, 1};
        QTest::newRow("9/3 is whole") << QList<qint64>{0, 9, 3} << QList<int>{3, 0, 0};
        QTest::newRow("numerator 0") << QList<qint64>{4, 0, 7} << QList<int>{4, 0, 0};
        QTest::newRow("denominator 0") << QList<qint64>{2, 0, 0} << QList<int>{2, 0, 0};
        QTest::newRow("nothing") << QList<qint64>{0, 0, 6} << QList<int>{0, 0, 0};
    }
    void acceptedForm()
    {
        QFETCH(QList<qint64>, raw);
        QFETCH(QList<int>, answer);
        const permo3::Answer a = permo3::acceptedForm(raw[0], raw[1], raw[2]);
        QCOMPARE((QList<int>{a.whole, a.denominator, a.numerator}), answer);
    }

    void yakusubaisu_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("gcd");
        QTest::addColumn<int>("lcm");
        QTest::newRow("6, 4") << 6 << 4 << 2 << 12;
        QTest::newRow("4, 6") << 4 << 6 << 2 << 12;
        QTest::newRow("9, 3") << 9 << 3 << 3 << 9;
        QTest::newRow("7, 10") << 7 << 10 << 1 << 70;
        QTest::newRow("8, 8") << 8 << 8 << 8 << 8;
        QTest::newRow("1, 5") << 1 << 5 << 1 << 5;
    }
    void yakusubaisu()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, gcd);
        QFETCH(int, lcm);
        const permo3::YakusuBaisu y = permo3::yakusubaisu(a, b);
        QCOMPARE(y.saidaikoyakusu, qint64(gcd));
        QCOMPARE(y.saisyokobaisu, qint64(lcm));
    }
};

QTEST_APPLESS_MAIN(TestBunsu)
#include "tst_bunsu.moc"
