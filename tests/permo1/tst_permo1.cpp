// The file-driven drill through its window: choosing and loading a problem
// file, judging with the Enter gate, show-answer and next, the score, starting
// again, help, and printing sheets of the loaded file.
#include "kit/media/help.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "permo1/Per1.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>

using namespace testsupport;

namespace {
const QString kPrompt = QStringLiteral("こたえをいれてエンターをおす");
const QString kRight = QStringLiteral("せいかいです！");
const QString kWrong = QStringLiteral("ぶ～　まちがえたよ");
const QString kShow = QStringLiteral("せいかいをだす");
const QString kNext = QStringLiteral("つぎのもんだい");
} // namespace

class TestPermo1 : public QObject, DrillWindow<permo1::TForm1> {
    Q_OBJECT

    // Writes a problem file of the given lines (UTF-8, LF) into the working
    // folder and returns its path.
    QString writeFile(const QString &name, const QStringList &lines)
    {
        const QString path = QDir(dir->path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return path;
    }

    // Chooses the file in the open dialog.
    void choose(const QString &path)
    {
        dialogs->files = {path};
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }

    // A set of three problems, the third answered in the file as "20こ".
    void loadThree()
    {
        choose(writeFile(QStringLiteral("three.txt"),
                         {QStringLiteral("たしざんのれんしゅう"), QStringLiteral("3もん"),
                          QStringLiteral("3＋4"), QStringLiteral("7"), QStringLiteral("5＋5"),
                          QStringLiteral("10"), QStringLiteral("12＋8"), QStringLiteral("20こ")}));
        QCOMPARE(form->drill().mondaimax(), 3);
    }

    // Types the text into the answer box and presses Enter (the typing opens
    // the Enter gate, as a child's keys do).
    void answer(const QString &text)
    {
        QCOMPARE(QApplication::focusWidget(), form->Edit5);
        form->Edit5->clear();
        typeText(form->Edit5, text);
        QTest::keyClick(form->Edit5, Qt::Key_Shift);
        QTest::keyClick(form->Edit5, Qt::Key_Return);
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }
    void init()
    {
        value1::kazu = 0;
        value1::kazumode = 0;
    }
    void cleanup() { closeWindow(); }

    void looksAsDesignedAtCreation()
    {
        open();
        QCOMPARE(form->windowTitle(), QStringLiteral("ぺるも１  Ver3.10"));
        QCOMPARE(form->size(), QSize(714, 800));
        QCOMPARE(form->Edit1->text(), QStringLiteral("もんだいめい"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("０"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("もんだい"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("こたえ"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("もんだいをえらんでね"));
        QCOMPARE(form->Edit6->palette().color(QPalette::Text), QColor(0, 128, 0));
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit5->mapTo(form.get(), QPoint(0, 0)), QPoint(16 + 80, 160 + 104));
        QCOMPARE(form->Button3->mapTo(form.get(), QPoint(0, 0)), QPoint(8 + 544, 368 + 8));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 456, 694, 336));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("ひだりをけす")));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("エンター")));
        QCOMPARE(form->BitBtn2->toolTip(), QStringLiteral("問題の印刷"));
        QCOMPARE(form->BitBtn1->toolTip(), QStringLiteral("ヘルプの表示"));
        QVERIFY(form->Button1->toolTip().isEmpty() && form->Edit5->toolTip().isEmpty());
        QVERIFY(!form->drill().started());
    }

    // Before any file, Enter and the show-answer button do nothing; the
    // start-again button shows the empty table.
    void nothingHappensWithoutAFile()
    {
        open();
        form->Edit5->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form->Edit5, Qt::Key_Return);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(sounds->played.isEmpty());
        QCOMPARE(form->Button2->text(), kShow);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QVERIFY(form->Edit1->text().isEmpty() && form->Edit4->text().isEmpty());
        QCOMPARE(form->drill().mondaimax(), 0);
        QTest::keyClick(form->Edit5, Qt::Key_Return);
        QVERIFY(sounds->played.isEmpty());
    }

    void loadingStartsTheSet()
    {
        open();
        loadThree();
        QCOMPARE(dialogs->openFilters, QStringList{QStringLiteral("問題ファイル (*.txt);;all files (*)")});
        QCOMPARE(dialogs->openNames, QStringList{QStringLiteral("*.txt")});
        QVERIFY(form->drill().started());
        QCOMPARE(form->Edit1->text(), QStringLiteral("たしざんのれんしゅう"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("3もん")); // as written
        QCOMPARE(form->Edit3->text(), QStringLiteral("1"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("3＋4"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("こたえ"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(QApplication::focusWidget(), form->Edit5);
        // The placeholder is selected: the first key replaces it.
        QTest::mouseClick(form->TouchKeyboard1->key(QStringLiteral("7")), Qt::LeftButton);
        QCOMPARE(form->Edit5->text(), QStringLiteral("7"));
    }

    // The first Enter after loading, with no key released in the box, judges
    // nothing; the next one judges "こたえ" as 0.
    // A problem longer than its box shows its start, as the file gives it.
    void longProblemShownFromItsStart_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("15 kanji") << QStringLiteral("一二三四五六七八九十一二三四五");
        QTest::newRow("30 digits") << QStringLiteral("123456789012345678901234567890");
    }
    void longProblemShownFromItsStart()
    {
        QFETCH(QString, problem);
        open();
        choose(writeFile(QStringLiteral("long.txt"),
                         {QStringLiteral("ながいもんだい"), QStringLiteral("1"), problem, QStringLiteral("1")}));
        QCOMPARE(form->Edit4->text(), problem);
        QVERIFY(QFontMetrics(form->Edit4->font()).horizontalAdvance(problem) > form->Edit4->width());
        QVERIFY(showsTextFromStart(form->Edit4));
    }

    // A new problem empties the answer box with its undo history, by a right
    // answer and by the next-problem button, or the typing of every answer of
    // the run would stay in memory.
    void newProblemForgetsTheTyping()
    {
        open();
        loadThree();
        answer(QStringLiteral("8"));
        answer(QStringLiteral("7"));
        QCOMPARE(form->drill().mondaibango(), 2);
        QVERIFY(!form->Edit5->isUndoAvailable());
        typeText(form->Edit5, QStringLiteral("3"));
        QTest::mouseClick(form->Button2, Qt::LeftButton); // the answer
        QTest::mouseClick(form->Button2, Qt::LeftButton); // the next problem
        QCOMPARE(form->drill().mondaibango(), 3);
        QVERIFY(!form->Edit5->isUndoAvailable());
    }

    // What the class records read at the moment of a judgement, before the
    // next problem replaces it: the set name (line 1 of the file), the
    // problem as written there and the text exactly as typed.
    void describesTheJudgedAnswer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << "7" << true;
        QTest::newRow("right, a word after the number") << QStringLiteral("7こ") << true;
        QTest::newRow("wrong") << "8" << false;
        QTest::newRow("the placeholder left in the box") << QStringLiteral("こたえ") << false;
    }
    void describesTheJudgedAnswer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        open();
        loadThree();
        QList<std::pair<kit::Drill::Outcome, kit::Drill::Shown>> seen;
        connect(&form->drill(), &kit::Drill::judged, form.get(),
                [&](kit::Drill::Outcome o) { seen.append({o, form->drill().describe()}); });
        answer(typed);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, right ? kit::Drill::Outcome::Right : kit::Drill::Outcome::Wrong);
        QCOMPARE(seen[0].second.kind, QStringLiteral("たしざんのれんしゅう"));
        QCOMPARE(seen[0].second.problem, QStringLiteral("3＋4"));
        QCOMPARE(seen[0].second.typed, typed);
    }

    void enterGate()
    {
        open();
        loadThree();
        QTest::keyPress(form->Edit5, Qt::Key_Return);
        QVERIFY(sounds->played.isEmpty());
        QTest::keyRelease(form->Edit5, Qt::Key_Return);
        QTest::keyClick(form->Edit5, Qt::Key_Return);
        QCOMPARE(sounds->played, QStringList{QStringLiteral("batu1.wav")});
        QCOMPARE(form->Edit6->text(), kWrong);
        // A held Enter judges once.
        QTest::keyPress(form->Edit5, Qt::Key_Return);
        QTest::keyPress(form->Edit5, Qt::Key_Return);
        QCOMPARE(sounds->played.size(), 2);
    }

    // Wrong then right: the problem moves on but is not counted; right at
    // the first try counts. 2 of 3 gives 200 div 3 = 66.
    void scoreOfASet()
    {
        open();
        loadThree();
        answer(QStringLiteral("8"));
        QCOMPARE(form->Edit6->text(), kWrong);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("batu1.bmp"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("3＋4"));
        answer(QStringLiteral("7"));
        QCOMPARE(form->Edit6->text(), kRight);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("2"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("5＋5"));
        QVERIFY(form->Edit5->text().isEmpty());
        answer(QStringLiteral("10"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("1"));
        answer(QStringLiteral("20")); // the file says 20こ
        QCOMPARE(form->Edit7->text(), QStringLiteral("2"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("66てんです。"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("おしまいです。"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("下のボタンでえらんでね☆"));
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        QCOMPARE(sounds->played, (QStringList{"batu1.wav", "maru1.wav", "maru1.wav", "maru1.wav"}));

        // Over: Enter judges nothing, but a key brings back the neutral face.
        form->Edit5->setFocus();
        QTest::keyClick(form->Edit5, Qt::Key_1);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit6->text(), kPrompt);
        QTest::keyClick(form->Edit5, Qt::Key_Return);
        QCOMPARE(sounds->played.size(), 4);

        // The same set again, without reading the file.
        QFile::remove(QDir(dir->path()).filePath(QStringLiteral("three.txt")));
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(form->Edit4->text(), QStringLiteral("3＋4"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("1"));
        QVERIFY(!form->drill().over());
    }

    // The answer as written in the file; typing it then is right but not
    // counted, and the button reads "せいかいをだす" again.
    void showAnswerThenType()
    {
        open();
        loadThree();
        answer(QStringLiteral("7"));
        answer(QStringLiteral("10")); // on to the problem answered "20こ"
        sounds->played.clear();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit5->text(), QStringLiteral("20こ"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("こたえをいれてエンター"));
        QCOMPARE(form->Button2->text(), kNext);
        form->Edit5->setFocus();
        answer(QStringLiteral("20"));
        QCOMPARE(sounds->played, QStringList{QStringLiteral("maru1.wav")});
        QVERIFY(form->drill().over());
        QCOMPARE(form->Edit7->text(), QStringLiteral("2")); // the shown one is not counted
        QCOMPARE(form->Edit4->text(), QStringLiteral("66てんです。"));
        QCOMPARE(form->Button2->text(), kShow);
    }

    // A set started again while an answer shows, with the mascot gone: the
    // error box, and a button that no longer offers the next problem.
    void restartWithTheMascotGoneLeavesNoAnswerShown()
    {
        open();
        loadThree();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Button2->text(), kNext);
        QFile::remove(QDir(dir->path()).filePath(QStringLiteral("mascot.bmp")));
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown.last().text.contains(QStringLiteral("mascot.bmp")));
        QVERIFY(!form->drill().solutionShown());
        QCOMPARE(form->Button2->text(), kShow);
    }

    // Showing the answer puts up the mascot but leaves the judgement's prompt
    // to the next key, which brings back the full prompt.
    void showAnswerAfterAJudgement()
    {
        open();
        loadThree();
        answer(QStringLiteral("8"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("mascot.bmp"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("こたえをいれてエンター"));
        form->Edit5->setFocus();
        QTest::keyClick(form->Edit5, Qt::Key_7);
        QCOMPARE(form->Edit6->text(), kPrompt);
    }

    // A right answer whose sound cannot play: the error box, the problem
    // stays, and the next key leaves the right picture and text alone.
    void rightSoundMissing()
    {
        open();
        loadThree();
        sounds->failing = {QStringLiteral("maru1.wav")};
        answer(QStringLiteral("7"));
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().icon, kit::Dialogs::Icon::Error);
        QCOMPARE(form->drill().mondaibango(), 1);
        QTest::keyClick(form->Edit5, Qt::Key_7);
        QCOMPARE(form->Image1->fileName(), QStringLiteral("maru1.bmp"));
        QCOMPARE(form->Edit6->text(), kRight);
    }

    // Show the answer on the last problem, then "つぎのもんだい" ends the set;
    // each further press ends it again with the same score. A set ended by a
    // right answer leaves the button idle.
    void showAnswerThenNextOnTheLastProblem_data()
    {
        QTest::addColumn<bool>("showLast");
        QTest::newRow("last answer shown") << true;
        QTest::newRow("last answer typed") << false;
    }
    void showAnswerThenNextOnTheLastProblem()
    {
        QFETCH(bool, showLast);
        open();
        loadThree();
        answer(QStringLiteral("7"));
        answer(QStringLiteral("10"));
        if (showLast) {
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        } else {
            answer(QStringLiteral("20"));
        }
        const QString end = showLast ? QStringLiteral("66てんです。") : QStringLiteral("100てんです。");
        QCOMPARE(form->Edit4->text(), end);
        QVERIFY(form->drill().over());
        QCOMPARE(form->Button2->text(), showLast ? kNext : kShow);
        // A key brings back the prompt and its character lands in the box.
        form->Edit5->setFocus();
        QTest::keyClick(form->Edit5, Qt::Key_1);
        QCOMPARE(form->Edit6->text(), kPrompt);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit4->text(), end);
        // A set ended by a right answer had sent the focus to the file button:
        // putting it back in the box selected the text, which the key replaced.
        QCOMPARE(form->Edit5->text(), showLast ? QStringLiteral("おしまいです。") : QStringLiteral("1"));
        QCOMPARE(form->Edit6->text(), showLast ? QStringLiteral("下のボタンでえらんでね☆") : kPrompt);
    }

    void showAnswerThenNextInTheMiddle()
    {
        open();
        loadThree();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit4->text(), QStringLiteral("5＋5"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("2"));
        QVERIFY(form->Edit5->text().isEmpty());
        QCOMPARE(form->Button2->text(), kShow);
        QCOMPARE(QApplication::focusWidget(), form->Edit5);
        answer(QStringLiteral("10"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("1"));
    }

    // A refused or unreadable file, or a cancelled dialog, changes nothing.
    void fileNotTaken_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("count 0") << QStringList{"ぜろ", "0", "1＋1", "2"} << "file"
                                 << int(kit::Dialogs::Icon::Information);
        QTest::newRow("count 101") << QStringList{"おおい", "101", "1＋1", "2"} << "file"
                                   << int(kit::Dialogs::Icon::Information);
        QTest::newRow("missing file") << QStringList{} << "missing" << int(kit::Dialogs::Icon::Error);
        // Refused at once: nothing writes into it, and the window must not wait.
        QTest::newRow("a FIFO") << QStringList{} << "fifo" << int(kit::Dialogs::Icon::Error);
        QTest::newRow("cancelled") << QStringList{} << "missing" << -1;
    }
    void fileNotTaken()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, kind);
        QFETCH(int, icon);
        open();
        loadThree();
        answer(QStringLiteral("7"));
        const permo1::MondaiTable table = form->problems();
        QString path = QDir(dir->path()).filePath(QStringLiteral("none.txt"));
        if (kind == QStringLiteral("file"))
            path = writeFile(QStringLiteral("bad.txt"), lines);
        else if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        dialogs->files = icon < 0 ? QStringList{} : QStringList{path};
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        if (icon < 0) {
            QVERIFY(dialogs->shown.isEmpty());
        } else {
            QCOMPARE(dialogs->shown.size(), 1);
            QCOMPARE(int(dialogs->shown.first().icon), icon);
            if (kind != QStringLiteral("file"))
                QVERIFY(dialogs->shown.first().text.contains(QStringLiteral("none.txt")));
        }
        QVERIFY(form->problems() == table);
        QCOMPARE(form->drill().mondaimax(), 3);
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit4->text(), QStringLiteral("5＋5"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("3もん"));
    }

    void help()
    {
        open();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown.first().text.contains(QStringLiteral("permo1.html")));
        QVERIFY(!kit::helpBrowser());

        QFile page(QDir(dir->path()).filePath(QStringLiteral("permo1.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<html><head><title>ぺるも１のつかいかた</title></head>"
                                  "<body><p>もんだいファイルのかきかた</p></body></html>")
                       .toUtf8());
        page.close();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QTextBrowser *browser = kit::helpBrowser();
        QVERIFY(browser);
        QVERIFY(browser->window()->isVisible());
        QCOMPARE(browser->window()->windowTitle(), QStringLiteral("ぺるも１のつかいかた"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("もんだいファイルのかきかた")));
        // A second press raises the same window.
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(kit::helpBrowser(), browser);
    }

    // Twelve problems for two children: two pages per child (10 and 2), then
    // the answer pages; one problem a line; the drill on the screen untouched.
    void printsTheLoadedFile()
    {
        open();
        QStringList lines{QStringLiteral("かけざん"), QStringLiteral("12")};
        for (int p = 1; p <= 12; ++p)
            lines << QStringLiteral("%1×3").arg(p) << (p == 12 ? QStringLiteral("36こ") : QString::number(3 * p));
        choose(writeFile(QStringLiteral("twelve.txt"), lines));
        answer(QStringLiteral("3"));
        const QString line = form->Edit6->text();
        RecordingCanvas canvas(4800, 6800); // U = 550
        QStringList told; // what the print listener is told: kind, problems, copies
        kit::setPrintListener([&told](const QString &kind, qint32 count, qint32 copies) {
            told << kind << QString::number(count) << QString::number(copies);
        });
        const auto noListener = qScopeGuard([] { kit::setPrintListener({}); });
        dialogs->onModal = enterNumber(QStringLiteral("2"));
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        QCOMPARE(told, (QStringList{QStringLiteral("かけざん"), QStringLiteral("12"), QStringLiteral("2")}));
        QCOMPARE(dialogs->texts(),
                 QStringList{QStringLiteral("このボタンは　もんだいを いんさつするボタンです。\r\n\n"
                                            "いんさつしますか？")});
        QCOMPARE(dialogs->printerSetups, 1);
        QCOMPARE(canvas.pages.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const PrintedPage &page = canvas.pages[i];
            const bool answers = i >= 4;
            const int first = i % 2 == 0 ? 1 : 11;
            const int count = i % 2 == 0 ? 10 : 2;
            QVERIFY(page.fontFace.isEmpty());
            QCOMPARE(page.fontPoints, 20);
            QCOMPARE(page.textAt(2400, 275 + 20), QStringLiteral("なまえ"));
            QCOMPARE(page.texts.size(), 1 + count);
            for (int r = 1; r <= count; ++r) {
                const int p = first + r - 1;
                const QString answer = p == 12 ? QStringLiteral("36こ") : QString::number(3 * p);
                QCOMPARE(page.textAt(200, 550 * r + 550),
                         QStringLiteral("%1×3 =").arg(p) + (answers ? answer : QString()));
            }
        }
        QCOMPARE(form->drill().mondaibango(), 2);
        QCOMPARE(form->Edit4->text(), QStringLiteral("2×3"));
        QCOMPARE(form->Edit6->text(), line);
        QCOMPARE(form->Edit7->text(), QStringLiteral("1"));
    }

    // Printing while an answer is shown after a wrong one: the sheets hold
    // the loaded problems, and the session, the boxes, the picture and the
    // answer button are as they were, so the next press still moves on.
    void printingLeavesAShownAnswerAlone()
    {
        open();
        loadThree();
        answer(QStringLiteral("7"));
        answer(QStringLiteral("8"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(form->drill().solutionShown());
        const kit::Drill::Counters counters = form->drill().counters();
        const bool neutral = form->drill().neutralShown();
        const auto screen = [this] {
            return QStringList{form->Edit1->text(), form->Edit2->text(), form->Edit3->text(),
                               form->Edit4->text(), form->Edit5->text(), form->Edit6->text(),
                               form->Edit7->text(), form->Button2->text(), form->Image1->fileName()};
        };
        const QStringList before = screen();
        RecordingCanvas canvas(4800, 6800); // U = 550
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        QCOMPARE(canvas.pages.size(), 2);
        QCOMPARE(canvas.pages[0].texts.size(), 1 + 3);
        QCOMPARE(canvas.pages[0].textAt(200, 550 * 2 + 550), QStringLiteral("5＋5 ="));
        QCOMPARE(canvas.pages[1].textAt(200, 550 * 3 + 550), QStringLiteral("12＋8 =20こ"));
        QVERIFY(form->drill().counters() == counters);
        QCOMPARE(form->drill().state(), kit::Drill::State::SolutionShown);
        QCOMPARE(form->drill().neutralShown(), neutral);
        QCOMPARE(screen(), before);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Edit4->text(), QStringLiteral("12＋8"));
        QCOMPARE(form->drill().seikaisu(), 1);
    }

    // A count of 5 with 8 problems prints 5; no file prints nothing though
    // both dialogs are shown; declining changes nothing.
    void printEdgeCases()
    {
        open();
        RecordingCanvas canvas;
        int numberDialogs = 0;
        dialogs->onModal = [&numberDialogs](QDialog *d) {
            ++numberDialogs;
            enterNumber(QStringLiteral("1"))(d);
        };
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(numberDialogs, 1);
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(dialogs->printerSetups, 1);
        QVERIFY(canvas.pages.isEmpty());

        QStringList lines{QStringLiteral("ごもん"), QStringLiteral("5")};
        for (int p = 1; p <= 8; ++p)
            lines << QStringLiteral("%1＋1").arg(p) << QString::number(p + 1);
        choose(writeFile(QStringLiteral("five.txt"), lines));
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 2);
        QCOMPARE(canvas.pages.last().texts.size(), 1 + 5);
        QCOMPARE(canvas.pages.last().textAt(200, 550 * 5 + 550), QStringLiteral("5＋1 =6"));

        dialogs->answers = {kit::Dialogs::Answer::No};
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 2);
        QCOMPARE(dialogs->printerSetups, 2);
        QCOMPARE(form->Edit6->text(), kPrompt);
        QCOMPARE(form->Edit4->text(), QStringLiteral("1＋1"));
    }
};

QTEST_MAIN(TestPermo1)
#include "tst_permo1.moc"
