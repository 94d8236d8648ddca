// The teacher's window on the small store: the class table, a child's chart
// from a click, the problems most missed, the CSV button, printing the
// summary (recorded, and into a real PDF file read back), and a start with
// no store.
#include "csvread.h"
#include "fixture.h"
#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/startup.h"
#include "permo-kiroku/print.h"
#include "permo-kiroku/window.h"
#include "testsupport.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    }

private slots:
    void initTestCase()
    {
        kit::substituteFonts();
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
        // ばんごう, なまえ, then four columns for each of permo8, permo7, permo3, permo5.
        QCOMPARE(table->columnCount(), 18);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), u"回数"_s);
        QCOMPARE(table->horizontalHeaderItem(17)->text(), u"傾向"_s);
        QCOMPARE(rowTexts(table, 0).mid(0, 10),
                 (QStringList{u"1"_s, u"青木 陽翔"_s, u"4"_s, u"80"_s, u"60"_s, u"↑"_s, u"2"_s, u"60"_s, u"75"_s, QString()}));
        QCOMPARE(rowTexts(table, 1).mid(0, 6), (QStringList{u"2"_s, fixture::kQuotedName, u"5"_s, u"50"_s, u"71"_s, u"↓"_s}));
        QCOMPARE(table->item(0, 5)->foreground().color(), kit::kGreen);
        QCOMPARE(table->item(1, 5)->foreground().color(), kit::kRed);
        QCOMPARE(rowTexts(table, 2).mid(0, 3), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s}));
        QCOMPARE(rowTexts(table, 4).mid(0, 2), (QStringList{u"7"_s, u"小川 芽依"_s}));
        // Every cell is wide enough for its text.
        for (int c = 0; c < table->columnCount(); ++c)
            for (int r = 0; r < table->rowCount(); ++r)
                if (QTableWidgetItem *item = table->item(r, c))
                    QVERIFY(QFontMetrics(item->font()).horizontalAdvance(item->text()) <= table->columnWidth(c));

        // Another range: the table follows the date boxes.
        control<QDateEdit>("fromEdit")->setDate(QDate(2026, 10, 1));
        QCOMPARE(table->columnCount(), 14); // permo7 not done since
        QCOMPARE(rowTexts(table, 0).mid(0, 6), (QStringList{u"1"_s, u"青木 陽翔"_s, u"2"_s, u"80"_s, u"75"_s, QString()}));
        // A range that ends before it starts shows nothing and says so.
        control<QDateEdit>("toEdit")->setDate(QDate(2026, 9, 1));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(control<QLineEdit>("messageLine")->text().contains(u"後"_s));
        QVERIFY(!control<QPushButton>("printButton")->isEnabled());
    }

    // A click on a child's row shows their scores, a line a drill at the
    // times the sets ended; the child list changes the child.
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

        QChart *chart = control<QChartView>("chartView")->chart();
        QMap<QString, QList<QPointF>> lines;
        for (QAbstractSeries *s : chart->series())
            lines.insert(s->name(), static_cast<QLineSeries *>(s)->points());
        QCOMPARE(lines.keys(), (QStringList{u"ペルモ３　分数の計算"_s, u"ペルモ８　１０をつくろう"_s}));
        const QList<QPointF> permo8 = lines.value(u"ペルモ８　１０をつくろう"_s);
        QList<double> scores;
        for (const QPointF &p : permo8)
            scores << p.y();
        QCOMPARE(scores, (QList<double>{90, 85, 70, 60, 50}));
        QCOMPARE(permo8.first().x(),
                 double(QDateTime::fromString(u"2026-09-07T03:00:00.000Z"_s, Qt::ISODateWithMs).toMSecsSinceEpoch()));
        QCOMPARE(lines.value(u"ペルモ３　分数の計算"_s).size(), 4);
        const auto *time = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(time);
        QCOMPARE(time->min(), fixture::kTerm.from.startOfDay());
        QCOMPARE(time->max(), fixture::kTerm.to.addDays(1).startOfDay());
        QVERIFY(chart->title().contains(fixture::kQuotedName));

        auto *children = control<QComboBox>("childBox");
        const int index = children->findData(3);
        children->setCurrentIndex(index);
        emit children->activated(index);
        QCOMPARE(window->chartChild(), 3);
        QVERIFY(chart->series().isEmpty());
        QVERIFY(chart->title().contains(u"点数はありません"_s));
    }

    void mostMissedTable()
    {
        openOnFixture();
        auto *table = control<QTableWidget>("missedTable");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(rowTexts(table, 0),
                 (QStringList{u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"3 と □ で 10"_s, u"3"_s, u"5"_s}));
        auto *scope = control<QComboBox>("missedScope");
        scope->setCurrentIndex(scope->findData(1));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rowTexts(table, 1), (QStringList{u"ペルモ７　３つのかずのけいさん"_s, u"かっこつき"_s,
                                                  u"（2＋3）×4"_s, u"1"_s, u"2"_s}));
        // The child stays chosen when the range changes.
        control<QDateEdit>("fromEdit")->setDate(QDate(2026, 9, 3));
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
        QCOMPARE(t.rows[2].mid(0, 6), (QStringList{u"2"_s, fixture::kQuotedName, u"5"_s, u"50"_s, u"71"_s, u"↓"_s}));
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
        QCOMPARE(dialogs->texts(), QStringList{u"クラス 3-1 のきろく（2026/09/01 ～ 2026/11/30）を印刷しますか？"_s});
        QCOMPARE(canvas.pages.size(), 1);
        const PrintedPage &page = canvas.pages.first();
        QVERIFY(page.textList().contains(u"なまえ"_s));
        QVERIFY(page.textList().contains(u"クラス 3-1 のきろく　2026/09/01 ～ 2026/11/30"_s));
        // Each drill's menu name over its columns, on two lines.
        QCOMPARE(lineOf(page, u"ペルモ８"_s), (QStringList{u"ペルモ８"_s, u"ペルモ７"_s, u"ペルモ３"_s, u"ペルモ５"_s}));
        QCOMPARE(lineOf(page, u"１０をつくろう"_s), (QStringList{u"１０をつくろう"_s, u"３つのかずのけいさん"_s,
                                                             u"分数の計算"_s, u"割合と百分率"_s}));
        QCOMPARE(lineOf(page, u"青木 陽翔"_s),
                 (QStringList{u"1"_s, u"青木 陽翔"_s, u"4"_s, u"80"_s, u"60"_s, u"↑"_s, u"2"_s, u"60"_s, u"75"_s,
                              u"0"_s, u"0"_s}));
        QCOMPARE(lineOf(page, u"伊藤 蓮"_s), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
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
        kiroku::ClassSummary s{u"3-1"_s, fixture::kTerm, {}, {}};
        for (const kiroku::Program &p : kiroku::programs())
            s.programs << p.id;
        for (int n = 1; n <= 35; ++n) {
            kiroku::ChildSummary c{{n, u"長谷川 ひまわりのすけ%1"_s.arg(n)}, {}};
            for (const QString &p : s.programs)
                c.drills.insert(p, {100, 100, 99.5, kiroku::Trend::Up});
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
            QVERIFY(texts.contains(u"クラス 3-1 のきろく　2026/09/01 ～ 2026/11/30"_s));
            const QStringList names = texts.filter(u"ひまわりのすけ"_s);
            QCOMPARE(names.first(), u"長谷川 ひまわりのすけ%1"_s.arg(first + 1));
            first += int(names.size());
            QCOMPARE(lineOf(page, names.last()).size(), 2 + 4 * 6);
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
        const QString pdf = dir.filePath(u"summary.pdf"_s);
        QPrinter &p = kit::printer();
        p.setOutputFileName(pdf);
        kit::usePdfResolutionIfPdf(p);
        QTest::mouseClick(control<QPushButton>("printButton"), Qt::LeftButton);
        QVERIFY(dialogs->texts().filter(u"できません"_s).isEmpty());
        QProcess info;
        info.start(u"pdfinfo"_s, {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\b"_s)));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {u"クラス 3-1 のきろく"_s, u"なまえ"_s, u"青木 陽翔"_s, fixture::kQuotedName,
                                        u"伊藤 蓮"_s, u"小川 芽依"_s, u"分数の計算"_s})
            QVERIFY2(page.contains(expected), qPrintable(expected + u"\n"_s + page));
        QVERIFY2(page.contains(QRegularExpression(u"青木 陽翔\\s+4\\s+80\\s+60\\s+↑"_s)), qPrintable(page));
        p.setOutputFileName(QString());
    }

    // The deliveries' page, and the warning seen whatever page is in front.
    void deliveriesPageAndWarning()
    {
        openOnFixture();
        auto *warning = control<QLabel>("deliveryWarning");
        QVERIFY(warning->isHidden()); // the fixture has no deliveries yet
        QVERIFY(control<QLabel>("deliveryHint")->text().contains(u"まだ"_s));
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
