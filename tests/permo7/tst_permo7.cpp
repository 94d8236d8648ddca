// The three-integer drill driven through its window: typed and keypad answers,
// the Enter gate, the buttons, the count check box with the number-entry
// dialog, the rate texts and the score.
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "permo7/per7a.h"
#include "testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>

using namespace testsupport;

namespace {
const QString kPrompt = QStringLiteral("こたえをいれてエンター");
const QString kRight = QStringLiteral("せいかいです！");
const QString kWrong = QStringLiteral("ぶ～　まちがえたよ");

QColor textColour(const QLineEdit *box) { return box->palette().color(QPalette::Text); }
} // namespace

class TestPermo7 : public QObject, DrillWindow<permo7::TForm1> {
    Q_OBJECT

    // Fixes the problem count through the check box, the dialog answered with
    // the typed text (or closed when it is null).
    void tickCount(const char *typed)
    {
        dialogs->onModal = typed ? enterNumber(QString::fromUtf8(typed)) : nullptr;
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        dialogs->onModal = nullptr;
    }

    void start()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    qint32 kotae() const { return form->problems().at(form->drill().mondaibango()).kotae; }

    // Types the text into the answer box and presses Enter.
    void answer(const QString &text)
    {
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
        form->Edit2->clear();
        typeText(form->Edit2, text);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
    }
    void answerRight() { answer(QString::number(kotae())); }
    void answerWrong() { answer(QString::number(kotae() + 1)); }

private slots:
    void initTestCase() { kit::substituteFonts(); }

    void init() { value1::kazu = 0; }
    void cleanup() { closeWindow(); }

    void looksAsDesignedAtCreation()
    {
        open();
        QCOMPARE(form->windowTitle(), QStringLiteral("ペルモ７ Ver3.10"));
        QCOMPARE(form->size(), QSize(714, 760));
        QCOMPARE(form->Edit6->text(), QStringLiteral("もんだいをえらんでｽﾀｰﾄﾎﾞﾀﾝ"));
        QCOMPARE(textColour(form->Edit6), QColor(0, 128, 0));
        QCOMPARE(form->Edit1->text(), QStringLiteral("もんだい"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("こたえ"));
        QCOMPARE(textColour(form->Edit2), QColor(0, 0, 128));
        QVERIFY(form->Edit3->text().isEmpty() && form->Edit4->text().isEmpty() &&
                form->Edit5->text().isEmpty());
        QCOMPARE(form->Edit2->geometry(), QRect(340, 299, 246, 59));
        QCOMPARE(form->Edit1->font().pixelSize(), 51);
        QVERIFY(form->Edit2->font().bold());
        QCOMPARE(form->Panel1->geometry(), QRect(592, 261, 97, 97));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 472, 698, 280));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("左をけす")));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("エンター")));
        QCOMPARE(form->Image1->picture(), kit::rabbitPicture());
        QVERIFY(form->Image1->fileName().isEmpty());
        QVERIFY(!form->BitBtn1->icon().isNull());
        QCOMPARE(form->BitBtn1->toolTip(), QStringLiteral("もんだいをいんさつします"));
        QCOMPARE(form->CheckBox1->toolTip(), QStringLiteral("チェックで　なんもんやるかをきめます"));
        QCOMPARE(form->Button3->text(), QStringLiteral("せいかいをみる"));
        QCOMPARE(form->Button3->toolTip(), QStringLiteral("せいかいをおしえます"));
        // Three columns, filled column by column.
        QCOMPARE(form->RadioGroup1->itemIndex(), 0);
        const auto at = [&](int i) { return form->RadioGroup1->item(i)->geometry().topLeft(); };
        QCOMPARE(at(1).x(), at(0).x());
        QVERIFY(at(1).y() > at(0).y());
        QCOMPARE(at(3).y(), at(0).y());
        QVERIFY(at(3).x() > at(0).x() && at(6).x() > at(3).x());
        QCOMPARE(form->drill().mondaimax(), 100);
        QVERIFY(form->drill().idle());
    }

    void nothingIsJudgedBeforeTheFirstStart()
    {
        open();
        form->Edit2->setFocus();
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(form->Edit2, Qt::Key_Return);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->Edit6->text(), QStringLiteral("もんだいをえらんでｽﾀｰﾄﾎﾞﾀﾝ"));
        QCOMPARE(form->Button3->text(), QStringLiteral("せいかいをみる"));
        QCOMPARE(form->drill().mondaibango(), 0);
    }

    void startShowsProblemOne()
    {
        open();
        form->RadioGroup1->item(7)->click();
        QCOMPARE(form->kind(), 8);
        start();
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(form->Edit3->text(), QStringLiteral("100"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit1->text(), permo7::siki(form->problems(), 1));
        QVERIFY(form->Edit1->text().contains(u'(')); // kind 8 always has brackets
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(!form->drill().idle());
    }

    // The first Enter after start-up has no key release before it in the box;
    // a held Enter judges once.
    void enterGate()
    {
        open();
        start();
        form->problems()[1].kotae = 0; // so that the empty box is right
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->drill().mondaibango(), 1);

        form->problems()[2].kotae = 99;
        QTest::keyClick(form->Edit2, Qt::Key_Return); // released once since: judged, empty = 0
        QCOMPARE(sounds->played, QStringList{QStringLiteral("maru1.wav")});
        QCOMPARE(form->drill().mondaibango(), 2);

        QTest::keyPress(form->Edit2, Qt::Key_Return); // released since: judged (wrong)
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(form->Edit2, &repeat);
        }
        QTest::keyRelease(form->Edit2, Qt::Key_Return);
        QCOMPARE(sounds->played, (QStringList{QStringLiteral("maru1.wav"), QStringLiteral("batu1.wav")}));
    }

    void entriesAreReadAsNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kotae");
        QTest::addColumn<bool>("right");
        QTest::newRow("12a is 12") << "12a" << 12 << true;
        QTest::newRow("empty is 0") << "" << 0 << true;
        QTest::newRow("empty is not 5") << "" << 5 << false;
        QTest::newRow("blank in front") << " 7" << 7 << true;
        QTest::newRow("-3 never right") << "-3" << 3 << false;
        QTest::newRow("full-width is 0") << "１２" << 0 << true;
        QTest::newRow("full-width is not 12") << "１２" << 12 << false;
    }
    void entriesAreReadAsNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, kotae);
        QFETCH(bool, right);
        open();
        start();
        form->problems()[1].kotae = kotae;
        QTest::keyClick(form->Edit2, Qt::Key_Shift); // a release, so that Enter judges
        answer(typed);
        QCOMPARE(form->Edit6->text(), right ? kRight : kWrong);
        QCOMPARE(form->Image1->fileName(), right ? QStringLiteral("maru1.bmp") : QStringLiteral("batu1.bmp"));
        QCOMPARE(form->drill().mondaibango(), right ? 2 : 1);
        if (!right)
            QCOMPARE(form->Edit2->text(), typed); // the entry stays for another try
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the kind of the set being answered (not one
    // clicked since, which is for the next set), the expression shown and
    // the text exactly as typed.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << "12" << true;
        QTest::newRow("right, read up to the letter") << "12a" << true;
        QTest::newRow("wrong") << " 13" << false;
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        open();
        form->RadioGroup1->item(7)->click();
        start();
        form->RadioGroup1->item(4)->click();
        form->Edit2->setFocus();
        form->problems()[1].kotae = 12;
        const QString problem = form->Edit1->text();
        QVERIFY(problem.contains(u'(')); // kind 8's brackets, not kind 5's expression
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome outcome) { seen.append({outcome, form->drill().describe()}); });
        QTest::keyClick(form->Edit2, Qt::Key_Shift); // a release, so that Enter judges
        answer(typed);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, right ? kit::Drill::Outcome::Right : kit::Drill::Outcome::Wrong);
        QCOMPARE(seen[0].second.kind, QStringLiteral("かっこつき"));
        QCOMPARE(seen[0].second.problem, problem);
        QCOMPARE(seen[0].second.typed, typed);
    }

    // Counters and rate texts through wrong, right and shown answers.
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
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        answerWrong();
        QCOMPARE(form->Edit5->text(), QStringLiteral(" 0")); // tried problem counts, blank before
        answerWrong();
        // The next key brings back the mascot and the prompt, before it is handled.
        QTest::keyClick(form->Edit2, Qt::Key_1);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit6->text(), kPrompt);
        answerRight(); // right after wrong: moves on, not counted
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->Edit5->text(), QStringLiteral("0"));
        answerRight();
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->Edit5->text(), QStringLiteral("50"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("3"));
        answerRight();
        QCOMPARE(form->Edit5->text(), QStringLiteral("66")); // 2 of 3, truncated
        answerWrong();
        QCOMPARE(form->Edit5->text(), QStringLiteral(" 50")); // 2 of 4 tried
        QCOMPARE(sounds->played.count(QStringLiteral("batu1.wav")), 3);
    }

    void showAnswerThenNext()
    {
        open();
        start();
        const qint32 k = kotae();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->Edit6->text(), QStringLiteral("せいかいは %1 でした。").arg(k));
        QCOMPARE(form->Button3->text(), QStringLiteral("つぎのもんだい"));
        QCOMPARE(form->Button3->toolTip(), QStringLiteral("つぎのもんだいにすすみます"));
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(form->Button3->text(), QStringLiteral("せいかいを見る"));
        QCOMPARE(form->Button3->toolTip(), QStringLiteral("正解を出します"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("0")); // the skipped problem is not right

        // Enter (here the keypad's) on the focused button moves on as a tap does.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QTest::mouseClick(form->TouchKeyboard1->key(QStringLiteral("エンター")), Qt::LeftButton);
        QCOMPARE(form->drill().mondaibango(), 3);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);

        // A right answer typed while the answer is shown moves on, uncounted,
        // and gives the button back its show caption.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        form->Edit2->setFocus();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 4);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(!form->drill().solutionShown());
        QCOMPARE(form->Button3->text(), QStringLiteral("せいかいを見る"));
    }

    void showingTheLastAnswerEndsTheSet()
    {
        open();
        tickCount("2");
        start();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        answerRight();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(form->Edit6->text(), QStringLiteral("50てんです。おしまいです。"));
        QCOMPARE(textColour(form->Edit6), QColor(255, 0, 0));
        QCOMPARE(form->Edit5->text(), QStringLiteral("50"));
        QVERIFY(form->drill().idle());
        QCOMPARE(form->drill().mondaibango(), 1);

        // Over: Enter and the button do nothing, and the score stays (showing
        // the answer had already brought back the mascot).
        const QStringList played = sounds->played;
        form->Edit2->setFocus();
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(sounds->played, played);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Edit6->text(), QStringLiteral("50てんです。おしまいです。"));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));

        // A new start makes the line green again.
        start();
        QCOMPARE(textColour(form->Edit6), QColor(0, 128, 0));
        QCOMPARE(form->Button3->text(), QStringLiteral("せいかいを見る"));
    }

    void oneProblemRightAtTheFirstTry()
    {
        open();
        tickCount("1");
        start();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        answerRight();
        QCOMPARE(form->Edit6->text(), QStringLiteral("100てんです。おしまいです。"));
        QCOMPARE(textColour(form->Edit6), QColor(255, 0, 0));
        QCOMPARE(form->Edit5->text(), QStringLiteral("100"));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
        QTest::keyClick(form->Edit2, Qt::Key_5);
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(textColour(form->Edit6), QColor(255, 0, 0));
    }

    void problemCount_data()
    {
        QTest::addColumn<QByteArray>("typed"); // empty: the dialog is closed
        QTest::addColumn<int>("count");
        QTest::newRow("250 gives 100") << QByteArray("250") << 100;
        QTest::newRow("0 gives 1") << QByteArray("0") << 1;
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("closed before any entry") << QByteArray() << 10;
    }
    void problemCount()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, count);
        open();
        tickCount(typed.isNull() ? nullptr : typed.constData());
        QCOMPARE(value1::kazumode, 1);
        QCOMPARE(form->drill().mondaimax(), count);
        QCOMPARE(form->Edit3->text(), QString::number(count));
        QVERIFY(form->drill().countChosen());
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
        start();
        QCOMPARE(form->Edit3->text(), QString::number(count));

        // Unticked: the count stays until the next set, which has 100.
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QVERIFY(!form->drill().countChosen());
        QCOMPARE(form->drill().mondaimax(), count);
        start();
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Edit3->text(), QStringLiteral("100"));
    }

    // The count lowered below the problems already done ends the set with the
    // current problem, with a score out of the problems done.
    void countLoweredInTheMiddleOfASet_data()
    {
        QTest::addColumn<bool>("showAnswer");
        QTest::addColumn<QString>("score");
        QTest::newRow("answered right") << false << QStringLiteral("100てんです。おしまいです。");
        QTest::newRow("answer shown") << true << QStringLiteral("66てんです。おしまいです。");
    }
    void countLoweredInTheMiddleOfASet()
    {
        QFETCH(bool, showAnswer);
        QFETCH(QString, score);
        open();
        start();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        answerRight();
        answerRight();
        tickCount("1");
        QCOMPARE(form->drill().mondaimax(), 1);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
        if (showAnswer) {
            QTest::mouseClick(form->Button3, Qt::LeftButton);
        } else {
            QTest::keyClick(form->Edit2, Qt::Key_Shift);
            answerRight();
        }
        QVERIFY(form->drill().idle());
        QCOMPARE(form->Edit6->text(), score);
    }

    void keypadAnswers()
    {
        open();
        start();
        form->problems()[1].kotae = 12;
        for (const char *k : {"1", "3", "左をけす", "2", "エンター"})
            QTest::mouseClick(form->TouchKeyboard1->key(QString::fromUtf8(k)), Qt::LeftButton);
        QCOMPARE(form->Edit6->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit5->text(), QStringLiteral("100")); // right at the first try
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

    // Feedback before counters: a missing file stops the judgement after what
    // came before it. The next key brings back the mascot only if the
    // feedback picture went up (and, for a wrong answer, its sound started).
    void missingFeedbackFile_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("backToMascot");
        QTest::newRow("right sound") << "maru1.wav" << true << "maru1.bmp" << true;
        QTest::newRow("right picture") << "maru1.bmp" << true << "mascot.bmp" << false;
        QTest::newRow("wrong sound") << "batu1.wav" << false << "batu1.bmp" << false;
        QTest::newRow("wrong picture") << "batu1.bmp" << false << "mascot.bmp" << false;
    }
    void missingFeedbackFile()
    {
        QFETCH(QString, missing);
        QFETCH(bool, right);
        QFETCH(QString, picture);
        QFETCH(bool, backToMascot);
        open({missing});
        start();
        QTest::keyClick(form->Edit2, Qt::Key_Shift);
        right ? answerRight() : answerWrong();
        QCOMPARE(form->Edit6->text(), right ? kRight : kWrong);
        QCOMPARE(form->Image1->fileName(), picture);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].text.contains(missing));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(sounds->played.isEmpty());

        QTest::keyClick(form->Edit2, Qt::Key_1);
        QCOMPARE(form->Edit6->text(), backToMascot ? kPrompt : (right ? kRight : kWrong));
        QCOMPARE(form->Image1->fileName(), backToMascot ? QStringLiteral("mascot.bmp") : picture);
    }

    // 25 problems for one child: two pages of problems (20 in two columns, then
    // 5), then the same two pages with the answers; afterwards a new set.
    void printsSheetsForTheClass()
    {
        open();
        form->RadioGroup1->item(7)->click(); // かっこつき: the brackets print too
        tickCount("25");
        start();
        const permo7::MondaiTable before = form->problems();
        const QString shownBefore = form->Edit1->text();
        RecordingCanvas canvas(4800, 6800); // U = (6800 - 200) / 12 = 550, centre 2400
        permo7::MondaiTable printed{};
        QStringList lineWhilePrinting;
        canvas.onBeginDoc = [&] {
            printed = form->printedProblems();
            lineWhilePrinting.append(form->Edit6->text());
            // Printing makes its own set and leaves the screen's alone.
            QVERIFY(form->problems() == before);
            QCOMPARE(form->Edit1->text(), shownBefore);
        };
        QStringList told; // what the print listener is told: kind, problems, copies
        kit::setPrintListener([&told](const QString &kind, qint32 count, qint32 copies) {
            told << kind << QString::number(count) << QString::number(copies);
        });
        const auto noListener = qScopeGuard([] { kit::setPrintListener({}); });
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

        QCOMPARE(told, (QStringList{QStringLiteral("かっこつき"), QStringLiteral("25"), QStringLiteral("1")}));
        QCOMPARE(dialogs->texts(),
                 QStringList{QStringLiteral("このボタンは　もんだいを いんさつするボタンです\r\n\n"
                                            "いんさつしますか？")});
        QCOMPARE(dialogs->printerSetups, 1);
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(canvas.pages.size(), 4);
        QCOMPARE(lineWhilePrinting, QStringList(4, QStringLiteral("いんさつちゅうです")));
        for (int p = 0; p < 4; ++p) {
            const PrintedPage &page = canvas.pages[p];
            const bool answers = p >= 2;
            const int first = p % 2 == 0 ? 1 : 21;
            const int count = p % 2 == 0 ? 20 : 5;
            QCOMPARE(page.fontFace, QStringLiteral("ＭＳゴシック"));
            QCOMPARE(page.fontPoints, 20);
            QCOMPARE(page.textAt(2400, 275 + 20), QStringLiteral("なまえ"));
            QCOMPARE(page.lines.first().y1, 275);
            QCOMPARE(page.lines.at(1).y2, 825);
            QCOMPARE(page.texts.size(), 1 + count);
            for (int i = 1; i <= count; ++i) {
                const int k = first + i - 1;
                QString text = permo7::siki(printed, k) + QStringLiteral(" ＝");
                if (answers)
                    text += QString::number(printed.at(k).kotae);
                // Odd problems at the margin, even ones at the centre, line by line.
                QCOMPARE(page.textAt(k % 2 ? 200 : 2400, 550 * ((i + 1) / 2) + 550), text);
            }
        }
        QVERIFY(canvas.pages[1].textAt(200, 550 * 3 + 550).startsWith(permo7::siki(printed, 25)));
        QVERIFY(permo7::siki(printed, 1).contains(QStringLiteral("(")));

        // The printed set is neither the one before nor the one after.
        const auto sikiList = [](const permo7::MondaiTable &t) {
            QStringList l;
            for (int k = 1; k <= 25; ++k)
                l.append(permo7::siki(t, k));
            return l;
        };
        QVERIFY(sikiList(printed) != sikiList(before));
        QVERIFY(sikiList(printed) != sikiList(form->problems()));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().mondaimax(), 25);
        QCOMPARE(form->Edit1->text(), permo7::siki(form->problems(), 1));
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(textColour(form->Edit6), QColor(0, 128, 0));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
    }

    // Without a fixed count, or declined, nothing prints, and the drill
    // starts a new set all the same, even after the score of a finished one.
    void printRequestNotPrinted_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<QString>("box");
        QTest::newRow("count not fixed")
            << false
            << QStringLiteral("このボタンは、もんだいをいんさつするボタンです\r\n\n"
                              "もんだいすうをきめてからえらんでください");
        QTest::newRow("declined") << true
                                  << QStringLiteral("このボタンは　もんだいを いんさつするボタンです\r\n\n"
                                                    "いんさつしますか？");
    }
    void printRequestNotPrinted()
    {
        QFETCH(bool, countFixed);
        QFETCH(QString, box);
        open();
        if (countFixed)
            tickCount("1");
        start();
        answerRight();
        if (countFixed)
            QVERIFY(form->drill().idle());
        const QString before = permo7::siki(form->problems(), 1) + QString::number(form->problems()[2].kotae);
        RecordingCanvas canvas;
        dialogs->answers = {countFixed ? kit::Dialogs::Answer::No : kit::Dialogs::Answer::Ok};
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{box});
        QVERIFY(canvas.pages.isEmpty());
        QCOMPARE(dialogs->printerSetups, 0);
        QVERIFY(!form->drill().idle());
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Edit4->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit6->text(), kPrompt);
        QVERIFY(permo7::siki(form->problems(), 1) + QString::number(form->problems()[2].kotae) != before);
    }

    void endButtonClosesTheWindow()
    {
        open();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(TestPermo7)
#include "tst_permo7.moc"
