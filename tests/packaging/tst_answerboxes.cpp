// Every box a child types an answer into, in the program's main window and in
// the number-entry dialog, keeps the platform's input method out: a Japanese
// input method would send full-width digits, which the drills read as 0. Every
// box that only shows a text shows it from its start.
#include DRILL_WINDOW_HEADER
#include "testsupport.h"

#include "kit/controls/keypad.h"
#include "kit/media/picture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodQueryEvent>
#include <QLineEdit>

using namespace testsupport;

class TestAnswerBoxes : public QObject, DrillWindow<DRILL_WINDOW, DRILL_NUMBER_DIALOG> {
    Q_OBJECT

private slots:
    void init() { open(); }
    void cleanup() { closeWindow(); }

    void noInputMethodInAnswerBoxes()
    {
        QList<QWidget *> windows{form.get()};
        if (numberDialog)
            windows.append(numberDialog.get());
        QStringList answerBoxes;
        for (QWidget *window : windows) {
            for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
                if (box->isReadOnly())
                    continue;
                answerBoxes.append(box->text());
                // The question Qt puts to the focused widget when it decides
                // whether the platform's input method may take the keys.
                window->show();
                window->activateWindow();
                box->setFocus();
                QVERIFY(QTest::qWaitForWindowActive(window));
                QCOMPARE(QGuiApplication::focusObject(), box);
                QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
                QApplication::sendEvent(QGuiApplication::focusObject(), &query);
                QVERIFY2(!query.value(Qt::ImEnabled).toBool(), qPrintable(box->text()));
                const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
                QVERIFY(hints.testFlag(Qt::ImhLatinOnly));
            }
        }
        QVERIFY2(!answerBoxes.isEmpty(), "no answer box found");
    }

    // A box that shows a problem, an answer or a message shows a text longer
    // than itself from its start, whatever the drill writes into it.
    void readOnlyBoxesShowTextFromStart()
    {
        QList<QWidget *> windows{form.get()};
        if (numberDialog)
            windows.append(numberDialog.get());
        int boxes = 0;
        for (QWidget *window : windows) {
            window->show();
            for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
                if (!box->isReadOnly())
                    continue;
                ++boxes;
                box->clearFocus();
                for (const QString &unit : {QStringLiteral("1234567890"), QStringLiteral("一二三四五六七八九十")}) {
                    QString text = unit;
                    while (QFontMetrics(box->font()).horizontalAdvance(text) < 2 * box->width())
                        text += unit;
                    box->setText(text);
                    QVERIFY2(showsTextFromStart(box),
                             qPrintable(QStringLiteral("box at %1,%2: %3").arg(box->x()).arg(box->y()).arg(text)));
                }
            }
        }
        QVERIFY2(boxes > 0, "no read-only box found");
    }

    // Every control can be found by its window name, and a screen reader
    // (or a test through the accessibility bus) hears a Japanese name for it.
    void everyControlIsNamed()
    {
        QList<QWidget *> windows{form.get()};
        if (numberDialog)
            windows.append(numberDialog.get());
        for (QWidget *window : windows) {
            window->show();
            QStringList names;
            for (QWidget *w : window->findChildren<QWidget *>()) {
                const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                                     qobject_cast<kit::RadioGroup *>(w) || qobject_cast<kit::PictureBox *>(w) ||
                                     qobject_cast<kit::TouchKeyboard *>(w);
                // The keys of the keypad, the buttons of a radio group and Qt's
                // own parts of a control are named by their control.
                bool inner = false;
                for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
                    inner = inner || qobject_cast<kit::TouchKeyboard *>(p) || qobject_cast<kit::RadioGroup *>(p) ||
                            qobject_cast<QLineEdit *>(p) || qobject_cast<QAbstractButton *>(p);
                if (!control || inner)
                    continue;
                const QString where = QStringLiteral("%1 at %2,%3").arg(QString::fromLatin1(w->metaObject()->className())).arg(w->x()).arg(w->y());
                QVERIFY2(!w->objectName().isEmpty(), qPrintable(where + QStringLiteral(" has no objectName")));
                QVERIFY2(!names.contains(w->objectName()), qPrintable(w->objectName() + QStringLiteral(" twice")));
                names.append(w->objectName());
                QCOMPARE(window->findChild<QWidget *>(w->objectName()), w);
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                QVERIFY2(a, qPrintable(w->objectName()));
                const QString spoken = a->text(QAccessible::Name);
                QVERIFY2(std::any_of(spoken.begin(), spoken.end(), [](QChar c) { return c.unicode() >= 0x3000; }),
                         qPrintable(w->objectName() + QStringLiteral(" is heard as \"") + spoken + u'"'));
            }
            QVERIFY2(!names.isEmpty(), "no control found");
        }
    }
};

QTEST_MAIN(TestAnswerBoxes)
#include "tst_answerboxes.moc"
