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
    QObject::connect(box, &QCheckBox::toggled, box, [&drill, then = std::move(then)] {
        guard([&] {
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
                         drill.backToNeutral(prompt);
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
    r.prepare = [&drill] { return drill.mondaimax(); };
    r.afterPrint = std::move(restart);
    return r;
}

} // namespace kit
