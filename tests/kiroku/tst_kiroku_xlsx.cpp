// The Excel export: the command's workbook and the window's, read back with
// openpyxl (xlsx_check.py) and compared cell by cell with the CSV export of
// the same rows: texts that a spreadsheet would take for dates or numbers
// (class 1-2, the answer 8/6, the typed 0012) stay text cells, counts and
// scores are numbers, times date cells; the heading row is frozen and every
// column as wide as its longest text. A failed export leaves no file.
#include "fixture.h"
#include "kit/app/startup.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/window.h"
#include "permo-kiroku/xlsx.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A class whose name a spreadsheet reads as a date, a child whose name holds
// a comma and quotes, a fraction answered with leading zeros, and a typed
// answer that reads as a formula.
const QString kClass = u"1-2"_s;
const QString kName = u"木村, \"たろう\" 太郎"_s;

QList<QJsonObject> extraRecords()
{
    return {
        fixture::answer(kClass, 1, kName, u"permo3"_s, u"約分"_s, u"8/6"_s, u"0012"_s, u"wrong"_s, true,
                        u"2026-10-01T01:00:00.000Z"_s, 5200),
        fixture::answer(kClass, 1, kName, u"permo3"_s, u"約分"_s, u"8/6"_s, u"=1+2"_s, u"wrong"_s, false,
                        u"2026-10-01T01:00:09.000Z"_s, 2100),
        fixture::answer(kClass, 1, kName, u"permo1"_s, u"どうぶつのたしざん　ぜんぶで　なんびき"_s,
                        u"りすが３びき、うさぎが１２ひき、ぜんぶでなんびき？"_s, u"15"_s, u"right"_s, true,
                        u"2026-10-02T02:00:00.000Z"_s, 12000),
        fixture::set(kClass, 1, kName, u"permo3"_s, u"2026-10-01T01:05:00.000Z"_s, 50),
    };
}

struct Check {
    int exitCode = -1;
    QString err;
};

// Runs xlsx_check.py on a workbook and the CSV of one of its sheets.
Check check(const QString &workbook, const QStringList &sheets, const QString &csvFile, const QString &sheet,
            const QString &times, const QString &numbers)
{
    QProcess p;
    p.start(QStringLiteral(KIROKU_PYTHON), {QStringLiteral(XLSX_CHECK), workbook, sheets.join(u','), csvFile, sheet,
                                            times, numbers});
    Check c;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        c.exitCode = p.exitCode();
    c.err = QString::fromUtf8(p.readAllStandardError());
    return c;
}

bool openpyxlThere()
{
    QProcess p;
    p.start(QStringLiteral(KIROKU_PYTHON), {u"-c"_s, u"import openpyxl"_s});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class TestKirokuXlsx : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString store;

private slots:
    void initTestCase()
    {
        if (!openpyxlThere())
            QSKIP("python3-openpyxl is not installed (tools/install-deps.sh test)");
        kit::substituteFonts();
        QVERIFY(dir.isValid());
        store = dir.filePath(u"kiroku.sqlite"_s);
        QString why = fixture::make(store);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        kit::records::Store s(store, kit::records::Store::Role::Teacher);
        QCOMPARE(s.open(), kit::records::Store::Status::Open);
        QVERIFY(s.importClass(kClass, {{kClass, 1, kName}}));
        QVERIFY2(s.add(extraRecords()), qPrintable(s.error()));
    }

    // The command writes the same rows as its CSV export, each cell typed.
    void commandWorkbook()
    {
        const QString csvFile = dir.filePath(u"answers.csv"_s);
        const QString book = dir.filePath(u"answers.xlsx"_s);
        const QStringList range{u"--from"_s, u"2026-09-01"_s, u"--to"_s, u"2026-11-30"_s};
        const fixture::Run c =
            fixture::runKiroku(QStringLiteral(KIROKU_EXE), QStringList{u"--store"_s, store, u"--export-csv"_s, csvFile} + range);
        QVERIFY2(c.exitCode == 0, qPrintable(c.err));
        const fixture::Run x =
            fixture::runKiroku(QStringLiteral(KIROKU_EXE), QStringList{u"--store"_s, store, u"--export-xlsx"_s, book} + range);
        QVERIFY2(x.exitCode == 0, qPrintable(x.err));
        QCOMPARE(x.out.trimmed(), u"%1 件の答えを %2 に書き出しました。"_s.arg(fixture::kAnswersInTerm + 3).arg(book));
        // The fixture's awkward values are among the rows compared.
        const QString csvText = QString::fromUtf8(contents(csvFile));
        for (const QString &text : {kClass, u"8/6"_s, u",0012,"_s, u"'=1+2"_s, u"\"木村, \"\"たろう\"\" 太郎\""_s})
            QVERIFY2(csvText.contains(text), qPrintable(text));

        const Check r = check(book, {u"答え"_s}, csvFile, u"答え"_s, u"0"_s, u"2,6,10,11"_s);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }

    // The window's button: the class summary and the class's answers in the
    // range, as two sheets, into the file the save dialog gave.
    void windowWorkbook()
    {
        testsupport::ScriptedDialogs dialogs;
        kiroku::MainWindow window;
        QStringList proposed;
        const QString book = dir.filePath(u"class.xlsx"_s);
        window.chooseXlsxFile = [&](QWidget *, const QString &name) {
            proposed << name;
            return book;
        };
        window.show();
        QVERIFY(window.openStore(store));
        window.findChild<QDateEdit *>(u"fromEdit"_s)->setDate(fixture::kTerm.from);
        window.findChild<QDateEdit *>(u"toEdit"_s)->setDate(fixture::kTerm.to);
        auto *classes = window.findChild<QComboBox *>(u"classBox"_s);
        classes->setCurrentIndex(classes->findText(kClass));
        QCOMPARE(window.klass(), kClass);
        auto *button = window.findChild<QPushButton *>(u"xlsxButton"_s);
        QCOMPARE(button->text(), u"Excel に書き出す…"_s);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(proposed, QStringList{QDir::home().filePath(u"1-2_2026-09-01_2026-11-30.xlsx"_s)});

        // What the sheets must hold, as CSV files.
        const QString summaryCsv = dir.filePath(u"summary.csv"_s);
        QString why;
        QVERIFY2(kiroku::csv::writeTable(kiroku::csv::summaryTable(window.summary()), summaryCsv, &why), qPrintable(why));
        QList<QStringList> answers{kiroku::csv::answerHeading()};
        {
            kit::records::Store s(store, kit::records::Store::Role::Teacher);
            QCOMPARE(s.open(), kit::records::Store::Status::Open);
            QVERIFY2(kiroku::csv::answerRows(s.database(), fixture::kTerm, kClass,
                                             [&](const QStringList &row) { answers << row; }, &why),
                     qPrintable(why));
        }
        QCOMPARE(answers.size(), 4); // the heading and the three answers of 1-2
        const QString answersCsv = dir.filePath(u"class-answers.csv"_s);
        QVERIFY2(kiroku::csv::writeTable(answers, answersCsv, &why), qPrintable(why));

        const QStringList sheets{u"クラスの様子"_s, u"答え"_s};
        // The number, the minutes, and each drill's sets, last and average
        // score are numbers, the last day practised a day; the rest text.
        const QStringList heading = kiroku::csv::summaryTable(window.summary()).first();
        QStringList numbers{u"0"_s};
        QStringList days;
        for (int c = 1; c < heading.size(); ++c) {
            if (heading[c].startsWith(u"時間"_s) || heading[c].endsWith(u" 回数"_s) ||
                heading[c].endsWith(u" 最後の点"_s) || heading[c].endsWith(u" 平均点"_s))
                numbers << QString::number(c);
            else if (heading[c].contains(u"日"_s))
                days << QString::number(c);
        }
        QVERIFY2(numbers.size() >= 4 && days.size() == 1, qPrintable(heading.join(u'|')));
        Check r = check(book, sheets, summaryCsv, sheets[0], days.join(u','), numbers.join(u','));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = check(book, sheets, answersCsv, sheets[1], u"0"_s, u"2,6,10,11"_s);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }

    // Nothing half-written: a folder that is not there, and a workbook that
    // fails after it was begun, which leaves the file that was there as it was.
    void failedExportLeavesNothing()
    {
        QTemporaryDir out;
        const QString missing = out.filePath(u"nowhere/answers.xlsx"_s);
        QString why;
        const kiroku::xlsx::Sheet sheet{u"こたえ"_s, {kiroku::xlsx::Cell::Text}, {{u"もんだい"_s}, {u"8/6"_s}}};
        QVERIFY(!kiroku::xlsx::write({sheet}, missing, &why));
        QVERIFY2(why.startsWith(u"ファイル %1 に書き出せません。"_s.arg(missing)), qPrintable(why));
        QVERIFY(!QFileInfo::exists(missing));

        const QString target = out.filePath(u"answers.xlsx"_s);
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the export before");
        }
        kiroku::xlsx::Sheet bad = sheet;
        bad.name = u"こたえ/まちがい"_s; // no sheet name may hold a slash
        QVERIFY(!kiroku::xlsx::write({sheet, bad}, target, &why));
        QVERIFY2(why.contains(u"シートの名前"_s), qPrintable(why));
        QCOMPARE(contents(target), QByteArray("the export before"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"answers.xlsx"_s});
    }

    // The workbook library is opened when a workbook is written: where it is
    // missing, writing says so and leaves no file; once it is there, it works.
    void missingLibrary()
    {
        QTemporaryDir out;
        const QString target = out.filePath(u"answers.xlsx"_s);
        const kiroku::xlsx::Sheet sheet{u"こたえ"_s, {kiroku::xlsx::Cell::Text}, {{u"もんだい"_s}, {u"8/6"_s}}};
        QString why;
        kiroku::xlsx::setLibraryForTest(u"libxlsxwriter-not-installed.so.4"_s);
        QVERIFY(!kiroku::xlsx::write({sheet}, target, &why));
        QVERIFY2(why.contains(u"Excel のファイルを書くためのライブラリ（libxlsxwriter-not-installed.so.4）が使えません"_s),
                 qPrintable(why));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

        kiroku::xlsx::setLibraryForTest(u"libxlsxwriter.so.4"_s);
        QVERIFY2(kiroku::xlsx::write({sheet}, target, &why), qPrintable(why));
        QVERIFY(QFileInfo(target).size() > 0);
    }
};

QTEST_MAIN(TestKirokuXlsx)
#include "tst_kiroku_xlsx.moc"
