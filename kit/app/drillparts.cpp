/*
 * Binds the widgets every drill window shares to its Drill model. The count box and the answer box
 * get handlers that call the model, the print request gets closures over it, and CounterBoxes
 * copies its counters into line edits. The model must outlive all of these, because each one holds
 * a reference to it.
 */
#include "kit/app/drillparts.h"

#include "kit/controls/keys.h"
#include "kit/controls/perA7.h"
#include "kit/dialogs/dialogs.h"
#include "kit/session/drill.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kit {

void bindCountBox(QCheckBox *box, Drill &drill, std::function<void()> then)
{
    // The box is the connection's context, so Qt drops the handler when the box is destroyed; the
    // Drill captured by reference must live at least as long.
    QObject::connect(box, &QCheckBox::toggled, box, [&drill, then = std::move(then)] {
        guard([&] {
            // The model's own state picks the branch, not the box's new checked state.
            if (!drill.countChosen())
                drill.chooseCount(askNumber(1));
            else
                drill.unchooseCount();
            then();
        });
    });
}

void bindAnswerBox(QLineEdit *box, Drill &drill, EnterGate &gate, const QString &prompt,
                   std::function<void()> judge)
{
    onKeys(box, {.keyDown =
                     [&drill, &gate, prompt, judge = std::move(judge)](int &key) {
                         // This runs for every key, Enter included, before any check below.
                         drill.backToNeutral(prompt);
                         // The checks short-circuit in this order. A key other than Enter never
                         // touches the gate, and an Enter the gate takes is used up even when the
                         // model then refuses to judge.
                         if (key != VK_RETURN || !gate.take() || !drill.mayJudge())
                             return;
                         judge();
                     },
                 .keyUp = [&gate](int) { gate.released(); }});
}

PrintRequest drillPrintRequest(QWidget *window, const Drill &drill, const QCheckBox *countBox,
                               QLineEdit *messageLine, Random *random, std::function<void()> restart)
{
    PrintRequest r;
    r.window = window;
    if (countBox)
        r.countFixed = [countBox] { return countBox->isChecked(); };
    r.messageLine = messageLine;
    r.random = random; // reseeded once by the frame
    // The model is captured by reference, so it must outlive the request.
    r.prepare = [&drill] { return drill.mondaimax(); };
    r.afterPrint = std::move(restart);
    return r;
}

void CounterBoxes::bind(Drill &drill, std::initializer_list<Box> boxes)
{
    m_drill = &drill;
    m_boxes = boxes;
    // The first box is the connection's context, so the list must not be empty, and updates stop
    // once that box is destroyed.
    QObject::connect(&drill, &Drill::countersChanged, m_boxes.first().box, [this] {
        for (const Box &b : m_boxes)
            if (b.when == When::EveryChange)
                show(b);
    });
}

void CounterBoxes::showProblem()
{
    for (const Box &b : m_boxes)
        show(b);
}

void CounterBoxes::show(const Box &b) const
{
    const Counters &c = m_drill->counters();
    // Stays 0 if the counter matches no case.
    qint32 v = 0;
    switch (b.counter) {
    case Counter::Mondaimax: v = c.mondaimax; break;
    case Counter::Mondaibango: v = c.mondaibango; break;
    case Counter::Seikaisu: v = c.seikaisu; break;
    case Counter::Seitoritu: v = c.seitoritu; break;
    }
    b.box->setText(QString::number(v));
}

} // namespace kit
