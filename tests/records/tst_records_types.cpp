// The record structs of kit/records/record.h against the store they are
// written to: each struct's columns are its table's as a store built by the
// schema's steps has it, a record comes back from JSON, from the Recorder's
// cleaning and from the store as it was made, and a drill session's answer
// record is what it always was.
#include "kit/records/drillrecords.h"
#include "kit/records/record.h"
#include "kit/records/recorder.h"
#include "kit/records/store.h"
#include "kit/session/drill.h"
#include "silentfrontend.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using namespace kit::records;

namespace {

// Calls f(R{}) for the struct of `table`; false when none has it.
template <class F, class... R>
bool withStruct(const QString &table, F &&f, std::tuple<R...> *)
{
    return ((QLatin1StringView(RecordKind<R>::table.data(), qsizetype(RecordKind<R>::table.size())) == table
                 ? (f(R{}), true)
                 : false) ||
            ...);
}
template <class F>
bool withStruct(const QString &table, F &&f)
{
    return withStruct(table, std::forward<F>(f), static_cast<RecordTypes *>(nullptr));
}

QString text(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Every table of the schema: those a drill records to, and the deliveries.
QStringList schemaTables()
{
    QStringList tables;
    for (const schema::Table &t : schema::kRecordTables)
        tables << text(t.name);
    tables << text(schema::kDeliveriesTable.name);
    return tables;
}

enum class Fill { Every, None, Empty };

// A record with every member given a value of its own (Every), every
// optional member without one (None), or every optional member given an
// empty text or 0 (Empty). Required members always have a value.
template <class R>
R filled(Fill fill)
{
    R r;
    int i = 0;
    for (const Field<R> &f : RecordKind<R>::fields) {
        ++i;
        const QString word = text(f.name) + u"：値"_s;
        const qint32 number = qint32(i % 2 ? schema::kMaxInteger - i : schema::kMinInteger + i);
        std::visit(
            [&](auto m) {
                using M = std::remove_reference_t<decltype(r.*m)>;
                if constexpr (std::is_same_v<M, QString>)
                    r.*m = word;
                else if constexpr (std::is_same_v<M, std::optional<QString>>)
                    r.*m = fill == Fill::Every ? std::optional(word) : fill == Fill::Empty ? std::optional(QString(u""_s)) : std::nullopt;
                else if constexpr (std::is_same_v<M, std::optional<qint32>>)
                    r.*m = fill == Fill::Every ? std::optional(number) : fill == Fill::Empty ? std::optional(0) : std::nullopt;
                else if constexpr (std::is_same_v<M, bool>)
                    r.*m = fill == Fill::Every;
                else
                    r.*m = number;
            },
            f.member);
    }
    return r;
}

template <class R>
QByteArray shown(const R &r)
{
    return QJsonDocument(toJson(r)).toJson(QJsonDocument::Compact);
}

} // namespace

class TestRecordTypes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsAreTheStoresTable_data();
    void columnsAreTheStoresTable();
    void recordComesBackAsMade_data();
    void recordComesBackAsMade();
    void answerRecordAsADrillMakesIt_data();
    void answerRecordAsADrillMakesIt();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

void TestRecordTypes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_store = std::make_unique<Store>(m_dir.filePath(u"store.sqlite"_s), Store::Role::Teacher);
    QCOMPARE(m_store->open(), Store::Status::Open);
}

void TestRecordTypes::columnsAreTheStoresTable_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &table : schemaTables())
        QTest::newRow(qPrintable(table)) << table;
}

// The store's table as the schema's steps make it (CREATE and every later
// ALTER): its columns, their types and NOT NULL, against the struct's list.
void TestRecordTypes::columnsAreTheStoresTable()
{
    QFETCH(QString, table);
    struct Stored {
        QString type;
        bool required;
    };
    std::map<QString, Stored> stored;
    QSqlQuery q(m_store->database());
    QVERIFY(q.exec(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info('%1')"_s.arg(table)));
    while (q.next())
        stored[q.value(0).toString()] = {q.value(1).toString(), q.value(2).toInt() != 0 || q.value(3).toInt() != 0};
    QVERIFY2(!stored.empty(), qPrintable(table));

    const bool found = withStruct(table, [&](auto r) {
        using R = decltype(r);
        QStringList listed;
        for (const Field<R> &f : RecordKind<R>::fields) {
            const QString name = text(f.name);
            listed << name;
            const auto it = stored.find(name);
            QVERIFY2(it != stored.end(), qPrintable(u"%1.%2 is in the struct's list, not in the store"_s.arg(table, name)));
            QCOMPARE(it->second.type, f.type == schema::Type::Text ? u"TEXT"_s : u"INTEGER"_s);
            QVERIFY2(it->second.required == f.required,
                     qPrintable(u"%1.%2: NOT NULL in the store %3, required in the list %4"_s.arg(table, name)
                                    .arg(it->second.required)
                                    .arg(f.required)));
        }
        for (const auto &[name, column] : stored)
            QVERIFY2(listed.contains(name), qPrintable(u"%1.%2 is in the store, not in the struct's list"_s.arg(table, name)));
        QVERIFY2(schemaMismatch<R>().empty(), schemaMismatch<R>().data());
    });
    QVERIFY2(found, qPrintable(u"no struct for the table %1"_s.arg(table)));
}

void TestRecordTypes::recordComesBackAsMade_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<Fill>("fill");
    for (const QString &table : schemaTables()) {
        QTest::addRow("%s, every value", qPrintable(table)) << table << Fill::Every;
        QTest::addRow("%s, no optional value", qPrintable(table)) << table << Fill::None;
        QTest::addRow("%s, empty texts and zeros", qPrintable(table)) << table << Fill::Empty;
    }
}

// A record through its JSON, the Recorder's cleaning and the store: nothing
// lost, no value moved to another column, an empty text kept apart from none.
void TestRecordTypes::recordComesBackAsMade()
{
    QFETCH(QString, table);
    QFETCH(Fill, fill);
    const bool found = withStruct(table, [&](auto blank) {
        using R = decltype(blank);
        const R made = filled<R>(fill);
        const QJsonObject json = toJson(made);
        QCOMPARE(json.value("table"_L1).toString(), table);
        for (const Field<R> &f : RecordKind<R>::fields) {
            const QJsonValue v = json.value(QLatin1StringView(f.name.data(), qsizetype(f.name.size())));
            const bool given = f.required || fill != Fill::None;
            QVERIFY2(v.isUndefined() != given, f.name.data());
            if (given)
                QVERIFY2(f.type == schema::Type::Text ? v.isString() : v.isDouble() || v.isBool(), f.name.data());
        }
        QCOMPARE(json.size(), fill == Fill::None ? 1 + qsizetype(std::count_if(RecordKind<R>::fields.begin(),
                                                                              RecordKind<R>::fields.end(),
                                                                              [](const Field<R> &f) { return f.required; }))
                                                 : 1 + qsizetype(RecordKind<R>::fields.size()));
        QVERIFY2(fromJson<R>(json) == made, shown(fromJson<R>(json)).constData());

        if (kRecordTables.contains(table)) {
            // What the Recorder spools, and the store's insert of it.
            QVERIFY(isRecord(json));
            const QJsonObject clean = cleanRecord(json);
            QVERIFY2(fromJson<R>(clean) == made, shown(fromJson<R>(clean)).constData());
            QVERIFY2(m_store->add({json}), qPrintable(m_store->error()));
        } else {
            QString why;
            QVERIFY2(insertRecord(m_store->database(), made, &why), qPrintable(why));
        }
        QSqlQuery q(m_store->database());
        QVERIFY(q.prepare(u"SELECT * FROM %1 WHERE id = ?"_s.arg(table)));
        q.addBindValue(made.id);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        const R back = fromQuery<R>(q);
        QVERIFY2(back == made, shown(back).constData());
        QVERIFY(!q.next());
    });
    QVERIFY(found);
    QSqlQuery(m_store->database()).exec(u"DELETE FROM "_s + table);
}

void TestRecordTypes::answerRecordAsADrillMakesIt_data()
{
    QTest::addColumn<bool>("inSet");
    QTest::addColumn<bool>("named");
    QTest::newRow("a named child's set") << true << true;
    QTest::newRow("no name, before a set") << false << false;
}

// The answer record, key by key, as DrillRecords made it before it was made
// through AnswerRecord: no id (the Recorder gives one), first_try a JSON
// true or false, set_id only within a set, the child's columns only for a
// named child.
void TestRecordTypes::answerRecordAsADrillMakesIt()
{
    QFETCH(bool, inSet);
    QFETCH(bool, named);
    QTemporaryDir spool;
    SilentFrontEnd frontEnd;
    kit::Drill drill(frontEnd, {});
    drill.setDescribe([] { return kit::Drill::Shown{u"たしざん"_s, u"3＋4＝"_s, u"8"_s}; });
    Recorder recorder(m_dir.filePath(u"none.sqlite"_s), spool.path(), u"/bin/false"_s);
    DrillRecords records(recorder, u"permo7"_s, drill);
    if (named)
        records.setChild(Child{u"3-1"_s, 7, u"なかの　さき"_s});
    if (inSet)
        drill.start(2);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QJsonObject r = records.answerRecord(kit::Drill::Outcome::Wrong, true);

    QJsonObject expected{{"table"_L1, u"answers"_s},    {"machine"_L1, QSysInfo::machineHostName()},
                         {"program"_L1, u"permo7"_s},   {"kind"_L1, u"たしざん"_s},
                         {"problem_number"_L1, drill.mondaibango()},
                         {"problem"_L1, u"3＋4＝"_s},   {"typed"_L1, u"8"_s},
                         {"judgement"_L1, u"wrong"_s},  {"first_try"_L1, true}};
    if (named) {
        expected.insert("class_name"_L1, u"3-1"_s);
        expected.insert("child_number"_L1, 7);
        expected.insert("child_name"_L1, u"なかの　さき"_s);
    }
    // Values of their own: the set's id, the time and the milliseconds.
    QJsonObject rest = r;
    const QString answeredAt = rest.take("answered_at"_L1).toString();
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s).match(answeredAt).hasMatch(),
             qPrintable(answeredAt));
    QVERIFY(qAbs(QDateTime::fromString(answeredAt, Qt::ISODateWithMs).msecsTo(before)) < 5000);
    const QJsonValue ms = rest.take("ms"_L1);
    QVERIFY(ms.isDouble() && ms.toInteger() >= 0 && ms.toInteger() < 60000);
    const QJsonValue setId = rest.take("set_id"_L1);
    if (inSet)
        QCOMPARE(setId.toString().size(), 36);
    else
        QVERIFY(setId.isUndefined());
    QCOMPARE(rest, expected);
}

QTEST_GUILESS_MAIN(TestRecordTypes)
#include "tst_records_types.moc"
