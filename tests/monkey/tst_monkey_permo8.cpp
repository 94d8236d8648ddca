// Random use of the make-ten window.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo8/Unit1.h"

#include <QTest>

using monkey::state;

// The slots run in QTest order: initTestCase once, then randomUse once per row from
// randomUse_data.
class TestMonkeyPermo8 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::substituteFonts(); }
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo8::randomUse()
{
    // numberDialog is turned off for this window, unlike the other runs here.
    monkey::run({
        .name = "permo8",
        .numberDialog = false,
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo8::TForm2>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm2 that create makes.
                auto *f = static_cast<permo8::TForm2 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->CheckBox1};
                t.endButton = f->Button3;
                t.groups = {f->RadioGroup1};
                t.boxes = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Edit6, f->Edit7, f->Edit8};
                t.keypad = f->TouchKeyboard1;
                // A tick of CheckBox1 or a change of RadioGroup1 counts as a restart; there is no
                // start button in the list.
                t.restarts = {f->CheckBox1, f->RadioGroup1};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    const qint32 max = f->drill().mondaimax(), no = f->drill().mondaibango(), right = f->drill().seikaisu();
                    // A count of 0 means there is no set, and every later check assumes a set
                    // exists.
                    if (max == 0) {
                        // No set: the start-up stopped at a missing mascot.
                        c.expect(no == 0 && right == 0, QStringLiteral("counters moved without a set"));
                        // Without a set, the counter boxes must still hold their design-time
                        // texts.
                        if (countersShown)
                            c.expect(f->Edit5->text() == QStringLiteral("Edit5") && f->Edit6->text() == QStringLiteral("Edit6") &&
                                         f->Edit7->text() == QStringLiteral("Edit7"),
                                     QStringLiteral("counter boxes written without a set"));
                        return c.list();
                    }
                    const int kind = f->RadioGroup1->itemIndex();
                    // Kinds 0 and 1 hold 9 problems and every other kind holds 10.
                    c.expect(max == (kind < 2 ? 9 : 10), state("mondaimax", max));
                    // Number max + 1 is allowed, because that is the over state checked below.
                    c.expect(no >= 1 && no <= max + 1, state("mondaibango", no));
                    c.expect(right >= 0 && right <= no - 1, state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                    // seitoritu is taken over the whole set, not over the problems reached: 3
                    // right of 9 must equal kit::rate(3, 9) at any point.
                    c.expect(f->drill().seitoritu() == kit::rate(right, max), state("seitoritu", f->drill().seitoritu()));
                    c.expect(f->drill().seitoritu() >= 0 && f->drill().seitoritu() <= 100, state("seitoritu", f->drill().seitoritu()));
                    // Each n of the kind's range once, with its partner 10 - n.
                    QList<int> seen;
                    // Row 1 of mondai holds each problem's n and row 2 its answer, which must be
                    // 10 - n; n 3 needs 7.
                    for (int k = 1; k <= max; ++k) {
                        seen.append(f->problems().mondai[1][k]);
                        c.expect(f->problems().mondai[2][k] == 10 - f->problems().mondai[1][k],
                                 QStringLiteral("answer of problem %1").arg(k));
                    }
                    // After sorting, position k must hold k + 1 for kinds 0 and 1 (1 to 9) or k (0
                    // to 9), so every n appears exactly once with no gap.
                    std::sort(seen.begin(), seen.end());
                    for (int k = 0; k < seen.size(); ++k)
                        c.expect(seen[k] == k + (kind < 2 ? 1 : 0), QStringLiteral("the set is not the kind's range"));
                    if (!countersShown)
                        return c.list();
                    c.expect(monkey::shown(f->Edit5) == max, QStringLiteral("Edit5 ") + f->Edit5->text() + QStringLiteral(" vs ") + state("mondaimax", max));
                    // Edit6 is capped at the count: once over at number 11 of 10, it still reads
                    // 10.
                    c.expect(monkey::shown(f->Edit6) == qMin(no, max),
                             QStringLiteral("Edit6 ") + f->Edit6->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                    c.expect(monkey::shown(f->Edit7) == f->drill().seitoritu(),
                             QStringLiteral("Edit7 ") + f->Edit7->text() + QStringLiteral(" vs ") + state("seitoritu", f->drill().seitoritu()));
                    // Over is derived from the counters and must agree with the drill's own flag.
                    const bool over = no > max;
                    c.expect(f->drill().over() == over, QStringLiteral("the set's state is not its counters'"));
                    // Button1's caption must follow over: "もういちど" when over, "これにきめる" otherwise.
                    c.expect(f->Button1->text() == (over ? QStringLiteral("もういちど") : QStringLiteral("これにきめる")),
                             QStringLiteral("Button1 reads ") + f->Button1->text());
                    // The n of an addition stands in a read-only box; that of a
                    // subtraction in a box the child may type over.
                    if (!over && permo8::isAddition(kind))
                        c.expect(f->Edit1->text() == QString::number(f->problems().mondai[1][no]),
                                 QStringLiteral("the problem shown is not problem %1").arg(no));
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo8)
#include "tst_monkey_permo8.moc"
