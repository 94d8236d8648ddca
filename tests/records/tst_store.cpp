// The class record store on SQLite, the spool and its sender, and what a
// drill session records.
#include "kit/session/drill.h"
#include "kit/records/drillrecords.h"
#include "kit/records/record.h"
#include "kit/records/recorder.h"
#include "kit/records/store.h"
#include "hostilenames.h"
#include "silentfrontend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kit::records;

namespace {

// Counts rows of a table, or of those matching `where`, in a SQLite file.
int rows(const QString &file, const QString &table, const QString &where = {})
{
    Store store(file, Store::Role::Teacher);
    if (store.open() != Store::Status::Open)
        return -1;
    QSqlQuery q(store.database());
    if (!q.exec(u"SELECT count(*), count(DISTINCT id) FROM "_s + table + (where.isEmpty() ? QString() : u" WHERE "_s + where)) || !q.next())
        return -1;
    if (q.value(0) != q.value(1))
        return -2; // a record stored twice
    return q.value(0).toInt();
}

QJsonObject answer(int n)
{
    return toJson(AnswerRecord{.answeredAt = u"2026-12-13T10:00:00.000Z"_s,
                               .program = u"permo8"_s,
                               .problemNumber = n,
                               .judgement = u"right"_s,
                               .firstTry = true,
                               .ms = 1200});
}

const QString kWriter = QStringLiteral(RECORDS_WRITER);

// The ids in a spool folder's files, and how many lines are no whole record.
QStringList spooled(const QString &folder, int *unreadable)
{
    QStringList ids;
    *unreadable = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList({u"*.jsonl"_s}, QDir::Files)) {
        if (f.fileName() == "set-aside.jsonl"_L1)
            continue;
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QString id = QJsonDocument::fromJson(line).object().value("id"_L1).toString();
            if (id.isEmpty())
                ++*unreadable;
            else
                ids << id;
        }
    }
    ids.sort();
    return ids;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void storeUrls_data();
    void storeUrls();
    void storeNamedOnTheCommandLineOrInTheConfiguration();
    void namesOfEveryKindGoInAndComeBackAsTheyWere();
    void sqliteFileIsForItsOwnerAndGroupOnly();
    void olderStoreIsUpgradedAndNewerRefused();
    void recordsWaitForTheStoreAndArriveOnce();
    void spoolOutlivesTheProgram();
    void damagedSpoolIsReadAsFarAsItGoes();
    void spoolCutShortByAFullDisk();
    void recordsAreCleanedToWhatTheStoreTakes_data();
    void recordsAreCleanedToWhatTheStoreTakes();
    void sessionRecordsAnswersAndSets();
};

void TestStore::storeUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("where"); // path, or host|port|user|password|database
    QTest::addColumn<bool>("valid");
    QTest::newRow("absolute path") << u"/srv/kiroku/permo.sqlite"_s << false << u"/srv/kiroku/permo.sqlite"_s << true;
    QTest::newRow("sqlite scheme") << u"sqlite:///srv/k.db"_s << false << u"/srv/k.db"_s << true;
    QTest::newRow("file url") << u"file:///srv/k%20a.db"_s << false << u"/srv/k a.db"_s << true;
    QTest::newRow("server") << u"postgresql://permo_drill:p%40ss@db.school:5433/permo"_s << true
                            << u"db.school|5433|permo_drill|p@ss|permo"_s << true;
    QTest::newRow("socket folder") << u"postgresql:///permo?host=/run/pg&user=t"_s << true << u"/run/pg|-1|t||permo"_s << true;
    QTest::newRow("no database") << u"postgresql://db.school/"_s << true << u"db.school|-1|||"_s << false;
    QTest::newRow("other engine") << u"mysql://db/permo"_s << false << QString() << false;
    QTest::newRow("other engine, signs in its name") << u"svn+ssh.v-2://db/permo"_s << false << QString() << false;
    QTest::newRow("relative path") << u"kiroku/3-1.sqlite"_s << false << QDir::current().absoluteFilePath(u"kiroku/3-1.sqlite"_s) << true;
    QTest::newRow("not a scheme before ://") << u"2x://k.db"_s << false << QDir::current().absoluteFilePath(u"2x:/k.db"_s) << true;
    QTest::newRow("empty") << QString() << false << QString() << false;
}

void TestStore::storeUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, postgres);
    QFETCH(QString, where);
    QFETCH(bool, valid);
    const StoreAddress a = parseStoreUrl(url);
    QCOMPARE(a.valid(), valid);
    if (!valid && where.isEmpty())
        return;
    QCOMPARE(a.engine == StoreAddress::Engine::PostgreSQL, postgres);
    if (postgres) {
        QCOMPARE(u"%1|%2|%3|%4|%5"_s.arg(a.host).arg(a.port).arg(a.user, a.password, a.database), where);
        QVERIFY(a.options.contains("connect_timeout="_L1));
    } else {
        QCOMPARE(a.path, where);
    }
}

void TestStore::storeNamedOnTheCommandLineOrInTheConfiguration()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"records.conf"_s);
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# set by the administrator\nstore = postgresql://server/permo\n");
    f.close();
    QCOMPARE(storeUrlFrom({u"permo8"_s}, config), u"postgresql://server/permo"_s);
    QCOMPARE(storeUrlFrom({u"permo8"_s, u"--store"_s, u"/tmp/a.db"_s}, config), u"/tmp/a.db"_s);
    QCOMPARE(storeUrlFrom({u"permo8"_s, u"--store=/tmp/b.db"_s}, config), u"/tmp/b.db"_s);
    QCOMPARE(storeUrlFrom({u"permo8"_s}, dir.filePath(u"none.conf"_s)), QString());
}

void TestStore::namesOfEveryKindGoInAndComeBackAsTheyWere()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"k.sqlite"_s);
    const QList<Child> children = hostileNames(u"3-1"_s);
    {
        Store store(file, Store::Role::Teacher);
        QCOMPARE(store.open(), Store::Status::Open);
        QVERIFY2(store.importClass(u"3-1"_s, children), qPrintable(store.error()));
        QVERIFY(store.importClass(u"x'; DELETE FROM children; --"_s, {{u"x'; DELETE FROM children; --"_s, 1, u"y"_s}}));
    }
    Store store(file, Store::Role::Drill);
    QCOMPARE(store.open(), Store::Status::Open);
    bool ok = false;
    QList<Child> back = store.classList(&ok);
    QVERIFY(ok);
    QCOMPARE(back.size(), children.size() + 1);
    QCOMPARE(back.mid(0, children.size()), children);
    QCOMPARE(back.last().klass, u"x'; DELETE FROM children; --"_s);
    // A class imported again replaces its children only.
    QVERIFY(store.importClass(u"3-1"_s, {{u"3-1"_s, 9, u"new"_s}}));
    QCOMPARE(store.classList().size(), 2);
}

void TestStore::sqliteFileIsForItsOwnerAndGroupOnly()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"k.sqlite"_s);
    const mode_t old = ::umask(0);
    {
        Store store(file, Store::Role::Drill);
        QCOMPARE(store.open(), Store::Status::Open);
        QVERIFY(store.add({answer(1)}));
    }
    ::umask(old);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0660));
    // A folder that is not there is not made: the store is unreachable.
    Store gone(dir.filePath(u"gone/k.sqlite"_s), Store::Role::Drill);
    QCOMPARE(gone.open(), Store::Status::Unreachable);
    QVERIFY(!QFileInfo::exists(dir.filePath(u"gone"_s)));
}

void TestStore::olderStoreIsUpgradedAndNewerRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"old.sqlite"_s);
    {
        // A store as the first version wrote it, with one answer in it.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : schemaStep(1, StoreAddress::Engine::SQLite))
            QVERIFY2(q.exec(sql), qPrintable(sql));
        QVERIFY(q.exec(u"UPDATE schema_version SET version = 1"_s));
        QVERIFY(q.exec(u"INSERT INTO answers (id, answered_at, program, judgement, first_try) "
                       "VALUES ('a1', '2026-04-01T00:00:00.000Z', 'permo7', 'wrong', 1)"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"old"_s);
    {
        Store store(file, Store::Role::Drill);
        QCOMPARE(store.open(), Store::Status::Open);
        QCOMPARE(store.revision(), kSchemaVersion);
        QCOMPARE(store.version(), schema::kOldestWriter);
        QSqlQuery q(store.database());
        QVERIFY(q.exec(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'answers_by_child'"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(u"UPDATE schema_version SET version = %1"_s.arg(kSchemaVersion + 1)));
    }
    QCOMPARE(rows(file, u"answers"_s), -1); // the teacher's view is refused too
    Store store(file, Store::Role::Drill);
    QCOMPARE(store.open(), Store::Status::Refused);
    QVERIFY2(store.error().contains(u"版 %1 以降のプログラム"_s.arg(kSchemaVersion + 1)), qPrintable(store.error()));
    QVERIFY(!store.add({answer(2)}));

    // The drill goes on; its records wait in the spool for a program that can write there.
    QTemporaryDir spool;
    Recorder recorder(file, spool.path(), kWriter);
    recorder.setRetryLimits(20, 50);
    recorder.add(answer(3));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.status(), Store::Status::Refused, 10000);
    QVERIFY(!recorder.waitDelivered(300));
    QCOMPARE(recorder.waiting(), 1);
}

void TestStore::recordsWaitForTheStoreAndArriveOnce()
{
    QTemporaryDir dir;
    QTemporaryDir spool;
    const QString folder = dir.filePath(u"class"_s);
    const QString file = folder + u"/k.sqlite"_s;
    Recorder recorder(file, spool.path(), kWriter);
    recorder.setRetryLimits(20, 100);
    for (int i = 1; i <= 30; ++i)
        recorder.add(answer(i));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.status(), Store::Status::Unreachable, 10000); // the folder is not there yet
    QVERIFY(!recorder.waitDelivered(300));
    QCOMPARE(recorder.waiting(), 30);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recorder.waitDelivered(10000));
    QCOMPARE(rows(file, u"answers"_s), 30);
    QCOMPARE(recorder.delivered(), 30);
    // The spool is empty once everything is in.
    int unreadable = 0;
    QCOMPARE(spooled(spool.path(), &unreadable), QStringList());
    QCOMPARE(unreadable, 0);
}

void TestStore::spoolOutlivesTheProgram()
{
    QTemporaryDir dir;
    QTemporaryDir spool;
    const QString file = dir.filePath(u"later/k.sqlite"_s);
    {
        Recorder recorder(file, spool.path(), kWriter);
        for (int i = 1; i <= 5; ++i)
            recorder.add(answer(i));
    } // closed with all five waiting
    QCOMPARE(QDir(spool.path()).entryList({u"*.jsonl"_s}, QDir::Files).size(), 1);
    QVERIFY(QDir().mkpath(dir.filePath(u"later"_s)));
    Recorder next(file, spool.path(), kWriter);
    QVERIFY(next.waitDelivered(10000));
    QCOMPARE(next.delivered(), 5);
    QCOMPARE(rows(file, u"answers"_s), 5);
}

void TestStore::damagedSpoolIsReadAsFarAsItGoes()
{
    QTemporaryDir dir;
    QTemporaryDir spool;
    QFile damaged(spool.filePath(u"0000-damaged.jsonl"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    QJsonObject good = answer(1);
    good.insert("id"_L1, u"good-1"_s);
    damaged.write(QJsonDocument(good).toJson(QJsonDocument::Compact) + '\n');
    damaged.write("{\"table\":\"answers\",\"id\":\"cut-sh\n");            // cut short by a crash
    damaged.write("{\"table\":\"nothing\",\"id\":\"x\"}\n");               // not one of ours
    damaged.write("{\"table\":\"answers\",\"id\":\"no-time\",\"program\":\"permo8\"}\n"); // lacks what the table needs
    damaged.write(QByteArray(200 * 1024, 'z') + '\n');                   // a huge line
    damaged.write(QByteArray("\x00\xff\xfe", 3) + '\n');
    good.insert("id"_L1, u"good-2"_s);
    damaged.write(QJsonDocument(good).toJson(QJsonDocument::Compact)); // the last line, no line end
    damaged.close();

    const QString file = dir.filePath(u"k.sqlite"_s);
    Recorder recorder(file, spool.path(), kWriter);
    QVERIFY(recorder.waitDelivered(10000));
    QCOMPARE(rows(file, u"answers"_s), 2);
    QVERIFY(!damaged.exists());
    // The two records the store cannot take are kept aside; what is no
    // record at all (cut, huge, not JSON) is dropped.
    QCOMPARE(recorder.setAside(), 2);
    QFile aside(spool.filePath(u"set-aside.jsonl"_s));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("{\"table\":\"nothing\",\"id\":\"x\"}\n"
                                         "{\"table\":\"answers\",\"id\":\"no-time\",\"program\":\"permo8\"}\n"));
}

// The disk of the spool fills up in the middle of a line: the line is cut,
// the records that did not fit wait in memory, and once there is room again
// they follow on a line of their own, each readable.
void TestStore::spoolCutShortByAFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small file system for the spool takes root");
    QTemporaryDir dir;
    const QString spool = dir.filePath(u"spool"_s);
    QVERIFY(QDir().mkpath(spool));
    const QByteArray mountPoint = QFile::encodeName(spool);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP(qPrintable(u"no small file system for the spool: "_s + QString::fromLocal8Bit(::strerror(errno))));
    auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    const QString folder = dir.filePath(u"later"_s);
    const QString file = folder + u"/k.sqlite"_s;
    QStringList made;
    const auto waitForSpool = [&](int ms) {
        QElapsedTimer t;
        t.start();
        int unreadable = 0;
        while (spooled(spool, &unreadable) != made && t.elapsed() < ms)
            QThread::msleep(10);
        return spooled(spool, &unreadable) == made;
    };
    Recorder recorder(file, spool, kWriter);
    recorder.setRetryLimits(50, 200);
    const auto add = [&](int n) {
        QJsonObject a = answer(n);
        a.insert("id"_L1, u"answer-%1"_s.arg(n, 3, 10, QChar(u'0')));
        made << a.value("id"_L1).toString();
        recorder.add(a);
    };
    add(1);
    QVERIFY(waitForSpool(2000));

    // The rest of the disk taken.
    const QByteArray filler = QFile::encodeName(spool + u"/filler"_s);
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);
    for (int n = 2; n <= 40; ++n) {
        add(n);
        QThread::msleep(3);
    }
    QThread::msleep(200);
    int unreadable = 0;
    const qsizetype onDisk = spooled(spool, &unreadable).size();
    QVERIFY2(onDisk > 1 && onDisk < made.size(), qPrintable(QString::number(onDisk)));
    QCOMPARE(unreadable, 1); // the line the disk cut

    // Room again: the records kept in memory follow, the next one with them.
    QCOMPARE(::unlink(filler.constData()), 0);
    add(41);
    QVERIFY2(waitForSpool(3000), qPrintable(spooled(spool, &unreadable).join(u' ')));
    spooled(spool, &unreadable);
    QCOMPARE(unreadable, 1);

    // And the store gets each once; the cut line is no record to keep.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recorder.waitDelivered(10000));
    QCOMPARE(rows(file, u"answers"_s), 41);
    QCOMPARE(recorder.setAside(), 0);
}

void TestStore::recordsAreCleanedToWhatTheStoreTakes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QVariant>("stored"); // null: no value
    const QString longText = QString(700, u'あ'); // 2,100 UTF-8 bytes
    QTest::newRow("beyond 32 bits") << u"ms"_s << QJsonValue(2200000000.0) << QVariant(2147483647);
    QTest::newRow("below 32 bits") << u"ms"_s << QJsonValue(-3e9) << QVariant(-2147483647 - 1);
    QTest::newRow("fraction") << u"ms"_s << QJsonValue(12.6) << QVariant(13);
    QTest::newRow("text for a number") << u"child_number"_s << QJsonValue(u"7"_s) << QVariant();
    QTest::newRow("true") << u"first_try"_s << QJsonValue(true) << QVariant(1);
    QTest::newRow("false") << u"first_try"_s << QJsonValue(false) << QVariant(0);
    QTest::newRow("NUL in a text") << u"typed"_s << QJsonValue(u"1\u00002"_s) << QVariant(u"12"_s);
    QTest::newRow("long text") << u"problem"_s << QJsonValue(longText) << QVariant(longText.left(666));
    QTest::newRow("number for a text") << u"typed"_s << QJsonValue(12) << QVariant(u"12"_s);
}

// What a drill hands add() is held to what the store takes, so that no
// record of a child is refused for its values.
void TestStore::recordsAreCleanedToWhatTheStoreTakes()
{
    QFETCH(QString, column);
    QFETCH(QJsonValue, value);
    QFETCH(QVariant, stored);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"k.sqlite"_s);
    QJsonObject record = answer(1);
    record.insert(column, value);
    record.insert("no_such_column"_L1, u"x"_s);
    qint64 aside = -1;
    {
        Recorder recorder(file, dir.filePath(u"spool"_s), kWriter);
        recorder.add(record);
        QVERIFY(recorder.waitDelivered(10000));
        aside = recorder.setAside();
    }
    Store store(file, Store::Role::Teacher);
    QCOMPARE(store.open(), Store::Status::Open);
    QSqlQuery q(store.database());
    QVERIFY(q.exec(u"SELECT %1, length(id) FROM answers"_s.arg(column)) && q.next());
    QCOMPARE(q.value(1).toInt(), 36); // an id of its own
    if (stored.isNull())
        QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
    else
        QCOMPARE(q.value(0).toString(), stored.toString());
    QVERIFY(!q.next());
    QCOMPARE(aside, 0);
}

void TestStore::sessionRecordsAnswersAndSets()
{
    QTemporaryDir dir;
    QTemporaryDir spool;
    const QString file = dir.filePath(u"k.sqlite"_s);
    SilentFrontEnd frontEnd;
    // A drill that judges while an answer is shown, ends its set on the last
    // problem and carries on after the score with a new set.
    kit::Drill drill(frontEnd,
                     {.judgeWhileShown = true,
                      .endCheck = kit::DrillRules::EndCheck::OnLastProblem,
                      .show = kit::DrillRules::Show::EndsPastLast,
                      .score = [](const kit::Counters &c, qint32) { return kit::rate(c.seikaisu, c.mondaimax); },
                      .afterScore = kit::DrillRules::AfterScore::CarryOn,
                      .afterScoreLeaves = {.numberToOne = true, .rightCleared = true}});
    QString typed;
    drill.setDescribe([&] { return kit::Drill::Shown{u"たしざん"_s, u"3＋4＝"_s, typed}; });
    {
        Recorder recorder(file, spool.path(), kWriter);
        DrillRecords records(recorder, u"permo7"_s, drill);
        records.setChild(Child{u"3-1"_s, 7, u"なかの　さき"_s});
        drill.start(2);
        typed = u"8"_s;
        drill.wrong(u"ちがうよ"_s);
        typed = u"7"_s;
        drill.right(u"せいかい"_s);
        drill.next();
        drill.showSolution();
        QCOMPARE(drill.right(u"せいかい"_s), kit::Drill::Step::SetOver); // scored 0, carried on
        // Another child takes over in the middle of a set: that set is not theirs.
        drill.right(u"せいかい"_s);
        records.setChild(Child{u"3-1"_s, 8, u"にしだ　ゆう"_s});
        drill.next();
        QCOMPARE(drill.right(u"せいかい"_s), kit::Drill::Step::SetOver);
        // Carried on after the score: the problem on the screen opens the
        // next child's set.
        drill.right(u"せいかい"_s);
        drill.next();
        QCOMPARE(drill.right(u"せいかい"_s), kit::Drill::Step::SetOver);
        records.printed(u"たしざん"_s, 10, 35);
        QVERIFY(recorder.waitDelivered(10000));
    }
    // Four judged answers and the answer shown, which counts as missed for the teacher.
    QCOMPARE(rows(file, u"answers"_s, u"child_number = 7"_s), 5);
    QCOMPARE(rows(file, u"answers"_s, u"child_number = 7 AND judgement = 'shown' AND typed IS NULL AND first_try = 0 "
                                        "AND problem_number = 2 AND set_id IS NOT NULL"_s), 1);
    QCOMPARE(rows(file, u"answers"_s, u"child_number = 8"_s), 3);
    QCOMPARE(rows(file, u"answers"_s, u"child_number = 7 AND judgement = 'wrong' AND typed = '8' AND first_try = 1 "
                                        "AND problem = '3＋4＝' AND kind = 'たしざん' AND program = 'permo7'"_s), 1);
    // Right after a miss, after the answer shown, and on the problem carried on
    // after the score, which stays missed.
    QCOMPARE(rows(file, u"answers"_s, u"child_number = 7 AND judgement = 'right' AND first_try = 0"_s), 3);
    QCOMPARE(rows(file, u"sets"_s, u"child_number = 7 AND score = 0 AND problem_count = 2 AND first_try_right = 0 "
                                     "AND answers_shown = 1 AND child_name = 'なかの　さき'"_s), 1);
    QCOMPARE(rows(file, u"sets"_s, u"child_number = 7"_s), 1);
    QCOMPARE(rows(file, u"sets"_s, u"child_number = 8 AND score = 100"_s), 1);
    QCOMPARE(rows(file, u"answers"_s, u"set_id IS NULL"_s), 1);
    QCOMPARE(rows(file, u"prints"_s, u"kind = 'たしざん' AND problem_count = 10 AND copies = 35"_s), 1);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
