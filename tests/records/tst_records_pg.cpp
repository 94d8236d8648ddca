// The class records on a real PostgreSQL 15 server, with the roles and rights
// that tools/records-postgresql.sql gives a school's server: the teacher's
// view makes the tables, the drills may add records and read the class list
// and nothing more, and the schema's versions are kept apart. A store URL's
// connection options stay values, no message shows its password, and texts
// with NUL characters are stored without them.
#include "kit/records/record.h"
#include "kit/records/recorder.h"
#include "kit/records/store.h"
#include "hostilenames.h"
#include "recordstest.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kit::records;
using recordstest::PgCluster;

namespace {

const QString kTeacher = u"permo_teacher"_s;
const QString kDrill = u"permo_drill"_s;
// A database of the cluster made as the SQL file makes one, for the tests
// that need records in it but not a fresh one.
const QString kShared = u"permo_rights"_s;

AnswerRecord answerRecord()
{
    return AnswerRecord{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                        .answeredAt = u"2026-12-13T10:00:00.000Z"_s,
                        .program = u"permo8"_s,
                        .typed = u"7"_s,
                        .judgement = u"right"_s,
                        .firstTry = true,
                        .ms = 1200};
}

QJsonObject record(const QString &table, const QString &id = QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (table == "sets"_L1)
        return toJson(SetRecord{.id = id,
                                .program = u"permo3"_s,
                                .startedAt = u"2026-12-13T10:00:00.000Z"_s,
                                .endedAt = u"2026-12-13T10:05:00.000Z"_s,
                                .problemCount = 10,
                                .score = 80});
    if (table == "prints"_L1)
        return toJson(PrintRecord{.id = id,
                                  .printedAt = u"2026-12-13T10:00:00.000Z"_s,
                                  .program = u"permo7"_s,
                                  .kind = u"かけざん"_s,
                                  .problemCount = 100,
                                  .copies = 35});
    AnswerRecord answer = answerRecord();
    answer.id = id;
    return toJson(answer);
}

} // namespace

class TestRecordsPg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void teacherMakesTheTables();
    void namesOfEveryKindReachTheDrillsAsTheyWere();
    void drillAddsRecords();
    void drillMayDoNothingElse_data();
    void drillMayDoNothingElse();
    void recordAddedTwiceIsStoredOnce();
    void newerStoreIsRefused_data();
    void newerStoreIsRefused();
    void olderStoreIsUpgradedByTheTeacher();
    void connectionOptionsStayValues_data();
    void connectionOptionsStayValues();
    void unknownConnectionOptionIsRefused_data();
    void unknownConnectionOptionIsRefused();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void nulCharactersAreDropped();

private:
    QStringList tables(const QString &db);
    PgCluster m_cluster;
};

void TestRecordsPg::initTestCase()
{
    // The Recorder delivers through the record writer built beside the tests.
    qputenv("PERMO_RECORD_WRITER", RECORDS_WRITER);
    REQUIRE_PG_CLUSTER(m_cluster);
    QCOMPARE(m_cluster.freshDatabase(kShared), QString());
    Store teacher(m_cluster.url(kTeacher, kShared), Store::Role::Teacher);
    QCOMPARE(teacher.open(), Store::Status::Open);
}

// The tables of a database with their owners, "name:owner", by name.
QStringList TestRecordsPg::tables(const QString &db)
{
    QList<QStringList> rows;
    const QString error = m_cluster.exec(
        u"SELECT tablename || ':' || tableowner FROM pg_tables WHERE schemaname = 'public' ORDER BY 1"_s, db, &rows);
    if (!error.isEmpty())
        return {error};
    QStringList found;
    for (const QStringList &row : rows)
        found << row.first();
    return found;
}

void TestRecordsPg::teacherMakesTheTables()
{
    const QString db = m_cluster.database;
    QCOMPARE(m_cluster.freshDatabase(db), QString());
    QCOMPARE(tables(db), QStringList());

    // A drill started before the teacher's view ever ran cannot make them.
    Store drill(m_cluster.url(kDrill), Store::Role::Drill);
    QCOMPARE(drill.open(), Store::Status::Unreachable);
    QVERIFY2(drill.error().contains(u"permission denied"_s), qPrintable(drill.error()));
    QCOMPARE(tables(db), QStringList());

    Store teacher(m_cluster.url(kTeacher), Store::Role::Teacher);
    QCOMPARE(teacher.open(), Store::Status::Open);
    QCOMPARE(teacher.revision(), kSchemaVersion);
    QCOMPARE(teacher.version(), schema::kOldestWriter);
    QCOMPARE(tables(db), (QStringList{u"answers:permo_teacher"_s, u"children:permo_teacher"_s,
                                      u"deliveries:permo_teacher"_s, u"prints:permo_teacher"_s, u"schema_version:permo_teacher"_s,
                                      u"sets:permo_teacher"_s}));
    QCOMPARE(drill.open(), Store::Status::Open);
}

void TestRecordsPg::namesOfEveryKindReachTheDrillsAsTheyWere()
{
    const QString hostileClass = u"3-1'); DROP TABLE children; --"_s;
    const QList<Child> children = hostileNames(u"3-1"_s) + QList<Child>{{hostileClass, 1, u"x"_s}};
    {
        Store teacher(m_cluster.url(kTeacher), Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
        QVERIFY2(teacher.importClass(u"3-1"_s, children.mid(0, 8)), qPrintable(teacher.error()));
        QVERIFY2(teacher.importClass(hostileClass, children.mid(8)), qPrintable(teacher.error()));
    }

    Store drill(m_cluster.url(kDrill), Store::Role::Drill);
    QCOMPARE(drill.open(), Store::Status::Open);
    bool ok = false;
    QCOMPARE(drill.classList(&ok), children);
    QVERIFY(ok);

    // Through a drill's sender, and from its copy beside the spool while the
    // server is out of reach.
    QTemporaryDir spool;
    {
        Recorder recorder(m_cluster.url(kDrill), spool.path());
        recorder.add(record(u"answers"_s));
        QVERIFY2(recorder.waitDelivered(20000), qPrintable(recorder.lastError()));
        QCOMPARE(recorder.classList(), children);
    }
    Recorder away(u"postgresql:///permo?host=/nonexistent/socket&user=permo_drill"_s, spool.path());
    QCOMPARE(away.classList(), children);
}

void TestRecordsPg::drillAddsRecords()
{
    const QList<QJsonObject> records = {record(u"answers"_s), record(u"sets"_s), record(u"prints"_s)};
    Store drill(m_cluster.url(kDrill, kShared), Store::Role::Drill);
    QCOMPARE(drill.open(), Store::Status::Open);
    QVERIFY2(drill.add(records), qPrintable(drill.error()));
    for (const QJsonObject &r : records) {
        const QString table = r.value("table"_L1).toString();
        QCOMPARE(recordstest::storedIds(m_cluster.url(kTeacher, kShared), table).value(r.value("id"_L1).toString()), 1);
    }
    // And says when it delivered, as the record writer does.
    QSqlQuery q(drill.database());
    QVERIFY2(q.exec(u"INSERT INTO deliveries (id, delivered_at, machine, account, records, set_aside) "
                    "VALUES ('d-1', '2026-12-13T10:00:00.000Z', 'PC-01', 'taro', 3, 0)"_s),
             qPrintable(q.lastError().text()));
}

void TestRecordsPg::drillMayDoNothingElse_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("read answers") << u"SELECT * FROM answers"_s;
    QTest::newRow("read sets") << u"SELECT id, score FROM sets"_s;
    QTest::newRow("read prints") << u"SELECT count(*) FROM prints"_s;
    QTest::newRow("read deliveries") << u"SELECT count(*) FROM deliveries"_s;
    QTest::newRow("change a delivery") << u"UPDATE deliveries SET set_aside = 0"_s;
    QTest::newRow("change an answer") << u"UPDATE answers SET judgement = 'right'"_s;
    QTest::newRow("change a set") << u"UPDATE sets SET score = 100"_s;
    QTest::newRow("delete answers") << u"DELETE FROM answers"_s;
    QTest::newRow("delete prints") << u"DELETE FROM prints"_s;
    QTest::newRow("empty sets") << u"TRUNCATE sets"_s;
    QTest::newRow("rename a child") << u"UPDATE children SET child_name = 'x'"_s;
    QTest::newRow("add a child") << u"INSERT INTO children VALUES ('3-1', 99, 'x')"_s;
    QTest::newRow("delete the class list") << u"DELETE FROM children"_s;
    QTest::newRow("change the version") << u"UPDATE schema_version SET version = 1"_s;
    QTest::newRow("drop a table") << u"DROP TABLE answers"_s;
    QTest::newRow("make a table") << u"CREATE TABLE mine (x INTEGER)"_s;
}

void TestRecordsPg::drillMayDoNothingElse()
{
    QFETCH(QString, sql);
    Store drill(m_cluster.url(kDrill, kShared), Store::Role::Drill);
    QCOMPARE(drill.open(), Store::Status::Open);
    QSqlQuery q(drill.database());
    QVERIFY2(!q.exec(sql), "the drills' role was allowed to do it");
    // 42501: insufficient_privilege (PostgreSQL's "permission denied", "must be owner").
    QCOMPARE(q.lastError().nativeErrorCode(), u"42501"_s);
}

void TestRecordsPg::recordAddedTwiceIsStoredOnce()
{
    const AnswerRecord answer = answerRecord();
    AnswerRecord changed = answer;
    changed.typed = u"8"_s;
    const QJsonObject first = toJson(answer);
    const QJsonObject again = toJson(changed);
    const QString id = answer.id;
    {
        Store drill(m_cluster.url(kDrill, kShared), Store::Role::Drill);
        QCOMPARE(drill.open(), Store::Status::Open);
        QVERIFY(drill.add({first}));
        QVERIFY(drill.add({again}));
        QVERIFY(drill.add({first, again, record(u"prints"_s)}));
    }
    QTemporaryDir spool;
    Recorder recorder(m_cluster.url(kDrill, kShared), spool.path());
    recorder.add(again);
    QVERIFY2(recorder.waitDelivered(20000), qPrintable(recorder.lastError()));

    // Stored once, as it came first.
    QString error;
    const QList<QStringList> rows = recordstest::select(
        m_cluster.url(kTeacher, kShared), u"SELECT typed FROM answers WHERE id = '%1'"_s.arg(id), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows, QList<QStringList>{{u"7"_s}});
}

void TestRecordsPg::newerStoreIsRefused_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::newRow("a drill") << false;
    QTest::newRow("the teacher's view") << true;
}

void TestRecordsPg::newerStoreIsRefused()
{
    QFETCH(bool, teacher);
    const QString db = u"permo_newer"_s;
    QCOMPARE(m_cluster.freshDatabase(db), QString());
    {
        Store made(m_cluster.url(kTeacher, db), Store::Role::Teacher);
        QCOMPARE(made.open(), Store::Status::Open);
    }
    // As a later program would leave it.
    QCOMPARE(m_cluster.exec(u"UPDATE schema_version SET version = %1"_s.arg(kSchemaVersion + 1), db), QString());

    Store store(m_cluster.url(teacher ? kTeacher : kDrill, db), teacher ? Store::Role::Teacher : Store::Role::Drill);
    QCOMPARE(store.open(), Store::Status::Refused);
    QVERIFY2(store.error().contains(u"版 %1 以降のプログラム"_s.arg(kSchemaVersion + 1)), qPrintable(store.error()));
    QVERIFY(!store.add({record(u"answers"_s)}));
    QList<QStringList> rows;
    QCOMPARE(m_cluster.exec(u"SELECT version FROM schema_version"_s, db, &rows), QString());
    QCOMPARE(rows, QList<QStringList>{{QString::number(kSchemaVersion + 1)}});
}

void TestRecordsPg::olderStoreIsUpgradedByTheTeacher()
{
    const QString db = u"permo_old"_s;
    QCOMPARE(m_cluster.freshDatabase(db), QString());
    // A store as the first version's teacher's view made it, with one answer in it.
    for (const QString &sql : schemaStep(1, StoreAddress::Engine::PostgreSQL))
        QCOMPARE(m_cluster.exec(sql, db, nullptr, kTeacher), QString());
    QCOMPARE(m_cluster.exec(u"UPDATE schema_version SET version = 1"_s, db, nullptr, kTeacher), QString());
    QCOMPARE(m_cluster.exec(u"INSERT INTO answers (id, answered_at, program, judgement, first_try) "
                            "VALUES ('old-1', '2026-04-01T00:00:00.000Z', 'permo7', 'wrong', 1)"_s,
                            db, nullptr, kTeacher),
             QString());

    // The drills change no tables: they record into the older revision, and
    // the teacher's view upgrades it.
    Store drill(m_cluster.url(kDrill, db), Store::Role::Drill);
    QCOMPARE(drill.open(), Store::Status::Open);
    QVERIFY2(drill.add({record(u"answers"_s)}), qPrintable(drill.error()));
    QList<QStringList> rows;
    QCOMPARE(m_cluster.exec(u"SELECT version FROM schema_version"_s, db, &rows), QString());
    QCOMPARE(rows, QList<QStringList>{{u"1"_s}});

    Store teacher(m_cluster.url(kTeacher, db), Store::Role::Teacher);
    QCOMPARE(teacher.open(), Store::Status::Open);
    QCOMPARE(teacher.revision(), kSchemaVersion);
    // Writers compare the version with their own revision: every writer
    // since revision 3 still takes the upgraded store.
    QCOMPARE(m_cluster.exec(u"SELECT max(version) FROM schema_version"_s, db, &rows), QString());
    QCOMPARE(rows, QList<QStringList>{{QString::number(schema::kOldestWriter)}});
    QCOMPARE(schema::kOldestWriter, 3);
    QCOMPARE(m_cluster.exec(u"SELECT indexname FROM pg_indexes WHERE tablename IN ('answers', 'sets') "
                            "AND indexname LIKE '%_by_child' ORDER BY 1"_s,
                            db, &rows),
             QString());
    QCOMPARE(rows, (QList<QStringList>{{u"answers_by_child"_s}, {u"sets_by_child"_s}}));
    QCOMPARE(recordstest::storedIds(m_cluster.url(kTeacher, db), u"answers"_s).value(u"old-1"_s), 1);

    QCOMPARE(drill.open(), Store::Status::Open);
    QVERIFY2(drill.add({record(u"answers"_s)}), qPrintable(drill.error()));
    QCOMPARE(recordstest::storedIds(m_cluster.url(kTeacher, db), u"answers"_s).size(), 3);
}

// A connection option's value is a value: whatever it holds, it cannot name
// another database or socket, and a value with spaces and "=" still works.
void TestRecordsPg::connectionOptionsStayValues_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QString where = u"SELECT current_database() || '|' || current_setting('application_name')"_s;
    QTest::newRow("a name that names another database")
        << u"&application_name=x%20dbname=postgres"_s << where << u"permo_rights|x dbname=postgres"_s;
    QTest::newRow("a name that names another socket")
        << u"&application_name=x%20host=/elsewhere%20port=1"_s << where << u"permo_rights|x host=/elsewhere port=1"_s;
    QTest::newRow("a name with a quote and a backslash")
        << u"&application_name=it's%5C%20dbname=postgres"_s << where << u"permo_rights|it's\\ dbname=postgres"_s;
    QTest::newRow("a setting for the session")
        << u"&options=-c%20statement_timeout%3D5000"_s << u"SHOW statement_timeout"_s << u"5s"_s;
    QTest::newRow("two settings and a timeout")
        << u"&connect_timeout=3&options=-c%20lock_timeout%3D7s%20-c%20statement_timeout%3D9000"_s
        << u"SELECT current_setting('lock_timeout') || '|' || current_setting('statement_timeout')"_s << u"7s|9s"_s;
}

void TestRecordsPg::connectionOptionsStayValues()
{
    QFETCH(QString, query);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QList<QStringList> before;
    QCOMPARE(m_cluster.exec(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s, u"postgres"_s, &before),
             QString());

    Store teacher(m_cluster.url(kTeacher, kShared) + query, Store::Role::Teacher);
    QCOMPARE(teacher.open(), Store::Status::Open);
    QSqlQuery q(teacher.database());
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toString(), expected);

    // Nothing was made in the database the option named.
    QList<QStringList> after;
    QCOMPARE(m_cluster.exec(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s, u"postgres"_s, &after),
             QString());
    QCOMPARE(after, before);
}

void TestRecordsPg::unknownConnectionOptionIsRefused_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("option");
    QTest::newRow("a service file's entry") << u"&service=other"_s << u"service"_s;
    QTest::newRow("the client's encoding") << u"&client_encoding=LATIN1"_s << u"client_encoding"_s;
    QTest::newRow("a key's password") << u"&sslpassword=x"_s << u"sslpassword"_s;
    QTest::newRow("a mistyped one") << u"&conect_timeout=1"_s << u"conect_timeout"_s;
}

// An option the program does not know is the teacher's mistake to hear of,
// not something to hand to libpq.
void TestRecordsPg::unknownConnectionOptionIsRefused()
{
    QFETCH(QString, query);
    QFETCH(QString, option);
    Store teacher(m_cluster.url(kTeacher, kShared) + query, Store::Role::Teacher);
    QCOMPARE(teacher.open(), Store::Status::Unreachable);
    QVERIFY2(teacher.error().contains(u"オプション「%1」は使えません"_s.arg(option)), qPrintable(teacher.error()));
    QVERIFY2(teacher.error().contains(u"application_name"_s), qPrintable(teacher.error())); // what may be used
}

void TestRecordsPg::passwordNeverShown_data()
{
    QTest::addColumn<QString>("url");
    const QString socket = m_cluster.socket;
    QTest::newRow("no database name") << u"postgresql://permo_teacher:Sekret77@db.school/"_s;
    QTest::newRow("no database name, a socket") << u"postgresql://permo_teacher:Sekret77@/?host=%1"_s.arg(socket);
    QTest::newRow("a port that is none") << u"postgresql://permo_teacher:Sekret77@db.school:99999/permo"_s;
    QTest::newRow("a host name that is none") << u"postgresql://permo_teacher:Sekret77@db school/permo"_s;
    QTest::newRow("a server that does not answer") << u"postgresql://permo_teacher:Sekret77@127.0.0.1:1/permo"_s;
    QTest::newRow("a socket with no server") << u"postgresql://permo_teacher:Sekret77@/permo?host=/nonexistent"_s;
    QTest::newRow("percent-encoded") << u"postgresql://permo_teacher:Sek%72et77@127.0.0.1:1/"_s;
    QTest::newRow("an @ in it") << u"postgresql://permo_teacher:Sekret77@x@127.0.0.1:1/"_s;
    QTest::newRow("in the query") << u"postgresql:///?host=/nonexistent&password=Sekret77"_s;
    QTest::newRow("in the query, with an unknown option")
        << u"postgresql:///permo?host=%1&user=permo_teacher&password=Sekret77&bogus=1"_s.arg(socket);
    QTest::newRow("no such database on the real server")
        << u"postgresql://permo_teacher:Sekret77@/permo_none?host=%1"_s.arg(socket);
}

// Whatever goes wrong, the message the teacher sees (and any log it goes
// into) holds no password, in any spelling.
void TestRecordsPg::passwordNeverShown()
{
    QFETCH(QString, url);
    Store store(url, Store::Role::Teacher);
    QVERIFY(store.open() != Store::Status::Open);
    QVERIFY(!store.error().isEmpty());
    const QString parsed = parseStoreUrl(url).error;
    for (const QString &message : {store.error(), parsed})
        for (const QString &secret : {u"Sekret77"_s, u"Sek%72et77"_s, u"ekret7"_s})
            QVERIFY2(!message.contains(secret, Qt::CaseInsensitive), qPrintable(message));
}

// Qt's PostgreSQL driver writes values into the statement, where a NUL
// character would cut it: texts are stored without them.
void TestRecordsPg::nulCharactersAreDropped()
{
    const QString nul(QChar(u'\0'));
    const QString klass = u"4-"_s + nul + u"1"_s;
    {
        Store teacher(m_cluster.url(kTeacher, kShared), Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
        QVERIFY2(teacher.importClass(klass, {{klass, 1, u"あお"_s + nul + u"き"_s}, {klass, 2, nul}}),
                 qPrintable(teacher.error()));
    }
    AnswerRecord answer = answerRecord();
    answer.childName = u"なか"_s + nul + u"の"_s;
    answer.typed = u"1"_s + nul;
    answer.className = klass;
    {
        Store drill(m_cluster.url(kDrill, kShared), Store::Role::Drill);
        QCOMPARE(drill.open(), Store::Status::Open);
        QVERIFY2(drill.add({toJson(answer), record(u"sets"_s)}), qPrintable(drill.error()));
        bool ok = false;
        const QList<Child> list = drill.classList(&ok);
        QVERIFY(ok);
        QVERIFY(list.contains(Child{u"4-1"_s, 1, u"あおき"_s}));
        QVERIFY(list.contains(Child{u"4-1"_s, 2, QString()}));
    }
    QString error;
    const QList<QStringList> rows = recordstest::select(
        m_cluster.url(kTeacher, kShared),
        u"SELECT class_name, child_name, typed FROM answers WHERE id = '%1'"_s.arg(answer.id),
        &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows, (QList<QStringList>{{u"4-1"_s, u"なかの"_s, u"1"_s}}));
}

QTEST_GUILESS_MAIN(TestRecordsPg)
#include "tst_records_pg.moc"
