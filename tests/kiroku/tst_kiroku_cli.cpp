// permo-kiroku without a window, run as the real program with no display:
// importing a class list, exporting every answer as CSV, and the ways they
// fail (exit code, message, and nothing made where nothing should be).
#include "csvread.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using kit::records::Store;

namespace {

using fixture::Run;

// Runs permo-kiroku with nothing to show a window on.
Run runKiroku(const QStringList &arguments)
{
    return fixture::runKiroku(QStringLiteral(KIROKU_EXE), arguments);
}

bool write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList classOf(const QString &storeFile, const QString &klass)
{
    Store store(storeFile, Store::Role::Teacher);
    if (store.open() != Store::Status::Open)
        return {u"(not open)"_s};
    QStringList children;
    for (const kit::records::Child &c : store.classList())
        if (c.klass == klass)
            children << u"%1 %2"_s.arg(c.number).arg(c.name);
    return children;
}

} // namespace

class TestKirokuCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString fixtureStore;
    QString newerStore;
    QString classFile;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fixtureStore = dir.filePath(u"kiroku.sqlite"_s);
        QString why = fixture::make(fixtureStore);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // A store a later version of the program has written.
        newerStore = dir.filePath(u"newer.sqlite"_s);
        why = fixture::make(newerStore);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"newer"_s);
            db.setDatabaseName(newerStore);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"UPDATE schema_version SET version = %1"_s.arg(kit::records::kSchemaVersion + 1)));
        }
        QSqlDatabase::removeDatabase(u"newer"_s);
        classFile = dir.filePath(u"3-3.txt"_s);
        QVERIFY(write(classFile, u"1 遠藤 湊\r\n2 大野 陽菜\r\nなまえだけ\r\n\r\n# メモ\r\n３　岡田 悠真\r\n"_s.toUtf8()));
    }

    // Into a new store: the lines refused are told (and the exit code says
    // so), the class takes its name from the file unless named, and a second
    // import replaces the class.
    void importClass()
    {
        const QString store = dir.filePath(u"new.sqlite"_s);
        Run r = runKiroku({u"--store"_s, store, u"--import-class"_s, classFile});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.out.contains(u"クラス 3-3 に 3 人を取り込みました。"_s), qPrintable(r.out));
        QVERIFY2(r.err.contains(u"3 行目「なまえだけ」: 番号がありません。"_s), qPrintable(r.err));
        QCOMPARE(classOf(store, u"3-3"_s), (QStringList{u"1 遠藤 湊"_s, u"2 大野 陽菜"_s, u"3 岡田 悠真"_s}));

        const QString shorter = dir.filePath(u"shorter.txt"_s);
        QVERIFY(write(shorter, u"1,青木 陽翔\n2,石川 結衣\n"_s.toUtf8()));
        r = runKiroku({u"--store="_s + store, u"--import-class"_s, shorter, u"--class"_s, u"3-3"_s});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        QCOMPARE(classOf(store, u"3-3"_s), (QStringList{u"1 青木 陽翔"_s, u"2 石川 結衣"_s}));
        QCOMPARE(classOf(store, u"shorter"_s), QStringList{});
    }

    // What an import tells: every line it did not take, with its number, on
    // stderr; what it stored on stdout; the exit code 3 when some lines were
    // refused, 1 when the whole list was (and then nothing is made).
    void importReport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("err"); // %1: the list's file
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("some lines refused")
            << u"番号,氏名,ふりがな\r\n1,青木　陽翔,あおき　はると\r\n5\r\n2024年度\r\n2,\"石井, 結衣\"\r\n1,上田　湊\r\n"_s.toUtf8()
            << 3 << u"クラス 4-1 に 2 人を取り込みました。"_s
            << QStringList{u"名簿 %1 の次の 3 行は取り込みませんでした:"_s, u"  3 行目「5」: 名前がありません。"_s,
                           u"  4 行目「2024年度」: 番号のすぐあとに文字が続いています（題や見出しの行は取り込みません）。"_s,
                           u"  6 行目「1,上田　湊」: 番号 1 は 2 行目と同じです（先の行の子どもを取り込みました）。"_s}
            << QStringList{u"1 青木　陽翔"_s, u"2 石井, 結衣"_s};
        QTest::newRow("neither UTF-8 nor Shift-JIS")
            << QByteArray("1 \x80\x80\r\n2 \xA0\r\n") << 1 << QString()
            << QStringList{u"名簿 %1 は取り込みませんでした。文字コードが UTF-8 でもシフト JIS でもありません。"
                           "UTF-8 で保存しなおしてください。クラス 4-1 はそのままです。"_s}
            << QStringList{};
        QTest::newRow("a list of a whole school")
            << QByteArray("1 a\n").repeated(100000) << 1 << QString()
            << QStringList{u"名簿 %1 は取り込みませんでした。ファイルが 256 KB をこえています。"
                           "ひとつのクラスの名簿ではないようです。クラス 4-1 はそのままです。"_s}
            << QStringList{};
    }
    void importReport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, err);
        QFETCH(QStringList, stored);
        QTemporaryDir here;
        const QString list = here.filePath(u"4-1.csv"_s);
        const QString store = here.filePath(u"k.sqlite"_s);
        QVERIFY(write(list, bytes));
        const Run r = runKiroku({u"--store"_s, store, u"--import-class"_s, list});
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out.trimmed(), out);
        QStringList expected;
        for (const QString &line : err)
            expected << line.arg(list);
        QCOMPARE(r.err.trimmed().split(u'\n'), expected);
        if (exitCode == 1)
            QVERIFY(!QFileInfo::exists(store)); // refused before the store was touched
        else
            QCOMPARE(classOf(store, u"4-1"_s), stored);
    }

    void exportCsv_data()
    {
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("first");
        QTest::newRow("every answer") << QStringList{} << fixture::kAnswers << u"2026/08/31 23:59:00"_s;
        QTest::newRow("the term") << QStringList{u"--from"_s, u"2026-09-01"_s, u"--to"_s, u"2026-11-30"_s}
                                  << fixture::kAnswersInTerm << u"2026/09/02 10:00:00"_s;
        QTest::newRow("from December on") << QStringList{u"--from=2026-12-01"_s} << 1 << u"2026/12/01 05:00:00"_s;
        QTest::newRow("up to the last day of August") << QStringList{u"--to"_s, u"2026-08-31"_s} << 1
                                                      << u"2026/08/31 23:59:00"_s;
    }
    void exportCsv()
    {
        QFETCH(QStringList, range);
        QFETCH(int, answers);
        QFETCH(QString, first);
        const QString file = dir.filePath(u"answers.csv"_s);
        QFile::remove(file);
        const Run r = runKiroku(QStringList{u"--store"_s, fixtureStore, u"--export-csv"_s, file} + range);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(u"%1 件"_s.arg(answers)), qPrintable(r.out));
        const csvread::Table t = csvread::read(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.rows.size(), answers + 1);
        QCOMPARE(t.rows[0].first(), u"日時"_s);
        QCOMPARE(t.rows[1].first(), first);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notMade"); // a path that must still not exist
        const QString missing = dir.filePath(u"missing"_s);
        const QString csv = dir.filePath(u"out.csv"_s);
        const QString fresh = dir.filePath(u"fresh.sqlite"_s);
        QTest::newRow("import: the store's folder is not there")
            << QStringList{u"--store"_s, missing + u"/k.sqlite"_s, u"--import-class"_s, classFile} << 1
            << u"フォルダ"_s << missing;
        QTest::newRow("export: the store's folder is not there")
            << QStringList{u"--store"_s, missing + u"/k.sqlite"_s, u"--export-csv"_s, csv} << 1 << u"ありません"_s
            << missing;
        QTest::newRow("export: no such store file")
            << QStringList{u"--store"_s, fresh, u"--export-csv"_s, csv} << 1 << u"ありません"_s << fresh;
        QTest::newRow("export: the CSV file's folder is not there")
            << QStringList{u"--store"_s, fixtureStore, u"--export-csv"_s, missing + u"/out.csv"_s} << 1
            << u"作れません"_s << missing;
        QTest::newRow("import: the class list cannot be read")
            << QStringList{u"--store"_s, fresh, u"--import-class"_s, dir.filePath(u"nolist.txt"_s)} << 1
            << u"読めません"_s << fresh;
        QTest::newRow("import: nobody on the list")
            << QStringList{u"--store"_s, fresh, u"--import-class"_s, dir.filePath(u"empty.txt"_s)} << 1
            << u"ひとりもいません"_s << fresh;
        QTest::newRow("export: a store of a later version")
            << QStringList{u"--store"_s, newerStore, u"--export-csv"_s, csv} << 1 << u"以降のプログラム"_s << csv;
        QTest::newRow("import: a store of a later version")
            << QStringList{u"--store"_s, newerStore, u"--import-class"_s, classFile} << 1 << u"以降のプログラム"_s
            << QString();
        QTest::newRow("a server that does not answer")
            << QStringList{u"--store"_s, u"postgresql://permo@127.0.0.1:1/permo"_s, u"--export-csv"_s, csv} << 1
            << u"つながりません"_s << csv;
        // A password in the URL is never in a message.
        QTest::newRow("a URL with no database name, and a password")
            << QStringList{u"--store"_s, u"postgresql://permo_teacher:Sekret77@db.school/"_s, u"--export-csv"_s, csv}
            << 1 << u"permo_teacher:***@db.school"_s << csv;
        QTest::newRow("a URL that cannot be read, and a password")
            << QStringList{u"--store"_s, u"postgresql://permo_teacher:Sekret77@db.school:99999/permo"_s,
                           u"--import-class"_s, classFile}
            << 1 << u"読めません"_s << QString();
        QTest::newRow("a server that does not answer, and a password")
            << QStringList{u"--store"_s, u"postgresql://permo_teacher:Sekret77@127.0.0.1:1/permo"_s,
                           u"--export-csv"_s, csv}
            << 1 << u"つながりません"_s << csv;
        QTest::newRow("an option that is none, and a password in the query")
            << QStringList{u"--store"_s, u"postgresql://127.0.0.1:1/permo?password=Sekret77&bogus=1"_s,
                           u"--export-csv"_s, csv}
            << 1 << u"bogus"_s << csv;
        QTest::newRow("a date that is none")
            << QStringList{u"--store"_s, fixtureStore, u"--export-csv"_s, csv, u"--from"_s, u"2026-13-01"_s} << 2
            << u"2026-13-01"_s << csv;
        QTest::newRow("both commands")
            << QStringList{u"--store"_s, fixtureStore, u"--export-csv"_s, csv, u"--import-class"_s, classFile} << 2
            << u"使い方"_s << csv;
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(QString, notMade);
        QVERIFY(write(dir.filePath(u"empty.txt"_s), "# nobody yet\r\n\r\n"));
        // Each case on its own: nothing left from another.
        if (QFileInfo(notMade).isDir())
            QVERIFY(QDir(notMade).removeRecursively());
        else if (!notMade.isEmpty())
            QFile::remove(notMade);
        const Run r = runKiroku(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(!r.err.contains(u"ekret77"_s), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        if (!notMade.isEmpty())
            QVERIFY2(!QFileInfo::exists(notMade), qPrintable(notMade));
    }

    // A refused import leaves the class as it was.
    void classKeptWhenImportFails()
    {
        const QStringList before = classOf(fixtureStore, u"3-1"_s);
        QCOMPARE(before.size(), 4);
        const QString empty = dir.filePath(u"3-1.txt"_s);
        QVERIFY(write(empty, "\r\n"));
        QCOMPARE(runKiroku({u"--store"_s, fixtureStore, u"--import-class"_s, empty}).exitCode, 1);
        QCOMPARE(classOf(fixtureStore, u"3-1"_s), before);
    }

    // With no store named on the command line, the system configuration
    // names it; with neither, the program says how to name one.
    void noStoreNamed()
    {
        if (QFileInfo::exists(kit::records::kSystemConfig))
            QSKIP("this machine names a store in its configuration");
        const Run r = runKiroku({u"--export-csv"_s, dir.filePath(u"none.csv"_s)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"--store"_s) && r.err.contains(kit::records::kSystemConfig), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"none.csv"_s)));
    }
};

QTEST_GUILESS_MAIN(TestKirokuCli)
#include "tst_kiroku_cli.moc"
