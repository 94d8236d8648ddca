// The ratio drill driven through its window: what each kind shows, judging
// typed answers and the 歩合 boxes, the Enter gate, showing the answer, the
// rate and the score, the count check box, and the printed sheets.
#include "kit/base/error.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "permo5/per5a.h"
#include "testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace testsupport;
using namespace permo5;

Q_DECLARE_METATYPE(permo5::Row)

namespace {

const QString kPrompt = QStringLiteral("答を入れてエンター");
const QString kRight = QStringLiteral("せいかいです");
const QString kWrong = QStringLiteral("ちがうよ！");
const QString kStartPrompt = QStringLiteral("スタートボタンをおしてね！");
const QString kInformation = QStringLiteral("このボタンは、量と割合の問題と答えを印刷するボタンです\r\n\n"
                                            "左の縦１列の問題を選び、問題数を決めてから選んでください");
const QString kConfirmation = QStringLiteral("このボタンは　問題と答えを印刷するボタンです\r\n\n"
                                             "印刷しますか？");
const QString kHeader = QStringLiteral("もとになる量　　その割合　　　　くらべられる量　その割合");

QColor textColour(const QLineEdit *box) { return box->palette().color(QPalette::Text); }
QColor background(const QLineEdit *box) { return box->palette().color(QPalette::Base); }

// A row of kinds 1-8: base a, ratio n hundredths, the given column asked
// (none when -1).
Row pair(int a, int n, int asked = -1)
{
    Row r;
    r[motoryo] = a * kMilli;
    r[motowariai] = kMilli;
    r[motohyakubunritu] = 100 * kMilli;
    r[kuraberyo] = a * n * 10;
    r[kurabewariai] = n * 10;
    r[kurabehyakubunritu] = n * kMilli;
    if (asked >= 0)
        r.cells[asked] = -r.cells[asked];
    return r;
}

// A row of kinds 9 and 10: base a, ratio in thousandths, nothing asked.
Row digitsPair(int a, int thousandths)
{
    Row r = pair(a, 1);
    r[kuraberyo] = a * thousandths;
    r[kurabewariai] = thousandths;
    r[kurabehyakubunritu] = thousandths * 100;
    return r;
}

// The answer box of a column in kinds 1-8.
int boxOf(int column) { return column + 1; }

} // namespace

class TestPermo5 : public QObject, DrillWindow<permo5::TForm1> {
    Q_OBJECT

    void tickCount(const char *typed)
    {
        dialogs->onModal = typed ? enterNumber(QString::fromUtf8(typed)) : nullptr;
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        dialogs->onModal = nullptr;
    }

    void chooseKind(int syurui) { form->RadioGroup1->item(syurui - 1)->click(); }

    void start() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

    // Shows the row as the next problem: "せいかいを見る" passes the current
    // one, the row takes the place of the problem it moved on to, and "次に進む"
    // shows it.
    void show(const Row &row)
    {
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        form->problems()[form->drill().mondaibango()] = row;
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    }

    // Types the text into the box and presses Enter, with a key released in
    // the box before, as a child's typing always has.
    void answer(QLineEdit *box, const QString &text)
    {
        box->clear();
        QTest::keyClick(box, Qt::Key_Control);
        typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void answerHere(const QString &text)
    {
        QVERIFY(form->box(form->awaitedBox()));
        answer(form->box(form->awaitedBox()), text);
    }
    const Row &current() const { return form->problems().at(form->drill().mondaibango()); }
    // The answer of the current problem in the boxes 1-6, read from the table:
    // the asked (negative) cell, or in kind 10 the compared ratio.
    QString expected() const
    {
        const Row &row = current();
        if (form->kind() == 10)
            return text(row[kurabewariai]);
        const auto asked = std::find_if(row.cells.begin(), row.cells.end(), [](qint32 v) { return v < 0; });
        return asked == row.cells.end() ? QString() : text(-*asked);
    }

    void answerRight()
    {
        if (form->kind() == 9) {
            const RatioDigits digits = ratioDigits(current());
            answer(form->Edit11, QString::number(digits.wari));
            answer(form->Edit12, QString::number(digits.bu));
            answer(form->Edit13, QString::number(digits.rin));
        } else {
            answerHere(expected());
        }
    }
    void answerWrong()
    {
        if (form->kind() == 9) {
            answer(form->Edit11, QStringLiteral("99"));
            answer(form->Edit12, QStringLiteral("9"));
            answer(form->Edit13, QStringLiteral("9"));
        } else {
            answerHere(QStringLiteral("1234"));
        }
    }

    QLineEdit *focused() const { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }

private slots:
    void initTestCase() { kit::substituteFonts(); }
    void init() { value1::kazu = 0; }
    void cleanup() { closeWindow(); }

    void looksAsDesignedAtStartUp()
    {
        open();
        QCOMPARE(form->windowTitle(), QStringLiteral("ペルモ５ Ver 3.10"));
        QCOMPARE(form->size(), QSize(714, 768));
        QCOMPARE(form->Edit10->text(), QStringLiteral("問題を選んでスタートボタンをおしてね！"));
        QCOMPARE(textColour(form->Edit10), QColor(0, 128, 0));
        QVERIFY(form->Edit10->isReadOnly() && form->Edit10->font().bold());
        QCOMPARE(form->Edit10->geometry(), QRect(111, 114, 546, 32));
        QCOMPARE(form->Panel1->geometry(), QRect(152, 133, 217, 257));
        QCOMPARE(form->Panel2->geometry(), QRect(400, 141, 257, 316));
        QCOMPARE(form->Edit1->geometry(), QRect(24, 40, 177, 41));
        QCOMPARE(form->Edit6->geometry(), QRect(32, 192, 185, 41));
        QCOMPARE(form->Edit13->geometry(), QRect(176, 248, 49, 32));
        QCOMPARE(form->Edit1->font().pixelSize(), 32);
        QCOMPARE(form->Edit11->font().pixelSize(), 24);
        QVERIFY(form->Label1->font().bold());
        QCOMPARE(form->Label15->text(), QStringLiteral("☆歩合は shift で前にもどる"));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 463, 698, 297));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("左をけす")));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("エンター")));
        QCOMPARE(form->Image1->picture(), kit::rabbitPicture());
        QVERIFY(!form->BitBtn1->icon().isNull());
        QCOMPARE(form->Button2->text(), QStringLiteral("せいかいを見る"));
        for (QLineEdit *e : {form->Edit1, form->Edit2, form->Edit7, form->Edit8, form->Edit9,
                             form->Edit11, form->Edit13})
            QVERIFY(e->text().isEmpty());

        const QList<QPair<QWidget *, const char *>> hints = {
            {form->RadioGroup1, "問題の種類を選びます"},
            {form->BitBtn1, "問題を印刷します"},
            {form->Label15, "歩合はエンターで次、shift で前"},
            {form->CheckBox1, "チェックで 出題数をきめます"},
            {form->Button1, "新しい問題をつくります"},
            {form->Button2, "正解を出します"},
            {form->Button3, "プログラムをおわります"}};
        for (const auto &[widget, hint] : hints)
            QCOMPARE(widget->toolTip(), QString::fromUtf8(hint));

        // Four columns, three kinds to a column: the first three on the left.
        QCOMPARE(form->RadioGroup1->itemIndex(), 0);
        QCOMPARE(form->RadioGroup1->item(6)->text(), QStringLiteral("量・割合・百分率"));
        const auto at = [&](int i) { return form->RadioGroup1->item(i)->geometry().topLeft(); };
        QCOMPARE(at(2).x(), at(0).x());
        QVERIFY(at(1).y() > at(0).y() && at(2).y() > at(1).y());
        QCOMPARE(at(3).y(), at(0).y());
        QVERIFY(at(3).x() > at(0).x() && at(6).x() > at(3).x() && at(9).x() > at(6).x());

        QCOMPARE(form->drill().mondaibango(), 100);
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->awaitedBox(), 2);
        QCOMPARE(form->drill().state(), kit::Drill::State::NotStarted);

        // Controls are found by their window names and named for a screen reader.
        for (const auto &[name, accessible] : {std::pair{"Edit10", "おしらせ"}, {"Edit5", "くらべられる量の割合"},
                                              {"Edit12", "分"}, {"BitBtn1", "印刷"}}) {
            auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            QCOMPARE(w->accessibleName(), QString::fromUtf8(accessible));
        }
    }

    // What each kind shows of one pair (base 25, ratio 0.36), which box
    // awaits the answer and how the boxes are painted.
    void showsAProblem_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("texts"); // Edit1..Edit6, Edit11..Edit13; "-" unwritten
        QTest::addColumn<QString>("white");     // boxes painted white, by number
        QTest::addColumn<int>("wakuban");
        QTest::newRow("1, ratio asked")
            << 1 << int(kurabewariai)
            << QStringList{"    25", "     1", "-", "  9", "？", "-", "-", "-", "-"} << "2 5" << 5;
        QTest::newRow("3, base asked")
            << 3 << int(motoryo)
            << QStringList{"？", "     1", "-", "  9", "  0.36", "-", "-", "-", "-"} << "2 5" << 1;
        QTest::newRow("4, percentage asked")
            << 4 << int(kurabehyakubunritu)
            << QStringList{"    25", "-", "   100", "  9", "-", "？", "-", "-", "-"} << "3 6" << 6;
        QTest::newRow("7, base ratio asked")
            << 7 << int(motowariai)
            << QStringList{"    25", "？", "   100", "  9", "  0.36", " 36", "-", "-", "-"}
            << "2 3 5 6" << 2;
    }
    void showsAProblem()
    {
        QFETCH(int, syurui);
        QFETCH(int, asked);
        QFETCH(QStringList, texts);
        QFETCH(QString, white);
        QFETCH(int, wakuban);
        open();
        chooseKind(syurui);
        start();
        QCOMPARE(form->Edit10->text(), kPrompt);
        QCOMPARE(form->Edit7->text(), QStringLiteral("100"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit9->text(), QStringLiteral("0"));
        QTest::mouseClick(form->Button2, Qt::LeftButton); // passes problem 1
        for (int n : {1, 2, 3, 4, 5, 6, 11, 12, 13})
            form->box(n)->setText(QStringLiteral("-"));
        const Row row = pair(25, 36, asked);
        form->problems()[form->drill().mondaibango()] = row;
        QTest::mouseClick(form->Button2, Qt::LeftButton); // "次に進む" shows the row
        const QList<int> numbers{1, 2, 3, 4, 5, 6, 11, 12, 13};
        for (int i = 0; i < numbers.size(); ++i) {
            const int n = numbers[i];
            QCOMPARE(form->box(n)->text(), texts[i]);
            if (n != 1 && n != 4)
                QCOMPARE(background(form->box(n)),
                         white.split(u' ').contains(QString::number(n)) ? QColor(255, 255, 255)
                                                                        : QColor(192, 192, 192));
        }
        QCOMPARE(form->awaitedBox(), wakuban);
        QCOMPARE(focused(), form->box(wakuban));
        QVERIFY(form->box(wakuban)->hasSelectedText()); // typing replaces the "？"
        answer(form->box(wakuban), text(-row.cells[asked])); // the asked field's value
        QCOMPARE(form->Edit10->text(), kRight);
    }

    // Answers are read as decimal numbers and compared exactly.
    void judgesTypedAnswers_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("base ratio 1") << 1 << 40 << 25 << int(motowariai) << "1" << true;
        QTest::newRow("base ratio 1.0") << 1 << 40 << 25 << int(motowariai) << "1.0" << true;
        QTest::newRow("base ratio +1") << 1 << 40 << 25 << int(motowariai) << "+1" << true;
        QTest::newRow("base ratio full-width １") << 1 << 40 << 25 << int(motowariai) << "１" << false;
        QTest::newRow("base ratio left untouched") << 1 << 40 << 25 << int(motowariai) << "？" << false;
        QTest::newRow("0.70 for 0.7") << 1 << 10 << 70 << int(kurabewariai) << "0.70" << true;
        QTest::newRow(".7 for 0.7") << 1 << 10 << 70 << int(kurabewariai) << ".7" << true;
        QTest::newRow("7e-1 for 0.7") << 1 << 10 << 70 << int(kurabewariai) << "7e-1" << true;
        QTest::newRow("0.7 and a blank") << 1 << 10 << 70 << int(kurabewariai) << "0.7 " << false;
        QTest::newRow("0.07 for 0.07") << 1 << 100 << 7 << int(kurabewariai) << "0.07" << true;
        QTest::newRow("0.069 for 0.07") << 1 << 100 << 7 << int(kurabewariai) << "0.069" << false;
        QTest::newRow("percentage 7") << 4 << 100 << 7 << int(kurabehyakubunritu) << "7" << true;
        QTest::newRow("compared 9") << 2 << 25 << 36 << int(kuraberyo) << "9" << true;
        QTest::newRow("base 25") << 5 << 25 << 36 << int(motoryo) << "25" << true;
        QTest::newRow("base percentage 100") << 6 << 25 << 36 << int(motohyakubunritu) << "100" << true;
        QTest::newRow("ratio 2.5") << 8 << 4 << 250 << int(kurabewariai) << "2.5" << true;
    }
    void judgesTypedAnswers()
    {
        QFETCH(int, syurui);
        QFETCH(int, a);
        QFETCH(int, n);
        QFETCH(int, asked);
        QFETCH(QString, typed);
        QFETCH(bool, right);
        open();
        chooseKind(syurui);
        start();
        show(pair(a, n, asked));
        QLineEdit *box = form->box(boxOf(asked));
        QCOMPARE(focused(), box);
        if (typed == u"？") {
            QTest::keyClick(box, Qt::Key_Control);
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            answer(box, typed);
        }
        QCOMPARE(form->Edit10->text(), right ? kRight : kWrong);
        QCOMPARE(form->Image1->fileName(), right ? QStringLiteral("maru1.bmp") : QStringLiteral("batu1.bmp"));
        QCOMPARE(sounds->played, QStringList{right ? QStringLiteral("maru1.wav") : QStringLiteral("batu1.wav")});
        // Problem 1 was passed by showing its answer: the row is problem 2.
        QCOMPARE(form->drill().mondaibango(), right ? 3 : 2);
        QCOMPARE(form->Edit8->text(), right ? QStringLiteral("3") : QStringLiteral("2"));
        QCOMPARE(form->Edit9->text(), right ? QStringLiteral("50") : QStringLiteral("0"));
        if (!right) {
            QCOMPARE(focused(), box); // the same box again, the entry selected
            QVERIFY(box->hasSelectedText());
        }
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the kind, the problem as it was put up (each
    // box the kind shows with its label, the asked one with its "？", the
    // numbers without their aligning blanks) and the text typed over the
    // "？", or in the three 歩合 boxes.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QStringList>("entry"); // the asked box, or 割, 分 and 厘
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("typed");
        const QString base = QStringLiteral("もとにする量 20、もとにする量の割合 1、もとにする量の％ 100、くらべられる量 7、");
        QTest::newRow("ratio asked, right")
            << 1 << pair(25, 36, kurabewariai) << QStringList{"0.36"} << true << QStringLiteral("量→割合")
            << QStringLiteral("もとにする量 25、もとにする量の割合 1、くらべられる量 9、くらべられる量の割合 ？")
            << "0.36";
        QTest::newRow("percentage asked, wrong")
            << 4 << pair(25, 36, kurabehyakubunritu) << QStringList{"35"} << false << QStringLiteral("量→百分率")
            << QStringLiteral("もとにする量 25、もとにする量の％ 100、くらべられる量 9、くらべられる量の％ ？") << "35";
        QTest::newRow("歩合 asked, right with 厘 left empty")
            << 9 << digitsPair(20, 350) << QStringList{"3", "5", ""} << true << QStringLiteral("割合→歩合")
            << base + QStringLiteral("くらべられる量の割合 0.35、?割0分0厘") << QStringLiteral("3割5分");
        QTest::newRow("歩合 asked, wrong")
            << 9 << digitsPair(20, 350) << QStringList{"3", "5", "1"} << false << QStringLiteral("割合→歩合")
            << base + QStringLiteral("くらべられる量の割合 0.35、?割0分0厘") << QStringLiteral("3割5分1厘");
        QTest::newRow("ratio from a 歩合, right")
            << 10 << digitsPair(20, 350) << QStringList{".35"} << true << QStringLiteral("歩合→割合")
            << base + QStringLiteral("くらべられる量の割合 ?、3割5分0厘") << ".35";
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(int, syurui);
        QFETCH(Row, row);
        QFETCH(QStringList, entry);
        QFETCH(bool, right);
        QFETCH(QString, kindText);
        QFETCH(QString, problem);
        QFETCH(QString, typed);
        open();
        chooseKind(syurui);
        start();
        show(row);
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome o) { seen.append({o, form->drill().describe()}); });
        if (entry.size() == 3) {
            answer(form->Edit11, entry[0]);
            answer(form->Edit12, entry[1]);
            answer(form->Edit13, entry[2]);
        } else {
            answerHere(entry[0]);
        }
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, right ? kit::Drill::Outcome::Right : kit::Drill::Outcome::Wrong);
        QCOMPARE(seen[0].second.kind, kindText);
        QCOMPARE(seen[0].second.problem, problem);
        QCOMPARE(seen[0].second.typed, typed);
    }

    // Problem 1 right gives 100; a wrong answer to problem 2 gives 50 (1 of
    // 2); its right answer then keeps 50 and shows problem 3. The next key
    // brings back the mascot and the prompt.
    void rateThroughASet()
    {
        open();
        start();
        answerRight();
        QCOMPARE(form->Edit9->text(), QStringLiteral("100"));
        answerWrong();
        QCOMPARE(form->Edit9->text(), QStringLiteral("50"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("2"));
        QTest::keyClick(focused(), Qt::Key_1);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit10->text(), form->awaitedBox() == 6 ? kPrompt + u'。' : kPrompt);
        answerWrong(); // several misses cost one point
        answerRight();
        QCOMPARE(form->Edit9->text(), QStringLiteral("50"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("3"));
        QCOMPARE(form->drill().seikaisu(), 1);
        QCOMPARE(form->drill().mondaibango(), 3);
    }

    // The Enter gate: an Enter with no key released in the box since the last
    // judgement judges nothing, and a held Enter judges once.
    void enterGate()
    {
        open();
        start();
        show(pair(10, 70, kurabewariai));
        QLineEdit *box = form->Edit5;
        QTest::keyClick(box, Qt::Key_Return); // nothing released in the box yet
        QVERIFY(sounds->played.isEmpty());

        box->setText(QStringLiteral("3"));
        QTest::keyPress(box, Qt::Key_Return); // the release of the first Enter opened it
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(box, &repeat);
            QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(box, &repeatUp);
        }
        QTest::keyRelease(box, Qt::Key_Return);
        QCOMPARE(sounds->played, QStringList{QStringLiteral("batu1.wav")});
    }

    // Showing the answer writes it into its box, counts the problem as not
    // right and turns the button into "次に進む"; Enter judges nothing until
    // the next problem is shown.
    void showAnswerThenNext_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QList<int>>("boxes");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("base") << 7 << pair(25, 36, motoryo) << QList<int>{1} << QStringList{"    25"};
        QTest::newRow("base ratio") << 7 << pair(25, 36, motowariai) << QList<int>{2} << QStringList{" 1"};
        QTest::newRow("base percentage")
            << 7 << pair(25, 36, motohyakubunritu) << QList<int>{3} << QStringList{"   100"};
        QTest::newRow("compared") << 7 << pair(25, 36, kuraberyo) << QList<int>{4} << QStringList{"  9"};
        QTest::newRow("ratio") << 7 << pair(25, 36, kurabewariai) << QList<int>{5} << QStringList{"  0.36"};
        QTest::newRow("percentage")
            << 7 << pair(25, 36, kurabehyakubunritu) << QList<int>{6} << QStringList{"    36"};
        QTest::newRow("割分厘") << 9 << digitsPair(20, 350) << QList<int>{11, 12, 13}
                             << QStringList{"  3", "5", "0"};
        QTest::newRow("ratio from 割分厘") << 10 << digitsPair(20, 350) << QList<int>{5} << QStringList{" 0.35"};
    }
    void showAnswerThenNext()
    {
        QFETCH(int, syurui);
        QFETCH(Row, row);
        QFETCH(QList<int>, boxes);
        QFETCH(QStringList, texts);
        open();
        chooseKind(syurui);
        start();
        form->problems()[3] = row;
        answerRight();
        answerRight();
        answerWrong(); // problem 3 missed, the feedback picture showing
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(form->box(boxes[i])->text(), texts[i]);
        QCOMPARE(form->Edit9->text(), QStringLiteral("66")); // 2 of 3, truncated
        QCOMPARE(form->drill().mondaibango(), 4);
        QCOMPARE(form->Button2->text(), QStringLiteral("次に進む"));
        QCOMPARE(form->Button2->toolTip(), QStringLiteral("次の問題にすすみます"));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit10->text(), QStringLiteral("次の問題をやるボタンをおしてね"));

        // The shown answer is not judged: that would step past problem 4 unseen.
        const QStringList played = sounds->played;
        for (int n : boxes) {
            form->box(n)->setFocus();
            QTest::keyClick(form->box(n), Qt::Key_Control);
            QTest::keyClick(form->box(n), Qt::Key_Return);
        }
        QTest::keyClick(form->box(form->awaitedBox()), Qt::Key_Control);
        QTest::keyClick(form->box(form->awaitedBox()), Qt::Key_Return);
        const int clicks = syurui == 9 ? 4 : 0; // Enter in the 歩合 boxes still clicks
        QCOMPARE(sounds->played, played + QStringList(clicks, QStringLiteral("p.wav")));
        QCOMPARE(form->drill().mondaibango(), 4);

        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Button2->text(), QStringLiteral("せいかいを見る"));
        QCOMPARE(form->Button2->toolTip(), QStringLiteral("正解を出します"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("4"));
        QVERIFY(!form->drill().ayamarif());
        QCOMPARE(focused(), form->box(form->awaitedBox()));
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 5);
        QCOMPARE(form->Edit9->text(), QStringLiteral("75"));
    }

    // "せいかいを見る" on the last problem ends the set at once; the shown
    // problem counts as not right. "次に進む" then shows problem 1 again.
    void showingTheLastAnswerEndsTheSet()
    {
        open();
        tickCount("10");
        start();
        for (int i = 0; i < 9; ++i)
            answerRight();
        QCOMPARE(form->drill().mondaibango(), 10);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit10->text(), QStringLiteral("おしまいです　90点でした"));
        QCOMPARE(textColour(form->Edit10), QColor(255, 0, 0));
        QCOMPARE(form->Edit9->text(), QStringLiteral("90"));
        QCOMPARE(form->Button2->text(), QStringLiteral("次に進む"));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);

        const Row first = form->problems()[1];
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->problems()[1], first);
        QCOMPARE(form->Edit8->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit9->text(), QStringLiteral("0"));
        answerRight();
        QCOMPARE(form->Edit9->text(), QStringLiteral("100"));
    }

    // Before the first start the problem number stands at 100 of 100 over an
    // empty table: "せいかいを見る" ends that empty set at once, score 0 in red.
    void showingAnAnswerBeforeTheFirstStart()
    {
        open();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit10->text(), QStringLiteral("おしまいです　0点でした"));
        QCOMPARE(textColour(form->Edit10), QColor(255, 0, 0));
        QCOMPARE(form->Edit9->text(), QStringLiteral("0"));
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->Button2->text(), QStringLiteral("次に進む"));
        QVERIFY(dialogs->shown.isEmpty());

        // Pressed again, there is still no problem to show or to judge.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Button2->text(), QStringLiteral("せいかいを見る"));
        for (QLineEdit *box : {form->Edit1, form->Edit2, form->Edit4, form->Edit5})
            QVERIFY(box->text().isEmpty());
        form->Edit2->setFocus();
        QTest::keyClick(form->Edit2, Qt::Key_0);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QCOMPARE(form->drill().seikaisu(), 0);
        QVERIFY(sounds->played.isEmpty());
    }

    // "せいかいを見る" after a set of one ended by a right answer shows the
    // answer of problem 1 again, in every kind: the 歩合 too, although the end
    // of the set has cleared the digits kept for judging.
    void showAnswerAfterTheSetEnded_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QList<int>>("boxes");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ratio") << 1 << pair(20, 35, kurabewariai) << QList<int>{5} << QStringList{"  0.35"};
        QTest::newRow("割分厘") << 9 << digitsPair(40, 125) << QList<int>{11, 12, 13}
                             << QStringList{"  1", "2", "5"};
        QTest::newRow("ratio from 割分厘") << 10 << digitsPair(40, 125) << QList<int>{5} << QStringList{" 0.125"};
    }
    void showAnswerAfterTheSetEnded()
    {
        QFETCH(int, syurui);
        QFETCH(Row, row);
        QFETCH(QList<int>, boxes);
        QFETCH(QStringList, texts);
        open();
        tickCount("1");
        chooseKind(syurui);
        start();
        show(row);
        answerRight();
        QVERIFY(form->Edit10->text().startsWith(QStringLiteral("おしまいです")));
        for (int n : boxes)
            form->box(n)->clear();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(form->box(boxes[i])->text(), texts[i]);
    }

    // A set ended by a right answer: the boxes keep the last problem, and
    // Enter judges nothing until a new start.
    void setEndedByARightAnswer()
    {
        open();
        tickCount("1");
        start();
        answerRight();
        QCOMPARE(form->Edit10->text(), QStringLiteral("おしまいです　100点でした"));
        QCOMPARE(form->Edit9->text(), QStringLiteral("100"));
        answer(form->Edit2, QStringLiteral("-1")); // what the drill expects after a set
        QCOMPARE(sounds->played, QStringList{QStringLiteral("maru1.wav")});
        QCOMPARE(form->drill().mondaibango(), 1);
        start();
        QCOMPARE(textColour(form->Edit10), QColor(0, 128, 0));
        answerRight();
        QCOMPARE(sounds->played.size(), 2);
    }

    // Before the first start, and after a kind is chosen, no problem is on the
    // screen and Enter judges nothing until the start button.
    void nothingIsJudgedUntilStart()
    {
        open();
        answer(form->Edit2, QStringLiteral("-1")); // the value expected at start-up
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->drill().mondaibango(), 100);

        start();
        answerRight();
        const permo5::MondaiTable before = form->problems();
        const int asked = form->awaitedBox();
        const QString kept = expected();
        chooseKind(3);
        QCOMPARE(form->kind(), 3);
        QVERIFY(form->problems() != before);
        QCOMPARE(form->Edit10->text(), kStartPrompt);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        for (int n : {1, 2, 3, 4, 5, 6, 11, 12, 13})
            QVERIFY(form->box(n)->text().isEmpty());
        answer(form->box(asked), kept); // right for the problem that was on the screen
        QCOMPARE(sounds->played, QStringList{QStringLiteral("maru1.wav")});
        QCOMPARE(form->drill().mondaibango(), 1);

        start();
        QCOMPARE(form->Edit8->text(), QStringLiteral("1"));
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 2);
    }

    // Kind 9, ratio 0.35: 割, 分 and 厘 with Enter each (each Enter clicks),
    // judged by their weighted total only.
    void digitAnswers_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("3 5 0") << QStringList{"3", "5", "0"} << true;
        QTest::newRow("2 15 0") << QStringList{"2", "15", "0"} << true;
        QTest::newRow("0 0 350") << QStringList{"0", "0", "350"} << true;
        QTest::newRow("3 5 1") << QStringList{"3", "5", "1"} << false;
        QTest::newRow("35 0 0") << QStringList{"35", "0", "0"} << false;
    }
    void digitAnswers()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, right);
        open();
        chooseKind(9);
        start();
        show(digitsPair(20, 350));
        QCOMPARE(form->Edit1->text(), QStringLiteral("    20"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("   7")); // blanks counted before ".0" comes off
        QCOMPARE(form->Edit5->text(), QStringLiteral(" 0.35"));
        QVERIFY(form->Edit6->text().isEmpty());
        QCOMPARE(background(form->Edit6), QColor(192, 192, 192));
        QCOMPARE(background(form->Edit11), QColor(255, 255, 255));
        QCOMPARE((QStringList{form->Edit11->text(), form->Edit12->text(), form->Edit13->text()}),
                 (QStringList{"?", "0", "0"}));
        QCOMPARE(focused(), form->Edit11);

        answer(form->Edit11, typed[0]);
        QCOMPARE(focused(), form->Edit12);
        QCOMPARE(form->Edit10->text(), QStringLiteral("答を入れてエンターで「厘」へ"));
        answer(form->Edit12, typed[1]);
        QCOMPARE(focused(), form->Edit13);
        QCOMPARE(form->Edit10->text(), QStringLiteral("答を入れてエンターで判定"));
        answer(form->Edit13, typed[2]);
        const QString click = QStringLiteral("p.wav");
        QCOMPARE(sounds->played, (QStringList{click, click, click,
                                              right ? QStringLiteral("maru1.wav") : QStringLiteral("batu1.wav")}));
        QCOMPARE(form->Edit10->text(), right ? kRight : kWrong);
        QCOMPARE(form->drill().mondaibango(), right ? 3 : 2);
        if (!right) {
            // Start again at 割, with the entry there selected.
            QCOMPARE(form->awaitedBox(), 11);
            QCOMPARE(focused(), form->Edit11);
            QCOMPARE(form->Edit11->selectedText(), typed[0]);
        } else {
            QCOMPARE(form->Edit11->text(), QStringLiteral("?")); // the next problem
        }
    }

    // Shift in the 分 and 厘 boxes steps back one box, keeping what was typed
    // there, selected; in the 割 box it does nothing.
    void shiftStepsBack()
    {
        open();
        chooseKind(9);
        start();
        show(digitsPair(20, 350));
        answer(form->Edit11, QStringLiteral("3"));
        answer(form->Edit12, QStringLiteral("5"));
        QTest::keyClick(form->Edit13, Qt::Key_Shift);
        QCOMPARE(form->awaitedBox(), 12);
        QCOMPARE(focused(), form->Edit12);
        QCOMPARE(form->Edit12->selectedText(), QStringLiteral("5"));
        QTest::keyClick(form->Edit12, Qt::Key_Shift);
        QCOMPARE(form->awaitedBox(), 11);
        QCOMPARE(focused(), form->Edit11);
        QCOMPARE(form->Edit11->selectedText(), QStringLiteral("3"));
        QTest::keyClick(form->Edit11, Qt::Key_Shift);
        QCOMPARE(focused(), form->Edit11);
        QVERIFY(sounds->played.size() == 2); // the two Enters only
    }

    // In the kinds whose answer is not a 歩合, Shift in a 歩合 box takes
    // nothing over: the problem still awaits its answer in its own box, and
    // digits typed into the 歩合 boxes (0 0 0, or the ones shown in kind 10)
    // are never judged right in its place.
    void shiftOutsideADigitsAnswer_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<Row>("row");
        QTest::addColumn<int>("shiftIn");
        QTest::addColumn<QStringList>("digits");
        QTest::newRow("kind 1, Shift in 分") << 1 << pair(20, 35, kurabewariai) << 12 << QStringList{"0", "0", "0"};
        QTest::newRow("kind 7, Shift in 厘") << 7 << pair(20, 35, motoryo) << 13 << QStringList{"0", "0", "0"};
        QTest::newRow("kind 10, Shift in 分") << 10 << digitsPair(20, 350) << 12 << QStringList{"3", "5", "0"};
    }
    void shiftOutsideADigitsAnswer()
    {
        QFETCH(int, syurui);
        QFETCH(Row, row);
        QFETCH(int, shiftIn);
        QFETCH(QStringList, digits);
        open();
        chooseKind(syurui);
        start();
        show(row);
        const int asked = form->awaitedBox();
        form->box(shiftIn)->setFocus();
        QTest::keyClick(form->box(shiftIn), Qt::Key_Shift);
        QCOMPARE(form->awaitedBox(), asked);
        QCOMPARE(focused(), form->box(shiftIn));
        answer(form->Edit11, digits[0]);
        answer(form->Edit12, digits[1]);
        answer(form->Edit13, digits[2]);
        QVERIFY(!sounds->played.contains(QStringLiteral("maru1.wav")));
        QVERIFY(!sounds->played.contains(QStringLiteral("batu1.wav")));
        QCOMPARE(form->drill().mondaibango(), 2);
        answer(form->box(asked), expected());
        QCOMPARE(form->Edit10->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 3);
    }

    // Kind 10, ratio 0.35: the 歩合 shown right-aligned, "?" in the ratio box,
    // which takes .35.
    void ratioFromDigits()
    {
        open();
        chooseKind(10);
        start();
        show(digitsPair(20, 350));
        QCOMPARE(form->Edit11->text(), QStringLiteral("  3"));
        QCOMPARE(form->Edit12->text(), QStringLiteral(" 5"));
        QCOMPARE(form->Edit13->text(), QStringLiteral(" 0"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("?"));
        QCOMPARE(form->awaitedBox(), 5);
        QCOMPARE(focused(), form->Edit5);
        answer(form->Edit5, QStringLiteral(".35"));
        QCOMPARE(form->Edit10->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 3);
    }

    void keypadAnswers()
    {
        open();
        start();
        show(pair(10, 70, kurabewariai));
        for (const char *k : {"0", ".", "7", "9", "左をけす", "エンター"})
            QTest::mouseClick(form->TouchKeyboard1->key(QString::fromUtf8(k)), Qt::LeftButton);
        QCOMPARE(form->Edit10->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 3);
    }

    void problemCount_data()
    {
        QTest::addColumn<QByteArray>("typed"); // null: the dialog is closed by its close box
        QTest::addColumn<int>("count");
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("250 gives 100") << QByteArray("250") << 100;
        QTest::newRow("closed before any entry") << QByteArray() << 0;
    }
    void problemCount()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, count);
        open();
        start();
        const int box = form->awaitedBox();
        tickCount(typed.isNull() ? nullptr : typed.constData());
        QCOMPARE(value1::kazumode, 1);
        QCOMPARE(form->drill().mondaimax(), count);
        QCOMPARE(form->Edit7->text(), QString::number(count));
        QCOMPARE(focused(), form->box(box));
        // The count holds at once: a count below 2 ends the set at this answer.
        answerRight();
        QCOMPARE(form->Edit10->text().startsWith(QStringLiteral("おしまいです")), count < 2);

        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QVERIFY(!form->drill().countChosen() && !form->CheckBox1->isChecked());
        QCOMPARE(form->drill().mondaimax(), 100);
        QCOMPARE(form->Edit7->text(), QStringLiteral("100"));
    }

    // A feedback file that cannot be opened stops the handler where it is.
    void missingFeedbackFile_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("syurui");
        QTest::newRow("right sound") << "maru1.wav" << 1;
        QTest::newRow("click of the 歩合 boxes") << "p.wav" << 9;
    }
    void missingFeedbackFile()
    {
        QFETCH(QString, missing);
        QFETCH(int, syurui);
        open({missing});
        chooseKind(syurui);
        start();
        if (syurui == 9) {
            show(digitsPair(20, 350));
            answer(form->Edit11, QStringLiteral("3"));
            QCOMPARE(form->awaitedBox(), 11); // never moves on without its click
            QCOMPARE(focused(), form->Edit11);
        } else {
            answerRight();
            QCOMPARE(form->Edit10->text(), kRight);
            QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
            QCOMPARE(form->drill().mondaibango(), 1);
            QCOMPARE(form->drill().seikaisu(), 0);
        }
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].icon, kit::Dialogs::Icon::Error);
        QVERIFY(dialogs->shown[0].text.contains(missing));
    }

    // Without a fixed count, with a kind that is not quantity-and-ratio, or
    // declined: nothing is printed and the drill stays as it was.
    void printRequestNotPrinted_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<int>("syurui");
        QTest::addColumn<QString>("box");
        QTest::newRow("count not fixed") << false << 1 << kInformation;
        QTest::newRow("kind 4") << true << 4 << kInformation;
        QTest::newRow("kind 10") << true << 10 << kInformation;
        QTest::newRow("declined") << true << 3 << kConfirmation;
    }
    void printRequestNotPrinted()
    {
        QFETCH(bool, countFixed);
        QFETCH(int, syurui);
        QFETCH(QString, box);
        open();
        chooseKind(syurui);
        if (countFixed)
            tickCount("5");
        start();
        answerRight();
        const permo5::MondaiTable before = form->problems();
        const QString line = form->Edit10->text();
        RecordingCanvas canvas;
        dialogs->answers = {box == kConfirmation ? kit::Dialogs::Answer::No : kit::Dialogs::Answer::Closed};
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{box});
        QCOMPARE(dialogs->shown[0].icon,
                 box == kConfirmation ? kit::Dialogs::Icon::Warning : kit::Dialogs::Icon::Information);
        QVERIFY(canvas.pages.isEmpty());
        QCOMPARE(dialogs->printerSetups, 0);
        QCOMPARE(form->problems(), before);
        QCOMPARE(form->Edit10->text(), line);
        QCOMPARE(form->drill().mondaibango(), 2);
        answerRight();
        QCOMPARE(form->drill().mondaibango(), 3);
    }

    // Copy by copy: every child's pages hold the whole set, ten to a page,
    // then the same pages with the answers in the boxes.
    void printsSheets_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QList<int>>("rows");   // problems on each page
        QTest::addColumn<int>("answerPagesFrom"); // index of the first answer page
        QTest::newRow("25 problems, 1 child") << QByteArray("25") << QByteArray("1")
                                              << QList<int>{10, 10, 5, 10, 10, 5} << 3;
        QTest::newRow("10 problems, 2 children") << QByteArray("10") << QByteArray("2")
                                                 << QList<int>{10, 10, 10} << 2;
    }
    void printsSheets()
    {
        QFETCH(QByteArray, count);
        QFETCH(QByteArray, children);
        QFETCH(QList<int>, rows);
        QFETCH(int, answerPagesFrom);
        open();
        chooseKind(1);
        tickCount(count.constData());
        start();
        answerRight();
        const permo5::MondaiTable before = form->problems();
        const QString line = form->Edit10->text();

        // 4800 x 6800: h = (6800 - 200) / 12 = 550, top = 275. The recording
        // canvas measures 14 points at 140 pixels a full-width character.
        RecordingCanvas canvas(4800, 6800);
        const int h = 550, top = 275, c = 7 * 140, b = 5 * 140, t = 140, p = 70;
        QString lineAtSetup;
        dialogs->onPrinterSetup = [&] { lineAtSetup = form->Edit10->text(); };
        canvas.onBeginDoc = [&] {
            QVERIFY(form->problems() == before); // the sheets have a table of their own
            // Problem 1 asks the base ratio, so its box stands in the second column.
            if (canvas.pages.isEmpty())
                form->printedProblems()[1] = pair(form->printedProblems()[1][motoryo] / kMilli, 200, motowariai);
        };
        QStringList told; // what the print listener is told: kind, problems, copies
        kit::setPrintListener([&told](const QString &kind, qint32 count, qint32 copies) {
            told << kind << QString::number(count) << QString::number(copies);
        });
        const auto noListener = qScopeGuard([] { kit::setPrintListener({}); });
        dialogs->onModal = enterNumber(QString::fromLatin1(children));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

        QCOMPARE(told, (QStringList{QStringLiteral("量→割合"), QString::fromLatin1(count),
                                    QString::fromLatin1(children)}));
        QCOMPARE(dialogs->texts(), QStringList{kConfirmation});
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(lineAtSetup, QStringLiteral("印刷中です"));
        QCOMPARE(canvas.pages.size(), rows.size());
        const permo5::MondaiTable &printed = form->printedProblems();
        QVERIFY(printed != before);
        const int perChild = answerPagesFrom / (children.toInt());
        for (int pg = 0; pg < canvas.pages.size(); ++pg) {
            const PrintedPage &page = canvas.pages[pg];
            const bool answers = pg >= answerPagesFrom;
            QCOMPARE(page.fontFace, QStringLiteral("ＭＳゴシック"));
            QCOMPARE(page.fontPoints, 14);
            // The name box, half a row high, and the header under it.
            QCOMPARE(page.lines.at(0).y1, top);
            QCOMPARE(page.lines.at(1).x2, 4800 - 200);
            QCOMPARE(page.lines.at(1).y2, top + h / 2);
            QCOMPARE(page.textAt(2400, top + 20), QStringLiteral("なまえ"));
            QCOMPARE(page.textAt(200, top + h), kHeader);

            int texts = 2, lines = 4;
            const int first = (pg % perChild) * 10 + 1;
            for (int r = 1; r <= rows[pg]; ++r) {
                const Row &row = printed.at(first + r - 1);
                const int y = h * (r + 1);
                const Column columns[] = {motoryo, motowariai, kuraberyo, kurabewariai};
                for (int k = 0; k < 4; ++k) {
                    const qint32 v = row[columns[k]];
                    const int x = 200 + k * c;
                    if (v > 0) {
                        QCOMPARE(page.textAt(x, y), text(v));
                        ++texts;
                        continue;
                    }
                    QCOMPARE(page.textAt(x, y), answers ? text(-v) : QString());
                    texts += answers ? 1 : 0;
                    // Four lines round the cell, from its top-left corner.
                    const auto box = std::find_if(page.lines.begin(), page.lines.end(),
                                                  [&](const PrintedLine &l) { return l.x1 == x && l.y1 == y - p; });
                    QVERIFY(box != page.lines.end() && page.lines.end() - box >= 4);
                    QCOMPARE(box[0].x2, x + b);
                    QCOMPARE(box[1].y2, y + t + p);
                    QCOMPARE(box[2].x2, x);
                    QCOMPARE(box[3].y2, y - p);
                    lines += 4;
                }
            }
            QCOMPARE(page.texts.size(), texts);
            QCOMPARE(page.lines.size(), lines);
        }
        // Problem 1 on the first page and its answer page.
        QCOMPARE(canvas.pages[0].textAt(200 + c, 2 * h), QString());
        QCOMPARE(canvas.pages[answerPagesFrom].textAt(200 + c, 2 * h), QStringLiteral("1"));
        QCOMPARE(canvas.pages[0].textAt(200 + 3 * c, 2 * h), QStringLiteral("2"));

        // Afterwards: no problem on the screen, the counters reset, the
        // message line as before, and Enter judges nothing until start.
        QCOMPARE(form->problems(), before);
        QCOMPARE(form->Edit10->text(), line);
        QCOMPARE(form->drill().mondaibango(), 1);
        QCOMPARE(form->drill().seikaisu(), 0);
        QCOMPARE(form->drill().mondaimax(), count.toInt());
        for (int n : {1, 2, 3, 4, 5, 6, 11, 12, 13})
            QVERIFY(form->box(n)->text().isEmpty());
        const int played = int(sounds->played.size());
        answer(form->box(form->awaitedBox()), QStringLiteral("1"));
        QCOMPARE(sounds->played.size(), played);
    }

    // A printer that fails midway: the error box, and the drill is not left
    // in its printing state.
    void printerFailsMidway()
    {
        open();
        tickCount("15");
        start();
        const QString line = form->Edit10->text();
        RecordingCanvas canvas;
        canvas.onBeginDoc = [&canvas] {
            if (canvas.pages.size() == 1)
                throw kit::Error(QStringLiteral("プリンタ テスト で印刷できません。"));
        };
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 1);
        QCOMPARE(dialogs->texts().last(), QStringLiteral("プリンタ テスト で印刷できません。"));
        QCOMPARE(form->Edit10->text(), line);
        // The drill goes on: a start makes a set that judges.
        start();
        answerRight();
        QCOMPARE(form->Edit10->text(), kRight);
        QCOMPARE(form->drill().mondaibango(), 2);
    }

    // Printing reads the kind and the count chosen and leaves them, and the
    // screen's table, alone: the sheets hold a table of the chosen kind, and
    // the screen waits for the start button, which then makes a set of that
    // kind and count.
    void printingLeavesTheChoicesAlone()
    {
        open();
        chooseKind(2);
        tickCount("12");
        start();
        answerRight();
        const permo5::MondaiTable before = form->problems();
        RecordingCanvas canvas(4800, 6800); // row unit 550, columns 7 x 140 wide
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 4); // two pages of problems, then two of answers

        // Kind 2 asks a quantity in every row, the base or the compared one,
        // and the sheets show the rows of the printed table.
        const permo5::MondaiTable &printed = form->printedProblems();
        QVERIFY(printed != before);
        for (int k = 1; k <= 12; ++k) {
            const Row &row = printed.at(k);
            QVERIFY2((row[motoryo] < 0) != (row[kuraberyo] < 0), qPrintable(QString::number(k)));
            QVERIFY(row[motowariai] > 0 && row[kurabewariai] > 0);
            const int y = 550 * ((k - 1) % 10 + 2);
            for (const auto &[column, x] : {std::pair{motoryo, 200}, {kuraberyo, 200 + 2 * 980}}) {
                const qint32 v = row[column];
                QCOMPARE(canvas.pages[(k - 1) / 10].textAt(x, y), v > 0 ? text(v) : QString());
                QCOMPARE(canvas.pages[2 + (k - 1) / 10].textAt(x, y), text(v > 0 ? v : -v));
            }
        }

        QCOMPARE(form->kind(), 2);
        QCOMPARE(form->RadioGroup1->itemIndex(), 1);
        QVERIFY(form->CheckBox1->isChecked() && form->drill().countChosen());
        QCOMPARE(form->drill().mondaimax(), 12);
        QCOMPARE(form->problems(), before);
        QCOMPARE(form->drill().mondaibango(), 1);
        for (int n : {1, 2, 3, 4, 5, 6, 11, 12, 13})
            QVERIFY(form->box(n)->text().isEmpty());
        start();
        QCOMPARE(form->Edit7->text(), QStringLiteral("12"));
        QVERIFY(form->Edit1->text() == QStringLiteral("？") || form->Edit4->text() == QStringLiteral("？"));
    }

    // However a print request ends, the focus is back in the answer box it
    // was in: the keypad's next Enter goes to the box and does not ask to
    // print again.
    void focusBackAfterAPrintRequest_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("information box") << false << false;
        QTest::newRow("declined") << true << false;
        QTest::newRow("printed") << true << true;
    }
    void focusBackAfterAPrintRequest()
    {
        QFETCH(bool, countFixed);
        QFETCH(bool, yes);
        open();
        if (countFixed)
            tickCount("3");
        start();
        QWidget *box = form->box(form->awaitedBox());
        QCOMPARE(QApplication::focusWidget(), box);
        RecordingCanvas canvas;
        dialogs->answers = {yes ? kit::Dialogs::Answer::Yes : kit::Dialogs::Answer::No};
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{countFixed ? kConfirmation : kInformation});
        QCOMPARE(canvas.pages.isEmpty(), !yes);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::mouseClick(form->TouchKeyboard1->key(QStringLiteral("エンター")), Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
    }

    void endButtonClosesTheWindow()
    {
        open();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(TestPermo5)
#include "tst_permo5.moc"
