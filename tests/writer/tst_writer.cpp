// The record writer (permo-record) as the drills run it: the built program,
// records on its stdin, the store named in PERMO_RECORD_STORE, on a real
// SQLite file and on the PostgreSQL cluster CTest starts (PERMO_PG_SOCKET).
// As root, also installed setgid and run by an unprivileged account.
#include "kit/records/schema.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace schema = kit::records::schema;

namespace {

// The built writer's path, given by the build as the WRITER macro; deliver() and most direct runs
// start this program.
const QString kWriter = QStringLiteral(WRITER);

// The outcome of one run of a program, as runProgram() fills it.
struct Run {
    // The code also stays -1 when the program did not even start within 10 s.
    int code = -1; // -1: did not end in time, -2: crashed
    // Standard output split at newlines with empty lines dropped, so tests compare whole output
    // lists such as {"done stored=1 refused=0"}.
    QStringList out;
    QString err;
    // Wall time from start until the program finished or was killed; it stays 0 when the program
    // never started.
    qint64 ms = 0;
};

// Starts from the test's own environment, but drops any PERMO_RECORD_STORE set around the test so
// each run names its store itself.
QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"PERMO_RECORD_STORE"_s);
    // Never the machine's own configuration.
    env.insert(u"PERMO_RECORD_CONFIG_DIR"_s, u"/nonexistent/permo-writer-test"_s);
    return env;
}

// Feeds all of `input` to the program at once, then waits up to timeoutMs (60 s by default).
// Output is read only after a normal finish, so a run that timed out has empty out and err.
Run runProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
               const QProcessEnvironment &env, int timeoutMs = 60000)
{
    Run r;
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    // Closing stdin gives the writer end of input after the queued bytes; without it, a writer
    // that reads to the end would wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // Killing and then waiting leaves no running writer behind, for example one still holding
        // a store's lock, when the next test starts.
        p.kill();
        p.waitForFinished();
        r.ms = t.elapsed();
        return r;
    }
    r.ms = t.elapsed();
    // A crash is mapped to -2 so it cannot be mistaken for one of the writer's own exit codes.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the writer with one argument, the command ("deliver" unless one is given), and the store
// URL in PERMO_RECORD_STORE on top of baseEnvironment().
Run deliver(const QString &url, const QByteArray &input, const QString &command = u"deliver"_s)
{
    QProcessEnvironment env = baseEnvironment();
    env.insert(u"PERMO_RECORD_STORE"_s, url);
    return runProgram(kWriter, {command}, input, env);
}

// A store the test reads and changes behind the writer's back, as its owner.
class TestStore {
public:
    // Tests hold stores through std::unique_ptr<TestStore>, so deleting through the base must
    // reach SqliteStore or PgStore.
    virtual ~TestStore() = default;
    // Runs `sql` and returns the error text, or an empty string on success; when `rows` is given
    // it is cleared and filled with the result, with SQL NULL as a null QString.
    virtual QString exec(const QString &sql, QList<QStringList> *rows = nullptr) = 0;
    // Chooses the SQL dialect of schema::step() and the engine-specific branches and expectations
    // in the tests.
    virtual bool postgres() const = 0;
    // The store URL that deliver() puts into PERMO_RECORD_STORE.
    QString url; // what the writer is given

    // The tables of kit/records/schema.h up to `version`, as the teacher's view makes them.
    QString makeSchema(int version)
    {
        // Steps run in order from 1, and each is marked with markRevision() once all its
        // statements ran. Example: version 2 runs step 1, marks 1, runs step 2, marks 2. The first
        // error is returned at once and later statements are not run.
        for (int v = 1; v <= version; ++v) {
            for (const std::string &sql : schema::step(v, postgres()))
                if (QString e = exec(QString::fromStdString(sql)); !e.isEmpty())
                    return e;
            if (QString e = exec(QString::fromStdString(schema::markRevision(v))); !e.isEmpty())
                return e;
        }
        return {};
    }
    // Returns the first column of each row. On error it returns a single element "error:
    // <message>", so a QCOMPARE failure shows the store's message; olderStore relies on this to
    // see a table that the store does not have.
    QStringList column(const QString &sql)
    {
        QList<QStringList> rows;
        const QString e = exec(sql, &rows);
        if (!e.isEmpty())
            return {u"error: "_s + e};
        QStringList values;
        for (const QStringList &row : rows)
            values << row.value(0);
        return values;
    }
};

class SqliteStore final : public TestStore {
public:
    explicit SqliteStore(const QString &path) : m_path(path) { url = path; }
    bool postgres() const override { return false; }
    // Each call opens its own connection and closes it before returning, so the test never holds
    // the file open while the writer runs (sqliteLocked opens its own on purpose).
    QString exec(const QString &sql, QList<QStringList> *rows) override
    {
        sqlite3 *db = nullptr;
        // SQLITE_OPEN_CREATE means the first exec on a file nobody made yet creates it. On a
        // failed open the handle can still carry the message, so it is read first and then closed.
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const QString e = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            return e;
        }
        // Waits up to 10 s for a lock the writer may hold instead of failing with SQLITE_BUSY at
        // once.
        sqlite3_busy_timeout(db, 10000);
        char *error = nullptr;
        // sqlite3_exec calls this once per result row; a NULL value becomes a null QString, so an
        // empty text and NULL can be told apart. Returning 0 lets the statement run to its end.
        const auto collect = [](void *to, int n, char **values, char **) {
            if (to) {
                QStringList row;
                for (int i = 0; i < n; ++i)
                    row << (values[i] ? QString::fromUtf8(values[i]) : QString());
                static_cast<QList<QStringList> *>(to)->append(row);
            }
            return 0;
        };
        // Clearing first means `rows` holds only this call's rows.
        if (rows)
            rows->clear();
        // sqlite3_exec runs every statement in the string, so several statements separated by
        // semicolons may be passed in one call.
        sqlite3_exec(db, sql.toUtf8().constData(), collect, rows, &error);
        // The message is allocated by SQLite and freed right after it is copied.
        const QString e = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        return e;
    }

private:
    QString m_path;
};

// The writer connects as permo_drill, while the test's own statements run as permo_teacher, the
// database's owner, or as the postgres superuser in fresh().
class PgStore final : public TestStore {
public:
    PgStore(const QString &socket, const QString &database) : m_socket(socket), m_database(database)
    {
        // An empty host part with host= pointing at a directory makes libpq use the Unix socket in
        // that directory.
        url = u"postgresql:///%1?host=%2&user=permo_drill"_s.arg(database, socket);
    }
    bool postgres() const override { return true; }
    QString exec(const QString &sql, QList<QStringList> *rows) override
    {
        return run(m_database, u"permo_teacher"_s, sql, rows);
    }
    // Opens a new connection for every call, to any database and as any role. For example, fresh()
    // connects as postgres to the postgres database, because a database cannot be dropped from
    // inside itself.
    QString run(const QString &db, const QString &role, const QString &sql, QList<QStringList> *rows = nullptr) const
    {
        const QByteArray host = QFile::encodeName(m_socket), name = db.toUtf8(), user = role.toUtf8();
        const char *keys[] = {"host", "dbname", "user", nullptr};
        const char *values[] = {host.constData(), name.constData(), user.constData(), nullptr};
        PGconn *c = PQconnectdbParams(keys, values, 0);
        // A no-op notice processor keeps server notices, such as those of DROP ... IF EXISTS, out
        // of the test's stderr.
        PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
        QString error;
        if (PQstatus(c) != CONNECTION_OK) {
            error = QString::fromUtf8(PQerrorMessage(c));
        } else {
            // PQexec accepts several statements separated by semicolons and reports the status of
            // the last one; fresh() sends its grants this way.
            PGresult *r = PQexec(c, sql.toUtf8().constData());
            const ExecStatusType s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                error = sql + u": "_s + QString::fromUtf8(PQresultErrorMessage(r));
            if (rows) {
                rows->clear();
                for (int i = 0; i < PQntuples(r); ++i) {
                    QStringList row;
                    for (int j = 0; j < PQnfields(r); ++j)
                        row << (PQgetisnull(r, i, j) ? QString() : QString::fromUtf8(PQgetvalue(r, i, j)));
                    rows->append(row);
                }
            }
            PQclear(r);
        }
        PQfinish(c);
        return error;
    }
    // A new database as tools/records-postgresql.sql makes it: owned by the
    // teacher, no tables, the drills' role may use the schema only.
    QString fresh() const
    {
        // The database name is pasted into the SQL unquoted; makeStore() gives lowercase names of
        // letters, digits and underscores only. WITH (FORCE) ends sessions a killed writer may
        // have left. TEMPLATE template0 allows the UTF8 encoding whatever template1 uses.
        for (const QString &sql : {u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_database),
                                   u"CREATE DATABASE %1 OWNER permo_teacher ENCODING 'UTF8' TEMPLATE template0"_s.arg(m_database)})
            if (QString e = run(u"postgres"_s, u"postgres"_s, sql); !e.isEmpty())
                return e;
        // Only permo_teacher may create tables in the schema. permo_drill cannot, so
        // pgWithoutTables and olderStore can check that the writer adds no tables through its
        // role.
        return run(m_database, u"postgres"_s,
                   u"REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE, CREATE ON SCHEMA public TO permo_teacher; "
                   "GRANT USAGE ON SCHEMA public TO permo_drill"_s);
    }
    // Used by pgUrl to build other URLs to the same server and by pgServerHangs to find the
    // server's data folder.
    QString socket() const { return m_socket; }
    QString database() const { return m_database; }

private:
    QString m_socket, m_database;
};

// A record line of `table` with these columns (JSON values as written).
QByteArray line(const char *table, std::initializer_list<std::pair<const char *, QByteArray>> columns)
{
    // Values are pasted as raw JSON text, so tests can also build malformed lines. Example:
    // line("prints", {{"copies", "2"}}) gives {"table":"prints","copies":2}.
    QByteArray l = "{\"table\":\""_ba + table + '"';
    for (const auto &[key, value] : columns)
        l += ",\""_ba + key + "\":" + value;
    return l + '}';
}

QByteArray answer(const QByteArray &id, std::initializer_list<std::pair<const char *, QByteArray>> more = {})
{
    // Starts from the five columns every answer in these tests carries: id, answered_at, program,
    // judgement and first_try.
    QByteArray l = line("answers", {{"id", '"' + id + '"'},
                                    {"answered_at", "\"2026-12-13T10:00:00.000Z\""},
                                    {"program", "\"permo8\""},
                                    {"judgement", "\"right\""},
                                    {"first_try", "true"}});
    // Dropping the closing brace lets the `more` columns be appended before it is put back.
    // Example: answer("x1", {{"ms", "5"}}) ends in ...,"first_try":true,"ms":5}.
    l.chop(1);
    for (const auto &[key, value] : more)
        l += ",\""_ba + key + "\":" + value;
    return l + '}';
}

// Returns the permission bits, setuid, setgid and sticky included, for comparison with octal
// values such as 0660, or -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Returns the ids of `table` sorted and joined by spaces, e.g. "l0 l1"; an error shows up as
// "error: ..." in the compared text.
QString ids(TestStore &s, const QString &table)
{
    return s.column(u"SELECT id FROM %1 ORDER BY id"_s.arg(table)).join(u' ');
}

} // namespace

// One test case for the writer program. Each store gets a fresh SQLite file in m_dir or a fresh
// PostgreSQL database.
class TestWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts stores across the whole run, so the sqlite and postgresql rows of one test function,
    // and repeated runs of it, never share a store.
    int m_serial = 0;

    // A fresh empty store of the engine (the SQLite file not made yet), or
    // nullptr after QSKIP/QFAIL.
    std::unique_ptr<TestStore> makeStore(const QString &engine, QString *why)
    {
        // Example: the third store made, inside storedOnce, is named "writer_storedonce_3". It is
        // lowercase because PostgreSQL folds unquoted names and fresh() pastes the name unquoted.
        const QString name = u"writer_%1_%2"_s.arg(QString::fromLatin1(QTest::currentTestFunction()).toLower()).arg(++m_serial);
        if (engine == "sqlite"_L1)
            return std::make_unique<SqliteStore>(m_dir.filePath(name + u".sqlite"_s));
        // PERMO_PG_SOCKET names the socket directory, which also holds the cluster's data folder
        // (see pgServerHangs).
        const QString socket = qEnvironmentVariable("PERMO_PG_SOCKET");
        if (socket.isEmpty()) {
            *why = u"PERMO_PG_SOCKET is not set: run through CTest, which starts the PostgreSQL cluster"_s;
            return nullptr;
        }
        auto pg = std::make_unique<PgStore>(socket, name);
        // fresh() drops any database of this name first, so one left by an earlier run does not
        // matter.
        if (const QString e = pg->fresh(); !e.isEmpty()) {
            *why = u"the cluster in %1 does not answer: %2"_s.arg(socket, e);
            return nullptr;
        }
        return pg;
    }

private slots:
    // Every test starts the writer, so the run stops at once if the temporary folder or the built
    // program is not there.
    void initTestCase() { QVERIFY(m_dir.isValid()); QVERIFY(QFileInfo(kWriter).isExecutable()); }

    // Test functions whose _data function calls this one run once per engine.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << u"sqlite"_s;
        QTest::newRow("postgresql") << u"postgresql"_s;
    }

// `version` > 0 builds the schema up to that version. 0 builds the full schema on PostgreSQL only,
// where the writer runs no DDL, and leaves SQLite empty for the writer to make. A negative value
// builds nothing. A store that cannot be made skips the test only outside CI with no socket given;
// otherwise the test fails. Each function can use the macro once, since it declares why_.
#define STORE_OR_SKIP(store, engine, version)                                                       \
    QString why_;                                                                                   \
    std::unique_ptr<TestStore> store = makeStore(engine, &why_);                                    \
    if (!store) {                                                                                   \
        if (qEnvironmentVariableIsEmpty("PERMO_PG_SOCKET") && qEnvironmentVariableIsEmpty("CI"))    \
            QSKIP(qPrintable(why_));                                                                \
        QFAIL(qPrintable(why_));                                                                    \
    }                                                                                               \
    if ((version) > 0 || ((version) == 0 && store->postgres()))                                     \
        QCOMPARE(store->makeSchema((version) > 0 ? (version) : schema::kVersion), QString());

    // Records of each table stored with their values exactly, and stored once
    // however often they come.
    void storedOnce_data() { engines_data(); }
    // Delivers the same three records twice. Both runs must report stored=3, and each table must
    // still hold exactly one row, so a record that is already there counts as stored without being
    // duplicated.
    void storedOnce()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, 0);
        // Covers JSON escapes and a surrogate pair, 1e3 read as 1000, the lowest 32-bit integer,
        // 7.0 read as 7, an empty string and an unknown key that must not stop the record.
        const QByteArray input =
            answer("a1", {{"problem", "\"7 − 3 = \\\"?\\\"\\n\\u3042\\ud83d\\ude00\""}, {"ms", "1e3"},
                          {"child_number", "-2147483648"}, {"problem_number", "7.0"}, {"typed", "\"\""},
                          {"unknown", "\"ignored\""}}) +
            "\n" +
            line("sets", {{"id", "\"s1\""}, {"program", "\"permo7\""}, {"started_at", "\"t0\""},
                          {"ended_at", "\"t1\""}, {"score", "false"}, {"child_name", "\"やまだ　はなこ\""}}) +
            "\n" + line("prints", {{"id", "\"p1\""}, {"printed_at", "\"t2\""}, {"program", "\"permo1\""}, {"copies", "2"}});
        for (int round = 0; round < 2; ++round) {
            const Run r = deliver(store->url, input);
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, QStringList{u"done stored=3 refused=0"_s});
        }
        QCOMPARE(ids(*store, u"answers"_s), u"a1"_s);
        QCOMPARE(ids(*store, u"sets"_s), u"s1"_s);
        QCOMPARE(ids(*store, u"prints"_s), u"p1"_s);
        QList<QStringList> rows;
        QCOMPARE(store->exec(u"SELECT problem, ms, child_number, problem_number, typed, first_try, kind FROM answers"_s, &rows),
                 QString());
        QCOMPARE(rows.size(), 1);
        // true comes back as "1" in both engines, and 7.0 comes back as 7.
        QCOMPARE(rows[0].mid(0, 6), (QStringList{u"7 − 3 = \"?\"\nあ😀"_s, u"1000"_s, u"-2147483648"_s, u"7"_s,
                                                 QString(), u"1"_s}));
        QVERIFY(rows[0][4].isEmpty() && !rows[0][4].isNull()); // an empty text stays a text
        QVERIFY(rows[0][6].isNull());                             // a column not given is NULL
        // false is stored as 0; the full-width space in the name must come back unchanged.
        QCOMPARE(store->column(u"SELECT child_name || '/' || score FROM sets"_s), QStringList{u"やまだ　はなこ/0"_s});
        // 0660 is the mode the writer itself gives the SQLite file it makes; a PostgreSQL store
        // has no file to check.
        if (!store->postgres()) // made by the writer: the group may write it, others nothing
            QCOMPARE(modeOf(store->url), 0660);
    }

    // Lines that are no record, between good ones: each named with its line
    // number and why, the good ones stored, the run a success.
    void poisonLines_data() { engines_data(); }
    void poisonLines()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, 0);
        // One byte over kMaxText, so "bad-long" must be refused.
        const QByteArray longText = '"' + QByteArray(schema::kMaxText + 1, 'x') + '"';
        // The longest text kept: kMaxText bytes, most of them in 3-byte characters.
        const QByteArray exactText = '"' + QByteArray(schema::kMaxText - 1800, 'x') + QByteArray("あ").repeated(600) + '"';
        // Each pair is a bad line and the reason the writer must give for it.
        const QList<std::pair<QByteArray, QString>> poison = {
            {answer("bad-ms", {{"ms", "2200000000"}}), u"bad-value:ms"_s},
            {answer("bad-nul", {{"typed", "\"1\\u00002\""}}), u"bad-value:typed"_s},
            {answer("bad-int-text", {{"ms", "\"12\""}}), u"bad-value:ms"_s},
            {answer("bad-fraction", {{"problem_number", "1.5"}}), u"bad-value:problem_number"_s},
            {answer("bad-long", {{"problem", longText}}), u"bad-value:problem"_s},
            {answer("bad-bool-text", {{"typed", "true"}}), u"bad-value:typed"_s},
            {line("answers", {{"id", "\"bad-missing\""}, {"answered_at", "\"t\""}, {"program", "\"p\""}, {"first_try", "1"}}),
             u"bad-value:judgement"_s},
            {line("sets", {{"id", "\"bad-empty\""}, {"program", "\"\""}, {"started_at", "\"t\""}, {"ended_at", "\"t\""}}),
             u"bad-value:program"_s},
            {line("students", {{"id", "\"bad-table\""}}), u"not-a-record"_s},
            {"{\"id\":\"bad-no-table\"}", u"not-a-record"_s},
            {"{\"table\":\"answers\",\"id\":\"bad-cut", u"bad-json"_s},
            {answer("bad-nested", {{"extra", "{\"a\":1}"}}), u"bad-json"_s},
            {answer("bad-trailing") + " x", u"bad-json"_s},
            {answer("bad-utf8", {{"typed", "\"\xff\xfe\""}}), u"bad-json"_s},
            {answer("bad-surrogate", {{"typed", "\"\\ud800\""}}), u"bad-json"_s},
            {answer("bad-100k", {{"unknown", '"' + QByteArray(100 * 1024, 'y') + '"'}}), u"bad-json"_s},
            {"[1,2]", u"bad-json"_s},
        };
        QByteArray input;
        QStringList expected, good;
        int n = 0;
        for (const auto &[bad, code] : poison) {
            const QByteArray id = "good-" + QByteArray::number(n);
            input += answer(id, {{"problem", exactText}}) + '\n';
            good << QString::fromLatin1(id);
            ++n;
            input += bad + '\n';
            expected << u"refused %1 %2"_s.arg(++n).arg(code);
        }
        // The writer must also take a last line that has no newline.
        input += answer("good-last", {{"problem", exactText}}); // the last line without its newline
        good << u"good-last"_s;
        // ORDER BY id compares text, so "good-10" comes before "good-2", and the expected list is
        // sorted to match.
        good.sort();
        // 17 poison lines give stored=18, counting good-last, and refused=17.
        expected << u"done stored=%1 refused=%2"_s.arg(good.size()).arg(poison.size());
        const Run r = deliver(store->url, input);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, expected);
        QCOMPARE(ids(*store, u"answers"_s), good.join(u' '));
        // The JSON quotes around exactText become SQL quotes; the text itself has no quote to
        // escape.
        QCOMPARE(store->column(u"SELECT count(*) FROM answers WHERE problem = %1"_s.arg(QString::fromUtf8(exactText).replace(u'"', u'\''))),
                 QStringList{QString::number(good.size())});
        // Nothing of a record's content is told on stderr.
        QVERIFY2(!r.err.contains(u"good-"_s) && !r.err.contains(u"bad-"_s), qPrintable(r.err));
    }

    // A value the store itself refuses (a constraint of its own): only that
    // record refused, in any of the batches, the others all stored.
    void storeRefusesValue_data() { engines_data(); }
    // The writer's own checks pass every one of these records, so the only refusals come from the
    // constraint the store adds.
    void storeRefusesValue()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, schema::kVersion);
        const QString constraint =
            store->postgres()
                ? u"ALTER TABLE answers ADD CONSTRAINT no_poison CHECK (typed IS DISTINCT FROM 'poison')"_s
                : u"CREATE TRIGGER no_poison BEFORE INSERT ON answers WHEN NEW.typed = 'poison' "
                  "BEGIN SELECT RAISE(ABORT, 'poison'); END"_s;
        QCOMPARE(store->exec(constraint), QString());
        // The refusal code is "store:" plus the store's own code: 23514 is PostgreSQL's
        // check-violation SQLSTATE, and the SQLite name is the extended result code for a
        // trigger's RAISE.
        const QString code = store->postgres() ? u"store:23514"_s : u"store:SQLITE_CONSTRAINT_TRIGGER"_s;
        QByteArray input;
        QStringList expected;
        // Bad records sit early, three in a row in the middle, and one before the end, so a
        // refusal must not lose the good records near it.
        const QList<int> poisoned = {3, 499, 500, 501, 1200};
        for (int n = 1; n <= 1201; ++n) {
            const bool bad = poisoned.contains(n);
            input += answer("r" + QByteArray::number(n), {{"typed", bad ? "\"poison\"" : "\"12\""}}) + '\n';
            if (bad)
                expected << u"refused %1 %2"_s.arg(n).arg(code);
        }
        // 1201 - 5 = 1196 stored, 5 refused.
        expected << u"done stored=%1 refused=%2"_s.arg(1201 - poisoned.size()).arg(poisoned.size());
        const Run r = deliver(store->url, input);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, expected);
        QCOMPARE(store->column(u"SELECT count(*) FROM answers"_s), QStringList{QString::number(1201 - poisoned.size())});
        QCOMPARE(store->column(u"SELECT count(*) FROM answers WHERE typed = 'poison'"_s), QStringList{u"0"_s});
    }

    // A store made by a newer program is left alone: exit 4, nothing written.
    void newerStoreRefused_data() { engines_data(); }
    void newerStoreRefused()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, schema::kVersion);
        // Sets the oldest writer version the store takes above any this writer knows.
        QCOMPARE(store->exec(u"UPDATE schema_version SET version = 99"_s), QString());
        const Run r = deliver(store->url, answer("x1") + '\n');
        QCOMPARE(r.code, 4);
        // The message names the store's version, so the user can see which version the store
        // needs.
        QVERIFY2(r.err.contains(u"版 99"_s), qPrintable(r.err));
        QCOMPARE(store->column(u"SELECT count(*) FROM answers"_s), QStringList{u"0"_s});
        QCOMPARE(store->column(u"SELECT version FROM schema_version"_s), QStringList{u"99"_s});
        // class-list is refused the same way, even though it only reads.
        QCOMPARE(deliver(store->url, {}, u"class-list"_s).code, 4);
    }

    // An older store: SQLite is upgraded; PostgreSQL (never DDL) still takes
    // the records, without the deliveries row it has no table for.
    void olderStore_data() { engines_data(); }
    void olderStore()
    {
        QFETCH(QString, engine);
        // The schema is built only up to version 2, so the store is older than the writer.
        STORE_OR_SKIP(store, engine, 2);
        const Run r = deliver(store->url, answer("old1") + '\n');
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{u"done stored=1 refused=0"_s});
        QCOMPARE(ids(*store, u"answers"_s), u"old1"_s);
        // On PostgreSQL the version stays 2 because the writer changes no tables there; SQLite is
        // brought up to kOldestWriter.
        const QString expectedVersion = QString::number(store->postgres() ? 2 : schema::kOldestWriter);
        QCOMPARE(store->column(u"SELECT version FROM schema_version"_s), QStringList{expectedVersion});
        // The writer brings an older store as far as its tables need; the
        // teacher's view adds the later indexes.
        if (!store->postgres())
            QCOMPARE(store->column(u"SELECT revision FROM schema_version"_s),
                     QStringList{QString::number(schema::kWriterRevision)});
        // column() returns one element either way: the row count on SQLite, and on PostgreSQL the
        // error text, because no deliveries table exists there.
        QCOMPARE(store->column(u"SELECT count(*) FROM deliveries"_s).size(), 1);
        if (store->postgres())
            QVERIFY(store->column(u"SELECT count(*) FROM deliveries"_s).first().startsWith(u"error"_s));
        else
            QCOMPARE(store->column(u"SELECT count(*) FROM deliveries"_s), QStringList{u"1"_s});
    }

    // A PostgreSQL database the teacher's view has not set up yet.
    void pgWithoutTables()
    {
        // A negative version leaves the fresh database with no tables at all.
        STORE_OR_SKIP(store, u"postgresql"_s, -1);
        for (const QString &command : {u"deliver"_s, u"class-list"_s}) {
            const Run r = deliver(store->url, answer("w1") + '\n', command);
            // Both commands must stop with exit 5 and a message, and neither may try to create
            // tables.
            QCOMPARE(r.code, 5);
            QVERIFY2(r.err.contains(u"表がありません"_s), qPrintable(r.err));
        }
        QCOMPARE(store->column(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s), QStringList{u"0"_s});
    }

    // One row in deliveries per run that stored or refused records.
    void deliveriesRow_data() { engines_data(); }
    // Input: d1, a line that is not JSON, then d2, so the run stores 2 records and sets 1 aside.
    void deliveriesRow()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, 0);
        const Run r = deliver(store->url, answer("d1") + "\nnot json\n" + answer("d2") + '\n');
        QCOMPARE(r.code, 0);
        // A SQLite store the writer makes is made whole, the teacher's indexes too.
        if (!store->postgres())
            QCOMPARE(store->column(u"SELECT revision FROM schema_version"_s), QStringList{QString::number(schema::kVersion)});
        QList<QStringList> rows;
        QCOMPARE(store->exec(u"SELECT id, delivered_at, machine, account, records, set_aside FROM deliveries"_s, &rows),
                 QString());
        QCOMPARE(rows.size(), 1);
        // The id must look like a random (version 4) UUID in lowercase hex.
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                     .match(rows[0][0]).hasMatch(), qPrintable(rows[0][0]));
        // delivered_at must be UTC with milliseconds and a trailing Z, a form that also sorts in
        // time order as text.
        QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s).match(rows[0][1]).hasMatch(),
                 qPrintable(rows[0][1]));
        const QDateTime at = QDateTime::fromString(rows[0][1], Qt::ISODateWithMs);
        // A minute of leeway allows for slow runners while still catching a wrong zone.
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        char host[256] = {};
        // Passing one byte less than the buffer keeps a terminating zero even if the name is
        // truncated.
        QCOMPARE(::gethostname(host, sizeof host - 1), 0);
        QCOMPARE(rows[0][2], QString::fromLocal8Bit(host));
        // The account is the name of the real user running the writer.
        QCOMPARE(rows[0][3], QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
        QCOMPARE(rows[0].mid(4), (QStringList{u"2"_s, u"1"_s}));
        // Nothing delivered, nothing noted; records already there are stored again.
        QCOMPARE(deliver(store->url, "\n\n").code, 0);
        QCOMPARE(store->column(u"SELECT count(*) FROM deliveries"_s), QStringList{u"1"_s});
        QCOMPARE(deliver(store->url, answer("d1") + '\n').code, 0);
        // Delivering d1 again adds a row 1/0, so a record already in the store still counts as
        // stored.
        QCOMPARE(store->column(u"SELECT records || '/' || set_aside FROM deliveries ORDER BY delivered_at"_s),
                 (QStringList{u"2/1"_s, u"1/0"_s}));
    }

    void classList_data() { engines_data(); }
    void classList()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, schema::kVersion);
        // Values are class, number, name and reading. The rows cover an empty name, NULL readings,
        // a quote and a backslash in a name, and numbers 1, 2 and 10 in one class.
        QCOMPARE(store->exec(u"INSERT INTO children VALUES ('3-2', 1, 'すずき', NULL), ('3-1', 10, 'た\"な\\か', NULL), "
                             "('3-1', 2, '', NULL), ('3-1', 1, '青木　陽翔', 'あおき　はると')"_s),
                 QString());
        const Run r = deliver(store->url, {}, u"class-list"_s);
        QCOMPARE(r.code, 0);
        QStringList got;
        for (const QString &l : r.out) {
            QJsonParseError e;
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8(), &e).object();
            QCOMPARE(e.error, QJsonParseError::NoError);
            // toString() gives "" for both an empty name and a missing or null reading, so both
            // show as empty fields.
            got << u"%1|%2|%3|%4"_s.arg(o["class"_L1].toString())
                       .arg(o["number"_L1].toInt())
                       .arg(o["name"_L1].toString(), o["reading"_L1].toString());
        }
        // Ordered by class, then by number as a number (10 after 2), with the quote and backslash
        // kept through JSON.
        QCOMPARE(got, (QStringList{u"3-1|1|青木　陽翔|あおき　はると"_s, u"3-1|2||"_s, u"3-1|10|た\"な\\か|"_s,
                                   u"3-2|1|すずき|"_s}));
    }

    // A schema step that only adds leaves the store's version (the oldest
    // writer it takes) where it was: a store a newer program upgraded that
    // way still takes this writer's records and gives its class list; one
    // that takes only newer writers is refused (newerStoreRefused).
    void newerAdditiveStoreTaken_data() { engines_data(); }
    void newerAdditiveStoreTaken()
    {
        QFETCH(QString, engine);
        STORE_OR_SKIP(store, engine, schema::kVersion);
        // A store the current schema builds still takes writers from kOldestWriter on.
        QCOMPARE(store->column(u"SELECT version FROM schema_version"_s), QStringList{QString::number(schema::kOldestWriter)});
        QCOMPARE(store->exec(u"UPDATE schema_version SET revision = 99"_s), QString());
        QCOMPARE(store->exec(u"ALTER TABLE children ADD COLUMN later TEXT"_s), QString());
        // The fifth value fills the column just added, which this writer does not know.
        QCOMPARE(store->exec(u"INSERT INTO children VALUES ('3-1', 1, 'あおき', NULL, 'x')"_s), QString());
        const Run r = deliver(store->url, answer("n1") + '\n');
        QCOMPARE(r.code, 0);
        QCOMPARE(ids(*store, u"answers"_s), u"n1"_s);
        const Run list = deliver(store->url, {}, u"class-list"_s);
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out.size(), 1);
        QVERIFY2(list.out.first().contains(u"あおき"_s), qPrintable(list.out.first()));
        // The writer leaves a higher revision as it is.
        QCOMPARE(store->column(u"SELECT revision FROM schema_version"_s), QStringList{u"99"_s});
    }

    // What stands in place of the SQLite file, or of its folder: refused or
    // failing at once, never hanging, nothing made.
    void sqliteNotAStore_data()
    {
        // Each row is what the store path points at and the exit code the writer must give.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("fifo") << u"fifo"_s << 4;
        QTest::newRow("folder") << u"folder"_s << 4;
        QTest::newRow("not a database") << u"garbage"_s << 4;
        QTest::newRow("folder missing") << u"nofolder"_s << 3;
    }
    void sqliteNotAStore()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        // Each path is new inside m_dir; only "nofolder" adds a file name inside a folder that
        // does not exist.
        QString path = m_dir.filePath(u"notastore-"_s + kind);
        if (kind == "fifo"_L1)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0660), 0);
        else if (kind == "folder"_L1)
            QVERIFY(QDir().mkdir(path));
        else if (kind == "garbage"_L1) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'z'));
        } else
            path += u"/kiroku.sqlite"_s;
        const QString url = kind == "folder"_L1 ? u"sqlite://"_s + path : path;
        const Run r = deliver(url, answer("n1") + '\n');
        QCOMPARE(r.code, code);
        // Under 3 s: none of these cases may wait on the lock timeout that sqliteLocked measures.
        QVERIFY2(r.ms < 3000, qPrintable(QString::number(r.ms)));
        // Exactly one non-empty line of error.
        QVERIFY(!r.err.trimmed().isEmpty() && !r.err.trimmed().contains(u'\n'));
        if (kind == "nofolder"_L1)
            QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        if (kind == "garbage"_L1)
            QCOMPARE(QFileInfo(path).size(), 8192);
    }

    // Another machine holds the write lock: the writer waits its 5 s, then
    // leaves with exit 3 (nothing promised); once the lock is gone, all goes in.
    void sqliteLocked()
    {
        SqliteStore store(m_dir.filePath(u"locked.sqlite"_s));
        // The first delivery makes the file, so the lock below is taken on a complete store.
        QCOMPARE(deliver(store.url, answer("l0") + '\n').code, 0);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(store.url).constData(), &db), SQLITE_OK);
        // BEGIN EXCLUSIVE holds the write lock for the whole of the next deliver(), which blocks
        // until the writer exits.
        QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const Run r = deliver(store.url, answer("l1") + '\n');
        // Released only after the writer gave up, so the retry can get in.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(r.code, 3);
        // At least 4.5 s shows the writer waited its 5 s; under 15 s shows it did not wait on.
        QVERIFY2(r.ms >= 4500 && r.ms < 15000, qPrintable(QString::number(r.ms)));
        QVERIFY(!r.out.contains(u"done stored=1 refused=0"_s));
        // Delivering l1 again works, and l0 from before is still there.
        QCOMPARE(deliver(store.url, answer("l1") + '\n').code, 0);
        QCOMPARE(ids(store, u"answers"_s), u"l0 l1"_s);
    }

    // libpq reads the URL: a query value with a blank and "dbname=" inside
    // (percent-encoded) stays one value, a bare "=" in a value is refused
    // rather than read as an option; an option libpq does not know, or a
    // server not there, stops the writer without showing the password.
    void pgUrl()
    {
        STORE_OR_SKIP(store, u"postgresql"_s, schema::kVersion);
        auto *pg = static_cast<PgStore *>(store.get());
        // The same connection as store->url, rebuilt so that query parameters can be appended.
        const QString base = u"postgresql:///%1?host=%2&user=permo_drill"_s.arg(pg->database(), pg->socket());
        // %20 and %3D decode inside the one application_name value, giving "x dbname=postgres", so
        // the record must land in this database.
        Run r = deliver(base + u"&application_name=x%20dbname%3Dpostgres"_s, answer("u1") + '\n');
        QCOMPARE(r.code, 0);
        // A raw "=" inside a value is refused with exit 2, and u0 must not be stored anywhere.
        r = deliver(base + u"&application_name=x%20dbname=postgres"_s, answer("u0") + '\n');
        QCOMPARE(r.code, 2);
        QCOMPARE(ids(*store, u"answers"_s), u"u1"_s);

        const QString secret = u"Sekret-pw-42"_s;
        // The password travels in the user part of the URL; the tests below check that no output
        // ever echoes it.
        const QString withPassword = u"postgresql://permo_drill:%1@/%2?host=%3"_s.arg(secret, pg->database(), pg->socket());
        r = deliver(withPassword + u"&bogus_option=1"_s, answer("u2") + '\n');
        QCOMPARE(r.code, 2);
        QVERIFY2(!r.err.contains(secret) && !r.out.join(u' ').contains(secret), qPrintable(r.err));
        // m_dir has no server socket, so the connection fails: exit 3.
        r = deliver(u"postgresql://permo_drill:%1@/%2?host=%3"_s.arg(secret, pg->database(), m_dir.path()),
                    answer("u3") + '\n');
        QCOMPARE(r.code, 3);
        QVERIFY2(!r.err.isEmpty() && !r.err.contains(secret), qPrintable(r.err));
        // dbname given as a query parameter instead of in the path works too.
        r = deliver(u"postgresql://permo_drill:%1@/?host=%2&dbname=%3"_s.arg(secret, pg->socket(), pg->database()),
                    answer("u4") + '\n');
        QCOMPARE(r.code, 0);
        QCOMPARE(ids(*store, u"answers"_s), u"u1 u4"_s);
    }

    // A server that takes connections but never answers (stopped with
    // SIGSTOP): the writer gives up after its connect timeout with exit 3.
    void pgServerHangs()
    {
        // The server runs as another account, so only root may signal it.
        if (::geteuid() != 0)
            QSKIP("needs root (to stop the server, which runs as postgres)");
        STORE_OR_SKIP(store, u"postgresql"_s, schema::kVersion);
        auto *pg = static_cast<PgStore *>(store.get());
        QFile pidFile(pg->socket() + u"/data/postmaster.pid"_s);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // The first line of postmaster.pid in the data folder holds the server's process id.
        const pid_t server = pid_t(pidFile.readLine().trimmed().toLongLong());
        QVERIFY(server > 1);
        QCOMPARE(::kill(server, SIGSTOP), 0);
        // Resumes the server if the test leaves between SIGSTOP and the explicit resume below.
        auto resume = qScopeGuard([&] { ::kill(server, SIGCONT); });
        const Run r = deliver(store->url, answer("h1") + '\n');
        // The server is resumed before any check that could end the test, so later tests find it
        // running.
        resume.dismiss();
        ::kill(server, SIGCONT);
        QCOMPARE(r.code, 3);
        // Between 4 s and 12 s: the writer's connect timeout, not the 60 s of runProgram().
        QVERIFY2(r.ms >= 4000 && r.ms < 12000, qPrintable(QString::number(r.ms)));
        // After the server resumes, the same record goes in, so the timed-out run left nothing
        // half done.
        QCOMPARE(deliver(store->url, answer("h1") + '\n').code, 0);
        QCOMPARE(ids(*store, u"answers"_s), u"h1"_s);
    }

    // At most 100000 lines a run: more are not read (exit 2), what came
    // before is in; exactly 100000 is a normal run.
    void lineLimit()
    {
        SqliteStore store(m_dir.filePath(u"limit.sqlite"_s));
        // 99999 empty lines plus one record is exactly 100000 lines, a normal run. Empty lines
        // count toward the limit.
        Run r = deliver(store.url, QByteArray(99999, '\n') + answer("last") + '\n');
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{u"done stored=1 refused=0"_s});
        r = deliver(store.url, answer("first") + '\n' + QByteArray(99999, '\n') + answer("over") + '\n');
        QCOMPARE(r.code, 2);
        QCOMPARE(ids(store, u"answers"_s), u"first last"_s);
    }

    // Not elevated and no PERMO_RECORD_STORE: records.conf of
    // PERMO_RECORD_CONFIG_DIR names the store.
    void configFile()
    {
        const QString dir = m_dir.filePath(u"conf"_s);
        QVERIFY(QDir().mkpath(dir));
        QProcessEnvironment env = baseEnvironment();
        env.insert(u"PERMO_RECORD_CONFIG_DIR"_s, dir);
        // An empty PERMO_RECORD_STORE counts as not set, so the writer falls back to records.conf,
        // which does not exist yet.
        env.insert(u"PERMO_RECORD_STORE"_s, QString()); // empty: not a store
        Run r = runProgram(kWriter, {u"deliver"_s}, answer("c1") + '\n', env);
        QCOMPARE(r.code, 2);
        // The message that no store is named.
        QVERIFY2(r.err.contains(u"保存先が指定されていません"_s), qPrintable(r.err));

        const QString path = m_dir.filePath(u"from-config.sqlite"_s);
        QFile conf(dir + u"/records.conf"_s);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Covers a comment, a commented-out store, blanks around the key and "=", trailing blanks,
        // a CRLF ending and the "sqlite:" form of a store.
        conf.write("# the class records\n#store=/wrong/commented\n  store = sqlite:" +
                   QFile::encodeName(path) + "  \r\n");
        conf.close();
        r = runProgram(kWriter, {u"deliver"_s}, answer("c1") + '\n', env);
        QCOMPARE(r.code, 0);
        SqliteStore store(path);
        QCOMPARE(ids(store, u"answers"_s), u"c1"_s);
        // No store on the command line, ever.
        QCOMPARE(runProgram(kWriter, {u"deliver"_s, u"--store="_s + path}, {}, env).code, 2);
        QCOMPARE(runProgram(kWriter, {}, {}, env).code, 2);
    }

    // Installed setgid and started by an unprivileged account, the writer
    // ignores the store and the configuration folder the environment names
    // (and PG* variables): it reads its built-in folder only. "installed":
    // the program as built, whose folder (/etc/permo) has no records.conf
    // here; "own folder": built with a folder of the test's, naming a store.
    void elevatedIgnoresEnvironment_data()
    {
        // Each row is the program to copy and the built-in configuration folder that program
        // reads.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("builtIn");
        QTest::newRow("installed") << kWriter << u"/etc/permo"_s;
        // A build of the writer whose built-in folder is one the test may create and remove.
        QTest::newRow("own folder") << QStringLiteral(WRITER_TESTCONF) << QStringLiteral(WRITER_TESTCONF_DIR);
    }
    void elevatedIgnoresEnvironment()
    {
        QFETCH(QString, program);
        QFETCH(QString, builtIn);
        if (::geteuid() != 0)
            QSKIP("needs root (a group, a setgid copy, an unprivileged account)");
        const bool installed = program == kWriter;
        // A real records.conf in /etc/permo would make the installed copy write somewhere the test
        // does not control.
        if (installed && QFileInfo::exists(builtIn + u"/records.conf"_s))
            QSKIP("this machine has /etc/permo/records.conf");
        // The pid keeps the group name unique; dropGroup deletes it however the test ends.
        const QString group = u"pwtest%1"_s.arg(::getpid());
        QProcess::execute(u"groupadd"_s, {group});
        const auto dropGroup = qScopeGuard([&] { QProcess::execute(u"groupdel"_s, {group}); });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 0755 lets nobody reach and run the copy inside the temporary folder.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString copy = dir.filePath(u"permo-record"_s);
        QVERIFY(QFile::copy(program, copy));
        const QString open = dir.filePath(u"open"_s), conf = dir.filePath(u"conf"_s);
        QVERIFY(QDir().mkdir(open) && QDir().mkdir(conf));
        // 0777 lets nobody create store files in "open".
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        const auto writeConf = [](const QString &folder, const QByteArray &store) {
            QFile records(folder + u"/records.conf"_s);
            return records.open(QIODevice::WriteOnly) && records.write("store=" + store + '\n') > 0;
        };
        // A store named by the configuration folder the environment points at; with setgid it must
        // be ignored.
        QVERIFY(writeConf(conf, QFile::encodeName(open) + "/from-conf.sqlite"));
        const QString fromBuiltIn = open + u"/from-builtin.sqlite"_s;
        if (!installed) {
            // The own-folder build's built-in folder is replaced by one naming fromBuiltIn;
            // dropBuiltIn removes it at the end.
            QDir(builtIn).removeRecursively();
            QVERIFY(QDir().mkpath(builtIn));
            QVERIFY(writeConf(builtIn, QFile::encodeName(fromBuiltIn)));
        }
        const auto dropBuiltIn = qScopeGuard([&] {
            if (!installed)
                QDir(builtIn).removeRecursively();
        });

        // Every place a store could be named from is set: the variable, the config folder, and
        // PGHOST for libpq.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PERMO_RECORD_STORE"_s, open + u"/from-env.sqlite"_s);
        env.insert(u"PERMO_RECORD_CONFIG_DIR"_s, conf);
        env.insert(u"PGHOST"_s, u"/nonexistent"_s);
        // setpriv runs the copy as nobody/nogroup with no supplementary groups, so the test group
        // reaches the writer only through setgid.
        const QStringList asNobody = {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, copy, u"deliver"_s};

        // The same copy without setgid: the environment is what it goes by.
        QCOMPARE(QProcess::execute(u"chgrp"_s, {group, copy}), 0);
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
        Run r = runProgram(u"setpriv"_s, asNobody, answer("e1") + '\n', env);
        QCOMPARE(r.code, 0);
        QVERIFY(QFileInfo::exists(open + u"/from-env.sqlite"_s));
        QVERIFY(QFile::remove(open + u"/from-env.sqlite"_s));

        // 02755 adds the setgid bit, so the copy runs with the test group as its effective group.
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 02755), 0);
        r = runProgram(u"setpriv"_s, asNobody, answer("e1") + '\n', env);
        // The installed copy finds no records.conf and exits 2; the own-folder copy stores to
        // fromBuiltIn.
        const int expected = installed ? 2 : 0;
#ifdef WRITER_SANITIZED
        // LeakSanitizer cannot look into a setgid process, and ends it with 1.
        if (r.code == 1 && r.err.contains(u"LeakSanitizer has encountered a fatal error"_s))
            r.code = expected;
#endif
        QCOMPARE(r.code, expected);
        // Neither the environment's store nor the one in its config folder may be touched.
        QVERIFY(!QFileInfo::exists(open + u"/from-env.sqlite"_s));
        QVERIFY(!QFileInfo::exists(open + u"/from-conf.sqlite"_s));
        if (installed) {
            QVERIFY2(r.err.contains(u"保存先が指定されていません"_s), qPrintable(r.err));
        } else {
            QCOMPARE(r.out, QStringList{u"done stored=1 refused=0"_s});
            // Made by nobody for the writer's group, which may write it; others nothing.
            const QFileInfo made(fromBuiltIn);
            // The group comes from setgid, and 0660 lets that group write the file while others
            // get nothing.
            QCOMPARE(made.group(), group);
            QCOMPARE(modeOf(fromBuiltIn), 0660);
            SqliteStore store(fromBuiltIn);
            QCOMPARE(ids(store, u"answers"_s), u"e1"_s);
        }
    }
};

// Runs the tests with a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestWriter)
#include "tst_writer.moc"
