// Random use of the file-driven drill window, with problem files good and bad.
#include "kit/app/startup.h"
#include "monkey.h"
#include "permo1/Per1.h"

#include <QTest>

using monkey::state;

class TestMonkeyPermo1 : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first row of randomUse.
    void initTestCase() { kit::substituteFonts(); }
    // The rows that monkey::seedRows adds become the rows of randomUse, so randomUse runs once per
    // row.
    void randomUse_data() { monkey::seedRows(); }
    void randomUse();
};

void TestMonkeyPermo1::randomUse()
{
    // Each run gets a new TForm1 from create, and describe tells the runner which controls it may
    // press or type into and how to check the window's state.
    monkey::run({
        .name = "permo1",
        .defaultEvents = 3000,
        .create = [] { return std::make_unique<permo1::TForm1>(); },
        .describe =
            [](QWidget *w) {
                // This unchecked cast holds only while w is the TForm1 that create makes.
                auto *f = static_cast<permo1::TForm1 *>(w);
                monkey::Target t;
                t.buttons = {f->Button1, f->Button2, f->Button4, f->BitBtn1, f->BitBtn2};
                t.endButton = f->Button3;
                t.boxes = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Edit6, f->Edit7};
                t.keypad = f->TouchKeyboard1;
                t.restarts = {f->Button1, f->Button4};
                t.drill = &f->drill();
                t.check = [f](bool countersShown) {
                    monkey::Findings c;
                    // The three counters are read once, so every expectation below judges the same
                    // moment of the drill.
                    const qint32 max = f->drill().mondaimax(), no = f->drill().mondaibango(), right = f->drill().seikaisu();
                    c.expect(no >= 0, state("mondaibango", no));
                    if (f->drill().started()) {
                        // Once a file has started a set, its count must lie between 1 and
                        // permo1::kMaxProblems; before that, no bound is checked.
                        c.expect(max >= 1 && max <= permo1::kMaxProblems, state("mondaimax", max));
                        // Over, the next-problem button still counts on at every press.
                        c.expect(no >= 1 && (f->drill().over() || no <= max),
                                 state("mondaibango", no) + QStringLiteral(", ") + state("mondaimax", max));
                        // Only problems before the current one can have been counted, so with
                        // mondaibango 3 seikaisu may be 0, 1 or 2.
                        c.expect(right >= 0 && right <= no - 1,
                                 state("seikaisu", right) + QStringLiteral(", ") + state("mondaibango", no));
                        // Over means exactly one past the last problem or beyond: with mondaimax
                        // 3, mondaibango 4 is over and 3 is not.
                        c.expect(f->drill().over() == (no > max), QStringLiteral("the set is over but not past its last problem, or the reverse"));
                        // The answer button moves on exactly while an answer is shown
                        // (once over, its caption may stay).
                        if (!f->drill().over())
                            c.expect(f->drill().solutionShown() == (f->Button2->text() == QStringLiteral("つぎのもんだい")),
                                     QStringLiteral("Button2 reads ") + f->Button2->text());
                    } else {
                        // Before any set starts, nothing can have been answered right.
                        c.expect(right == 0, state("seikaisu", right));
                    }
                    // The boxes are compared only when the runner says the counters are on screen
                    // and a problem number exists.
                    if (!countersShown || no < 1)
                        return c.list();
                    // Edit7 must hold seikaisu even before a set starts, once a number exists.
                    c.expect(monkey::shown(f->Edit7) == right, QStringLiteral("Edit7 ") + f->Edit7->text() + QStringLiteral(" vs ") + state("seikaisu", right));
                    // Edit3 and Edit4 are compared only after a set has started.
                    if (!f->drill().started())
                        return c.list();
                    // Once the set is over, Edit4 holds the score in place of a problem: 2 right
                    // of 3 reads "66てんです。".
                    if (f->drill().over()) {
                        c.expect(f->Edit4->text() == QString::number(kit::rate(right, max)) + QStringLiteral("てんです。"),
                                 QStringLiteral("the score reads ") + f->Edit4->text());
                    } else {
                        // While the set runs, Edit3 shows the current number and Edit4 the problem
                        // text stored under that number.
                        c.expect(monkey::shown(f->Edit3) == no, QStringLiteral("Edit3 ") + f->Edit3->text() + QStringLiteral(" vs ") + state("mondaibango", no));
                        c.expect(f->Edit4->text() == f->problems().at(no).mondaibun,
                                 QStringLiteral("the problem shown is not problem %1").arg(no));
                    }
                    return c.list();
                };
                return t;
            },
    });
}

QTEST_MAIN(TestMonkeyPermo1)
#include "tst_monkey_permo1.moc"
