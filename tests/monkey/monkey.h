#pragma once
// Random use of a drill window: thousands of key strokes, keypad taps, clicks
// and dialog answers in random order, with the drill's invariants checked after
// every one. Each run is seeded so that a failure can be replayed. A test runs
// the fixed seeds listed in seeds.txt beside this file, one data row each,
// named by its seed (`tst_monkey_permo5 randomUse:<seed>` runs one of them);
// tools/monkey-explore.sh tries fresh ones.
//   MONKEY_SEED=<n>    this one seed instead of the list
//   MONKEY_EVENTS=<n>  events per window (default: the program's own figure)
//   MONKEY_TRACE=1     print every event as it is sent (to find a crash)
#include "kit/controls/controls.h"
#include "kit/session/drill.h"
#include "kit/controls/keypad.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace monkey {

// What the monkey may touch in one main window, and what must hold after
// every event.
struct Target {
    // Push buttons and check boxes, each clicked at random. The end button is
    // kept apart: it closes the window, after which a fresh one is opened.
    QList<QAbstractButton *> buttons;
    QAbstractButton *endButton = nullptr;
    QList<kit::RadioGroup *> groups;
    // Boxes a tap may put the focus in (read-only ones included).
    QList<QLineEdit *> boxes;
    kit::TouchKeyboard *keypad = nullptr;
    // Controls whose handler, run to its end without an error box, writes
    // every counter box afresh. After a handler stopped by a missing file the
    // boxes may lag behind the state (the program goes on with what the
    // handler had changed), until one of these has run.
    QList<QWidget *> restarts;
    // The broken invariants, empty when all hold. countersShown: the counter
    // boxes must show the state too.
    std::function<QStringList(bool countersShown)> check;
    // The drill session: its invariants are checked at each change it
    // announces, in the middle of a handler too, not only between events.
    const kit::Drill *drill = nullptr;
};

struct Program {
    const char *name;
    bool numberDialog = true;
    // Events when MONKEY_EVENTS is not set.
    qint64 defaultEvents = 3000;
    std::function<std::unique_ptr<QWidget>()> create;
    std::function<Target(QWidget *)> describe;
};

// The data of a random-use test: a column "seed" and a row per seed, named by
// it: the seeds of seeds.txt, or MONKEY_SEED alone when it is set.
void seedRows();

// Runs the monkey on the program's main window with the seed of the current
// data row (seedRows()). A broken invariant, an unexpected error box, an
// exception reaching the monkey or a step the drill session refused (the
// windows ask only for the steps its state allows) fails the test with the
// seed, the event number and the events before it.
void run(const Program &program);

// Collects broken invariants: expect(condition, description).
class Findings {
public:
    void expect(bool holds, const QString &what)
    {
        if (!holds)
            m_list.append(what);
    }
    QStringList list() const { return m_list; }

private:
    QStringList m_list;
};

// The whole number a counter box shows (blanks around it allowed), or
// `fallback` when it shows none.
qint64 shown(const QLineEdit *box, qint64 fallback = -999999);
// The box's text colour is red (a drill's score).
bool red(const QWidget *box);
// "name = value" for messages.
QString state(const char *name, qint64 value);

} // namespace monkey
