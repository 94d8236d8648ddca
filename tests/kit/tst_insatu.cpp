// The print frame with a small drill of its own: which pages come out in
// which order, where the name box and "なまえ" stand, what the frame asks and
// what it puts back, a failing printer, and one request printed into a real
// PDF file and read back.
#include "kit/dialogs/canvas.h"
#include "kit/base/error.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"
#include "kit/base/random.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;
using Order = kit::PrintRequest::Order;

namespace {

// A drill that prints "P<k>" for problem k (with "=k" on the answer sheet),
// one per row unit down the page.
struct Drill {
    QLineEdit messageLine{QStringLiteral("こたえをいれてね")};
    kit::Random random{1};
    qint32 n = 12;
    int afterPrints = 0;
    int made = 0; // problems made page by page
    QStringList lineWhilePrinting;

    kit::PrintRequest request(Order order = Order::CopyByCopy)
    {
        kit::PrintRequest r;
        r.countFixed = [] { return true; };
        r.informationText = QStringLiteral("もんだいすうをきめてね");
        r.confirmationText = QStringLiteral("いんさつしますか？");
        r.messageLine = &messageLine;
        r.printingText = QStringLiteral("いんさつちゅうです");
        r.random = &random;
        r.order = order;
        r.prepare = [this] { return n; };
        r.makeProblem = [this](int) { ++made; };
        r.writeRow = [this](kit::Canvas &c, const kit::PageGeometry &g, int slot, qint32 k,
                            bool answers) {
            lineWhilePrinting.append(messageLine.text());
            c.textOut(g.M, g.U * (slot + 1),
                      QStringLiteral("P%1").arg(k) + (answers ? QStringLiteral("=%1").arg(k) : QString()));
        };
        r.afterPrint = [this] { ++afterPrints; };
        return r;
    }
};

// Every page as "first..last" of its problems, with "*" on answer sheets.
QStringList pageSummary(const RecordingCanvas &canvas)
{
    QStringList summary;
    for (const PrintedPage &page : canvas.pages) {
        QStringList rows;
        bool answers = false;
        for (const PrintedText &t : page.texts) {
            if (!t.text.startsWith(QLatin1Char('P')))
                continue;
            const QStringList parts = t.text.mid(1).split(QLatin1Char('='));
            rows.append(parts.first());
            answers = parts.size() == 2;
        }
        summary.append(rows.isEmpty() ? QStringLiteral("-")
                                      : rows.first() + QStringLiteral("..") + rows.last() +
                                            (answers ? QStringLiteral("*") : QString()));
    }
    return summary;
}

} // namespace

class TestInsatu : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<kit::TForm2> numberDialog;

private slots:
    void initTestCase() { kit::substituteFonts(); }

    void init()
    {
        dialogs = std::make_unique<ScriptedDialogs>();
        numberDialog = std::make_unique<kit::TForm2>();
        value1::kazu = 0;
        value1::kazumode = 0;
    }
    void cleanup()
    {
        numberDialog.reset();
        dialogs.reset();
    }

    void copyByCopyOrder_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("children");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("12 problems, 2 children")
            << 12 << 10 << "2"
            << QStringList{"1..10", "11..12", "1..10", "11..12", "1..10*", "11..12*"};
        QTest::newRow("25 problems of 20 a page, 1 child")
            << 25 << 20 << "1" << QStringList{"1..20", "21..25", "1..20*", "21..25*"};
        QTest::newRow("10 problems, 2 children") << 10 << 10 << "2"
                                                 << QStringList{"1..10", "1..10", "1..10*"};
        QTest::newRow("no problems: nothing printed") << 0 << 10 << "3" << QStringList{};
    }
    void copyByCopyOrder()
    {
        QFETCH(int, n);
        QFETCH(int, rows);
        QFETCH(QString, children);
        QFETCH(QStringList, pages);
        RecordingCanvas canvas;
        Drill drill;
        drill.n = n;
        kit::PrintRequest r = drill.request();
        r.rows = rows;
        dialogs->onModal = enterNumber(children);
        kit::insatu(r);
        QCOMPARE(pageSummary(canvas), pages);
        QCOMPARE(dialogs->printerSetups, 1); // asked even when there is nothing to print
        QCOMPARE(canvas.finished, 1);
        QCOMPARE(value1::kazumode, 2);
    }

    // Fresh problems for each page, then the page once per child and once
    // with the answers; the last page's slots beyond n stay empty.
    void pageByPageOrder()
    {
        RecordingCanvas canvas;
        Drill drill;
        drill.n = 15;
        QList<int> madeBeforePage;
        canvas.onBeginDoc = [&] { madeBeforePage.append(drill.made); };
        dialogs->onModal = enterNumber(QStringLiteral("2"));
        kit::insatu(drill.request(Order::PageByPage));
        QCOMPARE(pageSummary(canvas),
                 (QStringList{"1..10", "1..10", "1..10*", "11..15", "11..15", "11..15*"}));
        QCOMPARE(madeBeforePage, (QList<int>{10, 10, 10, 20, 20, 20}));
        QCOMPARE(canvas.pages.at(3).texts.size(), 1 + 5); // なまえ and five rows
    }

    void pageLayout_data()
    {
        QTest::addColumn<bool>("wholeUnit");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // 4800 x 6800 pixels: usable height 6600, U = 550 (12 units) or 300 (22).
        QTest::newRow("half a unit down, one unit high") << false << 275 << 825;
        QTest::newRow("one unit down (22 units), one unit high") << true << 300 << 600;
    }
    void pageLayout()
    {
        QFETCH(bool, wholeUnit);
        QFETCH(int, top);
        QFETCH(int, bottom);
        RecordingCanvas canvas(4800, 6800);
        Drill drill;
        drill.n = 1;
        kit::PrintRequest r = drill.request();
        r.fontFace = QStringLiteral("ＭＳゴシック");
        r.fontPoints = 14;
        if (wholeUnit) {
            r.divisions = 22;
            r.nameTop = [](int U) { return U; };
            r.nameBottom = [](int U) { return 2 * U; };
        }
        r.heading = [](kit::Canvas &c, const kit::PageGeometry &g) {
            c.textOut(g.M, g.nameBottom, QStringLiteral("みだし"));
        };
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        kit::insatu(r);
        QCOMPARE(canvas.pages.size(), 2);
        for (const PrintedPage &page : canvas.pages) {
            QCOMPARE(page.fontFace, QStringLiteral("ＭＳゴシック"));
            QCOMPARE(page.fontPoints, 14);
            // A closed rectangle from the margin to the margin, clockwise.
            const QList<PrintedLine> box{{200, top, 4600, top},
                                         {4600, top, 4600, bottom},
                                         {4600, bottom, 200, bottom},
                                         {200, bottom, 200, top}};
            QCOMPARE(page.lines.size(), 4);
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(page.lines[i].x1, box[i].x1);
                QCOMPARE(page.lines[i].y1, box[i].y1);
                QCOMPARE(page.lines[i].x2, box[i].x2);
                QCOMPARE(page.lines[i].y2, box[i].y2);
            }
            QCOMPARE(page.textAt(2400, top + 20), QStringLiteral("なまえ"));
            QCOMPARE(page.textAt(200, bottom), QStringLiteral("みだし"));
        }
    }

    // The information box and the confirmation can stop the request before
    // anything is asked or printed; the after-print step runs all the same.
    void stopsBeforePrinting_data()
    {
        QTest::addColumn<bool>("countFixed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        const QString info = QStringLiteral("もんだいすうをきめてね");
        const QString confirm = QStringLiteral("いんさつしますか？");
        QTest::newRow("count not fixed, OK") << false << int(kit::Dialogs::Answer::Ok)
                                             << QStringList{info};
        QTest::newRow("count not fixed, close box") << false << int(kit::Dialogs::Answer::Closed)
                                                    << QStringList{info};
        QTest::newRow("declined") << true << int(kit::Dialogs::Answer::No) << QStringList{confirm};
        QTest::newRow("confirmation closed") << true << int(kit::Dialogs::Answer::Closed)
                                             << QStringList{confirm};
    }
    void stopsBeforePrinting()
    {
        QFETCH(bool, countFixed);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        RecordingCanvas canvas;
        Drill drill;
        kit::PrintRequest r = drill.request();
        r.countFixed = [countFixed] { return countFixed; };
        bool numberAsked = false;
        dialogs->onModal = [&](QDialog *) { numberAsked = true; };
        dialogs->answers = {kit::Dialogs::Answer(answer)};
        kit::insatu(r);
        QCOMPARE(dialogs->texts(), boxes);
        QCOMPARE(dialogs->shown.first().icon,
                 countFixed ? kit::Dialogs::Icon::Warning : kit::Dialogs::Icon::Information);
        QVERIFY(!numberAsked);
        QCOMPARE(dialogs->printerSetups, 0);
        QVERIFY(canvas.pages.isEmpty());
        QCOMPARE(drill.afterPrints, 1);
        QCOMPARE(drill.messageLine.text(), QStringLiteral("こたえをいれてね"));
    }

    // While pages print the message line says so; the
    // drills differ in whether the line changes before the printer set-up.
    void printingState_data()
    {
        QTest::addColumn<bool>("textBeforeSetup");
        QTest::newRow("text after the set-up") << false;
        QTest::newRow("text before the set-up") << true;
    }
    void printingState()
    {
        QFETCH(bool, textBeforeSetup);
        RecordingCanvas canvas;
        Drill drill;
        drill.n = 3;
        kit::PrintRequest r = drill.request();
        r.printingTextBeforeSetup = textBeforeSetup;
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        QString lineDuringSetup;
        dialogs->onPrinterSetup = [&] {
            lineDuringSetup = drill.messageLine.text();
        };
        kit::insatu(r);
        QCOMPARE(lineDuringSetup, textBeforeSetup ? QStringLiteral("いんさつちゅうです")
                                                  : QStringLiteral("こたえをいれてね"));
        QCOMPARE(drill.lineWhilePrinting, QStringList(6, QStringLiteral("いんさつちゅうです")));
        QCOMPARE(drill.messageLine.text(), QStringLiteral("こたえをいれてね"));
        QCOMPARE(drill.afterPrints, 1);
    }

    // Closing the copies dialog keeps the last number entered for any purpose;
    // before any entry that is 0, and only the answer sheets come out.
    void copiesDialogClosed_data()
    {
        QTest::addColumn<int>("kazuBefore");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("never entered") << 0 << QStringList{"1..10*", "11..12*"};
        QTest::newRow("a problem count of 2 entered before")
            << 2 << QStringList{"1..10", "11..12", "1..10", "11..12", "1..10*", "11..12*"};
    }
    void copiesDialogClosed()
    {
        QFETCH(int, kazuBefore);
        QFETCH(QStringList, pages);
        RecordingCanvas canvas;
        Drill drill;
        value1::kazu = kazuBefore;
        kit::insatu(drill.request());
        QCOMPARE(pageSummary(canvas), pages);
    }

    // The copies dialog closed after the largest count was entered: every
    // copy is printed, until here the paper runs out at the fifth page.
    void copiesUpToTheLargestCount_data()
    {
        QTest::addColumn<Order>("order");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("copy by copy") << Order::CopyByCopy << QStringList{"1..10", "11..12", "1..10", "11..12"};
        QTest::newRow("page by page") << Order::PageByPage << QStringList{"1..10", "1..10", "1..10", "1..10"};
    }
    void copiesUpToTheLargestCount()
    {
        QFETCH(Order, order);
        QFETCH(QStringList, pages);
        RecordingCanvas canvas;
        Drill drill;
        canvas.onBeginDoc = [&canvas] {
            if (canvas.pages.size() == 4)
                throw kit::Error(QStringLiteral("プリンタ テスト の用紙がなくなりました。"));
        };
        value1::kazu = 2147483647;
        kit::insatu(drill.request(order));
        QCOMPARE(pageSummary(canvas), pages);
        QCOMPARE(dialogs->texts().last(), QStringLiteral("プリンタ テスト の用紙がなくなりました。"));
    }

    // A printer that fails on the second page: the error box, and the drill
    // is put back as after printing.
    void printerErrorPutsBack()
    {
        RecordingCanvas canvas;
        Drill drill;
        canvas.onBeginDoc = [&canvas] {
            if (canvas.pages.size() == 1)
                throw kit::Error(QStringLiteral("プリンタ テスト で印刷できません。"));
        };
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        kit::insatu(drill.request());
        QCOMPARE(canvas.pages.size(), 1);
        QCOMPARE(dialogs->texts().last(), QStringLiteral("プリンタ テスト で印刷できません。"));
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QCOMPARE(drill.messageLine.text(), QStringLiteral("こたえをいれてね"));
        QCOMPARE(drill.afterPrints, 1);
    }

    // The real back end refuses what it cannot print on, with a message that
    // says why, instead of printing nowhere.
    void printerCanvasErrors_data()
    {
        QTest::addColumn<bool>("toPdf");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer chosen") << false << QStringLiteral("プリンタが見つかりません");
        QTest::newRow("PDF file in a missing folder") << true << QStringLiteral("に書き込めません");
    }
    void printerCanvasErrors()
    {
        QFETCH(bool, toPdf);
        QFETCH(QString, message);
        QPrinter p(QPrinter::HighResolution);
        if (toPdf) {
            p.setOutputFileName(QStringLiteral("/nonexistent-folder/sheets.pdf"));
        } else {
            // As on a machine without printers: no printer and no file.
            p.setOutputFileName(QString());
            p.setPrinterName(QString());
            QVERIFY(kit::nowhereToPrint(p));
        }
        auto canvas = kit::printerCanvas(p);
        try {
            canvas->beginDoc();
            QFAIL("a page was begun with nowhere to print it");
        } catch (const kit::Error &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    // The real back end: one request into one PDF file, every document a page
    // in order, with the Japanese texts readable.
    void pdfFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
        QPrinter &p = kit::printer();
        p.setOutputFileName(pdf);
        kit::usePdfResolutionIfPdf(p);
        QCOMPARE(p.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(p.resolution(), 600);
        Drill drill;
        drill.n = 12;
        dialogs->onModal = enterNumber(QStringLiteral("1"));
        kit::insatu(drill.request());
        QVERIFY(dialogs->texts().filter(QStringLiteral("できません")).isEmpty());

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(
            QStringLiteral("Pages:\\s+4\\b"))));
        QStringList pages;
        for (int i = 1; i <= 4; ++i) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"),
                       {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"),
                        QString::number(i), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished());
            pages.append(QString::fromUtf8(text.readAllStandardOutput()));
        }
        for (const QString &page : pages)
            QVERIFY2(page.contains(QStringLiteral("なまえ")), qPrintable(page));
        QVERIFY(pages[0].contains(QStringLiteral("P1\n")) && pages[0].contains(QStringLiteral("P10")));
        QVERIFY(pages[1].contains(QStringLiteral("P12")) && !pages[1].contains(QStringLiteral("P1\n")));
        QVERIFY(!pages[1].contains(QStringLiteral("=")));
        QVERIFY(pages[2].contains(QStringLiteral("P1=1")) && pages[3].contains(QStringLiteral("P12=12")));
    }

    // A PDF file that cannot be written whole, as on a disk that fills up
    // while the PDF writer (which reports no failed write) writes it: the
    // print error box, the drill put back as after a printer error, and no
    // broken file left behind. A file size limit fails the writes the same
    // way and needs no privileges; a small full file system needs root.
    void pdfFileNotWrittenWhole_data()
    {
        QTest::addColumn<bool>("fileSystem");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full file system") << true;
    }
    void pdfFileNotWrittenWhole()
    {
        QFETCH(bool, fileSystem);
        QTemporaryDir dir;
        QString folder = dir.path();
        bool mounted = false;
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount(QFile::encodeName(folder).constData());
        });
        if (fileSystem) {
            if (::geteuid() != 0)
                QSKIP("mounting a small file system needs root");
            folder = dir.filePath(QStringLiteral("small"));
            QVERIFY(QDir().mkdir(folder));
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("no tmpfs could be mounted here");
            mounted = true;
        }
        const QString pdf = QDir(folder).filePath(QStringLiteral("sheets.pdf"));
        QPrinter &p = kit::printer();
        p.setOutputFileName(pdf);
        kit::usePdfResolutionIfPdf(p);
        Drill drill;
        drill.n = 100;
        dialogs->onModal = enterNumber(QStringLiteral("5"));

        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not the end of the test
        if (!fileSystem) {
            rlimit limit = before;
            limit.rlim_cur = 16 * 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        kit::insatu(drill.request());
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(dialogs->texts().last(), QStringLiteral("PDF ファイル %1 に書き込めません。").arg(pdf));
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QCOMPARE(drill.messageLine.text(), QStringLiteral("こたえをいれてね"));
        QCOMPARE(drill.afterPrints, 1);
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TestInsatu)
#include "tst_insatu.moc"
