// The teacher's window on the small store: the class table, a child's chart
// from a click, the problems most missed, the CSV button, printing the
// summary (recorded, and into a real PDF file read back), and a start with
// no store.
#include "csvread.h"
#include "fixture.h"
#include "kit/dialogs/canvas.h"
#include "kit/controls/controls.h"
#include "kit/app/startup.h"
#include "kit/records/schema.h"
#include "permo-kiroku/chart.h"
#include "permo-kiroku/print.h"
#include "permo-kiroku/window.h"
#include "permo-kiroku/worker.h"
#include "testsupport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QDialog>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The texts of a page that stand on the line of a text.
QStringList lineOf(const PrintedPage &page, const QString &text)
{
    int y = -1;
    for (const PrintedText &t : page.texts)
        if (t.text == text)
            y = t.y;
    QList<PrintedText> line;
    for (const PrintedText &t : page.texts)
        if (t.y == y)
            line << t;
    std::sort(line.begin(), line.end(), [](const PrintedText &a, const PrintedText &b) { return a.x < b.x; });
    QStringList texts;
    for (const PrintedText &t : line)
        texts << t.text;
    return texts;
}

QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

// The fixture's class 3-1 many times over (its answers and sets, each
// copied `copies` times with new ids, on the same days): a store whose
// summary takes a while to read. Empty when made, else why not.
QString multiplyClass(const QString &file, int copies)
{
    kit::records::Store s(file, kit::records::Store::Role::Teacher);
    if (s.open() != kit::records::Store::Status::Open)
        return s.error();
    QSqlQuery q(s.database());
    const QString numbers = u"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "_s.arg(copies);
    const QString answers = u"id, set_id, answered_at, machine, program, class_name, child_number, child_name, kind, "
                            "problem_number, problem, typed, judgement, first_try, ms"_s;
    const QString sets = u"id, machine, program, class_name, child_number, child_name, kind, started_at, ended_at, "
                         "problem_count, first_try_right, score, answers_shown"_s;
    for (const auto &[table, columns] : {std::pair{u"answers"_s, answers}, std::pair{u"sets"_s, sets}}) {
        // id, a.set_id, a.answered_at, ...: the copy's id is new.
        QString values = columns.mid(2);
        values.replace(u", "_s, u", a."_s);
        const QString sql = numbers + u"INSERT INTO %1 (%2) SELECT a.id || '-' || n.k%3 FROM %1 AS a, n "
                                      "WHERE a.class_name = '3-1'"_s.arg(table, columns, values);
        if (!q.exec(sql))
            return q.lastError().text();
    }
    return {};
}

int rowOfChild(QTableWidget *table, int number)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->data(Qt::UserRole).toInt() == number)
            return row;
    return -1;
}

} // namespace

class TestKirokuWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString store;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<kiroku::MainWindow> window;
    QStringList csvChosen; // the answers of the save dialog

    template <class T>
    T *control(const char *name)
    {
        T *c = window->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

    void openOnFixture()
    {
        QVERIFY(window->openStore(store));
        control<QDateEdit>("fromEdit")->setDate(fixture::kTerm.from);
        control<QDateEdit>("toEdit")->setDate(fixture::kTerm.to);
        QCOMPARE(window->klass(), u"3-1"_s);
        settle();
    }

    // Until what the window shows has been read.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 20000); }

private slots:
    void initTestCase()
    {
        kit::substituteFonts();
        // The chart module is built beside the programs, not beside the tests.
        kiroku::chart::setModuleForTest(u"" DRILL_ASSETS_DIR "/libpermo-kiroku-chart.so"_s);
        QVERIFY(dir.isValid());
        store = dir.filePath(u"kiroku.sqlite"_s);
        const QString why = fixture::make(store);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void init()
    {
        dialogs = std::make_unique<ScriptedDialogs>();
        window = std::make_unique<kiroku::MainWindow>();
        window->chooseCsvFile = [this](QWidget *, const QString &) {
            return csvChosen.isEmpty() ? QString() : csvChosen.takeFirst();
        };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        window.reset();
        dialogs.reset();
        kit::setCanvas(nullptr);
    }

    void classTable()
    {
        openOnFixture();
        auto *table = control<QTableWidget>("classTable");
        QCOMPARE(control<QComboBox>("classBox")->count(), 2);
        QCOMPARE(table->rowCount(), 5);
        // 番号, 氏名, minutes, last day, then four columns for each drill and
        // kind: permo8, permo7, permo3, permo5 (each たしざん).
        QCOMPARE(table->columnCount(), 20);
        QCOMPARE(table->horizontalHeaderItem(4)->text(), u"回数"_s);
        QCOMPARE(table->horizontalHeaderItem(19)->text(), u"傾向"_s);
        QCOMPARE(rowTexts(table, 0).mid(0, 12),
                 (QStringList{u"1"_s, u"青木 陽翔"_s, u"1"_s, u"2026/11/20"_s, u"4"_s, u"80"_s, u"60"_s, u"↑"_s, u"2"_s,
                              u"60"_s, u"75"_s, QString()}));
        QCOMPARE(rowTexts(table, 1).mid(0, 8), (QStringList{u"2"_s, fixture::kQuotedName, u"0"_s, u"2026/10/20"_s,
                                                            u"5"_s, u"50"_s, u"71"_s, u"↓"_s}));
        QCOMPARE(table->item(0, 7)->foreground().color(), kit::kGreen);
        QCOMPARE(table->item(1, 7)->foreground().color(), kit::kRed);
        QCOMPARE(rowTexts(table, 2).mid(0, 5), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s, QString(), u"0"_s}));
        QCOMPARE(rowTexts(table, 4).mid(0, 2), (QStringList{u"7"_s, u"小川 芽依"_s}));
        // Every cell is wide enough for its text.
        for (int c = 0; c < table->columnCount(); ++c)
            for (int r = 0; r < table->rowCount(); ++r)
                if (QTableWidgetItem *item = table->item(r, c))
                    QVERIFY(QFontMetrics(item->font()).horizontalAdvance(item->text()) <= table->columnWidth(c));

        // Another range: the table follows the date boxes.
        control<QDateEdit>("fromEdit")->setDate(QDate(2026, 10, 1));
        settle();
        QCOMPARE(table->columnCount(), 16); // permo7 not done since
        QCOMPARE(rowTexts(table, 0).mid(0, 8), (QStringList{u"1"_s, u"青木 陽翔"_s, u"0"_s, u"2026/11/20"_s, u"2"_s,
                                                            u"80"_s, u"75"_s, QString()}));
        // A range that ends before it starts shows nothing and says so.
        control<QDateEdit>("toEdit")->setDate(QDate(2026, 9, 1));
        settle();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(control<QLineEdit>("messageLine")->text().contains(u"後"_s));
        QVERIFY(!control<QPushButton>("printButton")->isEnabled());
    }

    // A click on a child's row shows their scores, a line a drill and kind,
    // each set in its own place across in the order they ended (so that the
    // sets of one day stand side by side), the days under them; the child
    // list changes the child.
    void clickingAChildFillsTheChart()
    {
        openOnFixture();
        auto *table = control<QTableWidget>("classTable");
        const int row = rowOfChild(table, 2);
        QVERIFY(row >= 0);
        const QRect rect = table->visualItemRect(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(window->chartChild(), 2);
        QCOMPARE(control<QTabWidget>("tabs")->currentIndex(), 1);
        QCOMPARE(control<QComboBox>("childBox")->currentData().toInt(), 2);
        settle();

        QChart *chart = control<QChartView>("chartView")->chart();
        QMap<QString, QList<QPointF>> lines;
        QList<double> across;
        for (QAbstractSeries *s : chart->series()) {
            lines.insert(s->name(), static_cast<QLineSeries *>(s)->points());
            for (const QPointF &p : static_cast<QLineSeries *>(s)->points())
                across << p.x();
        }
        QCOMPARE(lines.keys(), (QStringList{u"ペルモ３　たしざん"_s, u"ペルモ８　たしざん"_s}));
        // permo8 and permo3 in turn: the permo8 sets are the 1st, 3rd, 5th,
        // 6th and 8th; no two sets share a place.
        QCOMPARE(lines.value(u"ペルモ８　たしざん"_s),
                 (QList<QPointF>{{1, 90}, {3, 85}, {5, 70}, {6, 60}, {8, 50}}));
        QCOMPARE(lines.value(u"ペルモ３　たしざん"_s), (QList<QPointF>{{2, 70}, {4, 72}, {7, 71}, {9, 69}}));
        std::sort(across.begin(), across.end());
        QCOMPARE(across, (QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        auto *order = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(order);
        QCOMPARE(order->categoriesLabels().first(), u"9/7"_s); // the first set's local day
        QCOMPARE(order->endValue(u"9/7"_s), 1.0);
        QVERIFY(chart->title().contains(fixture::kQuotedName));

        auto *children = control<QComboBox>("childBox");
        const int index = children->findData(3);
        children->setCurrentIndex(index);
        emit children->activated(index);
        settle();
        QCOMPARE(window->chartChild(), 3);
        QVERIFY(chart->series().isEmpty());
        QVERIFY(chart->title().contains(u"点数はありません"_s));
    }

    // Qt Charts comes with the chart's module when the chart's tab first
    // opens; without the module the page says why and the rest works on.
    void chartWithoutItsModule()
    {
        kiroku::chart::setModuleForTest(u"" DRILL_ASSETS_DIR "/no-such-chart-module.so"_s);
        const auto restore = qScopeGuard(
            [] { kiroku::chart::setModuleForTest(u"" DRILL_ASSETS_DIR "/libpermo-kiroku-chart.so"_s); });
        openOnFixture();
        QVERIFY(!window->findChild<QChartView *>());
        control<QTabWidget>("tabs")->setCurrentIndex(1);
        settle();
        QVERIFY(!window->findChild<QChartView *>());
        const auto told = [this] {
            for (const QLabel *label : window->findChildren<QLabel *>())
                if (label->isVisibleTo(window.get()) && label->text().contains(u"グラフの部品"_s) &&
                    label->text().contains(u"no-such-chart-module.so"_s))
                    return true;
            return false;
        };
        QTRY_VERIFY(told());
        control<QTabWidget>("tabs")->setCurrentIndex(2);
        settle();
        QVERIFY(control<QTableWidget>("missedTable")->rowCount() > 0);
    }

    void mostMissedTable()
    {
        openOnFixture();
        // Read when its page comes to the front.
        control<QTabWidget>("tabs")->setCurrentIndex(2);
        settle();
        auto *table = control<QTableWidget>("missedTable");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(rowTexts(table, 0), (QStringList{u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"3 と □ で 10"_s,
                                                  u"2"_s, u"3"_s, u"5"_s, u"6（2人）、8（1人）"_s}));
        QVERIFY(!table->isColumnHidden(3));
        auto *scope = control<QComboBox>("missedScope");
        scope->setCurrentIndex(scope->findData(1));
        settle();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rowTexts(table, 1), (QStringList{u"ペルモ７　３つのかずのけいさん"_s, u"かっこつき"_s,
                                                  u"（2＋3）×4"_s, u"1"_s, u"1"_s, u"2"_s, u"14（1回）"_s}));
        QVERIFY(table->isColumnHidden(3)); // one child: always one child
        // The child stays chosen when the range changes.
        control<QDateEdit>("fromEdit")->setDate(QDate(2026, 9, 3));
        settle();
        QCOMPARE(scope->currentData().toInt(), 1);
        QCOMPARE(table->rowCount(), 1);
    }

    void csvButton()
    {
        openOnFixture();
        const QString file = dir.filePath(u"summary.csv"_s);
        csvChosen = {file};
        QTest::mouseClick(control<QPushButton>("csvButton"), Qt::LeftButton);
        const csvread::Table t = csvread::read(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.rows.size(), 6);
        QCOMPARE(t.rows[2].mid(0, 8), (QStringList{u"2"_s, fixture::kQuotedName, u"0"_s, u"2026/10/20"_s, u"5"_s,
                                                  u"50"_s, u"71"_s, u"↓"_s}));
        QVERIFY(control<QLineEdit>("messageLine")->text().contains(file));

        // Cancelled: nothing written.
        QVERIFY(QFile::remove(file));
        csvChosen.clear();
        QTest::mouseClick(control<QPushButton>("csvButton"), Qt::LeftButton);
        QVERIFY(!QFile::exists(file));
        // A file that cannot be written: the error box says which.
        csvChosen = {dir.filePath(u"missing/summary.csv"_s)};
        QTest::mouseClick(control<QPushButton>("csvButton"), Qt::LeftButton);
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QVERIFY(dialogs->shown.last().text.contains(u"missing/summary.csv"_s));
    }

    // The summary through the print frame: asked once, no copies question,
    // one page with the heading and a line a child.
    void printedSummary()
    {
        openOnFixture();
        RecordingCanvas canvas;
        int modals = 0;
        dialogs->onModal = [&modals](QDialog *) { ++modals; };
        auto *message = control<QLineEdit>("messageLine");
        const QString before = message->text();
        QTest::mouseClick(control<QPushButton>("printButton"), Qt::LeftButton);
        QCOMPARE(modals, 0);
        QCOMPARE(dialogs->printerSetups, 1);
        QCOMPARE(dialogs->texts(), QStringList{u"クラス 3-1 の記録（2026/09/01 ～ 2026/11/30）を印刷しますか？"_s});
        QCOMPARE(canvas.pages.size(), 1);
        const PrintedPage &page = canvas.pages.first();
        // The teacher's page: no child's name box.
        QVERIFY(!page.textList().contains(u"なまえ"_s));
        QVERIFY(page.lines.size() <= 1 + 5); // the rule under the heads and one a child
        QVERIFY(page.textList().contains(u"氏名"_s));
        QVERIFY(page.textList().contains(u"クラス 3-1 の記録　2026/09/01 ～ 2026/11/30"_s));
        // Each drill's menu name over its columns, on two lines.
        QCOMPARE(lineOf(page, u"ペルモ８"_s), (QStringList{u"ペルモ８"_s, u"ペルモ７"_s, u"ペルモ３"_s, u"ペルモ５"_s}));
        QCOMPARE(lineOf(page, u"１０をつくろう"_s), (QStringList{u"１０をつくろう"_s, u"３つのかずのけいさん"_s,
                                                             u"分数の計算"_s, u"割合と百分率"_s}));
        QCOMPARE(lineOf(page, u"青木 陽翔"_s),
                 (QStringList{u"1"_s, u"青木 陽翔"_s, u"1"_s, u"2026/11/20"_s, u"4"_s, u"80"_s, u"60"_s, u"↑"_s, u"2"_s,
                              u"60"_s, u"75"_s, u"0"_s, u"0"_s}));
        QCOMPARE(lineOf(page, u"伊藤 蓮"_s), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(message->text(), before);
        // Declined: nothing printed.
        dialogs->answers = {kit::Dialogs::Answer::No};
        QTest::mouseClick(control<QPushButton>("printButton"), Qt::LeftButton);
        QCOMPARE(canvas.pages.size(), 1);
    }

    // A whole class on paper: thirty children a page, every page with its
    // heading, and six drills side by side still within the margins of the
    // landscape page the summary asks the printer for.
    void longSummaryFitsThePages()
    {
        kiroku::ClassSummary s{u"3-1"_s, fixture::kTerm, {}, {}, {}};
        for (const kiroku::Program &p : kiroku::programs())
            s.programs << p.id;
        for (int n = 1; n <= 35; ++n) {
            kiroku::ChildSummary c{{n, u"長谷川 ひまわりのすけ%1"_s.arg(n)}, {}, {}, 12345678, QDate(2026, 11, 30)};
            for (const QString &p : s.programs)
                c.drills.insert(p, {100, 100, 99.5, kiroku::Trend::Up, 0, {}});
            s.children << c;
        }
        RecordingCanvas canvas(6800, 4800);
        kiroku::printSummary(s, nullptr, nullptr);
        QCOMPARE(kit::printer().pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(canvas.pages.size(), 2);
        const kit::PageGeometry g = kit::pageGeometry(canvas.pageWidth(), canvas.pageHeight(),
                                                      kiroku::summaryPrintRequest(s, nullptr, nullptr));
        int first = 0;
        for (const PrintedPage &page : canvas.pages) {
            const QStringList texts = page.textList();
            QVERIFY(texts.contains(u"クラス 3-1 の記録　2026/09/01 ～ 2026/11/30"_s));
            const QStringList names = texts.filter(u"ひまわりのすけ"_s);
            QCOMPARE(names.first(), u"長谷川 ひまわりのすけ%1"_s.arg(first + 1));
            first += int(names.size());
            QCOMPARE(lineOf(page, names.last()).size(), 4 + 4 * 6);
            QVERIFY(page.fontPoints > 0);
            for (const PrintedText &t : page.texts) {
                QVERIFY2(t.x >= g.M && t.y >= 0 && t.y < canvas.pageHeight(), qPrintable(t.text));
            }
            // The right end of the widest line, in the canvas's metrics.
            for (const PrintedLine &l : page.lines)
                QVERIFY(l.x2 <= g.PW - g.M);
        }
        QCOMPARE(first, 35);
    }

    // Into a real PDF file, read back.
    void printedIntoPdf()
    {
        openOnFixture();
        QPrinter &p = kit::printer();
        p.setOutputFileName(dir.filePath(u"earlier.pdf"_s));
        kit::usePdfResolutionIfPdf(p);
        // A PDF file chosen before: the dialog proposes the class and the day
        // in the same folder.
        const QString pdf = dir.filePath(kiroku::summaryFileName(u"3-1"_s, QDate::currentDate()) + u".pdf"_s);
        QVERIFY(pdf.endsWith(u"/きろく_3-1_"_s + QDate::currentDate().toString(Qt::ISODate) + u".pdf"_s));
        QString proposed;
        dialogs->onPrinterSetup = [&proposed] { proposed = kit::printer().outputFileName(); };
        QTest::mouseClick(control<QPushButton>("printButton"), Qt::LeftButton);
        QCOMPARE(proposed, pdf);
        QVERIFY(dialogs->texts().filter(u"できません"_s).isEmpty());
        QProcess info;
        info.start(u"pdfinfo"_s, {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\b"_s)));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {u"クラス 3-1 の記録"_s, u"氏名"_s, u"青木 陽翔"_s, fixture::kQuotedName,
                                        u"伊藤 蓮"_s, u"小川 芽依"_s, u"分数の計算"_s})
            QVERIFY2(page.contains(expected), qPrintable(expected + u"\n"_s + page));
        QVERIFY2(!page.contains(u"なまえ"_s), qPrintable(page));
        QVERIFY2(page.contains(QRegularExpression(u"青木 陽翔\\s+1\\s+2026/11/20\\s+4\\s+80\\s+60\\s+↑"_s)),
                 qPrintable(page));
        p.setOutputFileName(QString());
    }

    // The deliveries' page, and the warning seen whatever page is in front.
    void deliveriesPageAndWarning()
    {
        openOnFixture();
        auto *warning = control<QLabel>("deliveryWarning");
        QVERIFY(warning->isHidden()); // the fixture has no deliveries yet
        QVERIFY(control<QLabel>("deliveryHint")->text().contains(u"まだ"_s));
        // Which drills the store still takes, for an administrator updating machine by machine.
        QVERIFY2(control<QLabel>("deliveryHint")->text().contains(u"版 %1 以降のドリルの記録を受け付けます"_s.arg(
                     kit::records::schema::kOldestWriter)),
                 qPrintable(control<QLabel>("deliveryHint")->text()));
        kit::records::Store teacher(store, kit::records::Store::Role::Teacher);
        QCOMPARE(teacher.open(), kit::records::Store::Status::Open);
        const QString why = fixture::addDeliveries(teacher.database());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        teacher.close();
        openOnFixture();

        auto *table = control<QTableWidget>("deliveryTable");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(rowTexts(table, 1), (QStringList{u"PC-01"_s, u"taro"_s, u"2026/12/12 15:00"_s, u"50"_s, u"2"_s}));
        QCOMPARE(rowTexts(table, 3), (QStringList{u"PC-03"_s, QString(), u"2026/12/05 15:00"_s, u"7"_s, u"0"_s}));
        QCOMPARE(table->item(1, 4)->foreground().color(), kit::kRed);  // set aside
        QCOMPARE(table->item(2, 2)->foreground().color(), kit::kRed);  // PC-02 quiet
        QVERIFY(table->item(3, 2)->foreground().color() != kit::kRed); // exactly a week
        QVERIFY(!warning->isHidden());
        QCOMPARE(warning->palette().color(QPalette::WindowText), kit::kRed);
        QVERIFY2(warning->text().contains(u"PC-01（taro）"_s) && warning->text().contains(u"2 件"_s) &&
                     warning->text().contains(u"PC-02"_s) && !warning->text().contains(u"PC-03"_s),
                 qPrintable(warning->text()));

        // A computer room's worth of machines with records set aside: two
        // lines under the pages at most, the rest counted, all in the hint.
        QVERIFY(teacher.open() == kit::records::Store::Status::Open);
        for (int machine = 10; machine < 40; ++machine) {
            QSqlQuery add(teacher.database());
            add.prepare(u"INSERT INTO deliveries (id, delivered_at, machine, account, records, set_aside) "
                        "VALUES (?, '2026-12-12T06:00:00.000Z', ?, 'student', 3, 1)"_s);
            add.addBindValue(u"d-%1"_s.arg(machine));
            add.addBindValue(u"PC-%1"_s.arg(machine));
            QVERIFY2(add.exec(), qPrintable(add.lastError().text()));
        }
        teacher.close();
        openOnFixture();
        QCOMPARE(warning->text().count(u'\n'), 1);
        QVERIFY2(warning->text().contains(u"ほかに 31 件の注意があります"_s), qPrintable(warning->text()));
        QVERIFY(warning->toolTip().contains(u"PC-39（student）"_s) && warning->toolTip().contains(u"PC-02"_s));
        QVERIFY(teacher.open() == kit::records::Store::Status::Open);
        QVERIFY(QSqlQuery(teacher.database()).exec(u"DELETE FROM deliveries WHERE id LIKE 'd-%'"_s));
        teacher.close();

        // Gone when the store has nothing to warn of.
        QVERIFY(teacher.open() == kit::records::Store::Status::Open);
        QVERIFY(QSqlQuery(teacher.database()).exec(u"DELETE FROM deliveries WHERE set_aside > 0 OR machine = 'PC-02'"_s));
        teacher.close();
        openOnFixture();
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(warning->isHidden());
        QVERIFY(teacher.open() == kit::records::Store::Status::Open);
        QVERIFY(QSqlQuery(teacher.database()).exec(u"DELETE FROM deliveries"_s));
    }

    // The number and the name stay in sight when the table is scrolled to
    // its right end: the frozen view over the table shows them there, and a
    // click on a name is a click on the child.
    void frozenNumberAndName()
    {
        openOnFixture();
        auto *table = control<QTableWidget>("classTable");
        auto *frozen = table->findChild<QTableView *>(u"frozenColumns"_s);
        QVERIFY(frozen);
        // Wider than any screen, as a term of several drills and kinds is.
        for (int c = 2; c < table->columnCount(); ++c)
            table->setColumnWidth(c, 150);
        QCoreApplication::processEvents();
        QScrollBar *bar = table->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // The table's own name column is out to the left ...
        QVERIFY(table->columnViewportPosition(1) + table->columnWidth(1) <= 0);
        // ... and the frozen view shows it at the left of the table, on top.
        QVERIFY(frozen->isVisible());
        QCOMPARE(frozen->columnWidth(1), table->columnWidth(1));
        QVERIFY(!frozen->isColumnHidden(1) && frozen->isColumnHidden(2));
        QCOMPARE(frozen->horizontalHeader()->height(), table->horizontalHeader()->height());
        for (int row : {0, 4}) {
            const QRect name = frozen->visualRect(frozen->model()->index(row, 1));
            const QPoint inTable = frozen->viewport()->mapTo(table, name.center());
            QVERIFY(table->rect().contains(inTable));
            QCOMPARE(table->childAt(inTable), frozen->viewport());
            QCOMPARE(frozen->indexAt(name.center()).data().toString(), table->item(row, 1)->text());
            QCOMPARE(frozen->visualRect(frozen->model()->index(row, 1)).top(),
                     table->visualRect(table->model()->index(row, 1)).top());
        }
        // Its head is seen over the table's head.
        const QPoint head = frozen->horizontalHeader()->mapTo(
            table, frozen->horizontalHeader()->rect().center());
        QCOMPARE(table->childAt(head), frozen->horizontalHeader()->viewport());
        QCOMPARE(frozen->horizontalHeader()->model()->headerData(0, Qt::Horizontal).toString(), u"番号"_s);
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                          frozen->visualRect(frozen->model()->index(1, 1)).center());
        QCOMPARE(window->chartChild(), 2);
    }

    // Deleting at the year's end: what goes is chosen, then the confirmation
    // names it and its rows; declined, nothing goes; accepted, only that.
    void deleteOldRecords()
    {
        const QString copy = dir.filePath(u"delete.sqlite"_s);
        QVERIFY(QFile::copy(store, copy));
        QVERIFY(window->openStore(copy));
        const auto rows = [&copy](const QString &sql) {
            kit::records::Store s(copy, kit::records::Store::Role::Teacher);
            if (s.open() != kit::records::Store::Status::Open)
                return -1;
            QSqlQuery q(s.database());
            return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
        };
        const int ones = rows(u"SELECT COUNT(*) FROM answers WHERE class_name = '3-1'"_s);
        QVERIFY(ones > 0);
        dialogs->onModal = [](QDialog *d) {
            d->findChild<QCheckBox *>(u"deleteByDay"_s)->setChecked(false);
            d->findChild<QCheckBox *>(u"deleteByClass"_s)->setChecked(true);
            d->findChild<QComboBox *>(u"deleteClass"_s)->setCurrentText(u"3-2"_s);
            d->accept();
        };
        dialogs->answers = {kit::Dialogs::Answer::No};
        QTest::mouseClick(control<QPushButton>("deleteButton"), Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Warning);
        const QString asked = dialogs->shown.last().text;
        for (const QString &part : {u"クラス 3-2 のすべての記録（名簿は残します）"_s, u"解答 1 件"_s,
                                    u"練習（セット） 1 件"_s, u"合計 2 行"_s})
            QVERIFY2(asked.contains(part), qPrintable(asked));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM sets WHERE class_name = '3-2'"_s), 1);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM answers WHERE class_name = '3-2'"_s), 1);

        dialogs->answers = {kit::Dialogs::Answer::Yes};
        QTest::mouseClick(control<QPushButton>("deleteButton"), Qt::LeftButton);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM sets WHERE class_name = '3-2'"_s), 0);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM answers WHERE class_name = '3-2'"_s), 0);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM children WHERE class_name = '3-2'"_s), 1);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM answers WHERE class_name = '3-1'"_s), ones);
        QVERIFY(control<QLineEdit>("messageLine")->text().contains(u"削除しました"_s));

        // Given up at the choice: nothing is asked.
        dialogs->onModal = [](QDialog *d) { d->reject(); };
        QTest::mouseClick(control<QPushButton>("deleteButton"), Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 2);
    }

    // One child's report for a parents' meeting, into a PDF file: one page,
    // the child's name, drills and most missed problems, no name box.
    void childReportOnOnePage()
    {
        openOnFixture();
        window->showChild(2);
        QPrinter &p = kit::printer();
        p.setOutputFileName(dir.filePath(u"earlier.pdf"_s));
        kit::usePdfResolutionIfPdf(p);
        const QString pdf = dir.filePath(
            kiroku::childReportFileName(u"3-1"_s, {2, fixture::kQuotedName}, QDate::currentDate()) + u".pdf"_s);
        QTest::mouseClick(control<QPushButton>("reportButton"), Qt::LeftButton);
        QVERIFY2(dialogs->texts().filter(u"できません"_s).isEmpty(), qPrintable(dialogs->texts().join(u'\n')));
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        QProcess info;
        info.start(u"pdfinfo"_s, {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\b"_s)));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {u"学習の記録（面談用）"_s, fixture::kQuotedName, u"番号 2"_s,
                                        u"2026/09/01 〜 2026/11/30"_s, u"１０をつくろう"_s, u"分数の計算"_s,
                                        u"よく間違えた問題"_s, u"3 と □ で 10"_s, u"1/4＋1/3"_s,
                                        u"最後に練習した日 2026/10/20"_s})
            QVERIFY2(page.contains(expected), qPrintable(expected + u"\n"_s + page));
        QVERIFY2(page.contains(QRegularExpression(u"たしざん\\s+5\\s+50\\s+71\\s+↓"_s)), qPrintable(page));
        QVERIFY2(!page.contains(u"なまえ"_s), qPrintable(page));
        p.setOutputFileName(QString());
    }

    // The teacher's screens speak teachers' Japanese: none of the
    // children's hiragana words for the heads, labels, tabs and buttons.
    void teachersWording()
    {
        openOnFixture();
        window->showChild(1);
        settle();
        QStringList texts{window->windowTitle()};
        for (QLabel *l : window->findChildren<QLabel *>())
            texts << l->text();
        for (QPushButton *b : window->findChildren<QPushButton *>())
            texts << b->text();
        auto *tabs = control<QTabWidget>("tabs");
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        for (QTableWidget *t : window->findChildren<QTableWidget *>())
            for (int c = 0; c < t->columnCount(); ++c)
                if (t->horizontalHeaderItem(c))
                    texts << t->horizontalHeaderItem(c)->text();
        auto *scope = control<QComboBox>("missedScope");
        texts << scope->itemText(0);
        QChart *chart = control<QChartView>("chartView")->chart();
        for (QAbstractAxis *axis : chart->axes())
            texts << axis->titleText();
        QVERIFY(texts.size() > 30);
        for (const QString &word : {u"ばんごう"_s, u"なまえ"_s, u"きかん"_s, u"もんだい"_s, u"しゅるい"_s,
                                    u"こたえ"_s, u"まちがい"_s, u"びょう"_s, u"ぜんたい"_s})
            for (const QString &t : texts)
                QVERIFY2(!t.contains(word), qPrintable(word + u": "_s + t));
    }

    // The import button: the file chosen, the class name proposed from it
    // (and changed), the class stored and shown, and every line not taken
    // told with its number; a list refused whole changes nothing.
    void importButton()
    {
        const QString copy = dir.filePath(u"import.sqlite"_s);
        QFile::remove(copy);
        QVERIFY(QFile::copy(store, copy));
        QVERIFY(window->openStore(copy));
        const QString list = dir.filePath(u"4-1.csv"_s);
        const auto write = [&list](const QByteArray &bytes) {
            QFile f(list);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write(u"番号,氏名,ふりがな\r\n1,森　美咲,もり　みさき\r\n5\r\n2,山本　翼,やまもと　つばさ\r\n"_s.toUtf8()));
        QStringList proposed;
        window->chooseClassListFile = [&list](QWidget *) { return list; };
        window->askClassName = [&proposed](QWidget *, const QString &name) {
            proposed << name;
            return std::optional<QString>(u"4-1 "_s);
        };
        control<QPushButton>("importButton")->click();
        QCOMPARE(proposed, QStringList{u"4-1"_s});
        QCOMPARE(window->klass(), u"4-1"_s);
        QStringList children;
        for (const kiroku::ChildSummary &c : window->summary().children)
            children << u"%1 %2"_s.arg(c.child.number).arg(c.child.name);
        QCOMPARE(children, (QStringList{u"1 森　美咲"_s, u"2 山本　翼"_s}));
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Warning);
        QCOMPARE(dialogs->shown.last().text, u"クラス 4-1 に 2 人を取り込みました。\n"
                                             "名簿 %1 の次の 1 行は取り込みませんでした:\n"
                                             "  3 行目「5」: 名前がありません。"_s.arg(list));
        QCOMPARE(control<QLineEdit>("messageLine")->palette().color(QPalette::Text), kit::kRed);

        QVERIFY(write("1 \x80\x80\n"));
        control<QPushButton>("importButton")->click();
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QVERIFY2(dialogs->shown.last().text.endsWith(u"クラス 4-1 はそのままです。"_s), qPrintable(dialogs->shown.last().text));
        QCOMPARE(window->summary().children.size(), 2);

        // Cancelled at the class name: nothing read, nothing said.
        window->askClassName = [](QWidget *, const QString &) { return std::optional<QString>(); };
        control<QPushButton>("importButton")->click();
        QCOMPARE(dialogs->shown.size(), 2);
    }

    // The fixture with its class 3-1 copied 12,000 times (some hundred
    // thousand answers), made once; empty when it could not be made.
    QString bigStore()
    {
        const QString big = dir.filePath(u"big.sqlite"_s);
        if (QFile::exists(big))
            return big;
        if (!QFile::copy(store, dir.filePath(u"big-making.sqlite"_s)))
            return {};
        const QString why = multiplyClass(dir.filePath(u"big-making.sqlite"_s), 12000);
        if (!why.isEmpty()) {
            qWarning("%s", qPrintable(why));
            return {};
        }
        return QFile::rename(dir.filePath(u"big-making.sqlite"_s), big) ? big : QString();
    }

    // A store of the last revision but one, as the drills leave it: the
    // teacher's view builds its indexes on opening, which takes a while on
    // years of answers. The window goes on meanwhile (a timer every 10 ms
    // never waits more than 100 ms) and says what it does, then shows the
    // store, upgraded.
    void oldStoreUpgradedWithTheWindowGoingOn()
    {
        const QString big = bigStore();
        QVERIFY(!big.isEmpty());
        const QString old = dir.filePath(u"old.sqlite"_s);
        QFile::remove(old);
        QVERIFY(QFile::copy(big, old));
        {
            kit::records::Store s(old, kit::records::Store::Role::Teacher);
            QCOMPARE(s.open(), kit::records::Store::Status::Open);
            QSqlQuery q(s.database());
            for (const char *index : {"answers_by_class", "answers_by_time", "sets_by_class", "sets_by_time"})
                QVERIFY2(q.exec(u"DROP INDEX %1"_s.arg(QLatin1StringView(index))), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QString::fromStdString(kit::records::schema::markRevision(4))));
        }

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QStringList said;
        connect(control<QLineEdit>("messageLine"), &QLineEdit::textChanged, this,
                [&said](const QString &text) { said << text; });
        bool storeButtonHeld = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            if (!said.isEmpty() && said.last() == u"保存先を開いています…"_s)
                storeButtonHeld = storeButtonHeld || !control<QPushButton>("storeButton")->isEnabled();
        });
        QElapsedTimer opening;
        opening.start();
        sinceTick.start();
        ticker.start();
        look.start();
        QVERIFY(window->openStore(old));
        const qint64 openMs = opening.elapsed();
        QTest::qWait(30); // a tick after a window that stood still
        ticker.stop();
        look.stop();
        QVERIFY2(openMs >= 200, qPrintable(u"the upgrade took only %1 ms"_s.arg(openMs)));
        QVERIFY2(longestGap <= 100, qPrintable(u"the window stood still for %1 ms"_s.arg(longestGap)));
        QVERIFY2(said.contains(u"保存先を開いています…"_s), qPrintable(said.join(u'\n')));
        QVERIFY(storeButtonHeld);
        QVERIFY(control<QPushButton>("storeButton")->isEnabled());
        QCOMPARE(window->klass(), u"3-1"_s);

        kit::records::Store s(old, kit::records::Store::Role::Teacher);
        QCOMPARE(s.open(), kit::records::Store::Status::Open);
        QSqlQuery q(s.database());
        QVERIFY(q.exec(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                       "('answers_by_class', 'answers_by_time', 'sets_by_class', 'sets_by_time')"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
    }

    // The jobs the window's query thread began, by name, from now on.
    std::unique_ptr<QSignalSpy> watchQueries()
    {
        auto *queries = window->findChild<kiroku::QueryThread *>(u"queries"_s);
        if (!queries)
            qFatal("no query thread");
        return std::make_unique<QSignalSpy>(queries, &kiroku::QueryThread::started);
    }
    static QStringList names(const QSignalSpy &spy)
    {
        QStringList list;
        for (const QList<QVariant> &call : spy)
            list << call.first().toString();
        return list;
    }

    // A wheel turned over the date: each notch a new date, a moment apart.
    // The window reads the class once, for the last date, after they stop.
    void quickDateChangesAskOnce()
    {
        openOnFixture();
        const std::unique_ptr<QSignalSpy> began = watchQueries();
        auto *from = control<QDateEdit>("fromEdit");
        for (int notch = 1; notch <= 5; ++notch) {
            from->setDate(fixture::kTerm.from.addDays(notch));
            QTest::qWait(40);
            QCOMPARE(control<QLineEdit>("messageLine")->text(), u"読み込み中…"_s);
        }
        settle();
        QCOMPARE(names(*began).count(u"summary"_s), 1);
        QCOMPARE(window->summary().range.from, fixture::kTerm.from.addDays(5));
        QVERIFY(control<QLineEdit>("messageLine")->text().startsWith(u"クラス 3-1（5 人）"_s));
    }

    // Only the page in front is read; another is read when it comes to the
    // front and is out of date, and the chart is made when its page is first
    // shown.
    void hiddenPagesWaitUntilShown()
    {
        openOnFixture();
        auto *tabs = control<QTabWidget>("tabs");
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!window->findChild<QChartView *>());
        const std::unique_ptr<QSignalSpy> began = watchQueries();
        control<QDateEdit>("fromEdit")->setDate(QDate(2026, 9, 2));
        settle();
        QCOMPARE(names(*began), (QStringList{u"deliveries"_s, u"summary"_s}));
        QCOMPARE(control<QTableWidget>("missedTable")->rowCount(), 0);

        tabs->setCurrentIndex(2);
        settle();
        QCOMPARE(names(*began).mid(2), QStringList{u"mostMissed"_s});
        QCOMPARE(control<QTableWidget>("missedTable")->rowCount(), 4);
        // Nothing changed: shown again, not read again.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(2);
        settle();
        QCOMPARE(began->size(), 3);

        QVERIFY(!window->findChild<QChartView *>());
        tabs->setCurrentIndex(1);
        QVERIFY(window->findChild<QChartView *>(u"chartView"_s));
        window->showChild(2);
        settle();
        QCOMPARE(names(*began).mid(3), QStringList{u"childScores"_s});
        QCOMPARE(control<QChartView>("chartView")->chart()->series().size(), 2);
    }

    // A store of some hundred thousand answers: while its summary is read,
    // the window goes on handling its events (a timer every 10 ms never
    // waits more than 100 ms), shows that it reads, and takes the summary
    // when it comes. A summary asked for before the teacher chose another
    // class is never shown.
    void windowGoesOnDuringASlowRead()
    {
        const QString big = bigStore();
        QVERIFY(!big.isEmpty());
        // The read itself is slow, or this shows nothing.
        const kiroku::Range later{QDate(2026, 9, 2), fixture::kTerm.to};
        qint64 readMs = 0;
        {
            kit::records::Store s(big, kit::records::Store::Role::Teacher);
            QCOMPARE(s.open(), kit::records::Store::Status::Open);
            QElapsedTimer clock;
            clock.start();
            kiroku::QueryError error;
            const kiroku::ClassSummary summary = kiroku::classSummary(s.database(), u"3-1"_s, later, &error);
            readMs = clock.elapsed();
            QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
            QCOMPARE(summary.children.size(), 5);
        }
        QVERIFY2(readMs >= 400, qPrintable(u"the summary took only %1 ms"_s.arg(readMs)));

        QVERIFY(window->openStore(big));
        control<QDateEdit>("fromEdit")->setDate(fixture::kTerm.from);
        control<QDateEdit>("toEdit")->setDate(fixture::kTerm.to);
        QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 120000);

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        QStringList said;
        auto *message = control<QLineEdit>("messageLine");
        connect(message, &QLineEdit::textChanged, this, [&said](const QString &text) { said << text; });
        sinceTick.start();
        ticker.start();
        control<QDateEdit>("fromEdit")->setDate(later.from);
        // Said, greyed and with a busy cursor while read.
        const QString saidFirst = message->text();
        const bool greyed = !control<QTableWidget>("classTable")->isEnabled();
        const Qt::CursorShape cursor = control<QTabWidget>("tabs")->cursor().shape();
        QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 120000);
        QTest::qWait(30); // the ticks after the summary came
        ticker.stop();
        QVERIFY(ticks > 0);
        QVERIFY2(longestGap <= 100, qPrintable(u"the window stood still for %1 ms"_s.arg(longestGap)));
        QCOMPARE(saidFirst, u"読み込み中…"_s);
        QVERIFY(greyed);
        QCOMPARE(cursor, Qt::BusyCursor);
        QCOMPARE(window->summary().range.from, later.from);
        QVERIFY(control<QTableWidget>("classTable")->isEnabled());
        QCOMPARE(control<QTableWidget>("classTable")->rowCount(), 5);
        QVERIFY(message->text().startsWith(u"クラス 3-1（5 人）"_s));

        // Another class chosen while 3-1 is read: 3-1's summary never shows.
        const std::unique_ptr<QSignalSpy> began = watchQueries();
        control<QDateEdit>("fromEdit")->setDate(fixture::kTerm.from);
        QTRY_VERIFY_WITH_TIMEOUT(names(*began).contains(u"summary"_s), 5000);
        said.clear();
        auto *classes = control<QComboBox>("classBox");
        classes->setCurrentIndex(classes->findText(u"3-2"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 120000);
        QCOMPARE(window->summary().klass, u"3-2"_s);
        QCOMPARE(control<QTableWidget>("classTable")->rowCount(), 1);
        QVERIFY2(said.filter(u"3-1"_s).isEmpty(), qPrintable(said.join(u'\n')));
    }

    void noStore()
    {
        // Declined: no file dialog, and the window says what is missing.
        dialogs->answers = {kit::Dialogs::Answer::No};
        window->askForStore();
        QVERIFY(dialogs->shown.last().text.contains(u"--store"_s));
        QVERIFY(dialogs->openFilters.isEmpty());
        QCOMPARE(control<QTableWidget>("classTable")->rowCount(), 0);
        QCOMPARE(control<QLineEdit>("messageLine")->palette().color(QPalette::Text), kit::kRed);

        // Accepted: the file chosen is opened.
        dialogs->files = {store};
        window->askForStore();
        QCOMPARE(dialogs->openFilters.size(), 1);
        QCOMPARE(control<QComboBox>("classBox")->count(), 2);
        QVERIFY(control<QLabel>("storeLabel")->text().contains(store));

        // A store that is not there is not made.
        const QString none = dir.filePath(u"none.sqlite"_s);
        QVERIFY(!window->openStore(none));
        QCOMPARE(dialogs->shown.last().icon, kit::Dialogs::Icon::Error);
        QVERIFY(dialogs->shown.last().text.contains(none));
        QVERIFY(!QFile::exists(none));
    }
};

QTEST_MAIN(TestKirokuWindow)
#include "tst_kiroku_window.moc"
