// Random use of the fraction drill window.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo3/per4a.h"

#include <QTest>

using monkey::state;

// The slots run in QTest order: initTestCase once, then randomUse once per row from
// randomUse_data.
class TestMonkeyPermo3 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::substituteFonts(); }
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo3::randomUse()
{
    monkey::run({
        .name = "permo3",
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo3::TForm1>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm1 that create makes.
                auto *f = static_cast<permo3::TForm1 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->Button2, f->CheckBox1, f->SpeedButton1, f->BitBtn1};
                t.endButton = f->Button3;
                // The three radio groups are given to the runner next to the buttons, so their
                // choices get changed at random too.
                t.groups = {f->RadioGroup1, f->RadioGroup2, f->RadioGroup3};
                t.boxes = {f->Edit1,  f->Edit2,  f->Edit3,  f->Edit4,  f->Edit5,  f->Edit6,
                           f->Edit7,  f->Edit8,  f->Edit9,  f->Edit10, f->Edit11, f->Edit12,
                           f->Edit13, f->Edit14, f->Edit15, f->Edit16, f->Edit17};
                t.keypad = f->TouchKeyboard1;
                t.restarts = {f->Button1};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    const kit::Drill &d = f->drill();
                    // The counters are read once, so every expectation below judges the same
                    // moment.
                    const qint32 max = d.mondaimax(), no = d.mondaibango(), right = d.seikaisu();
                    // mondaimax is checked before any start as well, so 0 must also pass.
                    c.expect(max >= 0 && max <= 100, state("mondaimax", max));
                    // The drill's choice of a count must follow the tick of CheckBox1 at every
                    // step.
                    c.expect(d.countChosen() == f->CheckBox1->isChecked(), QStringLiteral("kimetaf is not the tick"));
                    if (!d.started()) {
                        // Before the first start, both counters stay at zero.
                        c.expect(no == 0 && right == 0, state("mondaibango", no) + QStringLiteral(" before the first start"));
                    } else {
                        c.expect(no >= 1 && no <= 100, state("mondaibango", no));
                        // With mondaibango 5, at most 4 problems can have been counted.
                        c.expect(right >= 0 && right <= no - 1,
                                 state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                        // seitoritu is a percentage, so it must stay within 0 to 100.
                        c.expect(d.seitoritu() >= 0 && d.seitoritu() <= 100, state("seitoritu", d.seitoritu()));
                        // The answer button reads "次の問題" only while an answer is shown.
                        c.expect(f->Button2->text() != QStringLiteral("次の問題") || d.solutionShown(),
                                 QStringLiteral("Button2 offers the next problem with no answer shown"));
                    }
                    if (!countersShown)
                        return c.list();
                    // The count box shows the model's count, also after a
                    // start-up stopped by a missing mascot.
                    c.expect(monkey::shown(f->Edit17, 0) == max, QStringLiteral("Edit17 ") + f->Edit17->text() + QStringLiteral(" vs ") + state("mondaimax", max));
                    if (d.started()) {
                        // Edit16 must show the same rate as the model.
                        c.expect(monkey::shown(f->Edit16) == d.seitoritu(),
                                 QStringLiteral("Edit16 ") + f->Edit16->text() + QStringLiteral(" vs ") + state("seitoritu", d.seitoritu()));
                        // After the end of a set the number starts again at 1
                        // while the last one stays shown.
                        c.expect(monkey::shown(f->Edit15) == no || (monkey::red(f->Edit11) && no == 1),
                                 QStringLiteral("Edit15 ") + f->Edit15->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                    }
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo3)
#include "tst_monkey_permo3.moc"
