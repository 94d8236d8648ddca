// The make-ten drill driven through its window: keys typed into the answer
// boxes, the on-screen keypad, the kind choice and the buttons.
#include "permo8/Unit1.h"
#include "kit/app/startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <algorithm>

using namespace testsupport;

namespace {
// The status texts that Edit4 shows after a right answer, after a wrong one, and at the end of a
// set. The tests compare Edit4 against these after each judgement.
const QString kRight = QStringLiteral("せいかいです");
const QString kWrong = QStringLiteral("ちがいます");
const QString kOver = QStringLiteral("おしまいです");
} // namespace

// Each slot opens its own window through the DrillWindow base and works its widgets directly. The
// members form, dialogs, sounds and dir are used here but not declared here. The kind chosen in
// RadioGroup1 decides which box takes the answer and which box shows the number.
class TestPermo8 : public QObject, DrillWindow<permo8::TForm2, false> {
    Q_OBJECT

    bool addition() const { return permo8::isAddition(form->RadioGroup1->itemIndex()); }
    // An addition shows n＋□＝１０ with the answer typed into Edit3. A subtraction shows １０－n＝□ with
    // the answer typed into Edit8.
    QLineEdit *answerBox() const { return addition() ? form->Edit3 : form->Edit8; }
    // In an addition, n is in Edit1. In a subtraction, Edit1 holds the fixed １０ and n is in Edit3.
    // For example, the first in-order subtraction shows 1 in Edit3, and 9 is typed into Edit8.
    int shownN() const { return (addition() ? form->Edit1 : form->Edit3)->text().toInt(); }

    // Types the text into the focused box and presses Enter, as a child would.
    void answer(const QString &text)
    {
        // The answer goes into whichever box has focus, so each test also checks that the drill
        // moved focus to an answer box.
        QWidget *box = QApplication::focusWidget();
        QVERIFY(box == form->Edit3 || box == form->Edit8);
        typeText(static_cast<QLineEdit *>(box), text);
        // Enter in the box is what sends the text to be judged.
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The order is set before the kind is clicked. Either change can start a set. At open, kind 0
    // is already chosen and its click makes no new set, so pickKind(0, true) gets its ordered set
    // from the check box.
    void pickKind(int kind, bool inOrder)
    {
        form->CheckBox1->setChecked(inOrder);
        form->RadioGroup1->item(kind)->click();
        // The compares confirm that the choice stuck, whether or not the click started a new set.
        QCOMPARE(form->RadioGroup1->itemIndex(), kind);
        QCOMPARE(form->CheckBox1->isChecked(), inOrder);
    }

    // Answers the whole set right at the first try; returns the n shown, in order.
    QList<int> playThrough()
    {
        // The loop ends only because each right answer raises mondaibango. A wrong answer here
        // would loop forever. The answer is 10 - n for both kinds, since n + □ = 10 and 10 - n = □
        // give the same □.
        QList<int> ns;
        while (form->drill().mondaibango() <= form->drill().mondaimax()) {
            ns.append(shownN());
            answer(QString::number(10 - shownN()));
        }
        return ns;
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }

    // Runs after every test function, so a window left open by one slot never leaks into the next.
    void cleanup() { closeWindow(); }

    void startsWithAShuffledAdditionSet()
    {
        open();
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("こたえをいれてぼたん！"));
        QCOMPARE(form->windowTitle(), QStringLiteral("ペルモ８　Ver1.00"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("＋"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("１０"));
        QCOMPARE(form->Edit3->text(), QString());
        // Edit5 holds the set's size, Edit6 the current problem number and Edit7 the rate. Kind 0
        // asks n from 1 to 9, so its set has 9 problems.
        QCOMPARE(form->Edit5->text(), QStringLiteral("9"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->Button1->text(), QStringLiteral("これにきめる"));
        QCOMPARE(QApplication::focusWidget(), form->Edit3);
        QVERIFY(dialogs->shown.isEmpty());
    }

    void kindsInOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("ns");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("sign");
        // For additions, Edit1 holds n, so these rows pass the placeholder "Edit1" and the check
        // at 189 is skipped. Subtractions always show １０ there. Kinds 2 and 3 add n = 0, giving 10
        // problems.
        QTest::newRow("たしざん") << 0 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << "Edit1" << "＋";
        QTest::newRow("ひきざん") << 1 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << "１０" << "－";
        QTest::newRow("０もはいったたしざん") << 2 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << "Edit1" << "＋";
        QTest::newRow("０もはいったひきざん") << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << "１０" << "－";
    }
    void kindsInOrder()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, ns);
        QFETCH(QString, first);
        QFETCH(QString, sign);
        open();
        pickKind(kind, true);
        QCOMPARE(form->Edit5->text(), QString::number(ns.size()));
        QCOMPARE(form->Edit2->text(), sign);
        if (first != QStringLiteral("Edit1"))
            QCOMPARE(form->Edit1->text(), first);
        QCOMPARE(QApplication::focusWidget(), answerBox());
        QCOMPARE(playThrough(), ns);
        QCOMPARE(form->Edit4->text(), kOver);
        // Every problem right at the first try gives a rate of 100.
        QCOMPARE(form->Edit7->text(), QStringLiteral("100"));
        QCOMPARE(form->Edit6->text(), QString::number(ns.size())); // not advanced past the last
        QCOMPARE(form->Button1->text(), QStringLiteral("もういちど"));
        // The box keeps the last right answer, for example 1 when the last n is 9.
        QCOMPARE(answerBox()->text(), QString::number(10 - ns.last()));
        // Exactly one right-answer sound is played per problem, and there is no wrong-answer
        // sound.
        QCOMPARE(sounds->played, QStringList(ns.size(), QStringLiteral("maru1.wav")));
        QVERIFY(dialogs->shown.isEmpty());
    }

    void kindsShuffled_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("lowest");
        // The lowest n is 1 for kinds 0 and 1 and 0 for kinds 2 and 3. After sorting, the shuffled
        // set must hold each n from there to 9 exactly once.
        for (int k = 0; k < 4; ++k)
            QTest::addRow("kind %d", k) << k << (k < 2 ? 1 : 0);
    }
    void kindsShuffled()
    {
        QFETCH(int, kind);
        QFETCH(int, lowest);
        open();
        pickKind(kind, false);
        QList<int> ns = playThrough();
        std::sort(ns.begin(), ns.end());
        QList<int> expected;
        for (int n = lowest; n <= 9; ++n)
            expected.append(n);
        QCOMPARE(ns, expected);
        QCOMPARE(form->Edit7->text(), QStringLiteral("100"));
    }

    void shuffleReordersSets()
    {
        // A dozen shuffled sets all in rising order would mean no shuffle at all.
        open();
        int inRisingOrder = 0;
        for (int i = 0; i < 12; ++i) {
            // Alternating items 0 and 1 makes each click change the kind, and so start a set. The
            // first click, on the already chosen item 0, reuses the shuffled addition set made at
            // open.
            form->RadioGroup1->item(i % 2)->click();
            QList<int> ns = playThrough();
            inRisingOrder += std::is_sorted(ns.begin(), ns.end());
        }
        QVERIFY(inRisingOrder < 12);
    }

    void wrongAnswerKeepsTheProblem()
    {
        open();
        pickKind(1, true); // 10 - 1 = 9
        answer(QStringLiteral("8"));
        QCOMPARE(form->Edit4->text(), kWrong);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("batu1.bmp"));
        QCOMPARE(sounds->played, QStringList{QStringLiteral("batu1.wav")});
        QCOMPARE(form->Edit8->text(), QStringLiteral("8"));
        QCOMPARE(QApplication::focusWidget(), form->Edit8);
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QVERIFY(form->drill().ayamarif());
    }

    // A held Enter after a right answer: its repeats reach the next problem's
    // empty box, which must not be judged (an error box for the empty text).
    void heldEnterJudgesOnce()
    {
        open();
        pickKind(1, true); // 10 - 1 = 9, then 10 - 2 = 8
        typeText(form->Edit8, QStringLiteral("9"));
        // Pressed and never released at this point, so the events below arrive as the repeats of a
        // held key.
        QTest::keyPress(form->Edit8, Qt::Key_Return);
        for (int i = 0; i < 5; ++i) {
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier);
            // The final true marks the event as an autorepeat. It goes to whatever has focus,
            // which after the right answer is the next problem's empty box.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        }
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sounds->played, QStringList{QStringLiteral("maru1.wav")});
        QVERIFY(dialogs->shown.isEmpty());
        // Problem 2 shows that the five repeats caused no further judgement and no advance.
        QCOMPARE(form->Edit6->text(), QStringLiteral("2"));
        answer(QStringLiteral("8")); // a new Enter judges
        QCOMPARE(sounds->played.count(QStringLiteral("maru1.wav")), 2);
    }

    void firstTryRuleAndRate()
    {
        // Two misses on problem 3 of a 9-problem set cost one point: 800 div 9 = 88.
        open();
        pickKind(0, true);
        QStringList rates;
        while (form->drill().mondaibango() <= form->drill().mondaimax()) {
            // Problem 3 gets two wrong answers before the right one. The Backspace erases the kept
            // "1", so "2" is judged alone. The clear() leaves an empty box for the right answer
            // typed below.
            if (form->drill().mondaibango() == 3) {
                answer(QStringLiteral("1"));
                QTest::keyClick(answerBox(), Qt::Key_Backspace);
                answer(QStringLiteral("2"));
                answerBox()->clear();
                QCOMPARE(form->Edit6->text(), QStringLiteral("3"));
            }
            answer(QString::number(10 - shownN()));
            rates.append(form->Edit7->text());
        }
        QCOMPARE(form->drill().seikaisu(), 8);
        // The rate is right answers × 100 div 9, the set's size. After problem 1 it is 100/9 = 11.
        // It stays at 22 through the missed problem 3 and then climbs to 800/9 = 88.
        QCOMPARE(rates, (QStringList{"11", "22", "22", "33", "44", "55", "66", "77", "88"}));
        QCOMPARE(form->Edit4->text(), kOver);
    }

    void rateRisesTowardsTheScore()
    {
        open();
        pickKind(2, false);
        for (int i = 0; i < 3; ++i)
            answer(QString::number(10 - shownN()));
        // The rate counts against the whole set, not just the problems answered so far. Three
        // right out of 10 gives 30, not 100.
        QCOMPARE(form->Edit7->text(), QStringLiteral("30"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("4"));
    }

    void answerTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("error");
        const QString e = QStringLiteral("'%1' は整数ではありません");
        QTest::newRow("plain") << "9" << true << QString();
        QTest::newRow("blank and sign") << "  +9" << true << QString();
        QTest::newRow("hexadecimal $") << "$9" << true << QString();
        QTest::newRow("hexadecimal 0x") << "0x9" << true << QString();
        QTest::newRow("leading zero") << "09" << true << QString();
        // "-9" converts as a number, so it is judged wrong rather than raising the conversion
        // error.
        QTest::newRow("wrong number") << "-9" << false << QString();
        // The empty entry is named as '' in the message.
        QTest::newRow("empty") << "" << false << e.arg(QString());
        QTest::newRow("letters") << "abc" << false << e.arg(QStringLiteral("abc"));
        QTest::newRow("full-width digit") << "９" << false << e.arg(QStringLiteral("９"));
        QTest::newRow("trailing blank") << "9 " << false << e.arg(QStringLiteral("9 "));
        QTest::newRow("decimal point") << "9.0" << false << e.arg(QStringLiteral("9.0"));
        QTest::newRow("too large") << "2147483648" << false << e.arg(QStringLiteral("2147483648"));
        // A long entry is named by its start and end, so that the message stays whole.
        QTest::newRow("40 digits") << QStringLiteral("1234567890").repeated(4) << false
                                   << e.arg(QStringLiteral("12345678…34567890"));
    }
    void answerTexts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QFETCH(QString, error);
        open();
        pickKind(0, true); // 1 + ? = 10
        // A marker text that shows whether an error left the status untouched.
        form->Edit4->setText(QStringLiteral("before"));
        answer(typed);
        if (!error.isEmpty()) {
            // The conversion error ends the judgement: nothing else changes.
            QCOMPARE(dialogs->texts(), QStringList{error});
            // The dialog caption is the running program's file name without its suffix.
            QCOMPARE(dialogs->shown[0].caption,
                     QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
            QCOMPARE(dialogs->shown[0].icon, kit::Dialogs::Icon::Error);
            QCOMPARE(form->Edit4->text(), QStringLiteral("before"));
            QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
            QVERIFY(sounds->played.isEmpty());
            QVERIFY(!form->drill().ayamarif());
            QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
            // The typed text stays in the box so it can be corrected.
            QCOMPARE(form->Edit3->text(), typed);
            return;
        }
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(form->Edit4->text(), right ? kRight : kWrong);
        // Only a right answer moves on to problem 2.
        QCOMPARE(form->Edit6->text(), right ? QStringLiteral("2") : QStringLiteral("1"));
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the kind (and the order when ticked), the
    // problem as shown with □ for the answer box, and the text as typed.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<QString>("problem"); // n: the number shown
        QTest::newRow("addition in order, right")
            << 0 << true << "9" << true << QStringLiteral("たしざん・じゅんばんにやる") << QStringLiteral("n＋□＝１０");
        // "  +8" reads as 8 after the blanks and sign. It is wrong because 10 - 1 = 9.
        QTest::newRow("subtraction in order, wrong")
            << 1 << true << "  +8" << false << QStringLiteral("ひきざん・じゅんばんにやる") << QStringLiteral("１０－n＝□");
        // Here 11 is wrong for any n: with n from 0 to 9 the answer ranges only from 1 to 10.
        QTest::newRow("with 0, shuffled, wrong")
            << 2 << false << "11" << false << QStringLiteral("０もはいったたしざん") << QStringLiteral("n＋□＝１０");
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(int, kind);
        QFETCH(bool, inOrder);
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QFETCH(QString, kindText);
        QFETCH(QString, problem);
        open();
        pickKind(kind, inOrder);
        // The placeholder n is replaced with the number actually shown, for example "4＋□＝１０" when
        // a shuffled set opens on 4.
        problem.replace(u'n', QString::number(shownN()));
        if (inOrder)
            QCOMPARE(shownN(), kind < 2 ? 1 : 0);
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        // describe() is read inside the judged signal, while the judged problem is still on
        // screen.
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome outcome) { seen.append({outcome, form->drill().describe()}); });
        answer(typed);
        // One Enter gives exactly one judgement.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, right ? kit::Drill::Outcome::Right : kit::Drill::Outcome::Wrong);
        QCOMPARE(seen[0].second.kind, kindText);
        QCOMPARE(seen[0].second.problem, problem);
        QCOMPARE(seen[0].second.typed, typed);
    }

    void enterInTheOtherBoxJudgesTheKindsBox()
    {
        // During an addition, Enter in Edit8 judges the text of Edit3.
        open();
        pickKind(0, true);
        // Edit3 is still empty, so Enter raises the conversion error naming ''.
        QTest::keyClick(form->Edit8, Qt::Key_Return);
        QCOMPARE(dialogs->texts(), QStringList{QStringLiteral("'' は整数ではありません")});
        QTest::keyClicks(form->Edit3, QStringLiteral("9"));
        // The keypad's Enter key in Edit8 also judges Edit3. That box holds 9, which is right
        // because 1 + 9 = 10.
        QTest::keyClick(form->Edit8, Qt::Key_Enter);
        QCOMPARE(form->Edit4->text(), kRight);
        QCOMPARE(form->Edit6->text(), QStringLiteral("2"));
    }

    void newSetFromTheOverState()
    {
        open();
        pickKind(3, true);
        playThrough();
        QCOMPARE(form->Edit4->text(), kOver);
        QTest::keyClick(answerBox(), Qt::Key_Return); // Enter acts as もういちど
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("10"));
        // Kind 3 in order opens on n = 0, shown in Edit3 for a subtraction. Its answer is 10 - 0 =
        // 10.
        QCOMPARE(form->Edit3->text(), QStringLiteral("0"));
        QCOMPARE(form->Button1->text(), QStringLiteral("これにきめる"));
        QCOMPARE(form->Edit4->text(), kOver); // until the first answer of the new set
        // The picture left from the last right answer of the finished set stays until the first
        // judgement.
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
        answer(QStringLiteral("10"));
        QCOMPARE(form->Edit4->text(), kRight);

        playThrough();
        // In the end state the button also starts a new set and resets the count of right answers.
        form->Button1->click();
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->drill().seikaisu(), 0);
    }

    void kindAndOrderChoicesStartANewSet()
    {
        open();
        pickKind(0, false);
        answer(QString::number(10 - shownN()));
        // "0" is wrong for any n of kind 0, whose answers run from 1 to 9.
        answer(QStringLiteral("0"));
        QVERIFY(form->drill().ayamarif());
        form->CheckBox1->click(); // ticking restarts in order
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        // Ticking the box starts from n = 1.
        QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
        QVERIFY(!form->drill().ayamarif());
        QCOMPARE(form->drill().seikaisu(), 0);
        // The answer 1 + 9 = 10 is right, so the set started below discards a point that had been
        // scored.
        answer(QStringLiteral("9"));
        form->CheckBox1->click(); // clearing restarts shuffled
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->drill().seikaisu(), 0);
        answer(QString::number(10 - shownN()));
        form->RadioGroup1->item(0)->click(); // the item already chosen: no new set
        QCOMPARE(form->Edit6->text(), QStringLiteral("2"));
        form->RadioGroup1->item(1)->click();
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        // A subtraction shows the fixed １０ in Edit1 and moves focus to Edit8.
        QCOMPARE(form->Edit1->text(), QStringLiteral("１０"));
        QCOMPARE(QApplication::focusWidget(), form->Edit8);
    }

    void missingRightSoundStopsBeforeTheCounters()
    {
        open({QStringLiteral("maru1.wav")});
        pickKind(0, true);
        answer(QStringLiteral("9"));
        // The right text and picture are already shown when the sound fails. The error dialog
        // names the sound file, and the problem number, rate and count of right answers stay as
        // they were.
        QCOMPARE(form->Edit4->text(), kRight);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("maru1.wav")));
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->drill().seikaisu(), 0);
    }

    void missingWrongPictureStopsBeforeTheSound()
    {
        open({QStringLiteral("batu1.bmp")});
        pickKind(0, true);
        answer(QStringLiteral("3"));
        // The wrong text is set before the picture fails. The failure stops the judgement before
        // the sound and before the miss is recorded.
        QCOMPARE(form->Edit4->text(), kWrong);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(dialogs->texts(),
                 QStringList{QStringLiteral("ファイル %1 は開けません。 ファイルが見つかりません。 ")
                                 .arg(QDir(dir->path()).absoluteFilePath(QStringLiteral("batu1.bmp")))});
        QVERIFY(!form->drill().ayamarif());
    }

    void missingMascotOpensWithNoSet()
    {
        open({QStringLiteral("mascot.bmp")});
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("mascot.bmp は開けません。")));
        QVERIFY(form->isVisible());
        // With no picture loaded, Image1 keeps an 81×81 picture and no file name. The edits keep
        // their initial texts.
        QCOMPARE(form->Image1->picture().size(), QSize(81, 81));
        QCOMPARE(form->Image1->fileName(), QString());
        QCOMPARE(form->Edit4->text(), QStringLiteral("edit4"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("Edit1"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("Edit6"));
        QCOMPARE(form->Button1->text(), QStringLiteral("もういちど"));

        // With no set, the button and Enter are refused.
        form->Button1->click();
        QTest::keyClick(form->Edit3, Qt::Key_Return);
        QTest::keyClick(form->Edit8, Qt::Key_Return);
        // Still only the first dialog: the empty boxes raise no conversion error while there is no
        // set.
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(form->Edit6->text(), QStringLiteral("Edit6"));
        QVERIFY(sounds->played.isEmpty());

        // Picking another kind makes a set in the usual way.
        form->RadioGroup1->item(1)->click();
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("9"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("１０"));
    }

    void aWholeSetOnTheKeypadAlone()
    {
        open();
        pickKind(2, false);
        kit::TouchKeyboard *pad = form->TouchKeyboard1;
        // Each key is found by its caption and clicked with the mouse, as on a touch screen.
        auto press = [&](const QString &caption) {
            kit::TouchKey *key = pad->key(caption);
            QVERIFY2(key, qPrintable(caption));
            QTest::mouseClick(key, Qt::LeftButton);
        };
        while (form->drill().mondaibango() <= form->drill().mondaimax()) {
            const int problem = form->drill().mondaibango();
            // A wrong digit, erased, then the right answer.
            press(QStringLiteral("5"));
            press(QStringLiteral("ひだりをけす"));
            // Answers with two digits are pressed digit by digit. The answer 10, for n = 0,
            // becomes "1" then "0".
            for (QChar digit : QString::number(10 - shownN()))
                press(digit);
            press(QStringLiteral("えんたー"));
            // Each えんたー advances exactly one problem. The rate of 100 below shows that the erased
            // 5 never counted as a miss.
            QCOMPARE(form->drill().mondaibango(), problem + 1);
            QCOMPARE(QApplication::focusWidget(), answerBox());
        }
        QCOMPARE(form->Edit7->text(), QStringLiteral("100"));
        QCOMPARE(form->Edit4->text(), kOver);
        // In the end state, えんたー starts a new set the way Enter does.
        press(QStringLiteral("えんたー"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("1"));
        QVERIFY(dialogs->shown.isEmpty());
    }

    void endButtonClosesTheWindow()
    {
        open();
        form->Button3->click();
        // Button3 hides the window.
        QVERIFY(!form->isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need, unlike the widgetless
// QTEST_APPLESS_MAIN of tst_maketen.
QTEST_MAIN(TestPermo8)
#include "tst_permo8.moc"
