/*
 * Builds the small class store the teacher's-view tests read, and runs the real program against
 * it. records() lists set and answer records built by set() and answer(), each of which fills a
 * record with a fresh id and a fixed machine and turns it into JSON. make() opens a teacher's
 * store, deletes the rows of five tables, imports both class lists and adds those records;
 * addDeliveries() separately replaces the deliveries table. The test process switches itself to
 * Tokyo time at static initialisation, and headless() gives a child run of permo-kiroku the same
 * zone, so local days agree on both sides.
 */
#include "fixture.h"

#include "kit/records/record.h"

#include <QByteArray>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <ctime>

using namespace Qt::StringLiterals;
using kit::records::AnswerRecord;
using kit::records::Child;
using kit::records::DeliveryRecord;
using kit::records::SetRecord;
using kit::records::Store;

namespace {

// Before anything reads the local time.
const bool tokyo = [] {
    // tzset makes the C runtime read TZ again; without it a zone the runtime had already taken
    // from the system could stay in force for localtime and mktime.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    return true;
}();

// A new UUID on every call, so two calls with the same fields still make two distinct records.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The same strings go into the list that make() imports and into the records, so each record's
// name matches the list entry of its number.
const QString c1 = u"青木 陽翔"_s;
const QString c4 = u"上田 さくら"_s;
const QString c7 = u"小川 芽依"_s;

} // namespace

namespace fixture {

// endedAt is also used as startedAt, so each fixture set takes no time, and every set claims ten
// problems with no answers shown.
QJsonObject set(const QString &klass, int child, const QString &name, const QString &program,
                const QString &endedAt, int score)
{
    SetRecord r{.id = newId(),
                .machine = u"PC-01"_s,
                .program = program,
                .className = klass,
                .childNumber = child,
                .childName = name,
                .kind = u"たしざん"_s,
                .startedAt = endedAt,
                .endedAt = endedAt,
                .problemCount = 10,
                .answersShown = 0};
    // A negative score leaves score and firstTryRight as SetRecord's defaults. Otherwise
    // firstTryRight comes from the score by integer division: 70 gives 7 of 10, 55 gives 5.
    if (score >= 0) {
        r.score = score;
        r.firstTryRight = score / 10;
    }
    return toJson(r);
}

// The answer carries no set id and always problem number 1 on PC-02. ms defaults to 4000 in the
// header; only the first 3 と □ で 10 miss and the two-line problem pass their own.
QJsonObject answer(const QString &klass, int child, const QString &name, const QString &program,
                   const QString &kind, const QString &problem, const QString &typed,
                   const QString &judgement, bool firstTry, const QString &answeredAt, int ms)
{
    return toJson(AnswerRecord{.id = newId(),
                               .answeredAt = answeredAt,
                               .machine = u"PC-02"_s,
                               .program = program,
                               .className = klass,
                               .childNumber = child,
                               .childName = name,
                               .kind = kind,
                               .problemNumber = 1,
                               .problem = problem,
                               .typed = typed,
                               .judgement = judgement,
                               .firstTry = firstTry,
                               .ms = ms});
}

// There are 18 answer() calls here; 16 fall in kTerm's local days. 2026-08-31T14:59Z is 8/31 23:59
// in Tokyo, and 2026-11-30T20:00Z is 12/1 05:00. Adding or moving answers means changing kAnswers
// and kAnswersInTerm in fixture.h to match.
QList<QJsonObject> records()
{
    const QString k = u"3-1"_s;
    // This name holds both a double quote and a comma, so a CSV field with it must be quoted and
    // its quotes doubled.
    const QString c2 = kQuotedName;
    const QString ten3 = u"3 と □ で 10"_s;
    // Full-width parentheses and operators, as the drills type them.
    const QString paren = u"（2＋3）×4"_s;
    // The last answer's problem has a CR LF inside it and its kind has a comma, so in a CSV both
    // need a quoted field. csvread reads a CR LF inside quotes as part of the field, not as the
    // end of a record.
    return {
        // Child 1: permo8 rising in the term, and one set after it; permo7 twice.
        set(k, 1, c1, u"permo8"_s, u"2026-09-02T01:00:00.000Z"_s, 40),
        set(k, 1, c1, u"permo8"_s, u"2026-09-10T01:00:00.000Z"_s, 50),
        set(k, 1, c1, u"permo8"_s, u"2026-10-05T01:00:00.000Z"_s, 70),
        set(k, 1, c1, u"permo8"_s, u"2026-11-20T01:00:00.000Z"_s, 80),
        set(k, 1, c1, u"permo8"_s, u"2026-12-01T00:30:00.000Z"_s, 10),
        set(k, 1, c1, u"permo7"_s, u"2026-09-03T02:00:00.000Z"_s, 90),
        set(k, 1, c1, u"permo7"_s, u"2026-09-04T02:00:00.000Z"_s, 60),
        // Child 2: permo8 falling (five sets, the middle one in neither half);
        // permo3 steady, and one set without a score.
        set(k, 2, c2, u"permo8"_s, u"2026-09-07T03:00:00.000Z"_s, 90),
        set(k, 2, c2, u"permo8"_s, u"2026-09-14T03:00:00.000Z"_s, 85),
        set(k, 2, c2, u"permo8"_s, u"2026-09-21T03:00:00.000Z"_s, 70),
        set(k, 2, c2, u"permo8"_s, u"2026-10-12T03:00:00.000Z"_s, 60),
        set(k, 2, c2, u"permo8"_s, u"2026-10-19T03:00:00.000Z"_s, 50),
        set(k, 2, c2, u"permo3"_s, u"2026-09-08T04:00:00.000Z"_s, 70),
        set(k, 2, c2, u"permo3"_s, u"2026-09-15T04:00:00.000Z"_s, 72),
        set(k, 2, c2, u"permo3"_s, u"2026-09-22T04:00:00.000Z"_s, -1),
        set(k, 2, c2, u"permo3"_s, u"2026-10-13T04:00:00.000Z"_s, 71),
        set(k, 2, c2, u"permo3"_s, u"2026-10-20T04:00:00.000Z"_s, 69),
        // Child 4: at the edges of the term's local days (UTC+9).
        set(k, 4, c4, u"permo3"_s, u"2026-08-31T14:59:00.000Z"_s, 55),  // 8/31 23:59
        set(k, 4, c4, u"permo3"_s, u"2026-08-31T15:00:00.000Z"_s, 65),  // 9/1 0:00
        set(k, 4, c4, u"permo3"_s, u"2026-11-30T14:59:59.999Z"_s, 75),  // 11/30 23:59
        set(k, 4, c4, u"permo3"_s, u"2026-11-30T15:00:00.000Z"_s, 100), // 12/1 0:00
        // Child 7, no longer on the list.
        set(k, 7, c7, u"permo5"_s, u"2026-10-01T05:00:00.000Z"_s, 30),
        // Another class.
        set(u"3-2"_s, 1, u"遠藤 湊"_s, u"permo8"_s, u"2026-10-01T05:00:00.000Z"_s, 100),

        // Answers: 3 と □ で 10 missed three times in five.
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, ten3, u"6"_s, u"wrong"_s, true, u"2026-09-02T01:00:00.000Z"_s, 5250),
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, ten3, u"8"_s, u"wrong"_s, false, u"2026-09-02T01:00:10.000Z"_s),
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, ten3, u"7"_s, u"right"_s, false, u"2026-09-02T01:00:20.000Z"_s),
        answer(k, 2, c2, u"permo8"_s, u"たしざん"_s, ten3, u"6"_s, u"wrong"_s, true, u"2026-09-07T03:00:00.000Z"_s),
        answer(k, 2, c2, u"permo8"_s, u"たしざん"_s, ten3, u"7"_s, u"right"_s, false, u"2026-09-07T03:00:10.000Z"_s),
        // Missed twice in two tries.
        answer(k, 4, c4, u"permo5"_s, u"量→百分率"_s, u"30 は 40 の □ ％"_s, u"70"_s, u"wrong"_s, true, u"2026-10-02T00:00:00.000Z"_s),
        answer(k, 4, c4, u"permo5"_s, u"量→百分率"_s, u"30 は 40 の □ ％"_s, u"80"_s, u"wrong"_s, false, u"2026-10-02T00:00:10.000Z"_s),
        // Missed twice in three.
        answer(k, 1, c1, u"permo7"_s, u"かっこつき"_s, paren, u"14"_s, u"wrong"_s, true, u"2026-09-03T02:00:00.000Z"_s),
        answer(k, 1, c1, u"permo7"_s, u"かっこつき"_s, paren, u"20"_s, u"right"_s, false, u"2026-09-03T02:00:10.000Z"_s),
        answer(k, 2, c2, u"permo7"_s, u"かっこつき"_s, paren, u"9"_s, u"wrong"_s, true, u"2026-09-03T02:30:00.000Z"_s),
        // Missed once in three: "could be simpler" is not a miss.
        answer(k, 2, c2, u"permo3"_s, u"異分母たし算"_s, u"1/4＋1/3"_s, u"2/7"_s, u"wrong"_s, true, u"2026-09-08T04:00:00.000Z"_s),
        answer(k, 2, c2, u"permo3"_s, u"異分母たし算"_s, u"1/4＋1/3"_s, u"14/24"_s, u"hint"_s, false, u"2026-09-08T04:00:10.000Z"_s),
        answer(k, 2, c2, u"permo3"_s, u"異分母たし算"_s, u"1/4＋1/3"_s, u"7/12"_s, u"right"_s, false, u"2026-09-08T04:00:20.000Z"_s),
        // Never missed in the term: right in it, wrong just before it.
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, u"4 と □ で 10"_s, u"6"_s, u"right"_s, true, u"2026-09-02T01:01:00.000Z"_s),
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, u"4 と □ で 10"_s, u"5"_s, u"wrong"_s, true, u"2026-08-31T14:59:00.000Z"_s),
        // Misses that are not the class's in the term: on the morning after it
        // (still November in UTC), and in 3-2.
        answer(k, 1, c1, u"permo8"_s, u"たしざん"_s, ten3, u"5"_s, u"wrong"_s, true, u"2026-11-30T20:00:00.000Z"_s),
        answer(u"3-2"_s, 1, u"遠藤 湊"_s, u"permo8"_s, u"たしざん"_s, ten3, u"5"_s, u"wrong"_s, true, u"2026-10-01T05:00:00.000Z"_s),
        // A teacher's problem over two lines, from a problem file whose name
        // has a comma.
        answer(k, 1, c1, u"permo1"_s, u"たし算, ひき算"_s, u"りんごが 3こ。みかんが 2こ。\r\nあわせて なんこ？"_s, u"5"_s,
               u"right"_s, true, u"2026-11-02T06:30:00.000Z"_s, 12000),
    };
}

// Rows are deleted first, so these five are the only deliveries. The latest is 12-12T06:00Z, and
// one week before it is 12-05T06:00Z. PC-03 is at exactly that instant, and PC-02 is one
// millisecond earlier.
QString addDeliveries(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(u"DELETE FROM deliveries"_s))
        return q.lastError().text();
    const QList<DeliveryRecord> rows{
        {.deliveredAt = u"2026-12-10T01:00:00.000Z"_s, .machine = u"PC-01"_s, .account = u"taro"_s, .records = 40, .setAside = 0},
        {.deliveredAt = u"2026-12-12T06:00:00.000Z"_s, .machine = u"PC-01"_s, .account = u"taro"_s, .records = 10, .setAside = 2},
        {.deliveredAt = u"2026-12-01T00:00:00.000Z"_s, .machine = u"PC-01"_s, .account = u"hanako"_s, .records = 5, .setAside = 0},
        {.deliveredAt = u"2026-12-05T05:59:59.999Z"_s, .machine = u"PC-02"_s, .account = u"jiro"_s, .records = 20, .setAside = 0},
        {.deliveredAt = u"2026-12-05T06:00:00.000Z"_s, .machine = u"PC-03"_s, .records = 7},
    };
    // Each row is copied out of the const list so it can be given its own id before insertion.
    for (DeliveryRecord row : rows) {
        row.id = newId();
        QString why;
        // The first failure stops the loop and returns insertRecord's reason; rows already
        // inserted stay in the table.
        if (!insertRecord(db, row, &why))
            return why;
    }
    return {};
}

// Works the same on a new SQLite file or a server database, because every table's rows are deleted
// before anything is imported.
QString make(const QString &url)
{
    Store store(url, Store::Role::Teacher);
    if (store.open() != Store::Status::Open)
        return store.error();
    // A server's database outlives the test: what an earlier run left goes.
    for (const QString &table : {u"answers"_s, u"sets"_s, u"prints"_s, u"children"_s, u"deliveries"_s}) {
        // A failed DELETE returns at once with the driver's error, leaving later tables untouched.
        QSqlQuery q(store.database());
        if (!q.exec(u"DELETE FROM "_s + table))
            return q.lastError().text();
    }
    const QString k = u"3-1"_s;
    // Child 3 has no records, and child 7 is left off the list though records() holds a set for
    // it. That gives the tests both a listed child without records and records of a child no
    // longer listed.
    const QList<Child> list{{k, 1, c1}, {k, 2, kQuotedName}, {k, 3, u"伊藤 蓮"_s}, {k, 4, c4}};
    // Short-circuits in order: 3-1's list, then 3-2's, then the records. The first step that fails
    // returns the store's error.
    if (!store.importClass(k, list) || !store.importClass(u"3-2"_s, {{u"3-2"_s, 1, u"遠藤 湊"_s}}) ||
        !store.add(records()))
        return store.error();
    return {};
}

QProcessEnvironment headless()
{
    // Starts from this process's environment, which already holds the TZ set above.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With none of these variables the child is given no display server or Qt platform plugin by
    // name.
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM")})
        env.remove(name);
    // The child reads local days in Tokyo too, so its term edges fall where the fixture's comments
    // put them.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
    return env;
}

Run runKiroku(const QString &exe, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, arguments);
    Run r;
    // Waits at most 60000 ms. On a timeout or a crash the default Run is returned with exitCode -1
    // and empty output. QProcess's destructor then kills a process that is still running.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    // Both streams are decoded as UTF-8.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace fixture
