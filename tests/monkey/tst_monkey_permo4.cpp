// Random use of the unit-conversion drill window.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo4/per3a.h"

#include <QTest>

using monkey::state;

// The slots run in QTest order: initTestCase once, then randomUse once per row from
// randomUse_data.
class TestMonkeyPermo4 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::substituteFonts(); }
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo4::randomUse()
{
    monkey::run({
        .name = "permo4",
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo4::TForm1>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm1 that create makes.
                auto *f = static_cast<permo4::TForm1 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->Button3, f->CheckBox1, f->CheckBox2, f->BitBtn1};
                t.endButton = f->Button2;
                t.groups = {f->RadioGroup1};
                t.boxes = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Edit6, f->Edit7, f->Edit8};
                t.keypad = f->TouchKeyboard1;
                // Besides Button1, changing RadioGroup1 is listed as a restart.
                t.restarts = {f->Button1, f->RadioGroup1};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    const kit::Drill &d = f->drill();
                    const qint32 max = d.mondaimax(), no = d.mondaibango(), right = d.seikaisu();
                    c.expect(max >= 0 && max <= 100, state("mondaimax", max));
                    // The problem number is bounded before any start too, so 0 must pass.
                    c.expect(no >= 0 && no <= 100, state("mondaibango", no));
                    c.expect(d.countChosen() == f->CheckBox1->isChecked(), QStringLiteral("kimetaf is not the tick"));
                    // integersOnly must follow the tick of CheckBox2 at every step.
                    c.expect(f->integersOnly() == f->CheckBox2->isChecked(), QStringLiteral("seisudake is not the tick"));
                    // Unlike the one-sided check elsewhere, this is two-way: Button3 reads "次をやる"
                    // if and only if an answer is shown.
                    c.expect(d.solutionShown() == (f->Button3->text() == QStringLiteral("次をやる")),
                             QStringLiteral("Button3 reads ") + f->Button3->text() + QStringLiteral(" with the answer ") +
                                 (d.solutionShown() ? QStringLiteral("shown") : QStringLiteral("not shown")));
                    // Here a problem number of 0 is taken to mean no set has started.
                    if (no == 0) {
                        c.expect(right == 0, state("seikaisu", right) + QStringLiteral(" before the first start"));
                    } else {
                        // With mondaibango 4, at most 3 problems can have been counted.
                        c.expect(right >= 0 && right <= no - 1,
                                 state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                        // The rate is checked only once a problem number exists.
                        c.expect(d.seitoritu() >= 0 && d.seitoritu() <= 100, state("seitoritu", d.seitoritu()));
                    }
                    // Without counters on screen, only the model's own rules are checked.
                    if (!countersShown)
                        return c.list();
                    // The count box (Edit7) takes typing and is never read: not checked.
                    if (no >= 1) {
                        // Edit4 must show the model's rate.
                        c.expect(monkey::shown(f->Edit4) == d.seitoritu(),
                                 QStringLiteral("Edit4 ") + f->Edit4->text() + QStringLiteral(" vs ") + state("seitoritu", d.seitoritu()));
                        // After the end of a set the number starts again at 1
                        // while the last one stays shown.
                        c.expect(monkey::shown(f->Edit3) == no || (monkey::red(f->Edit6) && no == 1),
                                 QStringLiteral("Edit3 ") + f->Edit3->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                    }
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo4)
#include "tst_monkey_permo4.moc"
