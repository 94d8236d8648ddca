#pragma once
// The records of the class record store as types: one struct per table of
// kit/records/schema.h, and for each one list that binds its members to the
// table's columns. Records are made, read and written through these lists,
// so that a column's name is spelled in schema.h and in its struct's list
// only, and the static_asserts below stop the build when a table and its
// struct part ways.
//
// A member's type says its column's: QString and std::optional<QString> a
// text, qint32, bool and std::optional<qint32> an integer (bool for the 0/1
// columns). A plain member is a required column, an optional one a column
// that may be NULL (an empty optional is no value; an engaged empty text is
// an empty text).
#include "kit/records/schema.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>

namespace kit::records {

// One judged answer, or one answer shown (judgement "shown").
struct AnswerRecord {
    QString id = {}; // empty: the Recorder gives the record one
    std::optional<QString> setId = {};
    QString answeredAt = {};
    std::optional<QString> machine = {};
    QString program = {};
    std::optional<QString> className = {};
    std::optional<qint32> childNumber = {};
    std::optional<QString> childName = {};
    std::optional<QString> kind = {};
    std::optional<qint32> problemNumber = {};
    std::optional<QString> problem = {};
    std::optional<QString> typed = {};
    QString judgement = {}; // right, wrong, hint or shown
    bool firstTry = false;
    std::optional<qint32> ms = {}; // since the problem appeared
    bool operator==(const AnswerRecord &) const = default;
};

// One set a child did from its start to its score.
struct SetRecord {
    QString id = {};
    std::optional<QString> machine = {};
    QString program = {};
    std::optional<QString> className = {};
    std::optional<qint32> childNumber = {};
    std::optional<QString> childName = {};
    std::optional<QString> kind = {};
    QString startedAt = {};
    QString endedAt = {};
    std::optional<qint32> problemCount = {};
    std::optional<qint32> firstTryRight = {};
    std::optional<qint32> score = {};
    std::optional<qint32> answersShown = {};
    bool operator==(const SetRecord &) const = default;
};

// One print of a class's sheets.
struct PrintRecord {
    QString id = {}; // empty: the Recorder gives the record one
    QString printedAt = {};
    std::optional<QString> machine = {};
    QString program = {};
    std::optional<QString> kind = {};
    std::optional<qint32> problemCount = {};
    std::optional<qint32> copies = {};
    bool operator==(const PrintRecord &) const = default;
};

// One delivery of the record writer (which writes it in plain C++; this one
// is for the teacher's view and its tests).
struct DeliveryRecord {
    QString id = {};
    QString deliveredAt = {};
    std::optional<QString> machine = {};
    std::optional<QString> account = {};
    std::optional<qint32> records = {};
    std::optional<qint32> setAside = {};
    bool operator==(const DeliveryRecord &) const = default;
};

// A member of R bound to the column `name`; the member's type gives the
// column's type and whether it is required.
template <class R>
struct Field {
    using Member = std::variant<QString R::*, std::optional<QString> R::*, qint32 R::*, bool R::*,
                                std::optional<qint32> R::*>;
    std::string_view name;
    schema::Type type;
    bool required;
    Member member;

    constexpr Field(std::string_view n, QString R::*m) : name(n), type(schema::Type::Text), required(true), member(m) {}
    constexpr Field(std::string_view n, std::optional<QString> R::*m)
        : name(n), type(schema::Type::Text), required(false), member(m)
    {
    }
    constexpr Field(std::string_view n, qint32 R::*m) : name(n), type(schema::Type::Integer), required(true), member(m) {}
    constexpr Field(std::string_view n, bool R::*m) : name(n), type(schema::Type::Integer), required(true), member(m) {}
    constexpr Field(std::string_view n, std::optional<qint32> R::*m)
        : name(n), type(schema::Type::Integer), required(false), member(m)
    {
    }
};

// Each struct's table and its list of columns (specialised below).
template <class R>
struct RecordKind;

template <>
struct RecordKind<AnswerRecord> {
    using R = AnswerRecord;
    static constexpr std::string_view table = "answers";
    static constexpr std::array fields{
        Field<R>{"id", &R::id},
        Field<R>{"set_id", &R::setId},
        Field<R>{"answered_at", &R::answeredAt},
        Field<R>{"machine", &R::machine},
        Field<R>{"program", &R::program},
        Field<R>{"class_name", &R::className},
        Field<R>{"child_number", &R::childNumber},
        Field<R>{"child_name", &R::childName},
        Field<R>{"kind", &R::kind},
        Field<R>{"problem_number", &R::problemNumber},
        Field<R>{"problem", &R::problem},
        Field<R>{"typed", &R::typed},
        Field<R>{"judgement", &R::judgement},
        Field<R>{"first_try", &R::firstTry},
        Field<R>{"ms", &R::ms},
    };
};

template <>
struct RecordKind<SetRecord> {
    using R = SetRecord;
    static constexpr std::string_view table = "sets";
    static constexpr std::array fields{
        Field<R>{"id", &R::id},
        Field<R>{"machine", &R::machine},
        Field<R>{"program", &R::program},
        Field<R>{"class_name", &R::className},
        Field<R>{"child_number", &R::childNumber},
        Field<R>{"child_name", &R::childName},
        Field<R>{"kind", &R::kind},
        Field<R>{"started_at", &R::startedAt},
        Field<R>{"ended_at", &R::endedAt},
        Field<R>{"problem_count", &R::problemCount},
        Field<R>{"first_try_right", &R::firstTryRight},
        Field<R>{"score", &R::score},
        Field<R>{"answers_shown", &R::answersShown},
    };
};

template <>
struct RecordKind<PrintRecord> {
    using R = PrintRecord;
    static constexpr std::string_view table = "prints";
    static constexpr std::array fields{
        Field<R>{"id", &R::id},
        Field<R>{"printed_at", &R::printedAt},
        Field<R>{"machine", &R::machine},
        Field<R>{"program", &R::program},
        Field<R>{"kind", &R::kind},
        Field<R>{"problem_count", &R::problemCount},
        Field<R>{"copies", &R::copies},
    };
};

template <>
struct RecordKind<DeliveryRecord> {
    using R = DeliveryRecord;
    static constexpr std::string_view table = "deliveries";
    static constexpr std::array fields{
        Field<R>{"id", &R::id},
        Field<R>{"delivered_at", &R::deliveredAt},
        Field<R>{"machine", &R::machine},
        Field<R>{"account", &R::account},
        Field<R>{"records", &R::records},
        Field<R>{"set_aside", &R::setAside},
    };
};

// Every struct; each table of schema.h with a list of columns has one.
using RecordTypes = std::tuple<AnswerRecord, SetRecord, PrintRecord, DeliveryRecord>;

// The table of schema.h named `name`; one with an empty name when there is
// none. (By value: a sanitizing build cannot compare addresses in a constant
// expression.)
constexpr schema::Table schemaTable(std::string_view name)
{
    for (const schema::Table &t : schema::kRecordTables)
        if (t.name == name)
            return t;
    return name == schema::kDeliveriesTable.name ? schema::kDeliveriesTable : schema::Table{};
}

// Where R's list and its table part ways: the first column of the table with
// no field, or with a field of another type or required-ness, or a field
// that is no column of the table (or one bound twice, or whose member another
// field has too); empty when they agree.
template <class R>
constexpr std::string_view schemaMismatch()
{
    const schema::Table t = schemaTable(RecordKind<R>::table);
    if (t.name.empty())
        return RecordKind<R>::table;
    for (const schema::Column &c : t.columns) {
        int found = 0;
        for (const Field<R> &f : RecordKind<R>::fields)
            if (f.name == c.name && f.type == c.type && f.required == c.required)
                ++found;
        if (found != 1)
            return c.name;
    }
    const auto &fields = RecordKind<R>::fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto same = [&](const schema::Column &c) { return c.name == fields[i].name; };
        if (std::count_if(t.columns.begin(), t.columns.end(), same) != 1)
            return fields[i].name;
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].member == fields[i].member)
                return fields[i].name; // two columns, one member
    }
    return {};
}

namespace detail {

template <class... R>
constexpr bool everyTableHasAStruct(std::tuple<R...> *)
{
    const auto hasStruct = [](std::string_view table) { return ((RecordKind<R>::table == table) || ...); };
    for (const schema::Table &t : schema::kRecordTables)
        if (!hasStruct(t.name))
            return false;
    return hasStruct(schema::kDeliveriesTable.name);
}

template <class... R>
constexpr bool everyStructMatches(std::tuple<R...> *)
{
    return (schemaMismatch<R>().empty() && ...);
}

inline QLatin1StringView key(std::string_view name)
{
    return QLatin1StringView(name.data(), qsizetype(name.size()));
}

// A member as a record's JSON value (none: the column is left out). An empty
// required text is left out too: a record without it is none anyway, and
// the Recorder gives a record without an id one.
inline std::optional<QJsonValue> toValue(const QString &v)
{
    return v.isEmpty() ? std::nullopt : std::optional<QJsonValue>(v);
}
inline std::optional<QJsonValue> toValue(const std::optional<QString> &v)
{
    return v ? std::optional<QJsonValue>(*v) : std::nullopt;
}
inline std::optional<QJsonValue> toValue(qint32 v) { return QJsonValue(v); }
inline std::optional<QJsonValue> toValue(bool v) { return QJsonValue(v); }
inline std::optional<QJsonValue> toValue(const std::optional<qint32> &v)
{
    return v ? std::optional<QJsonValue>(*v) : std::nullopt;
}

// A JSON value into a member; a value of another type leaves it empty.
inline void fromValue(const QJsonValue &v, QString &m) { m = v.isString() ? v.toString() : QString(); }
inline void fromValue(const QJsonValue &v, std::optional<QString> &m)
{
    m = v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
inline std::optional<qint32> integerOf(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    const double d = v.toDouble();
    if (v.isDouble() && d >= schema::kMinInteger && d <= schema::kMaxInteger && d == qint32(d))
        return qint32(d);
    return std::nullopt;
}
inline void fromValue(const QJsonValue &v, qint32 &m) { m = integerOf(v).value_or(0); }
inline void fromValue(const QJsonValue &v, bool &m) { m = integerOf(v).value_or(0) != 0; }
inline void fromValue(const QJsonValue &v, std::optional<qint32> &m) { m = integerOf(v); }

// A member as a bound SQL value (NULL for none).
inline QVariant toSql(const QString &v) { return v; }
inline QVariant toSql(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<QString>());
}
inline QVariant toSql(qint32 v) { return v; }
inline QVariant toSql(bool v) { return int(v); }
inline QVariant toSql(const std::optional<qint32> &v) { return v ? QVariant(*v) : QVariant(QMetaType::fromType<int>()); }

// A column's value read back into a member.
inline void fromSql(const QVariant &v, QString &m) { m = v.isNull() ? QString() : v.toString(); }
inline void fromSql(const QVariant &v, std::optional<QString> &m)
{
    m = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
inline void fromSql(const QVariant &v, qint32 &m) { m = v.toInt(); }
inline void fromSql(const QVariant &v, bool &m) { m = v.toInt() != 0; }
inline void fromSql(const QVariant &v, std::optional<qint32> &m)
{
    m = v.isNull() ? std::nullopt : std::optional<qint32>(v.toInt());
}

} // namespace detail

static_assert(detail::everyTableHasAStruct(static_cast<RecordTypes *>(nullptr)),
              "a table of kit/records/schema.h has no struct in RecordTypes");
static_assert(detail::everyStructMatches(static_cast<RecordTypes *>(nullptr)),
              "a record struct's list of columns differs from its table in kit/records/schema.h "
              "(schemaMismatch<R>() names the column)");

// A count of milliseconds as an integer column holds it (the store's
// integers are 32 bits; a longer time is held at the largest).
inline qint32 clampedInteger(qint64 n)
{
    return qint32(std::clamp<qint64>(n, schema::kMinInteger, schema::kMaxInteger));
}

// The columns of R's table, in its list's order.
template <class R>
QStringList columnNames()
{
    QStringList names;
    for (const Field<R> &f : RecordKind<R>::fields)
        names << QString(detail::key(f.name));
    return names;
}

// The record as the Recorder takes it: "table" and a key per column that has
// a value.
template <class R>
QJsonObject toJson(const R &record)
{
    QJsonObject o{{QLatin1StringView("table"), QString(detail::key(RecordKind<R>::table))}};
    for (const Field<R> &f : RecordKind<R>::fields)
        std::visit(
            [&](auto m) {
                if (std::optional<QJsonValue> v = detail::toValue(record.*m))
                    o.insert(detail::key(f.name), *v);
            },
            f.member);
    return o;
}

// A record read back from its JSON (the "table" key is not looked at).
template <class R>
R fromJson(const QJsonObject &object)
{
    R record;
    for (const Field<R> &f : RecordKind<R>::fields)
        std::visit([&](auto m) { detail::fromValue(object.value(detail::key(f.name)), record.*m); }, f.member);
    return record;
}

// The record of the current row of `query`, which selected its columns by name.
template <class R>
R fromQuery(const QSqlQuery &query)
{
    R record;
    for (const Field<R> &f : RecordKind<R>::fields)
        std::visit([&](auto m) { detail::fromSql(query.value(QString(detail::key(f.name))), record.*m); }, f.member);
    return record;
}

// Adds the record to its table with every value bound; false (and why in
// `error`) when the store refuses it.
template <class R>
bool insertRecord(const QSqlDatabase &db, const R &record, QString *error = nullptr)
{
    const QStringList names = columnNames<R>();
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QString(detail::key(RecordKind<R>::table)), names.join(u", "),
                                 QStringList(names.size(), QStringLiteral("?")).join(u", ")));
    if (ok) {
        int i = 0;
        for (const Field<R> &f : RecordKind<R>::fields)
            std::visit([&](auto m) { q.bindValue(i++, detail::toSql(record.*m)); }, f.member);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

} // namespace kit::records
