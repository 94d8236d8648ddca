// The store failing under a drill that keeps going: a driver process adds
// records at a child's steady pace through a real Recorder, timing each add(),
// while the PostgreSQL server is stopped (and its address then does not answer
// at all) and started again, hangs (every server process stopped with
// SIGSTOP), or the SQLite file's folder becomes read-only and writable again;
// a program closed while the store is down leaves its records in the spool
// for the next start; a program killed (kill -9) while both cores are busy
// loses nothing it added more than 50 ms before; a record the store will never
// take is set aside without holding up the others; a limit on the size of a
// file the program may write costs no record. Every record must arrive exactly
// once, and no add() may keep the drill waiting.
#include "recordstest.h"

#include "kit/records/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <random>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kit::records;
using recordstest::Driver;
using recordstest::PgCluster;

namespace {

// add() only queues the record; one that takes long means the drill waited
// for the disk or the network (a server that does not answer holds the
// sender's connect for 5 s, as below). 50 ms is far above a queue push even
// on a loaded 2-core machine, and far below any such wait.
constexpr qint64 kSlowestAddUs = 50000;

// A socket at a server's address that takes connections and never answers,
// as a hung server or a machine gone from the network leaves a client waiting
// for its reply until the connect timeout.
class SilentSocket {
public:
    explicit SilentSocket(const QString &path) : m_path(QFile::encodeName(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || size_t(m_path.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 64) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentSocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    bool listening() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool touch(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

// A driver adding one answer every 20 ms (a set record after every 40) until
// the file `enough` appears; the sender retries quickly.
QStringList steadySession(const QString &url, const QTemporaryDir &dir)
{
    return {u"--store"_s, url, u"--spool"_s, dir.filePath(u"spool"_s), u"--machine"_s, u"pc01"_s,
            u"--until"_s, dir.filePath(u"enough"_s), u"--interval-ms"_s, u"20"_s, u"--per-set"_s, u"40"_s,
            u"--ids"_s, dir.filePath(u"ids"_s), u"--retry"_s, u"100,1000"_s, u"--wait-ms"_s, u"60000"_s};
}

} // namespace

class TestRecordsFaults : public QObject {
    Q_OBJECT
private slots:
    void serverStoppedMidSession();
    void folderReadOnlyMidSession();
    void spoolSurvivesClosedProgram_data();
    void spoolSurvivesClosedProgram();
    void serverHungMidSession();
    void killedWhileBothCoresAreBusy_data();
    void killedWhileBothCoresAreBusy();
    void recordTheStoreWillNotTakeIsSetAside_data();
    void recordTheStoreWillNotTakeIsSetAside();
    void fileSizeLimitCostsNoRecord();

private:
    void finishSession(Driver &driver, const QString &url, const QTemporaryDir &dir);
};

// Ends a steady session and checks what it left: everything delivered exactly
// once after the fault, and never an add() that kept the drill waiting.
void TestRecordsFaults::finishSession(Driver &driver, const QString &url, const QTemporaryDir &dir)
{
    QVERIFY(touch(dir.filePath(u"enough"_s)));
    const int code = driver.finish(90000);
    QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(driver.lines().join(u" | "_s), driver.errors())));
    // The sender found the store gone and then back.
    const QStringList lines = driver.lines();
    const auto down = std::find_if(lines.cbegin(), lines.cend(),
                                   [](const QString &l) { return l.startsWith("status unreachable"_L1); });
    QVERIFY2(std::find_if(down, lines.cend(), [](const QString &l) { return l.startsWith("status open"_L1); }) !=
                 lines.cend(),
             qPrintable(lines.join(u" | "_s)));

    const QStringList made = recordstest::readIds(dir.filePath(u"ids"_s));
    QCOMPARE(recordstest::exactlyOnce(url, made), QString());
    QCOMPARE(driver.value(u"delivered"_s), made.size());
    const qint64 slowest = driver.value(u"slowest-add-us"_s);
    QVERIFY2(slowest >= 0 && slowest < kSlowestAddUs,
             qPrintable(u"the slowest add() took %1 µs"_s.arg(slowest)));
    qInfo("%lld records, the slowest add() %.2f ms", qlonglong(made.size()), slowest / 1000.0);
}

void TestRecordsFaults::serverStoppedMidSession()
{
    PgCluster cluster;
    REQUIRE_PG_CLUSTER(cluster);
    const QString db = u"permo_faults"_s;
    QCOMPARE(cluster.freshDatabase(db), QString());
    const QString teacher = cluster.url(u"permo_teacher"_s, db);
    {
        Store made(teacher, Store::Role::Teacher);
        QCOMPARE(made.open(), Store::Status::Open);
    }
    QTemporaryDir dir;
    Driver driver(steadySession(cluster.url(u"permo_drill"_s, db), dir));
    QVERIFY2(waitUntil([&] { return recordstest::rowCount(teacher, u"answers"_s) >= 20; }, 30000),
             qPrintable(driver.lines().join(u" | "_s) + driver.errors()));

    // The server goes away in the middle of the session (and comes back
    // whatever happens next, for the tests after this one). Then its address
    // stops answering altogether: the sender waits out its connect timeout.
    const int before = recordstest::rowCount(teacher, u"answers"_s);
    auto restart = qScopeGuard([&] { cluster.startServer(); });
    QCOMPARE(cluster.stopServer(), QString());
    QVERIFY2(driver.waitForLine(u"status unreachable"_s, 20000), qPrintable(driver.lines().join(u" | "_s)));
    {
        SilentSocket silent(cluster.socket + u"/.s.PGSQL.5432"_s);
        QVERIFY(silent.listening());
        QVERIFY2(driver.waitForLine(u"timeout expired"_s, 20000), qPrintable(driver.lines().join(u" | "_s)));
    }
    QCOMPARE(cluster.startServer(), QString());
    restart.dismiss();
    QThread::msleep(1000);

    finishSession(driver, teacher, dir);
    if (QTest::currentTestFailed())
        return;
    // Records were made while the server was down, not only before and after.
    QVERIFY(recordstest::rowCount(teacher, u"answers"_s) > before + 50);
}

void TestRecordsFaults::folderReadOnlyMidSession()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"class"_s);
    const QString file = folder + u"/records.sqlite"_s;
    QVERIFY(QDir().mkpath(folder));
    {
        Store made(file, Store::Role::Teacher);
        QCOMPARE(made.open(), Store::Status::Open);
    }
    // Root writes through any folder's rights: as root the drill runs as
    // nobody, and everything it uses is nobody's.
    QVERIFY(QDir().mkpath(dir.filePath(u"spool"_s)));
    QVERIFY(recordstest::giveToUnprivileged(dir.path()));
    Driver driver(steadySession(file, dir), true);
    QVERIFY2(waitUntil([&] { return recordstest::rowCount(file, u"answers"_s) >= 20; }, 30000),
             qPrintable(driver.lines().join(u" | "_s) + driver.errors()));

    const QFileDevice::Permissions writable = QFile::permissions(folder);
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    auto restore = qScopeGuard([&] { QFile::setPermissions(folder, writable); });
    QVERIFY(QFile::setPermissions(folder, readOnly));
    QVERIFY2(driver.waitForLine(u"status unreachable"_s, 20000), qPrintable(driver.lines().join(u" | "_s)));
    // Nothing reaches the file while its folder is read-only.
    const int during = recordstest::rowCount(file, u"answers"_s);
    QThread::msleep(1000);
    QCOMPARE(recordstest::rowCount(file, u"answers"_s), during);
    QVERIFY(QFile::setPermissions(folder, writable));
    restore.dismiss();
    QThread::msleep(1000);

    finishSession(driver, file, dir);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(recordstest::rowCount(file, u"answers"_s) > during);
}

void TestRecordsFaults::spoolSurvivesClosedProgram_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("postgresql") << true;
    QTest::newRow("sqlite") << false;
}

void TestRecordsFaults::spoolSurvivesClosedProgram()
{
    QFETCH(bool, postgres);
    PgCluster cluster;
    QTemporaryDir dir;
    QString teacher, drill;
    const QString share = dir.filePath(u"share"_s);
    if (postgres) {
        REQUIRE_PG_CLUSTER(cluster);
        QCOMPARE(cluster.freshDatabase(u"permo_spool"_s), QString());
        teacher = cluster.url(u"permo_teacher"_s, u"permo_spool"_s);
        drill = cluster.url(u"permo_drill"_s, u"permo_spool"_s);
    } else {
        // The class's shared folder, which is not always there.
        QVERIFY(QDir().mkpath(share));
        teacher = drill = share + u"/records.sqlite"_s;
    }
    {
        Store made(teacher, Store::Role::Teacher);
        QCOMPARE(made.open(), Store::Status::Open);
    }

    // The store goes away: the server stopped, the shared folder gone.
    auto back = qScopeGuard([&] {
        if (postgres)
            cluster.startServer();
        else
            QDir().rename(share + u".away"_s, share);
    });
    if (postgres)
        QCOMPARE(cluster.stopServer(), QString());
    else
        QVERIFY(QDir().rename(share, share + u".away"_s));

    const QString spool = dir.filePath(u"spool"_s);
    const auto session = [&](int answers, const QString &ids, int waitMs) {
        return QStringList{u"--store"_s, drill, u"--spool"_s, spool, u"--machine"_s, u"pc01"_s,
                           u"--answers"_s, QString::number(answers), u"--per-set"_s, u"10"_s,
                           u"--ids"_s, dir.filePath(ids), u"--retry"_s, u"100,500"_s,
                           u"--wait-ms"_s, QString::number(waitMs)};
    };
    // A program adds 33 records and is closed while the store is down.
    {
        Driver first(session(30, u"first.ids"_s, 1500));
        QCOMPARE(first.finish(60000), 3);
        QVERIFY2(first.waitForLine(u"status unreachable"_s, 0), qPrintable(first.lines().join(u" | "_s)));
        QCOMPARE(first.value(u"delivered"_s), 0);
    }
    QStringList firstIds = recordstest::readIds(dir.filePath(u"first.ids"_s));
    QCOMPARE(firstIds.size(), 33);
    firstIds.sort();
    QCOMPARE(recordstest::spooledIds(spool), firstIds);

    if (postgres)
        QCOMPARE(cluster.startServer(), QString());
    else
        QVERIFY(QDir().rename(share + u".away"_s, share));
    back.dismiss();

    // The next start delivers them, with its own.
    Driver second(session(10, u"second.ids"_s, 60000));
    const int code = second.finish(90000);
    QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(second.lines().join(u" | "_s), second.errors())));
    const QStringList secondIds = recordstest::readIds(dir.filePath(u"second.ids"_s));
    QCOMPARE(secondIds.size(), 11);
    QCOMPARE(second.value(u"delivered"_s), 44);
    QCOMPARE(recordstest::exactlyOnce(teacher, firstIds + secondIds), QString());
    QCOMPARE(recordstest::spooledIds(spool), QStringList());
}

// A store named by the test row: a fresh PostgreSQL database (as the teacher
// and as the drills' role), or a SQLite file in `dir`, made as the teacher's
// view makes it.
struct TestStore {
    QString teacher;
    QString drill;
};

static bool makeStore(bool postgres, const QString &db, const QTemporaryDir &dir, TestStore *store,
                      PgCluster *cluster)
{
    if (postgres) {
        const QString fresh = cluster->freshDatabase(db);
        if (!fresh.isEmpty()) {
            qWarning("%s", qPrintable(fresh));
            return false;
        }
        store->teacher = cluster->url(u"permo_teacher"_s, db);
        store->drill = cluster->url(u"permo_drill"_s, db);
    } else {
        if (!QDir().mkpath(dir.filePath(u"class"_s)))
            return false;
        store->teacher = store->drill = dir.filePath(u"class/records.sqlite"_s);
    }
    Store made(store->teacher, Store::Role::Teacher);
    return made.open() == Store::Status::Open;
}

// The server hangs in the middle of a session: it takes connections and
// never answers, and a connection it had stays open without a reply. The
// drill goes on adding answers; each must be in the spool on disk within a
// second, and the program, closed during the hang, must end within 2 s. The
// next start after the thaw delivers everything, once. (A school's hang can
// last minutes; 20 s is well past every timeout in play: the writer's
// connect timeout of 5 s and the Recorder's deadline for a writer of 10 s.)
void TestRecordsFaults::serverHungMidSession()
{
    PgCluster cluster;
    REQUIRE_PG_CLUSTER(cluster);
    QTemporaryDir dir;
    TestStore store;
    QVERIFY(makeStore(true, u"permo_hung"_s, dir, &store, &cluster));
    const QString spool = dir.filePath(u"spool"_s);
    Driver driver({u"--store"_s, store.drill, u"--spool"_s, spool, u"--machine"_s, u"pc01"_s, u"--until"_s,
                   dir.filePath(u"enough"_s), u"--interval-ms"_s, u"200"_s, u"--per-set"_s, u"10"_s, u"--ids"_s,
                   dir.filePath(u"ids"_s), u"--retry"_s, u"100,1000"_s, u"--wait-ms"_s, u"0"_s,
                   u"--print-added"_s});
    QVERIFY2(waitUntil([&] { return recordstest::rowCount(store.teacher, u"answers"_s) >= 5; }, 30000),
             qPrintable(driver.lines().join(u" | "_s) + driver.errors()));

    constexpr qint64 kFreezeMs = 20000;
    constexpr qint64 kQuitAfterMs = 14000;
    const qint64 frozenAt = recordstest::monotonicMs();
    auto thaw = qScopeGuard([&] { cluster.thaw(); });
    QCOMPARE(cluster.freeze(), QString());
    qint64 quitMs = -1;
    int exitCode = -3;
    QStringList notSpooled;
    while (recordstest::monotonicMs() - frozenAt < kFreezeMs) {
        driver.pump(200);
        // Every answer added during the hang, a second or more ago, is on disk.
        const qint64 now = recordstest::monotonicMs();
        const QStringList spooled = recordstest::spooledIds(spool);
        for (const auto &[id, at] : driver.added())
            if (at >= frozenAt && at <= now - 1000 && !std::binary_search(spooled.cbegin(), spooled.cend(), id) &&
                !notSpooled.contains(id))
                notSpooled << id;
        if (quitMs < 0 && now - frozenAt >= kQuitAfterMs) {
            QElapsedTimer quitting;
            quitting.start();
            QVERIFY(touch(dir.filePath(u"enough"_s)));
            exitCode = driver.finish(10000);
            quitMs = quitting.elapsed();
        }
    }
    // All it added is on disk when it has ended.
    for (const auto &[id, at] : driver.added())
        if (at >= frozenAt && !recordstest::spooledIds(spool).contains(id) && !notSpooled.contains(id))
            notSpooled << id;
    QCOMPARE(cluster.thaw(), QString());
    thaw.dismiss();

    qsizetype during = 0;
    for (const auto &added : driver.added())
        during += added.second >= frozenAt;
    const QStringList closed = driver.lines().filter(u"closed in"_s);
    qInfo("FIGURE hung server: %lld answers added during the hang, %lld not in the spool within 1 s; "
          "ended %lld ms after being told (exit %d), Recorder's destructor: %s; add() to fdatasync done: "
          "median %.2f ms, max %.2f ms",
          qlonglong(during), qlonglong(notSpooled.size()), quitMs, exitCode, qPrintable(closed.value(0)),
          driver.value(u"spool-median-us"_s) / 1000.0, driver.value(u"spool-max-us"_s) / 1000.0);
    QVERIFY2(notSpooled.isEmpty(), qPrintable(u"%1 answers added during the hang were not in the spool within a "
                                               "second, e.g. %2"_s.arg(notSpooled.size()).arg(notSpooled.value(0))));
    QVERIFY(during >= 30);
    QVERIFY2(exitCode == 0 || exitCode == 3, qPrintable(u"exit %1: %2"_s.arg(exitCode).arg(driver.errors())));
    QVERIFY2(quitMs >= 0 && quitMs < 2000, qPrintable(u"the program took %1 ms to close"_s.arg(quitMs)));

    // The next start, with the server back, delivers everything.
    Driver next({u"--store"_s, store.drill, u"--spool"_s, spool, u"--machine"_s, u"pc01"_s, u"--answers"_s,
                 u"0"_s, u"--retry"_s, u"100,1000"_s, u"--wait-ms"_s, u"60000"_s});
    const int code = next.finish(90000);
    QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(next.lines().join(u" | "_s), next.errors())));
    QCOMPARE(recordstest::exactlyOnce(store.teacher, recordstest::readIds(dir.filePath(u"ids"_s))), QString());
    QCOMPARE(recordstest::spooledIds(spool), QStringList());
}

void TestRecordsFaults::killedWhileBothCoresAreBusy_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("postgresql") << true;
    QTest::newRow("sqlite") << false;
}

// Both cores busy with work of normal priority (a class machine running
// something heavy beside the drill), one drill adding at a child's pace and
// one at 100 answers a second, both killed (kill -9, a power cut as far as
// the program can tell) at a moment: the next start delivers every answer
// added more than 50 ms before the kill.
void TestRecordsFaults::killedWhileBothCoresAreBusy()
{
    QFETCH(bool, postgres);
    PgCluster cluster;
    if (postgres)
        REQUIRE_PG_CLUSTER(cluster);
    QTemporaryDir dir;
    TestStore store;
    QVERIFY(makeStore(postgres, u"permo_killed"_s, dir, &store, &cluster));

    recordstest::BusyLoops busy(2);
    QVERIFY(busy.running());
    const QStringList paces{u"300"_s, u"10"_s};
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 0; i < paces.size(); ++i)
        drivers.push_back(std::make_unique<Driver>(QStringList{
            u"--store"_s, store.drill, u"--spool"_s, dir.filePath(u"spool%1"_s.arg(i)), u"--machine"_s,
            u"pc%1"_s.arg(i), u"--answers"_s, u"100000"_s, u"--interval-ms"_s, paces.at(i), u"--per-set"_s,
            u"10"_s, u"--retry"_s, u"100,1000"_s, u"--print-added"_s}));
    // And one that ends by itself, to tell how long records took to reach
    // the disk (add() to fdatasync done) on the busy machine.
    Driver measured({u"--store"_s, store.drill, u"--spool"_s, dir.filePath(u"spool-measured"_s), u"--machine"_s,
                     u"pc9"_s, u"--answers"_s, u"250"_s, u"--interval-ms"_s, u"10"_s, u"--wait-ms"_s, u"0"_s});
    for (const auto &d : drivers)
        QVERIFY2(d->waitForLine(u"ready"_s, 30000), qPrintable(d->errors()));

    std::mt19937 random(std::random_device{}());
    const qint64 runMs = 3000 + std::uniform_int_distribution<int>(0, 2000)(random);
    const qint64 start = recordstest::monotonicMs();
    while (recordstest::monotonicMs() - start < runMs)
        for (const auto &d : drivers)
            d->pump(20);
    const qint64 killedAt = recordstest::monotonicMs();
    for (const auto &d : drivers)
        d->kill();
    QVERIFY2(measured.finish(30000) >= 0, qPrintable(measured.errors()));
    const qint64 medianUs = measured.value(u"spool-median-us"_s), maxUs = measured.value(u"spool-max-us"_s);
    qInfo("FIGURE both cores busy, %s: add() to fdatasync done over %lld records: median %.2f ms, max %.2f ms",
          QTest::currentDataTag(), measured.value(u"spooled"_s), medianUs / 1000.0, maxUs / 1000.0);
    QVERIFY(measured.value(u"spooled"_s) >= 250);
    QVERIFY2(medianUs >= 0 && medianUs < 50000, qPrintable(measured.lines().join(u" | "_s)));

    // The next start of each delivers what the killed one left.
    for (int i = 0; i < paces.size(); ++i) {
        Driver next({u"--store"_s, store.drill, u"--spool"_s, dir.filePath(u"spool%1"_s.arg(i)), u"--machine"_s,
                     u"pc%1"_s.arg(i), u"--answers"_s, u"0"_s, u"--retry"_s, u"100,1000"_s, u"--wait-ms"_s,
                     u"60000"_s});
        const int code = next.finish(90000);
        QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(next.lines().join(u" | "_s), next.errors())));
    }
    QVERIFY(busy.running());

    QString error;
    QMap<QString, int> stored = recordstest::storedIds(store.teacher, u"answers"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QMap<QString, int> sets = recordstest::storedIds(store.teacher, u"sets"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (auto it = sets.cbegin(); it != sets.cend(); ++it)
        stored[it.key()] += it.value();
    for (int i = 0; i < paces.size(); ++i) {
        const auto added = drivers[i]->added();
        QStringList lost;
        qsizetype older = 0;
        for (const auto &[id, at] : added) {
            QVERIFY2(stored.value(id) <= 1, qPrintable(id));
            if (at < killedAt - 50) {
                ++older;
                if (!stored.contains(id))
                    lost << id;
            }
        }
        qInfo("FIGURE kill -9, both cores busy, %s, one answer every %s ms: %lld added more than 50 ms "
              "before the kill, %lld of them lost; %lld added in all",
              QTest::currentDataTag(), qPrintable(paces.at(i)), qlonglong(older), qlonglong(lost.size()),
              qlonglong(added.size()));
        QVERIFY(older >= 5);
        QVERIFY2(lost.isEmpty(), qPrintable(u"%1 answers lost, e.g. %2"_s.arg(lost.size()).arg(lost.value(0))));
    }
}

void TestRecordsFaults::recordTheStoreWillNotTakeIsSetAside_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QByteArray>("poison");
    // A number beyond the store's INTEGER: add() clamps what a drill makes, so
    // such a line comes only from elsewhere (another version, a damaged disk).
    const QByteArray outOfRange = R"({"table":"answers","id":"poison-1","answered_at":"2026-12-13T10:00:00.000Z",)"
                                  R"("program":"permo7","judgement":"right","first_try":1,"ms":2200000000})";
    // Half of a UTF-16 pair: no text a store can hold.
    const QByteArray brokenText = R"({"table":"answers","id":"poison-1","answered_at":"2026-12-13T10:00:00.000Z",)"
                                  R"("program":"permo7","judgement":"right","first_try":1,"typed":"1\ud800"})";
    QTest::newRow("postgresql out-of-range") << true << outOfRange;
    QTest::newRow("postgresql broken-text") << true << brokenText;
    QTest::newRow("sqlite out-of-range") << false << outOfRange;
    QTest::newRow("sqlite broken-text") << false << brokenText;
}

// A spool file left by a program that ended holds good records and one the
// store will never take. The good ones arrive, the bad one is kept aside in
// set-aside.jsonl (and counted), and records made later are not held up.
void TestRecordsFaults::recordTheStoreWillNotTakeIsSetAside()
{
    QFETCH(bool, postgres);
    QFETCH(QByteArray, poison);
    PgCluster cluster;
    if (postgres)
        REQUIRE_PG_CLUSTER(cluster);
    QTemporaryDir dir;
    TestStore store;
    QVERIFY(makeStore(postgres, u"permo_poison"_s, dir, &store, &cluster));

    const QString spool = dir.filePath(u"spool"_s);
    QVERIFY(QDir().mkpath(spool));
    QFile orphan(spool + u"/5b0c1f6e-0000-4000-8000-000000000001.jsonl"_s);
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    QStringList good;
    for (int i = 1; i <= 4; ++i) {
        const QString id = u"good-%1"_s.arg(i);
        good << id;
        orphan.write(u"{\"table\":\"answers\",\"id\":\"%1\",\"answered_at\":\"2026-12-13T10:00:0%2.000Z\","
                     "\"program\":\"permo7\",\"judgement\":\"right\",\"first_try\":1,\"ms\":1500}\n"_s.arg(id).arg(i)
                         .toUtf8());
        if (i == 2)
            orphan.write(poison + '\n');
    }
    orphan.close();

    Driver driver({u"--store"_s, store.drill, u"--spool"_s, spool, u"--machine"_s, u"pc01"_s, u"--answers"_s,
                   u"10"_s, u"--per-set"_s, u"5"_s, u"--ids"_s, dir.filePath(u"ids"_s), u"--retry"_s,
                   u"100,1000"_s, u"--wait-ms"_s, u"60000"_s});
    const int code = driver.finish(90000);
    QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(driver.lines().join(u" | "_s), driver.errors())));
    QCOMPARE(driver.value(u"set-aside"_s), 1);
    QCOMPARE(driver.value(u"delivered"_s), 4 + 12);
    QCOMPARE(recordstest::exactlyOnce(store.teacher, recordstest::readIds(dir.filePath(u"ids"_s)) + good), QString());
    QCOMPARE(recordstest::spooledIds(spool), QStringList());
    QFile aside(spool + u"/set-aside.jsonl"_s);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), poison + '\n');
    // The teacher sees that this machine set a record aside.
    QString error;
    const QList<QStringList> noted =
        recordstest::select(store.teacher, u"SELECT sum(set_aside) FROM deliveries"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(noted, QList<QStringList>{{u"1"_s}});
}

// The program may write no file larger than 60 KB (a limit an administrator
// set, or a disk quota of the same effect): a spool that reaches it must not
// end the program (SIGXFSZ), and the records it could not write wait in
// memory and are delivered.
void TestRecordsFaults::fileSizeLimitCostsNoRecord()
{
    PgCluster cluster;
    REQUIRE_PG_CLUSTER(cluster);
    QTemporaryDir dir;
    TestStore store;
    QVERIFY(makeStore(true, u"permo_limit"_s, dir, &store, &cluster));
    Driver driver({u"--store"_s, store.drill, u"--spool"_s, dir.filePath(u"spool"_s), u"--machine"_s, u"pc01"_s,
                   u"--answers"_s, u"400"_s, u"--per-set"_s, u"40"_s, u"--file-limit"_s, u"61440"_s, u"--ids"_s,
                   dir.filePath(u"ids"_s), u"--retry"_s, u"100,1000"_s, u"--wait-ms"_s, u"60000"_s});
    const int code = driver.finish(90000);
    QVERIFY2(code == 0, qPrintable(u"%1: %2 %3"_s.arg(code).arg(driver.lines().join(u" | "_s), driver.errors())));
    const QStringList made = recordstest::readIds(dir.filePath(u"ids"_s));
    QCOMPARE(made.size(), 410);
    QCOMPARE(recordstest::exactlyOnce(store.teacher, made), QString());
}

QTEST_GUILESS_MAIN(TestRecordsFaults)
#include "tst_records_faults.moc"
