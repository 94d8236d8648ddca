// The drill kit's window pieces: the keypad, key handlers and the Enter gate,
// the error guard, pictures, the sound player and the feedback order.
#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/base/random.h"
#include "kit/app/startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QMessageBox>
#include <QStyle>
#include <QToolTip>
#include <QProcess>
#include <QPushButton>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

using namespace testsupport;

namespace {

// Records the key events that reach a widget.
struct KeyLog : QObject {
    QStringList events;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(e);
            events.append(QStringLiteral("%1 %2 %3")
                              .arg(e->type() == QEvent::KeyPress ? "press" : "release")
                              .arg(kit::keyCode(k))
                              .arg(k->text() == QStringLiteral("\r")   ? QStringLiteral("CR")
                                   : k->text() == QStringLiteral("\b") ? QStringLiteral("BS")
                                                                       : k->text()));
        }
        return false;
    }
};

// A window with two answer boxes and a keypad.
struct PadWindow {
    QWidget window;
    QLineEdit *box1 = new QLineEdit(&window);
    QLineEdit *box2 = new QLineEdit(&window);
    kit::TouchKeyboard *pad = new kit::TouchKeyboard(QStringLiteral("ひだりをけす"),
                                                     QStringLiteral("えんたー"), &window);
    PadWindow()
    {
        window.resize(420, 420);
        box1->setGeometry(10, 10, 100, 30);
        box2->setGeometry(120, 10, 100, 30);
        pad->setGeometry(10, 50, 406, 347);
        window.show();
        window.activateWindow();
    }
};

void sendKey(QWidget *w, QEvent::Type type, int key, const QString &text, bool autoRepeat)
{
    QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(w, &e);
}

// Plays a sequence of timed key events as an X server delivers them, to the
// window of the widget with the focus, written as "dE@1000" (Enter down at
// 1000 ms), "u5@1040" (5 up), with a trailing "r" where Qt has flagged the
// event as auto-repeat.
void playX(QWidget *focused, const QString &sequence)
{
    QCOMPARE_EQ(QApplication::focusWidget(), focused);
    QWindow *w = focused->window()->windowHandle();
    for (const QString &step : sequence.split(u' ', Qt::SkipEmptyParts)) {
        const bool press = step.startsWith(u'd');
        const bool enter = step.at(1) == u'E';
        const bool flagged = step.endsWith(u'r');
        const qsizetype at = step.indexOf(u'@');
        const ulong time = step.mid(at + 1, step.size() - at - 1 - (flagged ? 1 : 0)).toULong();
        // The X key codes of Return and 5.
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, enter ? Qt::Key_Return : Qt::Key_5,
                    Qt::NoModifier, enter ? 36 : 14, enter ? 0xff0d : 0x35, 0,
                    enter ? QStringLiteral("\r") : QStringLiteral("5"), flagged);
        e.setTimestamp(time);
        QApplication::sendEvent(w, &e);
    }
}

// A held Enter from 1000 ms, repeating from 1660 ms every 40 ms until 2100.
QString heldEnter(bool releaseFirst, bool flagged)
{
    QString s = QStringLiteral("d5@100 u5@180 dE@1000 ");
    const QString r = flagged ? QStringLiteral("r") : QString();
    for (int t = 1660; t < 2100; t += 40)
        s += releaseFirst ? QStringLiteral("uE@%1%2 dE@%1%2 ").arg(t).arg(r)
                          : QStringLiteral("dE@%1%2 uE@%1%2 ").arg(t).arg(r);
    return s + QStringLiteral("uE@2150");
}

} // namespace

class TestKit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit::substituteFonts(); }

    void keypadLayout()
    {
        PadWindow w;
        QStringList captions;
        for (kit::TouchKey *k : w.pad->keys())
            captions.append(k->text());
        QCOMPARE(captions, (QStringList{"ひだりをけす", "/", "*", "-", "7", "8", "9", "+", "4", "5",
                                        "6", "1", "2", "3", "えんたー", "0", "."}));
        // Plus and Enter two rows high, 0 two columns wide, in a 4 x 5 grid.
        const QRect seven = w.pad->key("7")->geometry();
        const QRect plus = w.pad->key("+")->geometry();
        const QRect enter = w.pad->key("えんたー")->geometry();
        const QRect zero = w.pad->key("0")->geometry();
        const QRect point = w.pad->key(".")->geometry();
        QCOMPARE(plus.top(), seven.top());
        QVERIFY(plus.height() > 2 * seven.height());
        QCOMPARE(enter.top(), w.pad->key("1")->geometry().top());
        QCOMPARE(enter.bottom(), zero.bottom());
        QVERIFY(zero.width() > 2 * seven.width());
        QCOMPARE(zero.left(), seven.left());
        QCOMPARE(point.left(), w.pad->key("9")->geometry().left());
        QVERIFY(w.pad->rect().contains(enter) && w.pad->rect().contains(zero));
        for (kit::TouchKey *k : w.pad->keys())
            QCOMPARE(k->focusPolicy(), Qt::NoFocus);
    }

    // A key's caption is as large as the key allows: found by a few
    // measurements, the same size as trying every size from the largest down.
    void fittingPixelSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        const QStringList texts{QStringLiteral("7"), QStringLiteral("けす"), QStringLiteral("Enter"),
                                QStringLiteral("ＥＮＴＥＲ"), QStringLiteral("BS"), QStringLiteral("こたえあわせ"), QString()};
        for (const QString &text : texts)
            for (const QFont &font : {kit::pixelFont(20), kit::pixelFont(20, false, kit::kGothic)})
                QTest::newRow(qPrintable(text + QLatin1Char(' ') + QFontInfo(font).family())) << text << font;
    }
    void fittingPixelSize()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        for (int largest : {8, 9, 20, 27, 45})
            for (int room = -5; room <= 260; room += 3) {
                int expected = largest;
                for (; expected > 8; --expected) {
                    QFont f = font;
                    f.setPixelSize(expected);
                    if (QFontMetrics(f).horizontalAdvance(text) <= room)
                        break;
                }
                expected = qMax(8, expected);
                QCOMPARE(kit::fittingPixelSize(font, text, room, largest, 8), expected);
            }
    }

    void keypadSendsRealKeys_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("text"); // of the box, which held "12"
        QTest::newRow("digit") << "7" << QStringList{"press 55 7", "release 55 7"} << "127";
        QTest::newRow("zero") << "0" << QStringList{"press 48 0", "release 48 0"} << "120";
        QTest::newRow("point") << "." << QStringList{"press 46 .", "release 46 ."} << "12.";
        QTest::newRow("minus") << "-" << QStringList{"press 45 -", "release 45 -"} << "12-";
        QTest::newRow("backspace") << "ひだりをけす" << QStringList{"press 8 BS", "release 8 BS"} << "1";
        QTest::newRow("enter") << "えんたー" << QStringList{"press 13 CR", "release 13 CR"} << "12";
    }
    void keypadSendsRealKeys()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, events);
        QFETCH(QString, text);
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.box2->setFocus();
        w.box2->setText(QStringLiteral("12"));
        KeyLog log;
        w.box2->installEventFilter(&log);
        QTest::mouseClick(w.pad->key(caption), Qt::LeftButton);
        QCOMPARE(log.events, events);
        QCOMPARE(w.box2->text(), text);
        QCOMPARE(w.box1->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w.box2); // the pad never takes the focus
    }

    // A finger on the keypad works a key as a click does: one whole stroke to
    // the box with the focus when the finger lifts on the key, none when it
    // slides off first or the touch is cancelled; a hand resting on the screen
    // elsewhere does not stop it. The focus stays in the box.
    void keypadAnswersTouch_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("text"); // of the box, which held "12"
        QTest::newRow("digit") << "7" << "tap" << QStringList{"press 55 7", "release 55 7"} << "127";
        QTest::newRow("backspace") << "ひだりをけす" << "tap" << QStringList{"press 8 BS", "release 8 BS"}
                                   << "1";
        QTest::newRow("enter") << "えんたー" << "tap" << QStringList{"press 13 CR", "release 13 CR"} << "12";
        QTest::newRow("slid off") << "7" << "slide off" << QStringList{} << "12";
        QTest::newRow("cancelled") << "7" << "cancel" << QStringList{} << "12";
        QTest::newRow("another finger down") << "8" << "second finger"
                                             << QStringList{"press 56 8", "release 56 8"} << "128";
    }
    void keypadAnswersTouch()
    {
        QFETCH(QString, caption);
        QFETCH(QString, how);
        QFETCH(QStringList, events);
        QFETCH(QString, text);
        static QPointingDevice *screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.box2->setFocus();
        w.box2->setText(QStringLiteral("12"));
        KeyLog log;
        w.box2->installEventFilter(&log);
        kit::TouchKey *key = w.pad->key(caption);
        const QPoint centre = key->rect().center();
        const QPoint background(5, w.window.height() - 5);
        QVERIFY(!w.window.childAt(background));
        if (how == "second finger") {
            QTest::touchEvent(&w.window, screen).press(0, background, &w.window);
            QTest::touchEvent(&w.window, screen).stationary(0).press(1, centre, key);
            QVERIFY(key->isDown());
            QTest::touchEvent(&w.window, screen).stationary(0).release(1, centre, key);
            QTest::touchEvent(&w.window, screen).release(0, background, &w.window);
        } else {
            QTest::touchEvent(key, screen).press(0, centre, key);
            QVERIFY(key->isDown());
        }
        if (how == "tap") {
            QTest::touchEvent(key, screen).release(0, centre, key);
        } else if (how == "slide off") {
            const QPoint away = key->mapFrom(&w.window, w.box1->geometry().center());
            QTest::touchEvent(key, screen).move(0, away, key);
            QTest::touchEvent(key, screen).release(0, away, key);
        } else if (how == "cancel") {
            // The window system took the touch away (a gesture, a dialog).
            QTouchEvent cancel(QEvent::TouchCancel, screen);
            QApplication::sendEvent(key, &cancel);
        }
        QVERIFY(!key->isDown());
        QCOMPARE(log.events, events);
        QCOMPARE(w.box2->text(), text);
        QCOMPARE(QApplication::focusWidget(), w.box2);
    }

    // Answer boxes keep a Japanese input method out: it would turn typed digits
    // into full-width ones, which the drills read as 0.
    void answerBoxesTurnTheInputMethodOff()
    {
        QWidget window;
        QLineEdit *answer = kit::makeEdit(&window, {10, 10, 100, 30}, QStringLiteral("こたえ"),
                                          kit::pixelFont(20), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What the platform's input context asks the focused widget.
        const auto imEnabled = [](QWidget *w) {
            QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
            QApplication::sendEvent(w, &query);
            return std::pair{query.value(Qt::ImEnabled).toBool(),
                             Qt::InputMethodHints(query.value(Qt::ImHints).toInt())};
        };
        const auto [enabled, hints] = imEnabled(answer);
        QVERIFY(!enabled);
        QVERIFY(hints.testFlag(Qt::ImhLatinOnly));
        QVERIFY(hints.testFlag(Qt::ImhPreferNumbers));
        // Typing and the keypad still reach the box.
        answer->setFocus();
        answer->clear();
        QTest::keyClicks(answer, QStringLiteral("3.5"));
        QCOMPARE(answer->text(), QStringLiteral("3.5"));
        QVERIFY(!QGuiApplication::inputMethod()->isVisible());
    }

    void keyHandlersAndTheEnterGate()
    {
        // A held Enter: X11 sends a release and a press for every repeat.
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        kit::EnterGate gate;
        int judged = 0;
        QList<int> ups;
        kit::onKeys(w.box1, {.keyDown =
                                 [&](int &key) {
                                     if (key == kit::VK_RETURN && gate.take())
                                         ++judged;
                                 },
                             .keyUp =
                                 [&](int key) {
                                     ups.append(key);
                                     gate.released();
                                 }});
        QTest::keyClick(w.box1, Qt::Key_Return); // nothing released before: no judgement
        QCOMPARE(judged, 0);
        QTest::keyClick(w.box1, Qt::Key_5);
        sendKey(w.box1, QEvent::KeyPress, Qt::Key_Return, "\r", false);
        for (int i = 0; i < 5; ++i) {
            sendKey(w.box1, QEvent::KeyRelease, Qt::Key_Return, "\r", true);
            sendKey(w.box1, QEvent::KeyPress, Qt::Key_Return, "\r", true);
        }
        sendKey(w.box1, QEvent::KeyRelease, Qt::Key_Return, "\r", false);
        QCOMPARE(judged, 1);
        QCOMPARE(ups, (QList<int>{13, 53, 13}));
        // The keypad's Enter passes the same gate.
        w.box1->setFocus();
        QTest::mouseClick(w.pad->key("えんたー"), Qt::LeftButton);
        QCOMPARE(judged, 2);
    }

    // The sequences a real X server produces for a held key: the repeat's
    // release and press share a timestamp and arrive in either order, flagged
    // by Qt or not, or (with detectable auto-repeat) as presses alone. The
    // last press follows only the held key's real release, so it must judge.
    void heldEnterJudgesOnceWhateverTheServerSends_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<int>("judged");
        const QString next = QStringLiteral(" dE@3500 uE@3600");
        QTest::newRow("release first, unflagged") << heldEnter(true, false) + next << 2;
        QTest::newRow("press first, unflagged") << heldEnter(false, false) + next << 2;
        QTest::newRow("release first, flagged") << heldEnter(true, true) + next << 2;
        QTest::newRow("press first, flagged") << heldEnter(false, true) + next << 2;
        QTest::newRow("some flagged, some not")
            << QStringLiteral("d5@100 u5@180 dE@1000 uE@1660r dE@1660r uE@1700 dE@1700 "
                              "uE@1740r dE@1740r dE@1780 uE@1780 uE@1900") + next
            << 2;
        // The key let go in the millisecond of the last repeat.
        QTest::newRow("let go with the last repeat, release first")
            << QStringLiteral("d5@100 u5@180 dE@1000 uE@1660 dE@1660 uE@1700 dE@1700 uE@1700") + next
            << 2;
        QTest::newRow("let go with the last repeat, flagged")
            << QStringLiteral("d5@100 u5@180 dE@1000 uE@1660r dE@1660r uE@1700r dE@1700r uE@1700") + next
            << 2;
        QTest::newRow("let go with the last repeat, press first")
            << QStringLiteral("d5@100 u5@180 dE@1000 dE@1660 uE@1660 dE@1700 uE@1700 uE@1700") + next
            << 2;
        QTest::newRow("presses alone")
            << QStringLiteral("d5@100 u5@180 dE@1000 dE@1660 dE@1700 dE@1740 uE@1800") + next << 2;
        // xdotool's key strokes put a press and its release in one millisecond.
        QTest::newRow("quick strokes in one millisecond")
            << QStringLiteral("d5@100 u5@100 dE@1000 uE@1000 dE@1200 uE@1200") << 2;
        // A release that went to another program: the next press, long after,
        // is a new press.
        QTest::newRow("release lost")
            << QStringLiteral("d5@100 u5@180 dE@1000 d5@6000 u5@6080 dE@6500 uE@6600") << 2;
    }
    void heldEnterJudgesOnceWhateverTheServerSends()
    {
        QFETCH(QString, sequence);
        QFETCH(int, judged);
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        kit::EnterGate gate;
        int judgements = 0;
        kit::onKeys(w.box1, {.keyDown =
                                 [&](int &key) {
                                     if (key == kit::VK_RETURN && gate.take())
                                         ++judgements;
                                 },
                             .keyUp = [&](int) { gate.released(); }});
        w.box1->setFocus();
        playX(w.box1, sequence);
        QCOMPARE(judgements, judged);
    }

    // Enter answers a box, which closes on the press, and the release goes
    // to no window of ours; a new Enter in the next window, soon after, is a
    // new press.
    void enterAfterItsReleaseWentElsewhere()
    {
        PadWindow first;
        QVERIFY(QTest::qWaitForWindowActive(&first.window));
        first.box1->setFocus();
        playX(first.box1, QStringLiteral("dE@1000"));
        PadWindow next;
        next.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&next.window));
        kit::EnterGate gate;
        int judged = 0;
        kit::onKeys(next.box1, {.keyDown =
                                    [&](int &key) {
                                        if (key == kit::VK_RETURN && gate.take())
                                            ++judged;
                                    },
                                .keyUp = [&](int) { gate.released(); }});
        next.box1->setFocus();
        playX(next.box1, QStringLiteral("d5@1300 u5@1350 dE@1500 uE@1600"));
        QCOMPARE(judged, 1);
    }

    // Enter on a button that opens a box: the keyboard goes to the box and
    // comes back while the key is still held, so the repeats that follow
    // must not press the button again; a release lost in the change must
    // not swallow a later Enter either.
    void heldEnterThroughAWindowChange_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("acted");
        QString pressFirst, releaseFirst;
        for (int t = 1660; t < 2100; t += 40) {
            pressFirst += QStringLiteral("dE@%1 uE@%1 ").arg(t);
            releaseFirst += QStringLiteral("uE@%1 dE@%1 ").arg(t);
        }
        QTest::newRow("still held, press first") << pressFirst + QStringLiteral("uE@2150") << 1;
        QTest::newRow("still held, release first") << releaseFirst + QStringLiteral("uE@2150") << 1;
        QTest::newRow("release lost, Enter again later") << QStringLiteral("dE@2200 uE@2300") << 2;
        QTest::newRow("release lost, another key first") << QStringLiteral("d5@1300 u5@1350 dE@1500 uE@1600") << 2;
    }
    void heldEnterThroughAWindowChange()
    {
        QFETCH(QString, after);
        QFETCH(int, acted);
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPushButton *button = kit::makeButton(&w.window, {240, 10, 80, 30}, QStringLiteral("いんさつ"), QFont());
        button->show();
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
        kit::onKeys(w.box1, {});
        button->setFocus();
        playX(button, QStringLiteral("dE@1000"));
        QCOMPARE(pressed, 1);
        {
            PadWindow box; // the box the button opened, answered and closed
            QVERIFY(QTest::qWaitForWindowActive(&box.window));
        }
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        button->setFocus();
        playX(button, after);
        QCOMPARE(pressed, acted);
    }

    // Enter moves the focus on (to the next box, or to a button when the
    // last answer ends the set) while the key is still held: the repeats must
    // do nothing there; a new Enter does.
    void heldEnterActsOnlyWhereItWentDown_data()
    {
        QTest::addColumn<bool>("toButton");
        QTest::addColumn<bool>("releaseFirst");
        QTest::addColumn<bool>("flagged");
        for (bool toButton : {true, false}) {
            const char *to = toButton ? "to a button" : "to a box";
            QTest::addRow("%s, release first, unflagged", to) << toButton << true << false;
            QTest::addRow("%s, press first, unflagged", to) << toButton << false << false;
            QTest::addRow("%s, flagged", to) << toButton << true << true;
        }
    }
    void heldEnterActsOnlyWhereItWentDown()
    {
        QFETCH(bool, toButton);
        QFETCH(bool, releaseFirst);
        QFETCH(bool, flagged);
        PadWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPushButton *button = kit::makeButton(&w.window, {240, 10, 80, 30}, QStringLiteral("つぎ"),
                                              QFont());
        button->show();
        QWidget *next = toButton ? static_cast<QWidget *>(button) : w.box2;
        int acted = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++acted; });
        kit::onKeys(w.box2, {.keyDown = [&](int &key) {
                                 if (key == kit::VK_RETURN)
                                     ++acted;
                             }});
        kit::onKeys(w.box1, {.keyDown = [&](int &key) {
                                 if (key == kit::VK_RETURN)
                                     next->setFocus();
                             }});
        w.box1->setFocus();
        const QStringList steps = heldEnter(releaseFirst, flagged).split(u' ');
        // The first three steps reach the first box; its Enter moves the focus.
        playX(w.box1, steps.mid(0, 3).join(u' '));
        QCOMPARE(QApplication::focusWidget(), next);
        playX(next, steps.mid(3).join(u' '));
        QCOMPARE(acted, 0);
        playX(next, QStringLiteral("dE@3000 uE@3100"));
        QCOMPARE(acted, 1);
    }

    void keyCodes_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 13;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << 16;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 8;
        QTest::newRow("digit") << int(Qt::Key_7) << 55;
        QTest::newRow("letter") << int(Qt::Key_A) << 65;
    }
    void keyCodes()
    {
        QFETCH(int, qtKey);
        QFETCH(int, code);
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCOMPARE(kit::keyCode(&e), code);
    }

    void errorInKeyDownSwallowsTheCharacter()
    {
        ScriptedDialogs dialogs;
        PadWindow w;
        bool pressed = false;
        kit::onKeys(w.box1, {.keyDown = [](int &key) {
                                 if (key == '5')
                                     throw kit::Error(QStringLiteral("だめ"));
                             },
                             .keyPress = [&](QChar &) { pressed = true; }});
        QTest::keyClicks(w.box1, QStringLiteral("45"));
        QCOMPARE(w.box1->text(), QStringLiteral("4"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("だめ")});
        QVERIFY(pressed); // for the 4
    }

    void guardShowsTheErrorAndKeepsChanges()
    {
        ScriptedDialogs dialogs;
        int changed = 0;
        const bool ok = kit::guard([&] {
            changed = 1;
            throw kit::Error(QStringLiteral("'x' は整数ではありません"));
            changed = 2;
        });
        QVERIFY(!ok);
        QCOMPARE(changed, 1);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("'x' は整数ではありません"));
        QCOMPARE(dialogs.shown[0].icon, kit::Dialogs::Icon::Error);
        QCOMPARE(dialogs.shown[0].buttons, kit::Dialogs::Buttons::Ok);
        // With no application title the caption is the program's file name.
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("tst_kit"));

        kit::setApplicationTitle(QStringLiteral("ペルモ７"));
        QVERIFY(!kit::guard([] { throw kit::Error(QStringLiteral("e")); }));
        kit::setApplicationTitle(QString());
        QCOMPARE(dialogs.shown[1].caption, QStringLiteral("ペルモ７"));
        QVERIFY(kit::guard([] {}));
        QCOMPARE(dialogs.shown.size(), 2);
    }

    void pictures()
    {
        FeedbackDir dir;
        ScriptedDialogs dialogs;
        kit::PictureBox box;
        box.setPicture(kit::blankPicture(81, 81));
        QCOMPARE(box.picture().pixelColor(40, 40), QColor(Qt::white));
        box.load(QStringLiteral("maru1.bmp"));
        QCOMPARE(box.fileName(), QStringLiteral("maru1.bmp"));
        QCOMPARE(box.picture().size(), QSize(81, 81));
        const QImage shown = box.picture();

        // A file that will not load: the exact error text, ending with a blank,
        // and the box keeps its picture.
        QFile bad(QStringLiteral("bad.bmp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        for (const QString &name : {QStringLiteral("nothere.bmp"), QStringLiteral("bad.bmp")}) {
            try {
                box.load(name);
                QFAIL("no error raised");
            } catch (const kit::Error &e) {
                const QString prefix = QStringLiteral("ファイル %1 は開けません。 ")
                                           .arg(QFileInfo(name).absoluteFilePath());
                QVERIFY2(e.text().startsWith(prefix) && e.text().endsWith(' ') &&
                             e.text().size() > prefix.size() + 1,
                         qPrintable(e.text()));
            }
            QCOMPARE(box.picture(), shown);
            QCOMPARE(box.fileName(), QStringLiteral("maru1.bmp"));
        }
        // The file is read anew each time: a replaced file shows its new picture.
        QFile::remove(QStringLiteral("maru1.bmp"));
        QVERIFY(QFile::copy(QStringLiteral("batu1.bmp"), QStringLiteral("maru1.bmp")));
        box.load(QStringLiteral("maru1.bmp"));
        QVERIFY(box.picture() != shown);
    }

    void rabbitPicture()
    {
        const QImage r = kit::rabbitPicture();
        QCOMPARE(r.size(), QSize(81, 81));
        QCOMPARE(r.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(r.pixelColor(80, 80), QColor(Qt::white));
        int pink = 0;
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 81; ++x) {
                const QColor c = r.pixelColor(x, y);
                pink += c.red() > 200 && c.green() < 190 && c.blue() > 140;
            }
        QVERIFY2(pink > 100, qPrintable(QString::number(pink)));
    }

    void soundFileChecks()
    {
        FeedbackDir dir;
        SoundRecorder sounds;
        kit::SoundPlayer player;
        player.play(QStringLiteral("p.wav"));
        QCOMPARE(sounds.played, QStringList{QStringLiteral("p.wav")});

        QFile fake(QStringLiteral("fake.wav"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("RIFF\0\0\0\0AVI LIST", 16);
        fake.close();
        for (const QString &name : {QStringLiteral("none.wav"), QStringLiteral("fake.wav")}) {
            try {
                player.play(name);
                QFAIL("no error raised");
            } catch (const kit::Error &e) {
                QVERIFY2(e.text().contains(QFileInfo(name).absoluteFilePath()), qPrintable(e.text()));
            }
        }
        QCOMPARE(sounds.played.size(), 1);
        // A sound that cannot be played is an error too.
        sounds.failing = QStringList{QStringLiteral("batu1.wav")};
        QVERIFY_THROWS_EXCEPTION(kit::Error, player.play(QStringLiteral("batu1.wav")));
    }

    void realSoundOutput()
    {
        // Through the real sound system: playing returns at once and the
        // sound reaches the server. Without a server the player says so once,
        // from the event loop, and goes on in silence. (tst_sound checks the
        // streams on the server's side.)
        FeedbackDir dir;
        ScriptedDialogs dialogs;
        kit::SoundPlayer::forgetMissingDevice();
        kit::SoundPlayer player;
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        const bool server = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
                            pactl.exitCode() == 0;
        QElapsedTimer t;
        t.start();
        const kit::SoundPlayer::OutputCounts before = kit::SoundPlayer::outputCounts();
        player.play(QStringLiteral("maru1.wav"));
        player.play(QStringLiteral("batu1.wav"));
        QVERIFY(t.elapsed() < 200);
        if (!server) {
            QTRY_COMPARE(dialogs.shown.size(), 1);
            player.play(QStringLiteral("maru1.wav"));
            QTest::qWait(300);
            QCOMPARE(dialogs.shown.size(), 1);
            QSKIP("no sound server here; only the silent path was checked");
        }
        QTRY_VERIFY(kit::SoundPlayer::outputCounts().connected > before.connected);
        QTRY_VERIFY(kit::SoundPlayer::outputCounts().bytes > before.bytes);
        QVERIFY(dialogs.shown.isEmpty());
    }

    void feedbackOrder()
    {
        // With maru1.wav missing: text, then picture, then the error; nothing after.
        FeedbackDir dir({QStringLiteral("maru1.wav")});
        ScriptedDialogs dialogs;
        SoundRecorder sounds;
        QLineEdit line;
        kit::PictureBox image;
        kit::SoundPlayer player;
        kit::WidgetFrontEnd front(&line, &image, &player);
        kit::Drill drill(front, kit::DrillRules{});
        drill.start(5);
        kit::guard([&] { drill.right(QStringLiteral("せいかいです")); });
        QCOMPARE(line.text(), QStringLiteral("せいかいです"));
        QCOMPARE(image.fileName(), QStringLiteral("maru1.bmp"));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("maru1.wav")));
        QCOMPARE(drill.seikaisu(), 0);

        kit::guard([&] { drill.wrong(QStringLiteral("ちがいます")); });
        QCOMPARE(sounds.played, QStringList{QStringLiteral("batu1.wav")});
        QCOMPARE(image.fileName(), QStringLiteral("batu1.bmp"));
        QVERIFY(drill.ayamarif());

        // Back to neutral once, on the next key-down after a feedback.
        QVERIFY(!drill.neutralShown());
        drill.backToNeutral(QStringLiteral("こたえをいれて"));
        QCOMPARE(image.fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(line.text(), QStringLiteral("こたえをいれて"));
        line.setText(QStringLiteral("typed"));
        drill.backToNeutral(QStringLiteral("こたえをいれて"));
        QCOMPARE(line.text(), QStringLiteral("typed"));
    }

    void rate_data()
    {
        QTest::addColumn<int>("seikaisu");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("rate");
        QTest::newRow("truncates 8/9") << 8 << 9 << 88;
        QTest::newRow("truncates 2/3") << 2 << 3 << 66;
        QTest::newRow("all") << 10 << 10 << 100;
        QTest::newRow("nothing to divide by") << 0 << 0 << 0;
    }
    void rate()
    {
        QFETCH(int, seikaisu);
        QFETCH(int, d);
        QFETCH(int, rate);
        QCOMPARE(kit::rate(seikaisu, d), rate);
    }

    void randomSource()
    {
        kit::Random a(42), b(42);
        QList<int> seen(7, 0);
        for (int i = 0; i < 700; ++i) {
            const int x = a.R(7);
            QCOMPARE(b.R(7), x);
            QVERIFY(x >= 0 && x < 7);
            ++seen[x];
        }
        for (int count : seen)
            QVERIFY(count > 50);
        kit::Random c, d;
        c.reseedFromClock();
        d.reseedFromClock();
        QList<int> fromC, fromD;
        for (int i = 0; i < 8; ++i) {
            fromC.append(c.R(1000));
            fromD.append(d.R(1000));
        }
        QVERIFY(fromC != fromD);
    }

    void startUpGivesJapaneseDialogButtons()
    {
        kit::startUp(*qApp, QStringLiteral("ペルモ５"));
        QCOMPARE(kit::applicationTitle(), QStringLiteral("ペルモ５"));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        const QString yes = box.button(QMessageBox::Yes)->text();
        const QString no = box.button(QMessageBox::No)->text();
        kit::setApplicationTitle(QString());
        QVERIFY2(yes.startsWith(QStringLiteral("はい")), qPrintable(yes));
        QVERIFY2(no.startsWith(QStringLiteral("いいえ")), qPrintable(no));
        // The original font names land on the Japanese Gothic fonts.
        QCOMPARE(QFontInfo(kit::pixelFont(20, false, QStringLiteral("ＭＳゴシック"))).family(),
                 QStringLiteral("IPAGothic"));
        QCOMPARE(QFontInfo(kit::pixelFont(20)).family(), QStringLiteral("IPAPGothic"));
    }

    void hintsColourAndDelay()
    {
        kit::setHints(*qApp, QColor(0, 255, 255), 100);
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));
        QCOMPARE(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
    }

    void radioGroupClicksOnChangeOnly()
    {
        kit::RadioGroup group(QStringLiteral("もんだいえらび"), {"a", "b", "c"});
        group.setItemIndex(0);
        QSignalSpy spy(&group, &kit::RadioGroup::clicked);
        group.setItemIndex(0);
        group.item(0)->click();
        QCOMPARE(spy.count(), 0);
        group.item(2)->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(group.itemIndex(), 2);
        group.setItemIndex(1);
        QCOMPARE(spy.count(), 2);
        QVERIFY(group.item(1)->isChecked() && !group.item(2)->isChecked());
    }
};

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
