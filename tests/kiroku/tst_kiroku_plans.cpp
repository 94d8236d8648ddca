// The teacher's view's queries as the engines plan them, on a store of a few
// hundred thousand answers over two school years: each view reads the class
// and the range of days it shows through an index, never every answer or
// every set; and the export of every answer, which reads them all by
// design, takes their time order from an index instead of sorting them.
//
// The statements are those the views really run: each view runs on a SQLite
// store with a trace on its connection, which gives every statement with its
// values; SQLite's EXPLAIN QUERY PLAN and PostgreSQL's EXPLAIN (on a
// throw-away cluster, PERMO_PG_SOCKET, after ANALYZE) then plan them.
#include "kit/records/store.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using kit::records::Store;

namespace {

// Two school years of answers (one every five minutes), one set for ten of
// them, in 24 classes of 30 children: a range of three months holds an eighth.
constexpr int kAnswers = 200000;
constexpr qint64 kFirstSecond = 1711929600; // 2024-04-01T00:00:00Z
constexpr int kStep = 300;
const QString kClass = u"3-2"_s;
// The range the views are asked for: the last three months of the records.
const kiroku::Range kRange{QDate(2025, 12, 1), QDate(2026, 2, 28)};

// Numbers 1..n, as both engines write them.
QString numbers(int n)
{
    return u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(n);
}

// A record time (UTC, ISO 8601 with milliseconds) `seconds` after the first one.
QString timeText(bool postgres, const QString &seconds)
{
    return postgres ? u"to_char(to_timestamp(%1 + %2) AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"_s.arg(
                          kFirstSecond)
                          .arg(seconds)
                    : u"strftime('%Y-%m-%dT%H:%M:%fZ', %1 + %2, 'unixepoch')"_s.arg(kFirstSecond).arg(seconds);
}

// Fills the store: answers in time order (as they arrive), their sets, and
// the class lists.
QString fill(const QSqlDatabase &db, bool postgres)
{
    const QString klass = u"(((i / 7) % 6) + 1) || '-' || (((i / 43) % 4) + 1)"_s;
    const QString child = u"(((i / 3) % 30) + 1)"_s;
    const QStringList statements{
        numbers(kAnswers) +
            u"INSERT INTO answers (id, set_id, answered_at, machine, program, class_name, child_number, "
            "child_name, kind, problem_number, problem, typed, judgement, first_try, ms) "
            "SELECT 'a' || i, 's' || (i / 10), %1, 'PC-' || (i % 30), 'permo' || ((i % 6) + 1), %2, %3, "
            "'なまえ' || %3, 'たしざん', (i % 10) + 1, (i % 9) || '＋' || (i % 7), '' || (i % 17), "
            "CASE WHEN i % 5 = 0 THEN 'wrong' WHEN i % 11 = 0 THEN 'shown' ELSE 'right' END, 1, "
            "3000 + (i % 5000) FROM n"_s.arg(timeText(postgres, u"i * %1"_s.arg(kStep)), klass, child),
        numbers(kAnswers / 10) +
            u"INSERT INTO sets (id, machine, program, class_name, child_number, child_name, kind, started_at, "
            "ended_at, problem_count, first_try_right, score, answers_shown) "
            "SELECT 's' || j, 'PC-1', 'permo' || ((j % 6) + 1), %1, %2, 'なまえ' || %2, 'たしざん', %3, %3, 10, 7, "
            "70, 0 FROM (SELECT i * 10 AS i, i AS j FROM n) AS s"_s.arg(klass, child,
                                                                  timeText(postgres, u"i * %1"_s.arg(kStep))),
        u"INSERT INTO children (class_name, child_number, child_name) "
        "SELECT DISTINCT class_name, child_number, 'なまえ' || child_number FROM sets WHERE child_number < 29"_s,
    };
    for (const QString &sql : statements)
        if (QSqlQuery q(db); !q.exec(sql))
            return sql.left(80) + u": "_s + q.lastError().text();
    if (postgres)
        if (QSqlQuery q(db); !q.exec(u"ANALYZE answers, sets, children"_s))
            return q.lastError().text();
    return {};
}

// Every statement on the records a SQLite connection runs while `work` does,
// with its bound values written in, and the steps of SQLite's machine they
// took together (which grow with the rows read, whatever the plan says).
struct Trace {
    QStringList statements;
    qint64 steps = 0;
};
Trace traced(const QSqlDatabase &db, const std::function<void()> &work)
{
    Trace trace;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return trace;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_trace_v2(
        connection, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
        [](unsigned event, void *context, void *p, void *) -> int {
            auto *t = static_cast<Trace *>(context);
            auto *statement = static_cast<sqlite3_stmt *>(p);
            if (event == SQLITE_TRACE_PROFILE) {
                t->steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1);
                return 0;
            }
            char *sql = sqlite3_expanded_sql(statement);
            if (sql) {
                const QString text = QString::fromUtf8(sql);
                if (text.contains(QRegularExpression(u"\\b(answers|sets)\\b"_s)))
                    t->statements.append(text);
            }
            sqlite3_free(sql);
            return 0;
        },
        &trace);
    work();
    sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    trace.statements.removeDuplicates();
    return trace;
}

// What a plan says, in the terms of the checks: the indexes it reads the
// records through, whether it reads every answer or set (a table scan, or an
// index read whole), and whether it sorts rows it reads (a sort of groups
// after an aggregate is not one).
struct Plan {
    QStringList indexes;
    QStringList fullReads;
    bool sortsRows = false;
    QString text;
};

Plan sqlitePlan(const QSqlDatabase &db, const QString &sql, QString *error)
{
    Plan p;
    QSqlQuery q(db);
    if (!q.exec(u"EXPLAIN QUERY PLAN "_s + sql)) {
        *error = q.lastError().text();
        return p;
    }
    static const QRegularExpression search(u"^(?:SEARCH|SCAN) (answers|sets) USING (?:COVERING )?INDEX (\\w+)"_s);
    static const QRegularExpression scan(u"^SCAN (answers|sets)\\b"_s);
    while (q.next()) {
        const QString detail = q.value(3).toString();
        p.text += detail + u'\n';
        if (const auto m = search.match(detail); m.hasMatch())
            p.indexes << m.captured(2);
        if (scan.match(detail).hasMatch())
            p.fullReads << detail;
        // "FOR RIGHT PART OF ORDER BY" sorts only rows of the same time.
        if (detail == "USE TEMP B-TREE FOR ORDER BY"_L1 && !sql.contains(u"GROUP BY"_s) && !sql.contains(u"UNION"_s))
            p.sortsRows = true;
    }
    return p;
}

void walk(const QJsonObject &node, Plan &p, bool underAggregate)
{
    const QString type = node.value("Node Type"_L1).toString();
    const QString relation = node.value("Relation Name"_L1).toString();
    const QString index = node.value("Index Name"_L1).toString();
    if (!index.isEmpty() && (relation.isEmpty() || relation == "answers"_L1 || relation == "sets"_L1)) {
        p.indexes << index;
        if (!node.contains("Index Cond"_L1))
            p.fullReads << type + u" using "_s + index;
    }
    if (type == "Seq Scan"_L1 && (relation == "answers"_L1 || relation == "sets"_L1))
        p.fullReads << type + u" on "_s + relation;
    // A plain sort below no aggregate sorts the rows read; an incremental
    // one only the rows of one time.
    const bool aggregate = type == "Aggregate"_L1 || type == "Append"_L1 || type == "Unique"_L1;
    if (type == "Sort"_L1 && !underAggregate) {
        bool ofGroups = false;
        for (const QJsonValue &child : node.value("Plans"_L1).toArray())
            ofGroups = ofGroups || child.toObject().value("Node Type"_L1).toString() == "Aggregate"_L1 ||
                       child.toObject().value("Node Type"_L1).toString() == "Append"_L1;
        if (!ofGroups)
            p.sortsRows = true;
    }
    for (const QJsonValue &child : node.value("Plans"_L1).toArray())
        walk(child.toObject(), p, underAggregate || aggregate);
}

Plan postgresPlan(const QSqlDatabase &db, const QString &sql, QString *error)
{
    Plan p;
    QSqlQuery q(db);
    if (!q.exec(u"EXPLAIN (FORMAT JSON) "_s + sql) || !q.next()) {
        *error = q.lastError().text();
        return p;
    }
    p.text = q.value(0).toString();
    const QJsonArray plans = QJsonDocument::fromJson(p.text.toUtf8()).array();
    if (plans.isEmpty()) {
        *error = u"no plan"_s;
        return p;
    }
    walk(plans.first().toObject().value("Plan"_L1).toObject(), p, false);
    return p;
}

using View = std::function<void(const QSqlDatabase &)>;

} // namespace

Q_DECLARE_METATYPE(View)

class TestKirokuPlans : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Store> sqlite;
    std::unique_ptr<Store> postgres;
    QString postgresSkipped;

    // A database of its own on the cluster, made as its superuser, so that
    // the other tests' store stays small.
    static QString makeDatabase(const QString &socket)
    {
        QString error;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"plans-superuser"_s);
            c.setHostName(socket);
            c.setUserName(u"postgres"_s);
            c.setDatabaseName(u"postgres"_s);
            if (!c.open())
                error = c.lastError().text();
            for (const QString &sql : {u"DROP DATABASE IF EXISTS permo_plans"_s,
                                       u"CREATE DATABASE permo_plans OWNER permo_teacher"_s})
                if (QSqlQuery q(c); error.isEmpty() && !q.exec(sql))
                    error = q.lastError().text();
        }
        QSqlDatabase::removeDatabase(u"plans-superuser"_s);
        return error;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        sqlite = std::make_unique<Store>(dir.filePath(u"plans.sqlite"_s), Store::Role::Teacher);
        QCOMPARE(sqlite->open(), Store::Status::Open);
        const QString error = fill(sqlite->database(), false);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QString socket = qEnvironmentVariable("PERMO_PG_SOCKET");
        if (socket.isEmpty() || !QFileInfo::exists(socket)) {
            postgresSkipped = u"PostgreSQL 15 is not installed: no test cluster"_s;
            return;
        }
        const QString made = makeDatabase(socket);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        postgres = std::make_unique<Store>(u"postgresql:///permo_plans?host=%1&user=permo_teacher"_s.arg(socket),
                                           Store::Role::Teacher);
        QCOMPARE(postgres->open(), Store::Status::Open);
        const QString filled = fill(postgres->database(), true);
        QVERIFY2(filled.isEmpty(), qPrintable(filled));
    }
    void cleanupTestCase()
    {
        sqlite.reset();
        postgres.reset();
    }

    // The store of the test holds what the views are planned on.
    void storeHoldsTwoYears()
    {
        QSqlQuery q(sqlite->database());
        QVERIFY(q.exec(u"SELECT COUNT(*), MIN(answered_at), MAX(answered_at) FROM answers"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), kAnswers);
        QCOMPARE(q.value(1).toString(), u"2024-04-01T00:05:00.000Z"_s);
        QVERIFY2(q.value(2).toString() > u"2026-02-01"_s, qPrintable(q.value(2).toString()));
    }

    // Each view, on each engine: the indexes its statements must read the
    // records through (all of them, each somewhere). A view of a range reads
    // nothing whole (how it then orders the range's rows is the planner's
    // choice); one that reads every answer by design (`whole`) reads them
    // only through the indexes given, and sorts nothing.
    void viewsReadTheirRangeThroughIndexes_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<View>("view");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("steps");
        using namespace kiroku;
        struct Row {
            const char *name;
            View view;
            QStringList indexes;
            bool whole;
            int steps = 0; // at most this many of SQLite's steps; 0: not counted
        };
        const QList<Row> rows{
            // A look-up per class or child, whatever the sets: a few steps each,
            // and the class lists' 672 children (reading a class's sets takes
            // thousands, reading all of them hundreds of thousands).
            {"classes", [](const QSqlDatabase &db) { classes(db); }, {u"sets_by_child"_s}, false, 10000},
            {"children of a class", [](const QSqlDatabase &db) { childrenOf(db, kClass); }, {u"sets_by_child"_s},
             false, 2000},
            // The class's sets in the range by the class's index or by time
            // (the planner's choice with the store's numbers), sorted if need be:
            // a class's sets are few.
            {"class at a glance", [](const QSqlDatabase &db) { classSummary(db, kClass, kRange); },
             {u"answers_by_class"_s}, false},
            // By the child's index or the class's, both with the range.
            {"a child's scores", [](const QSqlDatabase &db) { childScores(db, kClass, 4, kRange); }, {}, false},
            {"most missed, class", [](const QSqlDatabase &db) { mostMissed(db, kClass, std::nullopt, kRange); },
             {u"answers_by_class"_s}, false},
            // One child's answers: by the child's index or the class's, both with the range.
            {"most missed, child", [](const QSqlDatabase &db) { mostMissed(db, kClass, 4, kRange); }, {}, false},
            {"a child's report", [](const QSqlDatabase &db) { childReport(db, kClass, 4, kRange); },
             {u"answers_by_class"_s}, false},
            {"export, every answer",
             [](const QSqlDatabase &db) { csv::answerRows(db, {}, {}, [](const QStringList &) {}, nullptr); },
             {u"answers_by_time"_s}, true},
            {"export, every class",
             [](const QSqlDatabase &db) { csv::answerRows(db, kRange, {}, [](const QStringList &) {}, nullptr); },
             {u"answers_by_time"_s}, false},
            {"export, a class",
             [](const QSqlDatabase &db) { csv::answerRows(db, kRange, kClass, [](const QStringList &) {}, nullptr); },
             {}, false},
            {"records to delete, a class",
             [](const QSqlDatabase &db) { countToDelete(db, DeleteScope{kClass, {}, true}); }, {}, false},
            // Before a day that leaves most records (a day that takes most of
            // them is read whole, as it should be).
            {"records to delete, before a day",
             [](const QSqlDatabase &db) { countToDelete(db, DeleteScope{{}, QDate(2024, 6, 1), false}); },
             {u"answers_by_time"_s, u"sets_by_time"_s}, false},
            {"records to delete, a class before a day",
             [](const QSqlDatabase &db) { countToDelete(db, DeleteScope{kClass, QDate(2024, 6, 1), false}); },
             {u"answers_by_class"_s}, false},
        };
        for (const QString &engine : {u"sqlite"_s, u"postgresql"_s})
            for (const Row &r : rows)
                QTest::addRow("%s: %s", qPrintable(engine), r.name) << engine << r.view << r.indexes << r.whole << r.steps;
    }
    void viewsReadTheirRangeThroughIndexes()
    {
        QFETCH(QString, engine);
        QFETCH(View, view);
        QFETCH(QStringList, indexes);
        QFETCH(bool, whole);
        QFETCH(int, steps);
        const bool pg = engine == "postgresql"_L1;
        if (pg && !postgres)
            QSKIP(qPrintable(postgresSkipped));
        const Trace trace = traced(sqlite->database(), [&] { view(sqlite->database()); });
        QStringList statements = trace.statements;
        QVERIFY2(!statements.isEmpty(), "the view ran no statement on the records");
        if (steps > 0 && !pg)
            QVERIFY2(trace.steps <= steps, qPrintable(u"%1 steps"_s.arg(trace.steps)));
        // A deletion deletes what it counted, with the same conditions.
        for (const QString &s : QStringList(statements))
            if (s.startsWith(u"SELECT COUNT(*) FROM "_s))
                statements << u"DELETE FROM "_s + s.mid(21);

        QStringList used;
        for (const QString &sql : statements) {
            QString error;
            const Plan plan = pg ? postgresPlan(postgres->database(), sql, &error)
                                 : sqlitePlan(sqlite->database(), sql, &error);
            QVERIFY2(error.isEmpty(), qPrintable(sql + u": "_s + error));
            const QString where = u"\n"_s + sql + u"\n"_s + plan.text;
            QVERIFY2(!plan.indexes.isEmpty(), qPrintable(u"no index"_s + where));
            if (whole) {
                for (const QString &read : plan.fullReads)
                    QVERIFY2(std::any_of(indexes.cbegin(), indexes.cend(),
                                         [&](const QString &index) { return read.contains(index); }),
                             qPrintable(read + where));
                QVERIFY2(!plan.sortsRows, qPrintable(u"sorts the rows it reads"_s + where));
            } else {
                QVERIFY2(plan.fullReads.isEmpty(), qPrintable(plan.fullReads.join(u", "_s) + where));
            }
            used << plan.indexes;
        }
        for (const QString &index : indexes)
            QVERIFY2(used.contains(index), qPrintable(index + u" not used: "_s + used.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestKirokuPlans)
#include "tst_kiroku_plans.moc"
