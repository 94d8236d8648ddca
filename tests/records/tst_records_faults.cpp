// The store failing under a drill that keeps going: a driver process adds
// records at a child's steady pace through a real Recorder, timing each add(),
// while the PostgreSQL server is stopped (and its address then does not answer
// at all) and started again, or the SQLite file's folder becomes read-only and
// writable again; and a program closed while the store is down leaves its
// records in the spool for the next start. Every record must arrive exactly
// once, and no add() may keep the drill waiting.
#include "recordstest.h"

#include "kit/store.h"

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

// The ids of the records in the spool files of a folder.
QStringList spooledIds(const QString &folder)
{
    QStringList ids;
    for (const QFileInfo &f : QDir(folder).entryInfoList({u"*.jsonl"_s}, QDir::Files)) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {u"unreadable: "_s + f.filePath()};
        while (!file.atEnd())
            ids << QJsonDocument::fromJson(file.readLine()).object().value("id"_L1).toString();
    }
    ids.sort();
    return ids;
}

} // namespace

class TestRecordsFaults : public QObject {
    Q_OBJECT
private slots:
    void serverStoppedMidSession();
    void folderReadOnlyMidSession();
    void spoolSurvivesClosedProgram_data();
    void spoolSurvivesClosedProgram();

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
    QCOMPARE(spooledIds(spool), firstIds);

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
    QCOMPARE(spooledIds(spool), QStringList());
}

QTEST_GUILESS_MAIN(TestRecordsFaults)
#include "tst_records_faults.moc"
