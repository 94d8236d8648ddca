#pragma once
// The pieces that every drill window would otherwise write out again, each
// bound once to the window's model: the problem-count check box, the answer
// box's keys and the print request's common part.
#include "kit/print/insatu.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace kit {

class Drill;
class EnterGate;
class Random;

// The problem-count check box (kimetaf): ticking it asks for the number
// through the number-entry dialog and the model takes it as the drill's rules
// say; unticking it gives the usual count back (at once or with the next set,
// as the rules say). `then` runs after either, for the window to show the
// count and put the focus back. Runs inside the error guard.
void bindCountBox(QCheckBox *box, Drill &drill, std::function<void()> then);

// An answer box's keys: every key press first brings the mascot and `prompt`
// back after a judgement; Enter judges (`judge`) once it has been released
// since the last Enter that reached the gate, and only when the model takes
// an answer. The gate is the window's, for windows that also close it.
void bindAnswerBox(QLineEdit *box, Drill &drill, EnterGate &gate, const QString &prompt,
                   std::function<void()> judge);

// A print request with what every drill's is made of: the window, the count
// box (the count must be chosen before printing a class set), the message
// line that shows the printing text, the random source (none for a fixed
// set), the model's count as the set's size, and `restart` after every
// request, printed or not. Without a count box the count is not checked.
PrintRequest drillPrintRequest(QWidget *window, const Drill &drill, const QCheckBox *countBox,
                               QLineEdit *messageLine, Random *random, std::function<void()> restart);

// Which box shows which counter, said once. A box follows its counter at
// every change of the model's counters (EveryChange), or shows it with each
// problem: when the window's display step calls showProblem() (WithProblem),
// so that it keeps the number of the problem on the screen while the model
// has already moved on (after the end of a set, say).
class CounterBoxes {
public:
    enum class Counter { Mondaimax, Mondaibango, Seikaisu, Seitoritu };
    enum class When { EveryChange, WithProblem };
    struct Box {
        QLineEdit *box;
        Counter counter;
        When when;
    };
    CounterBoxes() = default;
    CounterBoxes(const CounterBoxes &) = delete;
    CounterBoxes &operator=(const CounterBoxes &) = delete;
    // Once, when the window's boxes exist.
    void bind(Drill &drill, std::initializer_list<Box> boxes);
    // Every box shows its counter now.
    void showProblem();

private:
    void show(const Box &b) const;
    const Drill *m_drill = nullptr;
    QList<Box> m_boxes;
};

} // namespace kit
