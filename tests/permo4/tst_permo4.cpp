// The unit-conversion drill driven through its window: the kinds, typed and
// keypad answers, the Enter gate, showing the answer, the score, the count and
// integer-only check boxes, and the sheets printed page by page.
#include "kit/base/error.h"
#include "kit/print/insatu.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "permo4/per3a.h"
#include "testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {
const QString kPrompt = u"答えを入れてエンター"_s;
const QString kRight = u"せいかいです！！"_s;
const QString kWrong = u"ちがうよ！"_s;
const QString kStartMessage = u"問題を選んでｽﾀｰﾄﾎﾞﾀﾝ！"_s;
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);

QColor textColour(const QLineEdit *box) { return box->palette().color(QPalette::Text); }
} // namespace

class TestPermo4 : public QObject, DrillWindow<permo4::TForm1> {
    Q_OBJECT

    // Fixes the problem count through the check box, the dialog answered with
    // the typed text (or closed when it is null).
    void tickCount(const char *typed)
    {
        dialogs->onModal = typed ? enterNumber(QString::fromUtf8(typed)) : nullptr;
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        dialogs->onModal = nullptr;
    }

    // Clicks a kind on its round mark, as a child would.
    void clickKind(int index)
    {
        QRadioButton *item = form->RadioGroup1->item(index);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    }

    void start()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    // Types the text into the answer box and presses Enter. The Shift key
    // first gives the box a key release, so that an empty entry judges too.
    void answer(const QString &text)
    {
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
        form->Edit2->clear();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        typeText(form->Edit2, text);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
    }
    void answerRight() { answer(form->problems().kotaemoji.trimmed()); }
    void answerWrong() { answer(form->problems().kotaemoji.trimmed() + u"1"_s); }

    // Prints with the copies dialog answered and a recording canvas; the
    // problems of each page as they were when the page was printed.
    QList<permo4::PrintedPage> print(RecordingCanvas &canvas, const char *copies)
    {
        QList<permo4::PrintedPage> printed;
        canvas.onBeginDoc = [&] { printed.append(form->printedProblems()); };
        dialogs->onModal = enterNumber(QString::fromUtf8(copies));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        dialogs->onModal = nullptr;
        return printed;
    }

    // The screen after the start button (or after printing): problem 1 of a
    // fresh set, with the prompt in teal.
    void checkFreshSet()
    {
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->drill().state(), kit::Drill::State::NotAnswered);
        QVERIFY(!form->drill().ayamarif());
        QCOMPARE(form->Edit3->text(), u"1"_s);
        QCOMPARE(form->Edit4->text(), u"0"_s);
        QCOMPARE(form->Edit7->text(), QString::number(form->drill().mondaimax()));
        QCOMPARE(form->Edit1->text(), form->problems().mondaimoji);
        QCOMPARE(form->Edit5->text(), form->problems().kotaetani);
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(form->Edit8->text().isEmpty());
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(textColour(form->Edit6), kTeal);
        QCOMPARE(form->Image1->fileName(), u"mascot.bmp"_s);
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }
    void init() { value1::kazu = 0; }
    void cleanup() { closeWindow(); }

    void looksAsDesignedAtCreation()
    {
        open();
        QCOMPARE(form->windowTitle(), u"ペルモ４  Ver4.10"_s);
        QCOMPARE(form->size(), QSize(703, 768));
        QCOMPARE(form->Edit6->text(), kStartMessage);
        QCOMPARE(textColour(form->Edit6), kTeal);
        QCOMPARE(form->Edit3->text(), u"0"_s);
        QCOMPARE(form->Edit7->text(), u"100"_s);
        for (QLineEdit *e : {form->Edit1, form->Edit2, form->Edit4, form->Edit5, form->Edit8})
            QVERIFY(e->text().isEmpty());
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Image1->fileName(), u"mascot.bmp"_s);
        QCOMPARE(form->Image1->geometry(), QRect(134, 178, 105, 105));
        QCOMPARE(form->Edit1->geometry(), QRect(39, 310, 201, 32));
        QCOMPARE(form->Edit2->geometry(), QRect(280, 310, 193, 32));
        QCOMPARE(form->Edit5->geometry(), QRect(479, 310, 105, 32));
        QCOMPARE(form->RadioGroup1->geometry(), QRect(8, 8, 649, 153));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 464, 679, 288));
        QVERIFY(form->TouchKeyboard1->key(u"左を消す"_s) && form->TouchKeyboard1->key(u"エンター"_s));
        QCOMPARE(form->Edit1->font().pixelSize(), 24);
        QCOMPARE(form->Label1->font().pixelSize(), 27);
        QVERIFY(form->Button1->font().bold() && form->CheckBox2->font().bold());
        QCOMPARE(textColour(form->Edit1), QColor(Qt::black));
        QCOMPARE(textColour(form->Edit2), QColor(0, 0, 128));
        QCOMPARE(textColour(form->Edit5), QColor(0, 0, 128));
        QCOMPARE(textColour(form->Edit8), QColor(0, 128, 0));
        QVERIFY(form->Edit1->isReadOnly() && form->Edit3->isReadOnly() && form->Edit4->isReadOnly());
        QVERIFY(!form->Edit7->isReadOnly() && !form->Edit8->isReadOnly());
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QCOMPARE(form->CheckBox2->text(), u"せいすうだけのもんだいにする"_s);
        QCOMPARE(QApplication::focusWidget(), form->Button1);

        // The eleven kinds in two columns, the first chosen.
        QCOMPARE(form->RadioGroup1->count(), 11);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(form->RadioGroup1->item(i)->text(), permo4::itemTexts().at(i));
        QCOMPARE(form->RadioGroup1->itemIndex(), 0);
        const auto at = [&](int i) { return form->RadioGroup1->item(i)->geometry().topLeft(); };
        QVERIFY(at(1).y() > at(0).y() && at(1).x() == at(0).x());
        QVERIFY(at(10).x() > at(0).x());

        // Only the print button has a hint.
        QCOMPARE(form->BitBtn1->toolTip(), u"問題を印刷"_s);
        QVERIFY(!form->BitBtn1->icon().isNull());
        for (QWidget *w : form->findChildren<QWidget *>())
            QVERIFY2(w == form->BitBtn1 || w->toolTip().isEmpty(), qPrintable(w->objectName()));
    }

    // Before the first start there is no problem: Enter (after key releases)
    // and the show-answer button do nothing.
    void nothingBeforeTheFirstStart()
    {
        open();
        form->Edit2->setFocus();
        QTest::keyClicks(form->Edit2, "12");
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->Edit6->text(), kStartMessage);
        QCOMPARE(form->Image1->fileName(), u"mascot.bmp"_s);
        QCOMPARE(form->drill().mondaibango(), 0);
        QCOMPARE(form->drill().seitoritu(), 0);
        QVERIFY(form->Edit4->text().isEmpty() && form->Edit8->text().isEmpty());
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QVERIFY(dialogs->shown.isEmpty());
    }

    // Each kind starts from its item (the first from the start button), shows
    // its problem and takes its expected answer as typed.
    void everyKindStartsAndTakesItsAnswer_data()
    {
        QTest::addColumn<int>("syurui");
        for (int s = 0; s < permo4::kSyuruiSu; ++s)
            QTest::addRow("kind %d", s) << s;
    }
    void everyKindStartsAndTakesItsAnswer()
    {
        QFETCH(int, syurui);
        open();
        if (syurui == 0)
            start();
        else
            clickKind(syurui);
        QCOMPARE(form->kind(), syurui);
        checkFreshSet();
        const permo4::Syurui &s = permo4::syuruiHyo().at(syurui);
        QVERIFY(form->problems().kotaetani == s.smallerUnit || form->problems().kotaetani == s.largerUnit);

        answerRight();
        QCOMPARE(form->Edit6->text(), kRight);
        QCOMPARE(form->Image1->fileName(), u"maru1.bmp"_s);
        QCOMPARE(sounds->played, QStringList{u"maru1.wav"_s});
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->Edit3->text(), u"2"_s);
        QCOMPARE(form->Edit4->text(), u"100"_s);
        QCOMPARE(form->Edit1->text(), form->problems().mondaimoji);
        QVERIFY(form->Edit2->text().isEmpty()); // the next problem starts with an empty box
    }

    // The first Enter after a start has no key release before it in the box;
    // a held Enter judges once.
    void enterGate()
    {
        open();
        start();
        form->problems().kotaeatai = 0; // so that the empty box is right
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->drill().mondaibango(), 1);

        QTest::keyClick(form->Edit2, Qt::Key_Return); // released once since: judged
        QCOMPARE(sounds->played, QStringList{u"maru1.wav"_s});
        QCOMPARE(form->drill().mondaibango(), 2);

        form->problems().kotaeatai = 99;
        QTest::keyPress(form->Edit2, Qt::Key_Return); // released since: judged (wrong)
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, true);
            QApplication::sendEvent(form->Edit2, &repeat);
        }
        QTest::keyRelease(form->Edit2, Qt::Key_Return);
        QCOMPARE(sounds->played, (QStringList{u"maru1.wav"_s, u"batu1.wav"_s}));
    }

    // The typed text is read as a decimal and compared exactly.
    void entriesThroughTheBox_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("12.3") << 0 << 123 << u"12.3"_s << true;
        QTest::newRow("012.30") << 0 << 123 << u"012.30"_s << true;
        QTest::newRow("12.3 and a blank") << 0 << 123 << u"12.3 "_s << false;
        QTest::newRow("12,3") << 0 << 123 << u"12,3"_s << false;
        QTest::newRow("empty for 0") << 8 << 0 << QString() << true;
        QTest::newRow("empty for 0.35") << 10 << 35 << QString() << false;
    }
    void entriesThroughTheBox()
    {
        QFETCH(int, syurui);
        QFETCH(int, quantity);
        QFETCH(QString, typed);
        QFETCH(bool, right);
        open();
        start();
        form->problems() = permo4::tukuru(syurui, false, quantity, 0);
        answer(typed);
        QCOMPARE(form->Edit6->text(), right ? kRight : kWrong);
        QCOMPARE(form->drill().mondaibango(), right ? 2 : 1);
        if (!right)
            QCOMPARE(form->Edit2->text(), typed); // the entry stays for another try
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the kind (with the integer-only setting when
    // ticked), the problem with □ for the answer box, its quantity without
    // the aligning blanks, and the text exactly as typed.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<bool>("integersOnly");
        QTest::addColumn<QString>("how"); // right, wrong, or right with the blanks of the answer text
        QTest::addColumn<QString>("kindText");
        QTest::newRow("right") << 0 << false << u"right"_s << u"ｍｍ←→ｃｍ"_s;
        QTest::newRow("integer only, wrong") << 7 << true << u"wrong"_s << u"平方ｍ←→ha・せいすうだけのもんだいにする"_s;
        QTest::newRow("typed with blanks") << permo4::kWariai << false << u"blanks"_s << u"割合←→％"_s;
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(int, syurui);
        QFETCH(bool, integersOnly);
        QFETCH(QString, how);
        QFETCH(QString, kindText);
        open();
        if (integersOnly)
            QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        if (syurui == 0)
            start();
        else
            clickKind(syurui);
        // A quantity that fills its width has no aligning blanks (10 ha, one
        // problem in twenty of the integer-only kind); draw again until the
        // blanks are there to be trimmed.
        for (int tries = 0; tries < 200 && !form->problems().mondaimoji.startsWith(u' '); ++tries)
            start();
        const permo4::Mondai m = form->problems();
        QVERIFY(m.mondaimoji.startsWith(u' '));
        const QString typed = how == u"blanks"_s ? m.kotaemoji
                              : how == u"wrong"_s ? m.kotaemoji.trimmed() + u"1"_s
                                                  : m.kotaemoji.trimmed();
        if (how == u"blanks"_s)
            QVERIFY(typed.startsWith(u' '));
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome o) { seen.append({o, form->drill().describe()}); });
        answer(typed);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, how == u"wrong"_s ? kit::Drill::Outcome::Wrong : kit::Drill::Outcome::Right);
        QCOMPARE(seen[0].second.kind, kindText);
        QCOMPARE(seen[0].second.problem, m.mondaimoji.trimmed() + u"＝□"_s + m.kotaetani);
        QCOMPARE(seen[0].second.typed, typed);
    }

    void keypadAnswers()
    {
        open();
        start();
        form->problems() = permo4::tukuru(0, false, 123, 0); // 12.3 cm
        for (const char *k : {"1", "2", "3", "左を消す", ".", "3", "エンター"})
            QTest::mouseClick(form->TouchKeyboard1->key(QString::fromUtf8(k)), Qt::LeftButton);
        QCOMPARE(form->Edit6->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    // Wrong answers, the way back to the mascot, the first-try rule and the
    // rates over the problems met so far.
    // A new problem empties the answer box with its undo history, or the
    // typing of every answer of the run would stay in memory.
    void newProblemForgetsTheTyping()
    {
        open();
        start();
        answerWrong();
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 2);
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(!form->Edit2->isUndoAvailable());
    }

    void firstTryRuleAndRates()
    {
        open();
        start();
        answerWrong();
        QCOMPARE(form->Edit6->text(), kWrong);
        QCOMPARE(form->Image1->fileName(), u"batu1.bmp"_s);
        QVERIFY(form->drill().ayamarif());
        QCOMPARE(form->Edit4->text(), u"0"_s);
        const QString typed = form->Edit2->text();
        QTest::keyClick(form->Edit2, Qt::Key_5); // back to the mascot, and typed on
        QCOMPARE(form->Image1->fileName(), u"mascot.bmp"_s);
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(form->Edit2->text(), typed + u"5"_s);
        answerWrong(); // a second miss on the same problem costs nothing more
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(!form->drill().ayamarif());
        QCOMPARE(form->Edit4->text(), u"0"_s);
        answerRight();
        QCOMPARE(form->Edit4->text(), u"50"_s);
        answerRight();
        QCOMPARE(form->Edit4->text(), u"66"_s); // 2 of 3, truncated
        answerWrong();
        QCOMPARE(form->Edit4->text(), u"50"_s); // 2 of the 4 met
        QCOMPARE(sounds->played.count(u"batu1.wav"_s), 3);
    }

    // Showing the answer, then typing it: the next problem, not counted.
    void showAnswerThenTypeIt()
    {
        open();
        start();
        answerRight();
        const permo4::Mondai shown = form->problems();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->Edit8->text(), shown.kotaemoji);
        QCOMPARE(form->Button3->text(), u"次をやる"_s);
        QVERIFY(form->drill().solutionShown());
        QCOMPARE(form->Edit4->text(), u"50"_s); // 1 of the 2 met
        QCOMPARE(form->Image1->fileName(), u"mascot.bmp"_s);

        form->Edit2->setFocus();
        answer(form->Edit8->text().trimmed());
        QCOMPARE(form->Edit6->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 3);
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->Edit4->text(), u"50"_s);
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QVERIFY(!form->drill().solutionShown());
        QCOMPARE(form->Edit8->text(), shown.kotaemoji); // until the next press

        // Shown and moved on by the button: the correct-answer box and the
        // entry are emptied.
        typeText(form->Edit2, u"9"_s);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->Edit8->text(), form->problems().kotaemoji);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->drill().mondaibango(), 4);
        QVERIFY(form->Edit8->text().isEmpty());
        QVERIFY(form->Edit2->text().isEmpty());
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QCOMPARE(form->Edit4->text(), u"33"_s);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    // A set of 3 with 2 right at the first try; the drill is not locked
    // afterwards but carries on from problem 1.
    void scoreAtTheEndOfASet()
    {
        open();
        tickCount("3");
        start();
        answerRight();
        answerWrong();
        answerRight();
        answerRight();
        QCOMPARE(form->Edit6->text(), u"おしまいです。66点です。"_s);
        QCOMPARE(textColour(form->Edit6), kRed);
        QCOMPARE(form->Edit4->text(), u"66"_s);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        const permo4::Mondai last = form->problems();
        QCOMPARE(form->Edit1->text(), last.mondaimoji); // the problem stays

        answerRight(); // counted as problem 1 of the next round
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->Edit3->text(), u"2"_s);
        QCOMPARE(textColour(form->Edit6), kRed);
        start();
        QCOMPARE(textColour(form->Edit6), kTeal);
        QCOMPARE(form->drill().mondaimax(), 3);
    }

    // Showing the answer of the last problem ends the set; typing that answer
    // afterwards is not counted as right at the first try.
    void showingTheLastAnswerEndsTheSet()
    {
        open();
        tickCount("1");
        start();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->Edit6->text(), u"おしまいです。0点です。"_s);
        QCOMPARE(textColour(form->Edit6), kRed);
        QCOMPARE(form->Edit8->text(), form->problems().kotaemoji);
        QCOMPARE(form->Button3->text(), u"せいかいを見る"_s);
        QVERIFY(!form->drill().solutionShown());
        form->Edit2->setFocus();
        answer(form->Edit8->text().trimmed());
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->Edit6->text(), u"おしまいです。0点です。"_s);
    }

    void problemCount_data()
    {
        QTest::addColumn<QByteArray>("typed"); // null: the dialog is closed
        QTest::addColumn<int>("count");
        QTest::newRow("250 gives 100") << QByteArray("250") << 100;
        QTest::newRow("0 gives 1") << QByteArray("0") << 1;
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("closed before any entry") << QByteArray() << 0;
    }
    void problemCount()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, count);
        open();
        tickCount(typed.isNull() ? nullptr : typed.constData());
        QCOMPARE(value1::kazumode, 1);
        QCOMPARE(form->drill().mondaimax(), count);
        QCOMPARE(form->Edit7->text(), QString::number(count));
        QVERIFY(form->drill().countChosen());
        QVERIFY(QApplication::focusWidget() != form->Edit2); // no problem to answer yet
        start();
        QCOMPARE(form->drill().mondaimax(), count);
        QCOMPARE(form->Edit7->text(), QString::number(count));

        // Cleared: 100 at once, the counters kept, the focus back in the box.
        answerRight();
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QVERIFY(!form->drill().countChosen());
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Edit7->text(), u"100"_s);
        QCOMPARE(form->drill().seikaisu(), count > 1 ? 1 : 0);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    void kindClickStartsANewSet()
    {
        open();
        start();
        answerRight();
        answerWrong();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        clickKind(5);
        QCOMPARE(form->kind(), 5);
        checkFreshSet();
        QVERIFY(form->problems().kotaetani.startsWith(u"平方"_s));
    }

    // Integer-only problems from the next problem on, not the one shown.
    void integerOnlyFromTheNextProblem()
    {
        open();
        start();
        const QString shown = form->Edit1->text();
        const auto hasDecimals = [this] {
            return form->problems().mondaimoji.contains(u'.') || form->problems().kotaemoji.contains(u'.');
        };
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        QVERIFY(form->integersOnly());
        QCOMPARE(form->Edit1->text(), shown);
        form->Edit2->setFocus(); // the tick took the focus
        for (int i = 0; i < 20; ++i) {
            answerRight();
            QVERIFY2(!hasDecimals(), qPrintable(form->problems().mondaimoji));
        }
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        QVERIFY(!form->integersOnly());
        form->Edit2->setFocus();
        bool decimals = false;
        for (int i = 0; i < 20; ++i) {
            answerRight();
            decimals = decimals || hasDecimals();
        }
        QVERIFY(decimals);
    }

    // Feedback before counters: a sound that cannot play stops the judgement
    // before the counters change.
    void soundFailureLeavesTheCounters_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("right");
        QTest::newRow("right sound") << u"maru1.wav"_s << true;
        QTest::newRow("wrong sound") << u"batu1.wav"_s << false;
    }
    void soundFailureLeavesTheCounters()
    {
        QFETCH(QString, failing);
        QFETCH(bool, right);
        open();
        start();
        sounds->failing = {failing};
        right ? answerRight() : answerWrong();
        QCOMPARE(form->Edit6->text(), right ? kRight : kWrong);
        QVERIFY(form->drill().neutralShown()); // cleared only once the sound has started
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].icon, kit::Dialogs::Icon::Error);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(!form->drill().ayamarif());
    }

    void endButtonClosesTheWindow()
    {
        open();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    // 15 problems for 2 children: page 1 three times (the third with the
    // answers), then page 2 with ten new problems, five of them printed, three
    // times. The problems are of the chosen kind and setting; afterwards the
    // drill starts afresh.
    void sheetsPageByPage()
    {
        open();
        clickKind(6);
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        tickCount("15");
        start();
        RecordingCanvas canvas(4800, 6800); // U = (6800 - 200) div 12 = 550, centre 2400
        QString lineAtSetup;
        dialogs->onPrinterSetup = [&] { lineAtSetup = form->Edit6->text(); };
        QStringList told; // what the print listener is told: kind, problems, copies
        kit::setPrintListener([&told](const QString &kind, qint32 count, qint32 copies) {
            told << kind << QString::number(count) << QString::number(copies);
        });
        const auto noListener = qScopeGuard([] { kit::setPrintListener({}); });
        const auto printed = print(canvas, "2");

        QCOMPARE(told, (QStringList{u"平方ｍ←→平方ｋｍ・せいすうだけのもんだいにする"_s, u"15"_s, u"2"_s}));
        QCOMPARE(dialogs->texts(), QStringList{u"このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                               u"印刷を開始しますか？"_s});
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(dialogs->printerSetups, 1);
        QCOMPARE(lineAtSetup, u"印刷中です"_s);
        QCOMPARE(canvas.pages.size(), 6);
        QCOMPARE(printed.size(), 6);
        for (int p = 0; p < 6; ++p) {
            const PrintedPage &page = canvas.pages[p];
            const bool answers = p % 3 == 2;
            const int filled = p < 3 ? 10 : 5;
            QCOMPARE(page.fontFace, u"ＭＳゴシック"_s);
            QCOMPARE(page.fontPoints, 16);
            QCOMPARE(page.lines.first().y1, 550);       // name box from U
            QCOMPARE(page.lines.at(1).y2, 550 + 275);   // to U + U div 2
            QCOMPARE(page.textAt(2400, 570), u"なまえ"_s);
            QCOMPARE(page.texts.size(), 1 + filled);    // slots beyond 15 stay empty
            QCOMPARE(printed[p], printed[p - p % 3]);   // the same problems on each copy
            for (int s = 1; s <= filled; ++s) {
                const permo4::Mondai &m = printed[p][s];
                QCOMPARE(page.textAt(200, 550 * (s + 1)), permo4::sheetLine(m, answers));
                QVERIFY(m.kotaetani.startsWith(u"平方"_s));
                QVERIFY2(!m.mondaimoji.contains(u'.') && !m.kotaemoji.contains(u'.'),
                         qPrintable(m.mondaimoji));
            }
        }
        QVERIFY(printed[3] != printed[0]); // page 2 has problems of its own

        QCOMPARE(form->drill().mondaimax(), 15);
        checkFreshSet();
        QCOMPARE(form->kind(), 6);
    }

    // Printing in the middle of a set, with the integer-only setting ticked
    // after the problem on the screen was made and that problem's answer
    // shown: the sheets hold problems of the kind and setting chosen, and
    // afterwards the choices are as they were and a fresh set of them shows.
    void printingKeepsTheChoices()
    {
        open();
        clickKind(permo4::kWariai);
        tickCount("12");
        form->Edit2->setFocus();
        answerWrong();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(form->drill().solutionShown());
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        const auto wariaiWholeNumbers = [](const permo4::Mondai &m) {
            return (m.kotaetani == u"％"_s || m.kotaetani == u"小数"_s) && !m.mondaimoji.contains(u'.') &&
                   !m.kotaemoji.contains(u'.');
        };

        RecordingCanvas canvas(4800, 6800); // U = 550
        const auto printed = print(canvas, "1");
        QCOMPARE(canvas.pages.size(), 4); // 10 + 2 problems, each page once plain, once with answers
        for (int p = 0; p < 4; ++p) {
            const bool answers = p % 2 == 1;
            const int filled = p < 2 ? 10 : 2;
            QCOMPARE(canvas.pages[p].texts.size(), 1 + filled);
            for (int s = 1; s <= filled; ++s) {
                const permo4::Mondai &m = printed[p][s];
                QVERIFY2(wariaiWholeNumbers(m), qPrintable(m.mondaimoji + u' ' + m.kotaemoji));
                QCOMPARE(canvas.pages[p].textAt(200, 550 * (s + 1)), permo4::sheetLine(m, answers));
            }
        }

        QCOMPARE(form->kind(), permo4::kWariai);
        QCOMPARE(form->RadioGroup1->itemIndex(), permo4::kWariai);
        QVERIFY(form->integersOnly() && form->CheckBox2->isChecked());
        QVERIFY(form->drill().countChosen() && form->CheckBox1->isChecked());
        QCOMPARE(form->drill().mondaimax(), 12);
        checkFreshSet();
        QVERIFY(wariaiWholeNumbers(form->problems()));
    }

    // While printing, every problem made is shown and counted on the screen,
    // so the problem number runs past the set.
    void screenWhilePrinting()
    {
        open();
        tickCount("15");
        start();
        RecordingCanvas canvas;
        QStringList numbers, lines;
        canvas.onBeginDoc = [&] {
            numbers.append(form->Edit3->text());
            lines.append(form->Edit6->text());
            QCOMPARE(form->Edit1->text(), form->printedProblems()[10].mondaimoji);
            QCOMPARE(form->Edit5->text(), form->printedProblems()[10].kotaetani);
        };
        dialogs->onModal = enterNumber(u"1"_s);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(numbers, (QStringList{u"11"_s, u"11"_s, u"21"_s, u"21"_s}));
        QCOMPARE(lines, QStringList(4, u"印刷中です"_s));
        checkFreshSet();
    }

    // Not printed: without a fixed count, or declined. The drill starts
    // afresh all the same.
    void printRequestNotPrinted_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<QString>("box");
        QTest::newRow("count not fixed") << false
                                         << u"このボタンは、問題と答えを印刷するボタンです。\r\n\n"
                                            u"問題数を決めてから選んでください"_s;
        QTest::newRow("declined") << true
                                  << u"このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                     u"印刷を開始しますか？"_s;
    }
    void printRequestNotPrinted()
    {
        QFETCH(bool, countFixed);
        QFETCH(QString, box);
        open();
        if (countFixed)
            tickCount("5");
        start();
        answerRight();
        answerWrong();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        RecordingCanvas canvas;
        dialogs->answers = {countFixed ? kit::Dialogs::Answer::No : kit::Dialogs::Answer::Ok};
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{box});
        QCOMPARE(dialogs->shown[0].icon,
                 countFixed ? kit::Dialogs::Icon::Warning : kit::Dialogs::Icon::Information);
        QVERIFY(canvas.pages.isEmpty());
        QCOMPARE(dialogs->printerSetups, 0);
        checkFreshSet();
    }

    // A printer that fails on the second page: the error box, then the drill
    // starts afresh and no longer keeps its printing state (the next problems
    // are reseeded again).
    void printerFailureRestartsTheDrill()
    {
        open();
        tickCount("15");
        start();
        RecordingCanvas canvas;
        canvas.onBeginDoc = [&canvas] {
            if (canvas.pages.size() == 1)
                throw kit::Error(u"プリンタ テスト で印刷できません。"_s);
        };
        dialogs->onModal = enterNumber(u"1"_s);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 1);
        QCOMPARE(dialogs->texts().last(), u"プリンタ テスト で印刷できません。"_s);
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        checkFreshSet();
    }
};

QTEST_MAIN(TestPermo4)
#include "tst_permo4.moc"
