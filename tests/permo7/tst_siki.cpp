// Tests of the three-integer problem set (sakumon), of its texts (enzansi,
// siki) and of the judging of a typed answer (hantei). Sets are checked row by row against an evaluator of their own, so a
// generator that writes a wrong answer, a wrong sign or a stray bracket fails
// even where its own arithmetic agrees with itself.
#include "permo7/siki.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;
using permo7::kRows;
using permo7::MondaiTable;
using permo7::Row;

namespace {

constexpr int kSets = 400; // sets per kind in the whole-set checks

enum Kakko { Nasi = 0, Mae = 1, Usiro = 2 }; // no brackets, (a op b) op c, a op (b op c)

// One form of a kind: its operator pair, where its brackets stand, and the
// largest answer it can have (-1: not checked).
struct Form {
    qint32 enzan1 = 0;
    qint32 enzan2 = 0;
    int kakko = Nasi;
    qint32 kotaeMax = -1;
};

struct Division {
    qint64 divisor;
    qint64 quotient;
};

int rank(qint32 op)
{
    return op == 3 || op == 4 ? 2 : 1;
}

// One step of the working. False when it would leave the whole numbers of 0
// or more, divide by less than 1 or not exactly, or the code is no operator.
bool step(qint64 x, qint32 op, qint64 y, qint64 &out, QList<Division> &divisions)
{
    switch (op) {
    case 1: out = x + y; return true;
    case 2: out = x - y; return out >= 0;
    case 3: out = x * y; return true;
    case 4:
        if (y < 1 || x % y != 0)
            return false;
        out = x / y;
        divisions.append({y, out});
        return true;
    default: return false;
    }
}

// The value of a row read from its fields alone, as a child reads the text: the
// bracketed pair first, then × and ÷ before ＋ and －, equal ranks left to right.
// nullopt when the row is not a well-formed expression or a step of its working
// is not a whole number of 0 or more.
std::optional<qint64> evaluate(const Row &r, QList<Division> &divisions)
{
    const std::array<qint32, 4> marks{r.hiraki1, r.toji1, r.hiraki2, r.toji2};
    for (qint32 m : marks) {
        if (m != 0 && m != -1)
            return std::nullopt;
    }
    const bool mae = r.hiraki1 == -1 && r.toji1 == -1;
    const bool usiro = r.hiraki2 == -1 && r.toji2 == -1;
    const int marksSet = int(r.hiraki1 != 0) + int(r.toji1 != 0) + int(r.hiraki2 != 0) + int(r.toji2 != 0);
    if (marksSet != 0 && !((mae || usiro) && marksSet == 2))
        return std::nullopt;
    if (r.kou1 < 0 || r.kou2 < 0 || r.kou3 < 0)
        return std::nullopt;

    qint64 x = 0;
    qint64 value = 0;
    const bool secondFirst = usiro || (!mae && rank(r.enzan2) > rank(r.enzan1));
    if (secondFirst) {
        if (!step(r.kou2, r.enzan2, r.kou3, x, divisions) || !step(r.kou1, r.enzan1, x, value, divisions))
            return std::nullopt;
    } else {
        if (!step(r.kou1, r.enzan1, r.kou2, x, divisions) || !step(x, r.enzan2, r.kou3, value, divisions))
            return std::nullopt;
    }
    return value;
}

int kakkoOf(const Row &r)
{
    if (r.hiraki1 == -1)
        return Mae;
    return r.hiraki2 == -1 ? Usiro : Nasi;
}

QString describe(const MondaiTable &t, int n)
{
    const Row &r = t[n];
    return u"row %1: %2 = %3 [%4 %5 %6 %7 %8 %9 %10 %11 %12 %13]"_s.arg(n)
        .arg(permo7::siki(t, n))
        .arg(r.kotae)
        .arg(r.hiraki1)
        .arg(r.kou1)
        .arg(r.enzan1)
        .arg(r.hiraki2)
        .arg(r.kou2)
        .arg(r.toji1)
        .arg(r.enzan2)
        .arg(r.kou3)
        .arg(r.toji2)
        .arg(r.kotae);
}

// The rules a kind's rows must keep, from the test's data row.
struct KindRules {
    QList<qint32> bounds; // the largest first, second and third number
    QList<Form> forms;
    qint64 divisorMax; // -1: not checked
    bool quotientsOneToNine;
};

// What is wrong with row n of a set of the kind, or an empty text.
QString rowFault(const MondaiTable &t, int n, const KindRules &rules)
{
    const Row &r = t[n];
    const std::array<qint32, 3> kou{r.kou1, r.kou2, r.kou3};
    for (int i = 0; i < 3; ++i) {
        if (kou[i] < 0 || kou[i] > rules.bounds[i])
            return u"number %1 outside 0..%2"_s.arg(kou[i]).arg(rules.bounds[i]);
    }
    const Form *form = nullptr;
    for (const Form &f : rules.forms) {
        if (f.enzan1 == r.enzan1 && f.enzan2 == r.enzan2)
            form = &f;
    }
    if (!form)
        return u"operator pair not of this kind"_s;
    if (kakkoOf(r) != form->kakko)
        return u"brackets do not match the operator pair"_s;
    QList<Division> divisions;
    const std::optional<qint64> value = evaluate(r, divisions);
    if (!value)
        return u"not a well-formed expression of whole steps of 0 or more"_s;
    if (*value != r.kotae)
        return u"the expression's value is %1"_s.arg(*value);
    if (form->kotaeMax >= 0 && r.kotae > form->kotaeMax)
        return u"answer above %1"_s.arg(form->kotaeMax);
    for (const Division &d : divisions) {
        if (rules.divisorMax >= 0 && d.divisor > rules.divisorMax)
            return u"divisor above %1"_s.arg(rules.divisorMax);
        if (rules.quotientsOneToNine && (d.quotient < 1 || d.quotient > 9))
            return u"quotient %1 outside 1..9"_s.arg(d.quotient);
    }
    return QString();
}

QList<Form> plain(std::initializer_list<std::pair<qint32, qint32>> pairs)
{
    QList<Form> forms;
    for (auto [e1, e2] : pairs)
        forms.append({e1, e2, Nasi, -1});
    return forms;
}

// The draws of the first attempt at row 1 for one form of a kind, replayed on a
// twin of the generator's random source; only the kinds and forms of
// firstRowFollowsTheDraws_data are replayed. nullopt when the twin draws another
// form or the attempt would be drawn again.
std::optional<Row> replayFirstAttempt(int syurui, int form, kit::Random &twin)
{
    Row r;
    switch (syurui) {
    case 1:
        r.kou1 = twin.R(10);
        r.kou2 = twin.R(10);
        r.kou3 = twin.R(10);
        r.enzan1 = r.enzan2 = 1;
        r.kotae = r.kou1 + r.kou2 + r.kou3;
        return r;
    case 4: // the signs come after the numbers; only ＋＋ is replayed
        r.kou1 = twin.R(11);
        r.kou2 = twin.R(11);
        r.kou3 = twin.R(11);
        r.enzan1 = twin.R(2) + 1;
        r.enzan2 = twin.R(2) + 1;
        if (r.enzan1 != 1 || r.enzan2 != 1)
            return std::nullopt;
        r.kotae = r.kou1 + r.kou2 + r.kou3;
        return r;
    case 5: // the numbers come before the form; only a×b＋c is replayed
        r.kou1 = twin.R(11);
        r.kou2 = twin.R(11);
        r.kou3 = twin.R(11);
        if (twin.R(4) + 1 != form)
            return std::nullopt;
        r.enzan1 = 3;
        r.enzan2 = 1;
        r.kotae = r.kou1 * r.kou2 + r.kou3;
        return r;
    case 6: {
        r.kou1 = twin.R(11);
        r.kou2 = twin.R(11);
        r.kou3 = twin.R(11);
        if (twin.R(4) + 1 != form)
            return std::nullopt;
        const qint32 divisor = twin.R(9) + 1;
        const qint32 q = twin.R(9) + 1;
        if (form == 1) { // a÷b＋c keeps the c drawn first
            r.kou2 = divisor;
            r.kou1 = divisor * q;
            r.enzan1 = 4;
            r.enzan2 = 1;
            r.kotae = q + r.kou3;
        } else { // a＋b÷c keeps the a drawn first
            r.kou3 = divisor;
            r.kou2 = divisor * q;
            r.enzan1 = 1;
            r.enzan2 = 4;
            r.kotae = r.kou1 + q;
        }
        return r;
    }
    case 7: // the form comes first
        if (twin.R(4) + 1 != form)
            return std::nullopt;
        r.kou3 = twin.R(9) + 1;
        if (form == 2) { // a×b÷c: c, then b, then a
            r.kou2 = twin.R(5) * r.kou3;
            r.kou1 = twin.R(10);
            r.enzan1 = 3;
            r.enzan2 = 4;
            r.kotae = r.kou1 * r.kou2 / r.kou3;
        } else { // a÷b÷c: c, then m, then k
            const qint32 m = twin.R(5) + 1;
            const qint32 k = twin.R(5) + 1;
            r.kou1 = k * r.kou3 * m;
            r.kou2 = k;
            r.enzan1 = r.enzan2 = 4;
            r.kotae = m;
        }
        return r;
    case 8: {
        if (twin.R(8) + 1 != form)
            return std::nullopt;
        r.hiraki1 = r.toji1 = -1;
        r.kou3 = twin.R(9) + 1;
        const qint32 m = twin.R(10);
        if (form == 2) { // (a＋b)÷c: a drawn from the sum c·m
            r.kou1 = twin.R(r.kou3 * m + 1);
            r.kou2 = r.kou3 * m - r.kou1;
            r.enzan1 = 1;
        } else { // (a－b)÷c
            r.kou2 = twin.R(10);
            r.kou1 = r.kou3 * m + r.kou2;
            r.enzan1 = 2;
        }
        r.enzan2 = 4;
        r.kotae = m;
        return r;
    }
    default: return std::nullopt;
    }
}

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(permo7::Row)

class TestSiki : public QObject {
    Q_OBJECT

private slots:
    void setsKeepTheRulesOfTheirKind_data();
    void setsKeepTheRulesOfTheirKind();
    void firstRowFollowsTheDraws_data();
    void firstRowFollowsTheDraws();
    void setIsAFunctionOfTheSeed_data();
    void setIsAFunctionOfTheSeed();
    void enzansi_data();
    void enzansi();
    void siki_data();
    void siki();
    void hantei_data();
    void hantei();
};

void TestSiki::setsKeepTheRulesOfTheirKind_data()
{
    QTest::addColumn<int>("syurui");
    QTest::addColumn<QList<qint32>>("bounds");
    // Whether each of the three bounds turns up in the sets drawn here; the
    // largest of them always must.
    QTest::addColumn<bool>("boundsReached");
    QTest::addColumn<QList<Form>>("forms");
    QTest::addColumn<qint64>("divisorMax");
    QTest::addColumn<bool>("quotientsOneToNine");
    // Kinds 1 to 4 compare only the three numbers, so no set repeats them; the
    // others compare the signs too, so some sets do.
    QTest::addColumn<bool>("numbersRepeat");

    using B = QList<qint32>;
    QTest::newRow("1 たしざんだけ") << 1 << B{9, 9, 9} << true << plain({{1, 1}}) << qint64(-1) << false << false;
    QTest::newRow("2 ひきざんだけ(10まで)")
        << 2 << B{10, 9, 9} << true << plain({{2, 2}}) << qint64(-1) << false << false;
    QTest::newRow("3 ひきざんだけ(20まで)")
        << 3 << B{20, 19, 19} << true << plain({{2, 2}}) << qint64(-1) << false << false;
    QTest::newRow("4 たしざん・ひきざん")
        << 4 << B{10, 10, 10} << true << plain({{1, 1}, {1, 2}, {2, 1}, {2, 2}}) << qint64(-1) << false << false;
    QTest::newRow("5 かけざん入り")
        << 5 << B{10, 10, 10} << true << plain({{3, 1}, {3, 2}, {1, 3}, {2, 3}}) << qint64(-1) << false << true;
    QTest::newRow("6 わりざん入り")
        << 6 << B{81, 81, 10} << true << plain({{4, 1}, {4, 2}, {1, 4}, {2, 4}}) << qint64(9) << true << true;
    QTest::newRow("7 かけざん・わりざん")
        << 7 << B{225, 36, 9} << true << plain({{3, 3}, {3, 4}, {4, 4}, {4, 3}}) << qint64(9) << false << true;
    const QList<Form> kakko{
        {1, 3, Mae, 162}, {1, 4, Mae, 9}, {2, 3, Mae, 81}, {2, 4, Mae, 9},
        {3, 1, Usiro, 162}, {3, 2, Usiro, 81}, {4, 1, Usiro, 4}, {4, 2, Usiro, 4},
    };
    // A second number of 81 comes only from (0＋81)÷9, too rare to expect here.
    QTest::newRow("8 かっこつき") << 8 << B{90, 81, 9} << false << kakko << qint64(-1) << false << true;
}

void TestSiki::setsKeepTheRulesOfTheirKind()
{
    QFETCH(int, syurui);
    QFETCH(QList<qint32>, bounds);
    QFETCH(bool, boundsReached);
    QFETCH(QList<Form>, forms);
    QFETCH(qint64, divisorMax);
    QFETCH(bool, quotientsOneToNine);
    QFETCH(bool, numbersRepeat);
    const KindRules rules{bounds, forms, divisorMax, quotientsOneToNine};

    QList<qint32> largestSeen{0, 0, 0};
    std::set<std::pair<qint32, qint32>> pairsSeen;
    bool numbersRepeated = false;
    for (quint64 seed = 1; seed <= kSets; ++seed) {
        kit::Random random(seed);
        const MondaiTable t = permo7::sakumon(syurui, random);
        std::set<std::array<qint32, 3>> numbers;
        std::set<std::array<qint32, 6>> keys;
        for (int n = 1; n <= kRows; ++n) {
            const Row &r = t[n];
            const QString fault = rowFault(t, n, rules);
            if (!fault.isEmpty())
                QFAIL(qPrintable(u"seed %1, %2: %3"_s.arg(seed).arg(describe(t, n), fault)));
            const bool newNumbers = numbers.insert(std::array{r.kou1, r.kou2, r.kou3}).second;
            const bool newKey =
                keys.insert(std::array{r.kou1, r.kou2, r.kou3, r.enzan1, r.enzan2, r.hiraki1}).second;
            if (!(numbersRepeat ? newKey : newNumbers))
                QFAIL(qPrintable(u"seed %1, %2 repeats an earlier row"_s.arg(seed).arg(describe(t, n))));
            numbersRepeated = numbersRepeated || !newNumbers;
            const std::array<qint32, 3> kou{r.kou1, r.kou2, r.kou3};
            for (int i = 0; i < 3; ++i)
                largestSeen[i] = std::max(largestSeen[i], kou[i]);
            pairsSeen.insert({r.enzan1, r.enzan2});
        }
    }
    // The whole range and every form turn up, so none of them is cut short.
    QCOMPARE(*std::max_element(largestSeen.begin(), largestSeen.end()),
             *std::max_element(bounds.begin(), bounds.end()));
    if (boundsReached)
        QCOMPARE(largestSeen, bounds);
    QCOMPARE(pairsSeen.size(), size_t(forms.size()));
    QCOMPARE(numbersRepeated, numbersRepeat);
}

void TestSiki::firstRowFollowsTheDraws_data()
{
    QTest::addColumn<int>("syurui");
    QTest::addColumn<int>("form");
    QTest::newRow("1: a, b, c") << 1 << 0;
    QTest::newRow("4: numbers, then signs") << 4 << 0;
    QTest::newRow("5: numbers, then form") << 5 << 1;
    QTest::newRow("6 a÷b＋c: divisor and quotient after the form") << 6 << 1;
    QTest::newRow("6 a＋b÷c: divisor and quotient after the form") << 6 << 3;
    QTest::newRow("7 a×b÷c: form, then c, b, a") << 7 << 2;
    QTest::newRow("7 a÷b÷c: form, then c, m, k") << 7 << 3;
    QTest::newRow("8 (a＋b)÷c: form, then c, m, a") << 8 << 2;
    QTest::newRow("8 (a－b)÷c: form, then c, m, r") << 8 << 4;
}

void TestSiki::firstRowFollowsTheDraws()
{
    // Row 1 has no earlier row to repeat, so a first attempt that the rule
    // keeps is the row itself.
    QFETCH(int, syurui);
    QFETCH(int, form);
    int replayed = 0;
    for (quint64 seed = 1; seed <= 200; ++seed) {
        kit::Random twin(seed);
        const std::optional<Row> expected = replayFirstAttempt(syurui, form, twin);
        if (!expected)
            continue;
        kit::Random random(seed);
        const MondaiTable t = permo7::sakumon(syurui, random);
        MondaiTable e{};
        e[1] = *expected;
        QVERIFY2(t[1] == *expected,
                 qPrintable(u"seed %1: %2, expected %3"_s.arg(seed).arg(describe(t, 1), describe(e, 1))));
        ++replayed;
    }
    QVERIFY(replayed > 0);
}

void TestSiki::setIsAFunctionOfTheSeed_data()
{
    QTest::addColumn<int>("syurui");
    QTest::addColumn<bool>("filled");
    for (int k = 1; k <= 8; ++k)
        QTest::addRow("kind %d", k) << k << true;
    QTest::newRow("kind 0") << 0 << false;
    QTest::newRow("kind 9") << 9 << false;
    QTest::newRow("kind -1") << -1 << false;
}

void TestSiki::setIsAFunctionOfTheSeed()
{
    QFETCH(int, syurui);
    QFETCH(bool, filled);
    kit::Random first(20240401);
    kit::Random again(20240401);
    kit::Random other(20240402);
    const MondaiTable t = permo7::sakumon(syurui, first);
    QVERIFY(t == permo7::sakumon(syurui, again));
    QCOMPARE(t != permo7::sakumon(syurui, other), filled);
    QCOMPARE(t != MondaiTable{}, filled);
    QVERIFY(t[0] == Row{}); // row 0 is never used
}

void TestSiki::enzansi_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("sign");
    QTest::newRow("1 ＋") << 1 << QString(QChar(0xFF0B));
    QTest::newRow("2 －") << 2 << QString(QChar(0xFF0D));
    QTest::newRow("3 ×") << 3 << QString(QChar(0x00D7));
    QTest::newRow("4 ÷") << 4 << QString(QChar(0x00F7));
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("5") << 5 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void TestSiki::enzansi()
{
    // Each k reads its own field of its own row: the code stands in one field
    // of row 2 and 0 in the other, and row 1 carries other signs.
    QFETCH(qint32, code);
    QFETCH(QString, sign);
    MondaiTable t{};
    t[1].enzan1 = t[1].enzan2 = 3;
    t[2].enzan1 = code;
    QCOMPARE(permo7::enzansi(t, 2, 1), sign);
    QCOMPARE(permo7::enzansi(t, 2, 2), QString());
    t[2].enzan1 = 0;
    t[2].enzan2 = code;
    QCOMPARE(permo7::enzansi(t, 2, 1), QString());
    QCOMPARE(permo7::enzansi(t, 2, 2), sign);
}

void TestSiki::siki_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    //                                hiraki1 kou1 enzan1 hiraki2 kou2 toji1 enzan2 kou3 toji2 kotae
    QTest::newRow("no brackets") << Row{0, 7, 1, 0, 0, 0, 1, 5, 0, 12} << 1 << u"7＋0＋5"_s;
    QTest::newRow("second pair") << Row{0, 12, 4, -1, 1, 0, 1, 2, -1, 4} << 100 << u"12÷(1＋2)"_s;
    QTest::newRow("first pair") << Row{-1, 9, 2, 0, 4, -1, 3, 3, 0, 15} << 37 << u"(9－4)×3"_s;
    QTest::newRow("three digits") << Row{0, 225, 4, 0, 5, 0, 4, 9, 0, 5} << 50 << u"225÷5÷9"_s;
    QTest::newRow("unknown first code") << Row{0, 3, 0, 0, 4, 0, 1, 6, 0, 0} << 2 << u"34＋6"_s;
    QTest::newRow("unknown second code") << Row{0, 3, 3, 0, 4, 0, 5, 6, 0, 0} << 2 << u"3×46"_s;
}

void TestSiki::siki()
{
    QFETCH(Row, row);
    QFETCH(int, n);
    QFETCH(QString, text);
    // Every other row holds another expression, so reading a wrong row shows.
    MondaiTable t;
    t.fill(Row{-1, 88, 3, 0, 88, -1, 3, 88, 0, 0});
    t[n] = row;
    QCOMPARE(permo7::siki(t, n), text);
}

void TestSiki::hantei_data()
{
    QTest::addColumn<QString>("nyuryoku");
    QTest::addColumn<qint32>("kotae");
    QTest::addColumn<bool>("right");

    QTest::newRow("12") << u"12"_s << 12 << true;
    QTest::newRow("13 for 12") << u"13"_s << 12 << false;
    QTest::newRow("0") << u"0"_s << 0 << true;
    // The number is compared, not the text.
    QTest::newRow("leading zeros") << u"0000000000012"_s << 12 << true;
    QTest::newRow("blanks in front") << u"   12"_s << 12 << true;
    QTest::newRow("plus sign") << u"+12"_s << 12 << true;
    QTest::newRow("minus sign: -12 is not 12") << u"-12"_s << 12 << false;
    QTest::newRow("hex $C") << u"$C"_s << 12 << true;
    QTest::newRow("hex 0x0c") << u"0x0c"_s << 12 << true;
    QTest::newRow("hex x10 is 16, not 10") << u"x10"_s << 10 << false;
    // A reading error is not a wrong answer: the number read so far is judged.
    QTest::newRow("trailing letter") << u"12a"_s << 12 << true;
    QTest::newRow("trailing blank") << u"12 "_s << 12 << true;
    QTest::newRow("decimal point: 12.5 is 12") << u"12.5"_s << 12 << true;
    QTest::newRow("-12a drops the sign") << u"-12a"_s << 12 << true;
    QTest::newRow("blank inside: 1 2 is 1") << u"1 2"_s << 12 << false;
    // Text that reads as nothing is 0.
    QTest::newRow("empty is 0") << QString() << 0 << true;
    QTest::newRow("empty is not 5") << QString() << 5 << false;
    QTest::newRow("こたえ is 0") << u"こたえ"_s << 0 << true;
    QTest::newRow("full-width １２ is 0") << u"１２"_s << 12 << false;
    QTest::newRow("full-width １２ for 0") << u"１２"_s << 0 << true;
    // Too many digits stop the reading where the next digit would overflow,
    // and the value is never wrapped down into a small answer.
    QTest::newRow("2^32+12 is not 12") << u"4294967308"_s << 12 << false;
    QTest::newRow("2147483648 is not 0") << u"2147483648"_s << 0 << false;
}

void TestSiki::hantei()
{
    QFETCH(QString, nyuryoku);
    QFETCH(qint32, kotae);
    QFETCH(bool, right);
    QCOMPARE(permo7::hantei(nyuryoku, kotae), right);
}

QTEST_APPLESS_MAIN(TestSiki)
#include "tst_siki.moc"
