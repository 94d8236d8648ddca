// Random use of the ratio drill window.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo5/per5a.h"

#include <QTest>

using monkey::state;

// The slots run in QTest order: initTestCase once, then randomUse once per row from
// randomUse_data.
class TestMonkeyPermo5 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::substituteFonts(); }
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo5::randomUse()
{
    monkey::run({
        .name = "permo5",
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo5::TForm1>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm1 that create makes.
                auto *f = static_cast<permo5::TForm1 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->Button2, f->CheckBox1, f->BitBtn1};
                t.endButton = f->Button3;
                t.groups = {f->RadioGroup1};
                t.boxes = {f->Edit1, f->Edit2, f->Edit3,  f->Edit4,  f->Edit5,  f->Edit6, f->Edit7,
                           f->Edit8, f->Edit9, f->Edit10, f->Edit11, f->Edit12, f->Edit13};
                t.keypad = f->TouchKeyboard1;
                t.restarts = {f->Button1};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    const kit::Drill &d = f->drill();
                    // The rate is read together with the counters, so the three box comparisons
                    // below judge one moment.
                    const qint32 max = d.mondaimax(), no = d.mondaibango(), right = d.seikaisu(), rate = d.seitoritu();
                    c.expect(max >= 0 && max <= 100, state("mondaimax", max));
                    // mondaibango is required to be at least 1 in every state, before a start too,
                    // and at most permo5::kRows.
                    c.expect(no >= 1 && no <= permo5::kRows, state("mondaibango", no));
                    c.expect(right >= 0 && right <= no - 1, state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                    c.expect(d.countChosen() == f->CheckBox1->isChecked(), QStringLiteral("kimetaf is not the tick"));
                    // kind counts from 1 while the radio index counts from 0: item 0 means kind 1.
                    c.expect(f->kind() == f->RadioGroup1->itemIndex() + 1, state("syurui", f->kind()));
                    const int box = f->awaitedBox();
                    // The awaited box must be one of 1 to 6 or 11 to 13; a value from 7 to 10 or 0
                    // fails.
                    c.expect((box >= 1 && box <= 6) || (box >= 11 && box <= 13), state("wakuban", box));
                    // The caption of Button2 follows the answer shown.
                    c.expect((f->Button2->text() == QStringLiteral("次に進む")) == d.solutionShown(),
                             QStringLiteral("Button2 reads ") + f->Button2->text());
                    // While a problem awaits its answer the counters show the state.
                    if (!countersShown || !d.answering())
                        return c.list();
                    // Edit7, Edit8 and Edit9 must mirror mondaimax, mondaibango and seitoritu, but
                    // only while the drill is answering.
                    c.expect(monkey::shown(f->Edit7) == max, QStringLiteral("Edit7 ") + f->Edit7->text() + QStringLiteral(" vs ") + state("mondaimax", max));
                    c.expect(monkey::shown(f->Edit8) == no, QStringLiteral("Edit8 ") + f->Edit8->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                    c.expect(monkey::shown(f->Edit9) == rate, QStringLiteral("Edit9 ") + f->Edit9->text() + QStringLiteral(" vs ") + state("seitoritu", rate));
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo5)
#include "tst_monkey_permo5.moc"
