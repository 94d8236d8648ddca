/*
 * Shared helpers for the record tests, built on real processes and a real server. PgCluster runs
 * SQL on short-lived connections of its own, rebuilds a database with psql and the records SQL
 * file, stops and starts the server through the cluster script, and freezes or thaws it by
 * signalling the postmaster and its children found in /proc. The store readers open a teacher
 * Store per query and compare the ids found there with the ids the drivers made. Driver wraps one
 * records_driver process and cuts its stdout into whole lines in m_lines. Every public reader
 * calls read() first, so its parsing sees everything written so far.
 */
#include "recordstest.h"

#include "kit/records/store.h"

#include <QAtomicInt>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace recordstest {

namespace {

// Decides whether drivers must drop to nobody and whether folders need to be handed over to that
// user.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QString serverBin()
{
    // PG_BIN in the environment overrides the folder fixed at build time.
    return qEnvironmentVariable("PG_BIN", QStringLiteral(RECORDS_PG_BIN));
}

// Returns an empty string on success and a message otherwise. Channels are merged so that the
// failure message also carries stderr.
QString runScript(const QStringList &arguments, int ms)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(arguments.first(), arguments.mid(1));
    // A process that overruns is killed and reaped, so it cannot outlive the call.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return u"%1 did not end within %2 ms"_s.arg(arguments.join(u' ')).arg(ms);
    }
    // A crash counts as a failure even when the exit code happens to be 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"%1 failed (%2): %3"_s.arg(arguments.join(u' ')).arg(p.exitCode()).arg(QString::fromUtf8(p.readAll()));
    return {};
}

} // namespace

QString PgCluster::url(const QString &role, const QString &db) const
{
    return u"postgresql:///%1?host=%2&user=%3"_s.arg(db.isEmpty() ? database : db, socket, role);
}

QString PgCluster::exec(const QString &sql, const QString &db, QList<QStringList> *rows, const QString &role) const
{
    // QSqlDatabase needs a distinct connection name for each connection; the atomic counter keeps
    // names unique even when threads call this at once.
    static QAtomicInt serial;
    const QString name = u"cluster-%1"_s.arg(serial.fetchAndAddRelaxed(1));
    QString error;
    if (rows)
        rows->clear();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        c.setHostName(socket);
        c.setUserName(role);
        c.setDatabaseName(db);
        if (!c.open()) {
            error = c.lastError().text();
        } else {
            QSqlQuery q(c);
            if (!q.exec(sql))
                error = sql + u": "_s + q.lastError().text();
            // After a failed exec, next() returns false, so rows stays empty.
            while (rows && q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                rows->append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QString PgCluster::freshDatabase(const QString &db) const
{
    // FORCE ends sessions still connected to the database; without it, the drop fails while any
    // client holds a connection.
    const QString dropped = exec(u"DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)"_s.arg(db));
    if (!dropped.isEmpty())
        return dropped;
    // -X skips any psqlrc so only the SQL file runs; the -v pairs set the variables that file
    // reads.
    return runScript({serverBin() + u"/psql"_s, u"-X"_s, u"-q"_s, u"-h"_s, socket, u"-U"_s, u"postgres"_s,
                      u"-d"_s, u"postgres"_s, u"-v"_s, u"teacher_password="_s, u"-v"_s, u"drill_password="_s,
                      u"-v"_s, u"database="_s + db, u"-f"_s, QStringLiteral(RECORDS_SQL_FILE)},
                     60000);
}

QString PgCluster::stopServer() const
{
    return runScript({u"bash"_s, QStringLiteral(RECORDS_CLUSTER_SCRIPT), u"server-stop"_s, socket}, 90000);
}

QString PgCluster::startServer() const
{
    return runScript({u"bash"_s, QStringLiteral(RECORDS_CLUSTER_SCRIPT), u"server-start"_s, socket}, 90000);
}

namespace {

// The postmaster's process id (the first line of postmaster.pid) and the
// processes it started, from /proc.
QList<pid_t> serverProcesses(const QString &socket, QString *error)
{
    // postmaster.pid lives in the data folder inside the socket folder.
    QFile pidFile(socket + u"/data/postmaster.pid"_s);
    if (!pidFile.open(QIODevice::ReadOnly)) {
        *error = u"no postmaster.pid in %1/data"_s.arg(socket);
        return {};
    }
    // Junk on the first line converts to 0 and is rejected below.
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0) {
        *error = u"postmaster.pid names no process"_s;
        return {};
    }
    QList<pid_t> pids{postmaster};
    // Only direct children of the postmaster are collected, by parent id.
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        // Cutting past the last ")" and its space leaves "state ppid ..."; for "42 (postgres: a)
        // b) S 17 ..." this gives ["S","17",...], so index 1 is the parent.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toInt() == postmaster)
            pids << pid;
    }
    return pids;
}

QString signalServer(const QString &socket, int signal)
{
    QString error;
    const QList<pid_t> pids = serverProcesses(socket, &error);
    // A read error from serverProcesses stays unless a failed kill replaces it; when several kills
    // fail, the last one's error is returned.
    for (pid_t pid : pids)
        if (::kill(pid, signal) != 0 && errno != ESRCH) // one that ended since is no matter
            error = u"kill %1: %2"_s.arg(pid).arg(QString::fromLocal8Bit(::strerror(errno)));
    return error;
}

} // namespace

QString PgCluster::freeze() const
{
    return signalServer(socket, SIGSTOP);
}

QString PgCluster::thaw() const
{
    return signalServer(socket, SIGCONT);
}

qint64 monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The result is sorted so it can be compared directly with other sorted id lists.
QStringList spooledIds(const QString &folder, int *unreadable)
{
    QStringList ids;
    int bad = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList({u"*.jsonl"_s}, QDir::Files)) {
        if (f.fileName() == "set-aside.jsonl"_L1)
            continue;
        QFile file(f.filePath());
        // An unreadable file yields a one-entry list holding the message, which will not match any
        // list of real ids.
        if (!file.open(QIODevice::ReadOnly))
            return {u"unreadable: "_s + f.filePath()};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // A torn or invalid line parses to an empty object, so its id is empty and it is
            // counted as bad.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("id"_L1).toString().isEmpty())
                ++bad;
            else
                ids << o.value("id"_L1).toString();
        }
    }
    ids.sort();
    if (unreadable)
        *unreadable = bad;
    return ids;
}

BusyLoops::BusyLoops(int count)
{
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        // The loop is the process itself (kill() ends it, where a wrapper such
        // as timeout would leave it running); it dies with this test, and ends
        // by itself after five minutes in any case.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p->start(u"bash"_s, {u"-c"_s, u"while (( SECONDS < 300 )); do :; done"_s});
        // Waiting for the start lets running() be checked straight after construction.
        p->waitForStarted();
        m_loops.push_back(std::move(p));
    }
}

BusyLoops::~BusyLoops()
{
    for (const auto &p : m_loops) {
        p->kill();
        p->waitForFinished();
    }
}

bool BusyLoops::running() const
{
    for (const auto &p : m_loops)
        if (p->state() != QProcess::Running)
            return false;
    return true;
}

std::optional<PgCluster> findCluster(QString *why, bool *skip)
{
    *skip = false;
    const QString bin = serverBin();
    // The test is skipped only when the binary is missing and CI is unset; otherwise each step
    // below reports a failure.
    if (!QFileInfo(bin + u"/postgres"_s).isExecutable() && qEnvironmentVariableIsEmpty("CI")) {
        *skip = true;
        *why = u"PostgreSQL 15 is not installed (%1/postgres is missing): install postgresql-15 "
               "(tools/install-deps.sh test) to run this test"_s.arg(bin);
        return std::nullopt;
    }
    PgCluster c{qEnvironmentVariable("PERMO_PG_SOCKET"), qEnvironmentVariable("PERMO_PG_DATABASE", u"permo"_s)};
    if (c.socket.isEmpty()) {
        *why = u"PERMO_PG_SOCKET is not set: run this test through CTest, which starts the "
               "cluster (tools/pg-test-cluster.sh start DIR, then PERMO_PG_SOCKET=DIR)"_s;
        return std::nullopt;
    }
    // The socket file carries the default port, 5432.
    if (!QFileInfo::exists(c.socket + u"/.s.PGSQL.5432"_s)) {
        *why = u"no PostgreSQL server has its socket in %1 (the cluster was not started)"_s.arg(c.socket);
        return std::nullopt;
    }
    // A trivial query proves the server accepts connections and answers.
    const QString error = c.exec(u"SELECT 1"_s);
    if (!error.isEmpty()) {
        *why = u"the PostgreSQL server in %1 does not answer: %2"_s.arg(c.socket, error);
        return std::nullopt;
    }
    return c;
}

QList<QStringList> select(const QString &url, const QString &sql, QString *error)
{
    QList<QStringList> rows;
    // Each call opens its own Store as the teacher, so a query sees only committed data.
    kit::records::Store store(url, kit::records::Store::Role::Teacher);
    if (store.open() != kit::records::Store::Status::Open) {
        if (error)
            *error = store.error();
        return rows;
    }
    QSqlQuery q(store.database());
    if (!q.exec(sql)) {
        if (error)
            *error = sql + u": "_s + q.lastError().text();
        return rows;
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    // On success error is cleared, so callers can test isEmpty().
    if (error)
        error->clear();
    return rows;
}

QMap<QString, int> storedIds(const QString &url, const QString &table, QString *error)
{
    QMap<QString, int> ids;
    // Duplicates are counted rather than assumed away; a count above 1 means the id was stored
    // twice.
    for (const QStringList &row : select(url, u"SELECT id FROM "_s + table, error))
        ++ids[row.first()];
    return ids;
}

int rowCount(const QString &url, const QString &table)
{
    QString error;
    const QList<QStringList> rows = select(url, u"SELECT count(*) FROM "_s + table, &error);
    // Anything other than one clean row, or any error, gives -1.
    return error.isEmpty() && rows.size() == 1 ? rows.first().first().toInt() : -1;
}

QString exactlyOnce(const QString &url, const QStringList &made)
{
    QString error;
    QMap<QString, int> stored = storedIds(url, u"answers"_s, &error);
    if (!error.isEmpty())
        return error;
    const QMap<QString, int> sets = storedIds(url, u"sets"_s, &error);
    if (!error.isEmpty())
        return error;
    // Answers and sets are merged into one map; an id found in both tables counts twice and is
    // reported as stored more than once.
    for (auto it = sets.cbegin(); it != sets.cend(); ++it)
        stored[it.key()] += it.value();

    const QSet<QString> madeOnce(made.cbegin(), made.cend());
    QStringList twice, missing, strangers;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it.value() > 1)
            twice << it.key();
        if (!madeOnce.contains(it.key()))
            strangers << it.key();
    }
    for (const QString &id : madeOnce)
        if (!stored.contains(id))
            missing << id;
    QStringList wrong;
    // The set drops repeated ids, so the size difference counts ids the drivers made more than
    // once.
    if (madeOnce.size() != made.size())
        wrong << u"%1 ids made more than once by the drivers"_s.arg(made.size() - madeOnce.size());
    if (!missing.isEmpty())
        wrong << u"%1 of %2 records missing (e.g. %3)"_s.arg(missing.size()).arg(madeOnce.size()).arg(missing.first());
    if (!twice.isEmpty())
        wrong << u"%1 records stored more than once (e.g. %2)"_s.arg(twice.size()).arg(twice.first());
    if (!strangers.isEmpty())
        wrong << u"%1 records stored that no driver made (e.g. %2)"_s.arg(strangers.size()).arg(strangers.first());
    return wrong.join(u"; "_s);
}

Driver::Driver(const QStringList &arguments, bool unprivileged)
{
    QString program = QStringLiteral(RECORDS_DRIVER);
    QStringList args = arguments;
    // As root, setpriv runs the driver as nobody:nogroup with no supplementary groups, so file
    // permissions apply to it.
    if (unprivileged && runningAsRoot()) {
        args = QStringList{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s, program} + args;
        program = u"setpriv"_s;
    }
    m_process.start(program, args);
}

Driver::~Driver()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void Driver::read()
{
    // Output may stop mid-line; the tail stays in m_partial until its newline arrives. stderr is
    // kept as raw text.
    m_partial += m_process.readAllStandardOutput();
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool Driver::waitForLine(const QString &text, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        read();
        // Lines are checked before the exit test, so a line written just before the driver ended
        // is still found.
        for (const QString &line : std::as_const(m_lines))
            if (line.contains(text))
                return true;
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        // Waits at most 100 ms at a time so the deadline and the process state are rechecked
        // often.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

int Driver::finish(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_process.waitForFinished(int(qMin<qint64>(deadline.remainingTime(), 100)));
        read();
    }
    // A last read collects output written between the final wait and the exit.
    read();
    if (m_process.state() != QProcess::NotRunning)
        return -1;
    // A crash gives -2, which no real exit code can be confused with.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
}

QStringList Driver::lines()
{
    read();
    return m_lines;
}

void Driver::pump(int ms)
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(ms);
    read();
}

QList<QPair<QString, qint64>> Driver::added()
{
    read();
    QList<QPair<QString, qint64>> added;
    for (const QString &line : std::as_const(m_lines)) {
        const QStringList words = line.split(u' ');
        // Only lines of exactly three words starting with "added" are parsed as add records.
        if (words.size() == 3 && words.first() == "added"_L1)
            added.append({words.at(1), words.at(2).toLongLong()});
    }
    return added;
}

void Driver::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    read();
}

qint64 Driver::value(const QString &key)
{
    read();
    // Scanning from the end uses the latest "done" line; value("delivered") on "done added=200
    // delivered=198 ..." returns 198.
    for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it) {
        if (!it->startsWith("done "_L1))
            continue;
        for (const QString &word : it->split(u' '))
            if (word.startsWith(key + u'='))
                return word.mid(key.size() + 1).toLongLong();
    }
    return -1;
}

QStringList readIds(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece left after the trailing newline.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool giveToUnprivileged(const QString &path)
{
    if (!runningAsRoot())
        return true;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    const auto give = [&](const QString &p) {
        // lchown changes symlinks themselves rather than their targets.
        return ::lchown(QFile::encodeName(p).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    };
    bool ok = give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = give(it.next()) && ok;
    return ok;
}

} // namespace recordstest
