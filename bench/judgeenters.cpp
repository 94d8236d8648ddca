// The judging loop on its own, so that a benchmark with a main of its own can
// use it without the per-program driver that judgeMain needs.
#include "windowbench.h"

#include <QElapsedTimer>
#include <QTest>

namespace bench {

void judgeEnters(JudgeDriver &driver, bool right, QList<qint64> &keyDown)
{
    QBENCHMARK {
        if (driver.over())
            driver.restart();
        QLineEdit *box = driver.fill(right);
        QTest::keyRelease(box, Qt::Key_Shift);
        QElapsedTimer timer;
        timer.start();
        QTest::keyPress(box, Qt::Key_Return);
        keyDown.append(timer.nsecsElapsed());
        QTest::keyRelease(box, Qt::Key_Return);
    }
}

} // namespace bench
