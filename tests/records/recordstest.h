#pragma once
// What the record tests on a real server and with real processes share: the
// throw-away PostgreSQL cluster CTest starts (tools/pg-test-cluster.sh), the
// driver program that stands for one machine of a class, and reading a
// store's ids back.
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace recordstest {

// The cluster named by PERMO_PG_SOCKET (its socket folder) and
// PERMO_PG_DATABASE (the database tools/records-postgresql.sql made).
struct PgCluster {
    QString socket;
    QString database;

    // postgresql:///<database>?host=<socket>&user=<role>
    QString url(const QString &role, const QString &db = {}) const;
    // Runs a statement on its own connection as `role` (by default the
    // cluster's superuser), with the rows it gives in `rows`; the error, or empty.
    QString exec(const QString &sql, const QString &db = QStringLiteral("postgres"),
                 QList<QStringList> *rows = nullptr, const QString &role = QStringLiteral("postgres")) const;
    // Drops `db` and makes it again with tools/records-postgresql.sql, as an
    // administrator makes the records' database: owned by permo_teacher, no tables.
    QString freshDatabase(const QString &db) const;
    // The server stopped (pg_ctl stop -m fast) and started again, through the
    // cluster script; the error, or empty.
    QString stopServer() const;
    QString startServer() const;
    // The server hung: its postmaster and every process it started stopped
    // (SIGSTOP), as a machine that stops answering leaves its clients waiting;
    // thaw() lets them go on (SIGCONT). The error, or empty.
    QString freeze() const;
    QString thaw() const;
};

// The cluster, or why there is none. The tests skip (`skip` set) only on a
// developer's machine without the server's programs: wherever postgresql-15
// is installed, or CI is set, a missing server is a failure.
std::optional<PgCluster> findCluster(QString *why, bool *skip);

// SELECT as the teacher on the store at `url` (a PostgreSQL URL or a SQLite
// file): every row, each column as text; `error` says why there are none.
QList<QStringList> select(const QString &url, const QString &sql, QString *error = nullptr);

// The ids a store holds in a table, with how often each is there.
QMap<QString, int> storedIds(const QString &url, const QString &table, QString *error = nullptr);
// The rows of a table; -1 when the store cannot be read.
int rowCount(const QString &url, const QString &table);
// What is wrong with the answers and sets of a store, measured against the ids
// of every record made: records missing, stored twice, or never made. Empty
// when each record made is there exactly once and nothing else is.
QString exactlyOnce(const QString &url, const QStringList &made);

// Milliseconds on CLOCK_MONOTONIC, the clock of the driver's "added" lines.
qint64 monotonicMs();

// The ids of the records in a spool folder's files (not set-aside.jsonl),
// sorted; lines that are not a whole record are skipped, as the Recorder
// skips them. `unreadable` counts those lines.
QStringList spooledIds(const QString &folder, int *unreadable = nullptr);

// Processes that keep a core busy at normal priority while they live.
class BusyLoops {
public:
    explicit BusyLoops(int count);
    ~BusyLoops();
    bool running() const;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// One run of the driver program (records_driver). As root with `unprivileged`
// it runs as nobody:nogroup, so that file rights hold for it.
class Driver {
public:
    explicit Driver(const QStringList &arguments, bool unprivileged = false);
    ~Driver();
    // Waits for a line holding `text` on its output, at most `ms`.
    bool waitForLine(const QString &text, int ms);
    // Waits for the end; its exit code, -1 when it did not end in time, -2
    // when it crashed.
    int finish(int ms);
    // Every line it wrote so far.
    QStringList lines();
    // Reads what it wrote, waiting at most `ms` for something new.
    void pump(int ms);
    // The ids and times of its "added <id> <ms>" lines (--print-added).
    QList<QPair<QString, qint64>> added();
    // SIGKILL, and waits for the end.
    void kill();
    // A number from its closing line "done added=N slowest-add-us=U ...",
    // e.g. value("slowest-add-us"); -1 when there is none.
    qint64 value(const QString &key);
    QString errors() const { return m_errors; }

private:
    void read();
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    QString m_errors;
};

// The ids written by a driver's --ids file.
QStringList readIds(const QString &file);

// Gives a folder and everything in it to nobody:nogroup when running as root
// (so that an unprivileged driver can write there); nothing otherwise.
bool giveToUnprivileged(const QString &path);

} // namespace recordstest

// In a test function: the cluster, or skip or fail as findCluster says.
#define REQUIRE_PG_CLUSTER(cluster)                                                                \
    do {                                                                                           \
        QString why_;                                                                              \
        bool skip_ = false;                                                                        \
        const std::optional<recordstest::PgCluster> found_ = recordstest::findCluster(&why_, &skip_); \
        if (!found_) {                                                                             \
            if (skip_)                                                                             \
                QSKIP(qPrintable(why_));                                                           \
            QFAIL(qPrintable(why_));                                                               \
        }                                                                                          \
        cluster = *found_;                                                                         \
    } while (false)
