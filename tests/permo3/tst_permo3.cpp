// The fraction drill through its window: answers typed into the three boxes
// and judged right, wrong or "can be simpler"; the keys that move between the
// boxes and the Enter gate; the counters, the rate and the end of a set;
// showing the answer; the problem count; help; and the printed sheets.
#include "kit/dialogs/canvas.h"
#include "kit/base/error.h"
#include "kit/media/help.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "permo3/per4a.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>

using namespace testsupport;

namespace {
const QString kPrompt = QStringLiteral("分子のわくでエンターで判定開始");
const QString kRight = QStringLiteral("せいかいです！！");
const QString kWrong = QStringLiteral("ちがうよ！");
const QString kSimpler = QStringLiteral("もっとかんたんにできます");
const QString kStartText = QStringLiteral("問題を選んでｽﾀｰﾄﾎﾞﾀﾝ！");
const QString kInformation = QStringLiteral("このボタンは、問題と答えを印刷するボタンです。\r\n\n"
                                            "問題数を決めてから選んでください");
const QString kConfirmation = QStringLiteral("このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                             "印刷を開始しますか？");
const QColor kSilver(192, 192, 192);
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);

QColor textColour(const QWidget *box) { return box->palette().color(QPalette::Text); }
QColor boxColour(const QLineEdit *box) { return box->palette().color(QPalette::Base); }
QColor windowColour() { return QApplication::palette().color(QPalette::Base); }

enum Outcome { Right, Simpler, Wrong };

QString numberOrEmpty(qint32 v) { return v == 0 ? QString() : QString::number(v); }

// Everything written on one recorded page, as "x,y,text" and "x1,y1-x2,y2".
QStringList drawn(const PrintedPage &page)
{
    QStringList all;
    for (const PrintedText &t : page.texts)
        all.append(QStringLiteral("%1,%2,%3").arg(t.x).arg(t.y).arg(t.text));
    for (const PrintedLine &l : page.lines)
        all.append(QStringLiteral("%1,%2-%3,%4").arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2));
    all.sort();
    return all;
}
} // namespace

class TestPermo3 : public QObject, DrillWindow<permo3::TForm1> {
    Q_OBJECT

    QWidget *focus() const { return QApplication::focusWidget(); }

    // A key pressed in the box that has the focus and released in the box
    // that has it then, as a child's key is.
    void key(Qt::Key k)
    {
        QTest::keyPress(focus(), k);
        QTest::keyRelease(focus(), k);
    }

    void start()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(focus(), form->Edit7);
    }

    // Fixes the problem count through the check box, the dialog answered with
    // the typed text (or closed when it is null).
    void tickCount(const char *typed)
    {
        dialogs->onModal = typed ? enterNumber(QString::fromUtf8(typed)) : nullptr;
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        dialogs->onModal = nullptr;
    }

    // The answer expected of the problem on the screen.
    void setKotae(qint32 seisu, qint32 bunbo, qint32 bunsi)
    {
        form->problems().kotaeseisu = seisu;
        form->problems().kotaebunbo = bunbo;
        form->problems().kotaebunsi = bunsi;
    }

    // Types whole part, denominator and numerator, each followed by Enter,
    // from the whole-part box on; the last Enter judges.
    void answer(const QString &seisu, const QString &bunbo, const QString &bunsi)
    {
        QCOMPARE(focus(), form->Edit7);
        for (const QString &typed : {seisu, bunbo, bunsi}) {
            auto *box = static_cast<QLineEdit *>(focus());
            box->clear();
            typeText(box, typed);
            key(Qt::Key_Return);
        }
    }
    void answerRight()
    {
        answer(numberOrEmpty(form->problems().kotaeseisu), numberOrEmpty(form->problems().kotaebunbo),
               numberOrEmpty(form->problems().kotaebunsi));
    }
    void answerWrong()
    {
        answer(QString::number(form->problems().kotaeseisu + 1), numberOrEmpty(form->problems().kotaebunbo),
               numberOrEmpty(form->problems().kotaebunsi));
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }
    void init() { value1::kazu = 0; }
    void cleanup() { closeWindow(); }

    void looksAsDesignedAtCreation()
    {
        open();
        QCOMPARE(form->windowTitle(), QStringLiteral("ペルモ３  Ver４.3"));
        QCOMPARE(form->size(), QSize(714, 768));
        QCOMPARE(form->Edit11->text(), kStartText);
        QCOMPARE(textColour(form->Edit11), kTeal);
        QCOMPARE(form->Edit17->text(), QStringLiteral("100"));
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Image1->geometry(), QRect(13, 8, 80, 80));
        QCOMPARE(form->Button2->text(), QStringLiteral("答を見る"));
        // The answer boxes read as a written fraction: whole part on the left,
        // numerator over the bar, denominator under it.
        QCOMPARE(form->Edit7->geometry(), QRect(88, 176, 65, 35));
        QCOMPARE(form->Edit9->geometry(), QRect(168, 152, 89, 35));
        QCOMPARE(form->Shape3->geometry(), QRect(160, 192, 105, 1));
        QCOMPARE(form->Edit8->geometry(), QRect(168, 200, 89, 35));
        QCOMPARE(form->Edit7->parentWidget(), form->Panel1);
        QCOMPARE(form->Edit12->parentWidget(), form->Panel2);
        QCOMPARE(form->Panel1->geometry(), QRect(120, 86, 481, 273));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 504, 698, 256));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("左を消す")));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("エンター")));
        QCOMPARE(form->Edit9->font().pixelSize(), 27);
        QCOMPARE(textColour(form->Edit9), QColor(0, 0, 128));
        QVERIFY(form->Edit1->isReadOnly() && form->Edit12->isReadOnly() && !form->Edit7->isReadOnly());
        QCOMPARE(form->RadioGroup1->item(0)->text(), QStringLiteral("同分母たし算　"));
        QCOMPARE(form->RadioGroup1->item(6)->text(), QStringLiteral("約分"));
        QCOMPARE(form->SpeedButton1->toolTip(), QStringLiteral("使い方のヘルプを出す"));
        QCOMPARE(form->Edit16->toolTip(), QStringLiteral("今まで全部できていると１００％"));
        QCOMPARE(form->BitBtn1->toolTip(), QStringLiteral("問題を印刷する"));
        QVERIFY(!form->BitBtn1->icon().isNull() && !form->SpeedButton1->icon().isNull());
        // Tab goes through the three answer boxes only, in the order they are filled.
        QCOMPARE(form->Edit7->nextInFocusChain(), form->Edit8);
        QCOMPARE(form->Edit8->nextInFocusChain(), form->Edit9);
        QCOMPARE(form->Edit1->focusPolicy(), Qt::ClickFocus);
    }

    void startShowsProblemOne_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("wholeParts");
        QTest::addColumn<QString>("sign");
        QTest::newRow("addition with whole parts") << 0 << 1 << QStringLiteral("＋");
        QTest::newRow("reducing") << 6 << 0 << QString();
    }
    void startShowsProblemOne()
    {
        QFETCH(int, kind);
        QFETCH(int, wholeParts);
        QFETCH(QString, sign);
        open();
        form->RadioGroup1->item(kind)->click();
        form->RadioGroup2->item(wholeParts)->click();
        form->RadioGroup3->item(1)->click();
        start();
        QCOMPARE(form->kind(), kind);
        QCOMPARE(form->wholeParts(), wholeParts);
        QCOMPARE(form->level(), 1);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Edit15->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit16->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(form->Edit10->text(), sign);
        QCOMPARE(boxColour(form->Edit10), sign.isEmpty() ? kSilver : windowColour());
        QCOMPARE(form->Edit2->text(), QString::number(form->problems().bunbo1));
        QCOMPARE(form->Edit3->text(), QString::number(form->problems().bunsi1));
        for (QLineEdit *box : {form->Edit12, form->Edit13, form->Edit14}) {
            QVERIFY(box->text().isEmpty());
            QCOMPARE(boxColour(box), kSilver);
        }
        if (kind == 6) {
            for (QLineEdit *box : {form->Edit4, form->Edit5, form->Edit6})
                QVERIFY(box->text().isEmpty());
        }
    }

    // The problem boxes: 0 is an empty silver box; a number that is all
    // zeros shows "0", except for the missing second number of a reduction.
    // Written over boxes that showed a problem before, so that a box left
    // with its old text or colour shows.
    void problemBoxes_data()
    {
        QTest::addColumn<bool>("zeroShown");
        QTest::addColumn<QList<int>>("fraction"); // whole part, denominator, numerator
        QTest::addColumn<QStringList>("texts");   // whole part, denominator, numerator boxes
        QTest::newRow("mixed number") << true << QList<int>{2, 4, 3} << QStringList{"2", "4", "3"};
        QTest::newRow("no whole part") << true << QList<int>{0, 6, 1} << QStringList{"", "6", "1"};
        QTest::newRow("whole number") << true << QList<int>{5, 0, 0} << QStringList{"5", "", ""};
        QTest::newRow("zero") << true << QList<int>{0, 0, 0} << QStringList{"0", "", ""};
        QTest::newRow("no second number of a reduction") << false << QList<int>{0, 0, 0}
                                                         << QStringList{"", "", ""};
    }
    void problemBoxes()
    {
        QFETCH(bool, zeroShown);
        QFETCH(QList<int>, fraction);
        QFETCH(QStringList, texts);
        open();
        const QList<QLineEdit *> boxes{form->Edit4, form->Edit5, form->Edit6};
        permo3::showFraction(boxes[0], boxes[1], boxes[2], 0, 0, 0, false);
        permo3::showFraction(boxes[0], boxes[1], boxes[2], 7, 9, 8, true);
        permo3::showFraction(boxes[0], boxes[1], boxes[2], fraction[0], fraction[1], fraction[2], zeroShown);
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes[i]->text(), texts[i]);
            QCOMPARE(boxColour(boxes[i]), texts[i].isEmpty() ? kSilver : windowColour());
        }
    }

    // The three outcomes of a judgement, with what each leaves behind; after
    // a wrong or "simpler" try the answer in its accepted form moves on, and
    // counts only after "simpler".
    void judging_data()
    {
        QTest::addColumn<QList<int>>("kotae"); // whole part, denominator, numerator
        QTest::addColumn<QStringList>("entry"); // whole part, denominator, numerator as typed
        QTest::addColumn<int>("outcome");
        const QList<int> oneThird{1, 3, 1}, two{2, 0, 0}, zero{0, 0, 0}, elevenTwelfths{0, 12, 11};
        QTest::newRow("1 1/3: 1 1/3") << oneThird << QStringList{"1", "3", "1"} << int(Right);
        QTest::newRow("1 1/3: 4/3") << oneThird << QStringList{"0", "3", "4"} << int(Simpler);
        QTest::newRow("1 1/3: 1 2/6") << oneThird << QStringList{"1", "6", "2"} << int(Simpler);
        QTest::newRow("1 1/3: 8/6") << oneThird << QStringList{"", "6", "8"} << int(Simpler);
        QTest::newRow("1 1/3: 1 2/3") << oneThird << QStringList{"1", "3", "2"} << int(Wrong);
        QTest::newRow("1 1/3: 1 with empty fraction") << oneThird << QStringList{"1", "", ""} << int(Wrong);
        QTest::newRow("2: 2") << two << QStringList{"2", "", ""} << int(Right);
        QTest::newRow("2: 2 0/0") << two << QStringList{"2", "0", "0"} << int(Right);
        QTest::newRow("2: 1 4/4") << two << QStringList{"1", "4", "4"} << int(Simpler);
        QTest::newRow("2: 6/3") << two << QStringList{"0", "3", "6"} << int(Simpler);
        QTest::newRow("2: 2 0/5") << two << QStringList{"2", "5", "0"} << int(Simpler);
        QTest::newRow("2: 2 3/0") << two << QStringList{"2", "", "3"} << int(Wrong);
        QTest::newRow("0: nothing") << zero << QStringList{"", "", ""} << int(Right);
        QTest::newRow("0: 7 and a blank reads as 0") << zero << QStringList{"7 ", "", ""} << int(Right);
        QTest::newRow("0: full-width digits read as 0") << zero << QStringList{"１２", "", ""} << int(Right);
        QTest::newRow("0: beyond 32 bits reads as 0") << zero << QStringList{"2147483648", "", ""} << int(Right);
        QTest::newRow("7: 7 and a blank") << QList<int>{7, 0, 0} << QStringList{"7 ", "", ""} << int(Wrong);
        QTest::newRow("11/12: empty whole part") << elevenTwelfths << QStringList{"", "12", "11"} << int(Right);
        QTest::newRow("11/12: whole part 0") << elevenTwelfths << QStringList{"0", "12", "11"} << int(Right);
        QTest::newRow("11/12: minus signs cancel") << elevenTwelfths << QStringList{"", "-12", "-11"} << int(Simpler);
        // Numbers a child can type but no answer needs: the working must not overflow.
        QTest::newRow("2: a sum that wraps around 32 bits")
            << two << QStringList{"-2147483648", "1", "-2147483646"} << int(Wrong);
        QTest::newRow("2: -2147483648 over -1") << two << QStringList{"", "-1", "-2147483648"} << int(Wrong);
    }
    void judging()
    {
        QFETCH(QList<int>, kotae);
        QFETCH(QStringList, entry);
        QFETCH(int, outcome);
        open();
        start();
        setKotae(kotae[0], kotae[1], kotae[2]);
        answer(entry[0], entry[1], entry[2]);

        const QString picture = outcome == Right ? QStringLiteral("maru1.bmp")
                                : outcome == Wrong ? QStringLiteral("batu1.bmp")
                                                   : QStringLiteral("mascot.bmp");
        QStringList played(3, QStringLiteral("p.wav"));
        if (outcome != Simpler)
            played.append(outcome == Right ? QStringLiteral("maru1.wav") : QStringLiteral("batu1.wav"));
        QCOMPARE(form->Edit11->text(), outcome == Right ? kRight : outcome == Wrong ? kWrong : kSimpler);
        QCOMPARE(form->Image1->fileName(), picture);
        QCOMPARE(sounds->played, played);
        QCOMPARE(form->drill().mondaibango(), outcome == Right ? 2 : 1);
        QCOMPARE(form->drill().seikaisu(), outcome == Right ? 1 : 0);
        QCOMPARE(form->drill().ayamarif(), outcome == Wrong);
        QCOMPARE(form->Edit16->text(), outcome == Right ? QStringLiteral("100") : QStringLiteral("0"));
        QCOMPARE(focus(), form->Edit7);
        QCOMPARE(form->problems().nyuryokuseisu | form->problems().nyuryokubunbo | form->problems().nyuryokubunsi, 0);
        const QStringList left{form->Edit7->text(), form->Edit8->text(), form->Edit9->text()};
        QCOMPARE(left, outcome == Right ? QStringList(3, QString()) : entry);
        if (outcome == Right)
            return;

        // The next key brings back the mascot and the prompt.
        QTest::keyClick(form->Edit7, Qt::Key_Shift);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit11->text(), kPrompt);
        answer(numberOrEmpty(kotae[0]), numberOrEmpty(kotae[1]), numberOrEmpty(kotae[2]));
        QCOMPARE(form->Edit11->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), outcome == Simpler ? 1 : 0);
        QVERIFY(!form->drill().ayamarif());
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the choices the drill was started with (not
    // those clicked since, which wait for the next start), the problem and
    // the answer boxes as written fractions. The problem is put on its boxes
    // as the window shows one, so that its text is known.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<QList<int>>("first"); // whole part, denominator, numerator
        QTest::addColumn<QString>("sign");     // none: a reduction, with no second number
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<QList<int>>("kotae");
        QTest::addColumn<QStringList>("entry"); // whole part, denominator, numerator as typed
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("typed");
        const QList<int> a{1, 3, 2}, b{0, 4, 3}, sum{2, 12, 5}, none{0, 0, 0};
        QTest::newRow("right") << a << "＋" << b << sum << QStringList{"2", "12", "5"} << int(Right)
                               << "1と2/3 ＋ 3/4" << "2と5/12";
        QTest::newRow("wrong") << a << "＋" << b << sum << QStringList{"2", "12", "6"} << int(Wrong)
                               << "1と2/3 ＋ 3/4" << "2と6/12";
        QTest::newRow("can be simpler") << a << "＋" << b << sum << QStringList{"", "12", "29"}
                                        << int(Simpler) << "1と2/3 ＋ 3/4" << "29/12";
        QTest::newRow("whole numbers, a box left empty")
            << QList<int>{5, 0, 0} << "－" << none << QList<int>{5, 0, 0} << QStringList{"5", "", "4"}
            << int(Wrong) << "5 － 0" << "5と4/";
        QTest::newRow("a reduction") << QList<int>{0, 8, 6} << "" << none << b << QStringList{"", "4", "3"}
                                     << int(Right) << "6/8" << "3/4";
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(QList<int>, first);
        QFETCH(QString, sign);
        QFETCH(QList<int>, second);
        QFETCH(QList<int>, kotae);
        QFETCH(QStringList, entry);
        QFETCH(int, outcome);
        QFETCH(QString, problem);
        QFETCH(QString, typed);
        open();
        form->RadioGroup1->item(2)->click();
        form->RadioGroup2->item(1)->click();
        form->RadioGroup3->item(1)->click();
        start();
        form->RadioGroup1->item(6)->click(); // for the next start
        form->RadioGroup2->item(0)->click();
        form->RadioGroup3->item(0)->click();
        permo3::showFraction(form->Edit1, form->Edit2, form->Edit3, first[0], first[1], first[2], true);
        form->Edit10->setText(sign);
        permo3::showFraction(form->Edit4, form->Edit5, form->Edit6, second[0], second[1], second[2],
                             !sign.isEmpty());
        setKotae(kotae[0], kotae[1], kotae[2]);
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome o) { seen.append({o, form->drill().describe()}); });
        answer(entry[0], entry[1], entry[2]);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, outcome == Right   ? kit::Drill::Outcome::Right
                                : outcome == Wrong ? kit::Drill::Outcome::Wrong
                                                   : kit::Drill::Outcome::Hint);
        QCOMPARE(seen[0].second.kind, QStringLiteral("異分母たし算・整数部分あり・むずかしい"));
        QCOMPARE(seen[0].second.problem, problem);
        QCOMPARE(seen[0].second.typed, typed);
    }

    // Feedback comes before the counters: a missing picture or sound stops the
    // judgement with the error box, and nothing is counted. The next key
    // brings back the neutral state only where its flag was already cleared,
    // which a wrong answer does before its feedback and a right one after.
    void missingFeedbackFile_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("backToMascot");
        QTest::newRow("right sound") << "maru1.wav" << true << "maru1.bmp" << false;
        QTest::newRow("right picture") << "maru1.bmp" << true << "mascot.bmp" << false;
        QTest::newRow("wrong sound") << "batu1.wav" << false << "batu1.bmp" << true;
        QTest::newRow("wrong picture") << "batu1.bmp" << false << "mascot.bmp" << true;
    }
    void missingFeedbackFile()
    {
        QFETCH(QString, missing);
        QFETCH(bool, right);
        QFETCH(QString, picture);
        QFETCH(bool, backToMascot);
        open({missing});
        start();
        right ? answerRight() : answerWrong();
        QCOMPARE(form->Edit11->text(), right ? kRight : kWrong);
        QCOMPARE(form->Image1->fileName(), picture);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].text.contains(missing));
        QCOMPARE(sounds->played, QStringList(3, QStringLiteral("p.wav")));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(!form->drill().ayamarif());

        QCOMPARE(focus(), form->Edit9); // the judgement ended before its last step
        QTest::keyClick(form->Edit7, Qt::Key_1);
        QCOMPARE(form->Edit11->text(), backToMascot ? kPrompt : right ? kRight : kWrong);
        QCOMPARE(form->Image1->fileName(), backToMascot ? QStringLiteral("mascot.bmp") : picture);
    }

    // A click that cannot be played stops its key: the focus stays where it
    // was and nothing is judged.
    void missingClickSound()
    {
        open({QStringLiteral("p.wav")});
        start();
        key(Qt::Key_Return);
        QCOMPARE(focus(), form->Edit7);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("p.wav")));
        form->Edit9->setFocus();
        key(Qt::Key_1);
        key(Qt::Key_Return);
        QCOMPARE(dialogs->shown.size(), 2);
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(form->drill().mondaibango(), 1);
        QVERIFY(sounds->played.isEmpty());
    }

    // Enter moves on with a click, Shift and Backspace on an empty box move
    // back; Enter in the numerator judges only through the gate.
    void keys_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("click");
        QTest::newRow("whole part, Enter") << "Edit7" << "1" << int(Qt::Key_Return) << "Edit8" << "1" << true;
        QTest::newRow("whole part, Shift") << "Edit7" << "1" << int(Qt::Key_Shift) << "Edit7" << "1" << false;
        QTest::newRow("whole part, Backspace on empty") << "Edit7" << "" << int(Qt::Key_Backspace) << "Edit7" << "" << false;
        QTest::newRow("denominator, Enter") << "Edit8" << "3" << int(Qt::Key_Return) << "Edit9" << "3" << true;
        QTest::newRow("denominator, Shift") << "Edit8" << "12" << int(Qt::Key_Shift) << "Edit7" << "12" << false;
        QTest::newRow("denominator, Backspace on empty") << "Edit8" << "" << int(Qt::Key_Backspace) << "Edit7" << "" << false;
        QTest::newRow("denominator, Backspace deletes") << "Edit8" << "12" << int(Qt::Key_Backspace) << "Edit8" << "1" << false;
        QTest::newRow("numerator, Shift") << "Edit9" << "5" << int(Qt::Key_Shift) << "Edit8" << "5" << false;
        QTest::newRow("numerator, Backspace on empty") << "Edit9" << "" << int(Qt::Key_Backspace) << "Edit8" << "" << false;
        QTest::newRow("numerator, Backspace deletes") << "Edit9" << "5" << int(Qt::Key_Backspace) << "Edit9" << "" << false;
        QTest::newRow("numerator, Enter with no release") << "Edit9" << "5" << int(Qt::Key_Return) << "Edit9" << "5" << false;
    }
    void keys()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, to);
        QFETCH(QString, textAfter);
        QFETCH(bool, click);
        open();
        start();
        const QMap<QString, QLineEdit *> boxes{
            {"Edit7", form->Edit7}, {"Edit8", form->Edit8}, {"Edit9", form->Edit9}};
        QLineEdit *from = boxes.value(box);
        from->setText(text);
        from->setFocus();
        from->end(false);
        this->key(Qt::Key(key));
        QCOMPARE(focus(), boxes.value(to));
        QCOMPARE(from->text(), textAfter);
        QCOMPARE(sounds->played, click ? QStringList{QStringLiteral("p.wav")} : QStringList());
        QCOMPARE(form->drill().mondaibango(), 1);
    }

    // A held Enter judges once; Enter in the numerator right after a
    // judgement, with no key released there since, judges nothing but brings
    // back the mascot and the prompt.
    void enterGate()
    {
        open();
        start();
        setKotae(0, 3, 1);
        form->Edit9->setFocus();
        QTest::keyPress(focus(), Qt::Key_Return); // nothing released in the box since the start
        QVERIFY(sounds->played.isEmpty());
        QTest::keyRelease(focus(), Qt::Key_Return);

        QTest::keyPress(focus(), Qt::Key_Return); // judged: wrong
        QCOMPARE(form->Edit11->text(), kWrong);
        QCOMPARE(focus(), form->Edit7);
        const QStringList judged = sounds->played;
        for (int i = 0; i < 4; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(focus(), &repeat);
        }
        // The held key's repeats reach nothing in the box the judgement moved
        // the focus to: no walk through the boxes, no click, the picture stays.
        QCOMPARE(sounds->played, judged);
        QCOMPARE(focus(), form->Edit7);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("batu1.bmp"));
        QTest::keyRelease(focus(), Qt::Key_Return);
        form->Edit9->setFocus();
        key(Qt::Key_Return); // nothing released in the numerator box since the judgement
        QCOMPARE(sounds->played.count(QStringLiteral("batu1.wav")), 1);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        key(Qt::Key_Return); // released since: judged again
        QCOMPARE(sounds->played.count(QStringLiteral("batu1.wav")), 2);
        QCOMPARE(focus(), form->Edit7);

        form->Edit9->setFocus();
        key(Qt::Key_Return);
        QCOMPARE(sounds->played.count(QStringLiteral("batu1.wav")), 2);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit11->text(), kPrompt);
    }

    // Before the first start there is no problem: Enter in the numerator and
    // the answer button do nothing.
    void nothingIsJudgedBeforeTheFirstStart()
    {
        open();
        form->Edit9->setFocus();
        key(Qt::Key_1);
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->Edit11->text(), kStartText);
        QCOMPARE(form->drill().mondaibango(), 0);
        QCOMPARE(form->drill().seitoritu(), 0);
        QVERIFY(form->Edit12->text().isEmpty());
        QCOMPARE(form->Button2->text(), QStringLiteral("答を見る"));
    }

    void keypadAnswers()
    {
        open();
        start();
        setKotae(1, 12, 5);
        for (const char *k : {"1", "エンター", "1", "3", "左を消す", "2", "エンター", "5", "エンター"})
            QTest::mouseClick(form->TouchKeyboard1->key(QString::fromUtf8(k)), Qt::LeftButton);
        QCOMPARE(form->Edit11->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit16->text(), QStringLiteral("100"));
        QCOMPARE(focus(), form->Edit7);
    }

    // Three problems, two right at the first try: 66, in red. The set is not
    // locked afterwards; a new start begins afresh in teal.
    // A new problem empties the answer boxes with their undo history, or the
    // typing of every answer of the run would stay in memory.
    void newProblemForgetsTheTyping()
    {
        open();
        start();
        answerWrong();
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 2);
        for (QLineEdit *box : {form->Edit7, form->Edit8, form->Edit9})
            QVERIFY(!box->isUndoAvailable());
    }

    void setOfThree()
    {
        open();
        tickCount("3");
        start();
        answerRight();
        QCOMPARE(form->Edit16->text(), QStringLiteral("100"));
        answerWrong();
        QCOMPARE(form->Edit16->text(), QStringLiteral("50"));
        answerWrong(); // two misses cost one point
        answerRight();
        QCOMPARE(form->Edit15->text(), QStringLiteral("3"));
        QCOMPARE(form->Edit16->text(), QStringLiteral("50"));
        answerRight();
        QCOMPARE(form->Edit11->text(), QStringLiteral("おしまいです。66点でした。"));
        QCOMPARE(textColour(form->Edit11), kRed);
        QCOMPARE(form->Edit16->text(), QStringLiteral("66"));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));

        // The last problem stays with its answer; Enter again counts from the
        // restarted counters and moves on to number 2.
        QCOMPARE(focus(), form->Edit9);
        key(Qt::Key_Return);
        QCOMPARE(form->Edit11->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit15->text(), QStringLiteral("2"));
        QCOMPARE(form->Edit16->text(), QStringLiteral("100"));
        QCOMPARE(textColour(form->Edit11), kRed);

        start();
        QCOMPARE(textColour(form->Edit11), kTeal);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
    }

    void showAnswer_data()
    {
        QTest::addColumn<QList<int>>("kotae");
        QTest::addColumn<QStringList>("shown"); // Edit12, Edit13 (denominator), Edit14 (numerator)
        QTest::newRow("1 1/3") << QList<int>{1, 3, 1} << QStringList{"1", "3", "1"};
        QTest::newRow("11/12") << QList<int>{0, 12, 11} << QStringList{"", "12", "11"};
        QTest::newRow("2") << QList<int>{2, 0, 0} << QStringList{"2", "", ""};
        QTest::newRow("0") << QList<int>{0, 0, 0} << QStringList{"0", "", ""};
    }
    void showAnswer()
    {
        QFETCH(QList<int>, kotae);
        QFETCH(QStringList, shown);
        open();
        start();
        answerRight();
        setKotae(kotae[0], kotae[1], kotae[2]);
        answer(QStringLiteral("99"), QString(), QString()); // wrong: the batu picture is up
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        const QList<QLineEdit *> boxes{form->Edit12, form->Edit13, form->Edit14};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(boxes[i]->text(), shown[i]);
            QCOMPARE(boxColour(boxes[i]), shown[i].isEmpty() ? kSilver : windowColour());
        }
        QCOMPARE(form->Button2->text(), QStringLiteral("次の問題"));
        QCOMPARE(form->Button2->toolTip(), QStringLiteral("次の問題をやる"));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(form->Edit16->text(), QStringLiteral("50"));

        // The shown answer typed in moves on but does not count.
        form->Edit7->setFocus();
        answer(shown[0] == "0" ? QString() : shown[0], shown[1], shown[2]);
        QCOMPARE(form->Edit11->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 3);
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->Button2->text(), QStringLiteral("答を見る"));
        QCOMPARE(form->Button2->toolTip(), QStringLiteral("正解を右のわくに出す"));
        for (QLineEdit *box : boxes)
            QVERIFY(box->text().isEmpty());

        // Shown, then the next problem by the same button.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->drill().mondaibango(), 4);
        QCOMPARE(form->Edit15->text(), QStringLiteral("4"));
        QCOMPARE(form->Button2->text(), QStringLiteral("答を見る"));
        QVERIFY(form->Edit12->text().isEmpty());
        QVERIFY(!form->drill().ayamarif());
        QCOMPARE(focus(), form->Edit7);
    }

    // Showing the answer of the last problem ends the set; the button keeps
    // its caption and its next press makes a new problem.
    void showingTheLastAnswerEndsTheSet()
    {
        open();
        tickCount("2");
        start();
        answerRight();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit11->text(), QStringLiteral("おしまいです。50点でした。"));
        QCOMPARE(textColour(form->Edit11), kRed);
        QCOMPARE(form->Button2->text(), QStringLiteral("答を見る"));
        QCOMPARE(form->drill().mondaibango(), 1);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->drill().mondaibango(), 2);
        QVERIFY(form->Edit12->text().isEmpty());
        QVERIFY(!form->drill().solutionShown());
    }

    void problemCount_data()
    {
        QTest::addColumn<QByteArray>("typed"); // null: the dialog is closed
        QTest::addColumn<int>("count");
        QTest::newRow("250 gives 100") << QByteArray("250") << 100;
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("closed before any entry") << QByteArray() << 0;
    }
    void problemCount()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, count);
        open();
        start();
        answerRight();
        tickCount(typed.isNull() ? nullptr : typed.constData());
        QCOMPARE(value1::kazumode, 1);
        QCOMPARE(form->drill().mondaimax(), count);
        QCOMPARE(form->Edit17->text(), QString::number(count));
        QCOMPARE(focus(), form->Edit7);
        // The counters go on; the count applies from the next judgement.
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->drill().seikaisu(), 1);
        answerRight();
        QCOMPARE(form->Edit11->text().startsWith(QStringLiteral("おしまいです。")), count <= 2);

        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QVERIFY(!form->drill().countChosen());
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Edit17->text(), QStringLiteral("100"));
    }

    // The help picture button, like the picture buttons it stands for, never
    // takes the focus: the child goes on typing in the answer box.
    void help()
    {
        open();
        start();
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown.first().text.contains(QStringLiteral("permo3.html")));
        QVERIFY(!kit::helpBrowser());
        QCOMPARE(focus(), form->Edit7);

        // The page built beside the program.
        QVERIFY(QFile::copy(QStringLiteral(DRILL_ASSETS_DIR "/permo3.html"),
                            QDir(dir->path()).filePath(QStringLiteral("permo3.html"))));
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QTextBrowser *browser = kit::helpBrowser();
        QVERIFY(browser);
        QVERIFY(browser->window()->isVisible());
        QCOMPARE(browser->window()->windowTitle(), QStringLiteral("ペルモ３ のつかいかた"));
        QVERIFY(browser->toPlainText().contains(kSimpler));
    }

    void endButtonClosesTheWindow()
    {
        open();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    // One problem drawn as written fractions, on a canvas whose digits are
    // 100 pixels wide at 20 points (d = 100, dd = 200, h = 50), with a row
    // unit of 300, the margin at 200 and the centre at 2400.
    void sheetRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QList<int>>("problem"); // operands, then the answer
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("mixed numbers, slot 1, answers")
            << 2 << "＋" << QList<int>{2, 4, 3, 1, 6, 5, 4, 12, 7} << 1 << true
            << QStringList{"200,1050,2", "450,1200,4", "450,900,3", "390,1125-610,1125",
                           "800,1050,＋", "1100,1050,1", "1350,1200,6", "1350,900,5",
                           "1290,1125-1510,1125", "1700,1050,＝",
                           "2200,1050,4", "2400,1200,12", "2450,900,7", "2390,1125-2620,1125"};
        QTest::newRow("mixed numbers, slot 10, no answers")
            << 2 << "＋" << QList<int>{2, 4, 3, 1, 6, 5, 4, 12, 7} << 10 << false
            << QStringList{"200,6450,2", "450,6600,4", "450,6300,3", "390,6525-610,6525",
                           "800,6450,＋", "1100,6450,1", "1350,6600,6", "1350,6300,5",
                           "1290,6525-1510,6525", "1700,6450,＝"};
        QTest::newRow("two digits from the edge, answer 0, slot 2")
            << 1 << "－" << QList<int>{0, 12, 11, 0, 12, 11, 0, 0, 0} << 2 << true
            << QStringList{"400,1800,12", "400,1500,11", "390,1725-610,1725", "800,1650,－",
                           "1300,1800,12", "1300,1500,11", "1290,1725-1510,1725", "1700,1650,＝",
                           "2200,1650,0"};
        QTest::newRow("whole answer of two digits, slot 3")
            << 0 << "＋" << QList<int>{9, 2, 1, 9, 2, 1, 19, 0, 0} << 3 << true
            << QStringList{"200,2250,9", "450,2400,2", "450,2100,1", "390,2325-610,2325", "800,2250,＋",
                           "1100,2250,9", "1350,2400,2", "1350,2100,1", "1290,2325-1510,2325",
                           "1700,2250,＝", "2100,2250,19"};
        QTest::newRow("reducing, slot 1, answers")
            << 6 << "" << QList<int>{0, 18, 12, 0, 0, 0, 0, 3, 2} << 1 << true
            << QStringList{"400,1200,18", "400,900,12", "390,1125-610,1125", "800,1050,＝",
                           "1450,1200,3", "1450,900,2", "1390,1125-1610,1125"};
        QTest::newRow("reducing, slot 4, no answers")
            << 6 << "" << QList<int>{0, 9, 3, 0, 0, 0, 0, 3, 1} << 4 << false
            << QStringList{"2650,2400,9", "2650,2100,3", "2590,2325-2810,2325", "3000,2250,＝"};
        QTest::newRow("reducing with a whole answer, slot 10")
            << 6 << "" << QList<int>{0, 6, 14, 0, 0, 0, 2, 3, 1} << 10 << true
            << QStringList{"2650,6000,6", "2600,5700,14", "2590,5925-2810,5925", "3000,5850,＝",
                           "3400,5850,2", "3650,6000,3", "3650,5700,1", "3590,5925-3810,5925"};
    }
    void sheetRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, sign);
        QFETCH(QList<int>, problem);
        QFETCH(int, slot);
        QFETCH(bool, answers);
        QFETCH(QStringList, expected);
        permo3::PrintedProblem p;
        p.syurui = kind;
        permo3::Mondai &m = p.mondai;
        m.kigo = sign;
        m.seisu1 = problem[0], m.bunbo1 = problem[1], m.bunsi1 = problem[2];
        m.seisu2 = problem[3], m.bunbo2 = problem[4], m.bunsi2 = problem[5];
        m.kotaeseisu = problem[6], m.kotaebunbo = problem[7], m.kotaebunsi = problem[8];

        RecordingCanvas canvas(4800, 6800);
        kit::PrintRequest r;
        r.divisions = 22;
        const kit::PageGeometry g = kit::pageGeometry(4800, 6800, r);
        QCOMPARE(g.U, 300);
        canvas.beginDoc();
        canvas.setFont(QStringLiteral("ＭＳゴシック"), 20);
        permo3::writeSheetRow(canvas, g, slot, p, answers);
        canvas.endDoc();
        expected.sort();
        QCOMPARE(drawn(canvas.pages.at(0)), expected);
    }

    // 15 problems for two children, of the kind chosen when printing: page 1
    // three times (the third with answers), then five fresh problems three
    // times; afterwards the drill starts again.
    void printsPageByPage()
    {
        open();
        tickCount("15");
        start();
        form->RadioGroup1->item(6)->click(); // reducing, chosen after the start
        RecordingCanvas canvas(4800, 6800);
        QList<permo3::PrintedPage> printed;
        QList<qint32> numbers;
        QStringList lineWhilePrinting;
        canvas.onBeginDoc = [&] {
            printed.append(form->printedProblems());
            numbers.append(form->drill().mondaibango());
            lineWhilePrinting.append(form->Edit11->text());
        };
        QString lineAtSetup;
        dialogs->onPrinterSetup = [&] { lineAtSetup = form->Edit11->text(); };
        dialogs->onModal = enterNumber(QStringLiteral("2"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

        QCOMPARE(dialogs->texts(), QStringList{kConfirmation});
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(dialogs->printerSetups, 1);
        QCOMPARE(lineAtSetup, QStringLiteral("印刷中です"));
        QCOMPARE(lineWhilePrinting, QStringList(6, QStringLiteral("印刷中です")));
        QCOMPARE(canvas.pages.size(), 6);
        QCOMPARE(numbers, QList<qint32>(6, 1)); // the drill on the screen does not move on
        QVERIFY(printed[0] == printed[1] && printed[1] == printed[2]);
        QVERIFY(printed[3] == printed[4] && printed[4] == printed[5]);
        QVERIFY(printed[0] != printed[3]);
        for (int p = 0; p < 6; ++p) {
            const PrintedPage &page = canvas.pages[p];
            QCOMPARE(page.fontFace, QStringLiteral("ＭＳゴシック"));
            QCOMPARE(page.fontPoints, 20);
            QCOMPARE(page.textAt(2400, 320), QStringLiteral("なまえ"));
            QCOMPARE(page.lines.at(0).y1, 300); // the name box from U to 2U
            QCOMPARE(page.lines.at(1).y2, 600);
            // Reducing: no sign, "＝" right after the fraction, two columns of five.
            QCOMPARE(page.textList().count(QStringLiteral("＝")), p < 3 ? 10 : 5);
            for (int slot = 1; slot <= (p < 3 ? 10 : 5); ++slot) {
                const int x0 = slot % 2 ? 200 : 2400;
                const int y0 = (4 * ((slot + 1) / 2 - 1) + 3) * 300;
                QCOMPARE(page.textAt(x0 + 600, y0 + 150), QStringLiteral("＝"));
                QCOMPARE(printed[p].at(slot).syurui, 6);
                const qint32 bunsi = printed[p].at(slot).mondai.bunsi1;
                QCOMPARE(page.textAt(x0 + 200 + (bunsi >= 10 ? 0 : 50), y0), QString::number(bunsi));
            }
        }
        // Only the third sheet of a page carries the answers.
        QCOMPARE(drawn(canvas.pages[0]), drawn(canvas.pages[1]));
        QVERIFY(canvas.pages[2].texts.size() > canvas.pages[0].texts.size());
        for (const QString &item : drawn(canvas.pages[0]))
            QVERIFY(drawn(canvas.pages[2]).contains(item));

        // Restarted with the kind now chosen.
        QCOMPARE(form->drill().state(), kit::Drill::State::NotAnswered);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Edit15->text(), QStringLiteral("1"));
        QCOMPARE(form->kind(), 6);
        QVERIFY(form->Edit10->text().isEmpty());
        QCOMPARE(form->Edit2->text(), QString::number(form->problems().bunbo1));
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(textColour(form->Edit11), kTeal);
    }

    // Printing takes its kind, whole parts and level from the form, not from
    // the drill on the screen, which stays as it is while the sheets print
    // (only the sign box follows the printed problems); afterwards the drill
    // starts again with the choices on the form.
    void printsTheFormsChoicesNotTheScreens()
    {
        open();
        tickCount("12");
        form->RadioGroup2->item(1)->click(); // with whole parts, easy
        start();
        answerRight();
        const permo3::Mondai screen = form->problems();
        const kit::Drill::Counters counters = form->drill().counters();
        const auto shown = [this] {
            QStringList texts;
            for (QLineEdit *box : {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                                   form->Edit6, form->Edit15, form->Edit16})
                texts.append(box->text());
            return texts;
        };
        const QStringList shownBefore = shown();
        QCOMPARE(form->Edit10->text(), QStringLiteral("＋"));

        // Same-denominator subtraction without whole parts, hard.
        form->RadioGroup1->item(1)->click();
        form->RadioGroup2->item(0)->click();
        form->RadioGroup3->item(1)->click();
        RecordingCanvas canvas(4800, 6800);
        QList<permo3::PrintedPage> printed;
        canvas.onBeginDoc = [&] {
            printed.append(form->printedProblems());
            QCOMPARE(form->kind(), 0);
            QCOMPARE(form->wholeParts(), 1);
            QCOMPARE(form->level(), 0);
            QVERIFY(form->problems() == screen);
            QVERIFY(form->drill().counters() == counters);
            QCOMPARE(shown(), shownBefore);
            QCOMPARE(form->Edit10->text(), QStringLiteral("－"));
        };
        QStringList told; // what the print listener is told: kind, problems, copies
        kit::setPrintListener([&told](const QString &kind, qint32 count, qint32 copies) {
            told << kind << QString::number(count) << QString::number(copies);
        });
        const auto noListener = qScopeGuard([] { kit::setPrintListener({}); });
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(told, (QStringList{QStringLiteral("同分母ひき算・整数部分なし・むずかしい"), QStringLiteral("12"),
                                    QStringLiteral("1")}));

        // Pages of 10 and 2 problems, once without and once with the answers.
        QCOMPARE(canvas.pages.size(), 4);
        for (int p = 0; p < 4; ++p) {
            const PrintedPage &page = canvas.pages[p];
            const int filled = p < 2 ? 10 : 2;
            QCOMPARE(page.textList().count(QStringLiteral("－")), filled);
            QVERIFY(!page.textList().contains(QStringLiteral("＋")));
            for (int slot = 1; slot <= filled; ++slot) {
                const permo3::PrintedProblem &row = printed[p].at(slot);
                QCOMPARE(row.syurui, 1);
                const permo3::Mondai &m = row.mondai;
                QCOMPARE(m.kigo, QStringLiteral("－"));
                QVERIFY(m.seisu1 == 0 && m.seisu2 == 0 && m.bunbo1 == m.bunbo2);
                // One problem a band of two row units: the first numerator
                // over its bar, the sign beside it.
                const int y0 = (2 * slot + 1) * 300;
                QCOMPARE(page.textAt(400 + (m.bunsi1 >= 10 ? 0 : 50), y0), QString::number(m.bunsi1));
                QCOMPARE(page.textAt(800, y0 + 150), QStringLiteral("－"));
            }
        }
        // Hard: the denominators reach past 9 (2..99; the twenty problems
        // made all under 10 would come about once in 10^21 runs).
        qint32 widest = 0;
        for (const permo3::PrintedPage &page : printed)
            for (int slot = 1; slot <= 10; ++slot)
                widest = qMax(widest, page.at(slot).mondai.bunbo1);
        QVERIFY(widest >= 10);

        // Afterwards: problem 1 of the choices now on the form.
        QCOMPARE(form->kind(), 1);
        QCOMPARE(form->wholeParts(), 0);
        QCOMPARE(form->level(), 1);
        QCOMPARE(form->drill().state(), kit::Drill::State::NotAnswered);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->drill().mondaimax(), 12);
        QCOMPARE(form->Edit15->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit16->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit10->text(), QStringLiteral("－"));
        const permo3::Mondai &m = form->problems();
        QCOMPARE(m.kigo, QStringLiteral("－"));
        QVERIFY(m.seisu1 == 0 && m.seisu2 == 0 && m.bunbo1 == m.bunbo2);
        QCOMPARE(form->Edit2->text(), QString::number(m.bunbo1));
        QCOMPARE(form->Edit5->text(), QString::number(m.bunbo2));
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(textColour(form->Edit11), kTeal);
        QCOMPARE(focus(), form->Edit7);
    }

    // Without a fixed count, or declined, nothing prints, and the drill
    // restarts all the same, even from the score of a finished set.
    void printRequestNotPrinted_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<QString>("box");
        QTest::newRow("count not fixed") << false << kInformation;
        QTest::newRow("declined") << true << kConfirmation;
    }
    void printRequestNotPrinted()
    {
        QFETCH(bool, countFixed);
        QFETCH(QString, box);
        open();
        tickCount("1");
        start();
        answerRight();
        QCOMPARE(textColour(form->Edit11), kRed);
        if (!countFixed)
            QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        RecordingCanvas canvas;
        dialogs->answers = {countFixed ? kit::Dialogs::Answer::No : kit::Dialogs::Answer::Closed};
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{box});
        QCOMPARE(dialogs->shown.first().icon,
                 countFixed ? kit::Dialogs::Icon::Warning : kit::Dialogs::Icon::Information);
        QVERIFY(canvas.pages.isEmpty());
        QCOMPARE(dialogs->printerSetups, 0);
        QCOMPARE(form->drill().state(), kit::Drill::State::NotAnswered); // no longer over
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(textColour(form->Edit11), kTeal);
        QCOMPARE(focus(), form->Edit7);
    }

    // A printer that fails on the second page: the error box, then the drill
    // is not left printing but restarted, and goes on as usual.
    void printerFailureRestartsTheDrill()
    {
        open();
        tickCount("10");
        start();
        RecordingCanvas canvas;
        canvas.onBeginDoc = [&] {
            if (canvas.pages.size() == 1)
                throw kit::Error(QStringLiteral("プリンタ テスト で印刷できません。"));
        };
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 1);
        QCOMPARE(dialogs->texts().last(), QStringLiteral("プリンタ テスト で印刷できません。"));
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QCOMPARE(form->drill().state(), kit::Drill::State::NotAnswered);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Edit11->text(), kPrompt);
        QCOMPARE(focus(), form->Edit7);
        answerRight();
        QCOMPARE(form->Edit11->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit15->text(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestPermo3)
#include "tst_permo3.moc"
