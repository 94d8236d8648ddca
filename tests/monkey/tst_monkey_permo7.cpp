// Random use of the three-integer drill window.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo7/per7a.h"

#include <QTest>

using monkey::state;

// The slots run in QTest order: initTestCase once, then randomUse once per row from
// randomUse_data.
class TestMonkeyPermo7 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::substituteFonts(); }
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo7::randomUse()
{
    monkey::run({
        .name = "permo7",
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo7::TForm1>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm1 that create makes.
                auto *f = static_cast<permo7::TForm1 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->Button3, f->CheckBox1, f->BitBtn1};
                t.endButton = f->Button2;
                t.groups = {f->RadioGroup1};
                t.boxes = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Edit6};
                t.keypad = f->TouchKeyboard1;
                t.restarts = {f->Button1};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    const qint32 max = f->drill().mondaimax(), no = f->drill().mondaibango(), right = f->drill().seikaisu();
                    // mondaimax must be at least 1 in every state, even before the first start.
                    c.expect(max >= 1 && max <= 100, state("mondaimax", max));
                    // kind counts from 1 while the radio index counts from 0.
                    c.expect(f->kind() == f->RadioGroup1->itemIndex() + 1, state("syurui", f->kind()));
                    c.expect(f->drill().countChosen() == f->CheckBox1->isChecked(), QStringLiteral("kimetaf is not the tick"));
                    // While idle, only the number and the score box are checked, and the function
                    // returns early.
                    if (f->drill().idle()) {
                        // Before the first start, or the set is over.
                        c.expect(no == 0 || no == 1, state("mondaibango", no));
                        // The score box is bounded only when the number is 1; its exact value is
                        // not compared.
                        if (countersShown && no == 1) {
                            const qint64 score = monkey::shown(f->Edit5);
                            c.expect(score >= 0 && score <= 100, QStringLiteral("score ") + f->Edit5->text());
                        }
                        return c.list();
                    }
                    // While a problem runs, the number must be from 1 to permo7::kRows.
                    c.expect(no >= 1 && no <= permo7::kRows, state("mondaibango", no));
                    c.expect(right >= 0 && right <= no - 1, state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                    if (!countersShown)
                        return c.list();
                    // Edit3 and Edit4 must mirror the count and the current number.
                    c.expect(monkey::shown(f->Edit3) == max, QStringLiteral("Edit3 ") + f->Edit3->text() + QStringLiteral(" vs ") + state("mondaimax", max));
                    c.expect(monkey::shown(f->Edit4) == no, QStringLiteral("Edit4 ") + f->Edit4->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                    // The rate over the problems finished, or, after a wrong
                    // answer, counting the problem being tried.
                    const qint64 rate = monkey::shown(f->Edit5);
                    // Two values pass for Edit5: with seikaisu 2 and mondaibango 4, either
                    // kit::rate(2, 3) or kit::rate(2, 4). A number below 2 means no problem is
                    // finished, so 0 is allowed.
                    c.expect(rate == (no < 2 ? 0 : kit::rate(right, no - 1)) || rate == kit::rate(right, no),
                             QStringLiteral("Edit5 ") + f->Edit5->text() + QStringLiteral(" with ") + state("seikaisu", right) + QStringLiteral(", ") +
                                 state("mondaibango", no));
                    // Edit1 must hold permo7::siki of the current problem, so a screen left on an
                    // old problem fails.
                    c.expect(f->Edit1->text() == permo7::siki(f->problems(), no),
                             QStringLiteral("the expression shown is not problem %1").arg(no));
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo7)
#include "tst_monkey_permo7.moc"
