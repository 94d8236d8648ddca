/*
 * Implements the teacher's view queries over the records store. Each query builds SQL whose
 * placeholders are filled positionally from a value list, and `within` appends the range
 * conditions together with their values so that the two stay in step. Each query runs through
 * `run`, which fills the optional QueryError on failure. `classSummary` starts from `childrenOf`
 * and folds the sets and answers into per-child maps, and `childReport` reuses it together with
 * `mostMissed`. `countToDelete` and `deleteRecords` share `deleteSteps`, so the counts shown
 * before a deletion cover the same rows it removes. The order from `programs()` drives
 * `DrillKind`'s `operator<` and therefore every sorted list of drills.
 */
#include "permo-kiroku/kiroku.h"

#include "kit/records/drillrecords.h"

#include "programlist.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace kiroku {

// Built once, on the first call, as a function-local static; later calls return the same list.
const QList<Program> &programs()
{
    // The drills of programs.txt, in the place it gives each in this view, by
    // the names of their menu entries.
    static const QList<Program> list = [] {
        std::vector<const programlist::Program *> drills;
        for (const programlist::Program &p : programlist::all)
            if (p.drill)
                drills.push_back(&p);
        // A stable sort keeps the programlist order among drills that share a place.
        std::stable_sort(drills.begin(), drills.end(),
                         [](const auto *a, const auto *b) { return a->place < b->place; });
        QList<Program> named;
        for (const programlist::Program *p : drills)
            named.append({QString::fromUtf16(p->name), QString::fromUtf16(p->menu)});
        return named;
    }();
    return list;
}

// Linear search over the few drills; an id not in the list comes back as it is.
QString programName(const QString &id)
{
    for (const Program &p : programs())
        if (p.id == id)
            return p.name;
    return id;
}

namespace {

// Every unknown id gets the same order, the list's size, so programBefore falls back to comparing
// the ids. With three known drills, "x" and "y" both get 3 and sort as "x" before "y", after all
// three.
int programOrder(const QString &id)
{
    const QList<Program> &list = programs();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return int(i);
    return int(list.size()); // unknown ones after the family, by name
}

bool programBefore(const QString &a, const QString &b)
{
    const int oa = programOrder(a), ob = programOrder(b);
    return oa != ob ? oa < ob : a < b;
}

// Overwrites any earlier text; a null error is allowed and ignored.
void report(QueryError *error, const QSqlQuery &q)
{
    if (error)
        error->text = u"きろくを読めません。"_s + u' ' + q.lastError().text();
}

// Every query in this file goes through here, so every failure reads "きろくを読めません。" followed by the
// driver's text.
bool run(QSqlQuery &q, QueryError *error)
{
    if (q.exec())
        return true;
    report(error, q);
    return false;
}

// "column >= ? AND column < ?" for the ends of the range that are closed,
// with their values appended to `values`.
QString within(const QString &column, const Range &range, QVariantList &values)
{
    // bindAll binds by position, so the caller must already have appended the values of every
    // placeholder that comes before this fragment. A range with only `from` set adds one condition
    // and one value.
    const TimeBounds b = timeBounds(range);
    QString sql;
    if (!b.start.isEmpty()) {
        sql += u" AND "_s + column + u" >= ?"_s;
        values << b.start;
    }
    if (!b.end.isEmpty()) {
        sql += u" AND "_s + column + u" < ?"_s;
        values << b.end;
    }
    return sql;
}

// Index i fills the i-th `?`, in the order the values were appended.
void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
}

} // namespace

// The end is the first moment of the day after `to`, so the comparison `at < end` still takes in
// all of `to` itself.
TimeBounds timeBounds(const Range &range)
{
    TimeBounds b;
    if (range.from.isValid())
        b.start = kit::records::recordTime(range.from.startOfDay());
    if (range.to.isValid())
        b.end = kit::records::recordTime(range.to.addDays(1).startOfDay());
    return b;
}

QDateTime localTime(const QString &recordTime)
{
    // Anything that does not parse as ISO time with milliseconds gives an invalid result rather
    // than a guess.
    const QDateTime t = QDateTime::fromString(recordTime, Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

QStringList classes(const QSqlDatabase &db, QueryError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The classes of the records are found class by class on an index that
    // starts with the class (the next one after each), not by reading every set.
    q.prepare(u"WITH RECURSIVE recorded(klass) AS ("
              "SELECT MIN(class_name) FROM sets UNION ALL "
              "SELECT (SELECT MIN(class_name) FROM sets WHERE class_name > klass) FROM recorded "
              "WHERE klass IS NOT NULL) "
              "SELECT class_name FROM children UNION SELECT klass FROM recorded WHERE klass IS NOT NULL "
              "ORDER BY 1"_s);
    // On failure this returns an empty list with error filled, so an empty list alone does not
    // mean there are no classes.
    QStringList list;
    if (!run(q, error))
        return list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

QList<ChildRef> childrenOf(const QSqlDatabase &db, const QString &klass, QueryError *error)
{
    QMap<int, QString> byNumber;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Children only in the records: the name of their latest set. The
    // numbers are found one after the other on the index of a child's sets,
    // and each one's latest set at its end, not by reading the class's history.
    q.prepare(u"WITH RECURSIVE numbers(number) AS ("
              "SELECT MIN(child_number) FROM sets WHERE class_name = ? UNION ALL "
              "SELECT (SELECT MIN(child_number) FROM sets WHERE class_name = ? AND child_number > number) "
              "FROM numbers WHERE number IS NOT NULL) "
              "SELECT number, (SELECT child_name FROM sets WHERE class_name = ? AND child_number = number "
              "ORDER BY ended_at DESC LIMIT 1) FROM numbers WHERE number IS NOT NULL"_s);
    // All three placeholders of the query above are the class.
    for (int i = 0; i < 3; ++i)
        q.addBindValue(klass);
    if (!run(q, error))
        return {};
    // Record names go in first so the class list's names, inserted next, replace them for the same
    // number. QMap keeps the keys sorted, so the result comes out by number.
    while (q.next())
        byNumber.insert(q.value(0).toInt(), q.value(1).toString());
    // The same query object is prepared again; the first result set is no longer needed.
    q.prepare(u"SELECT child_number, child_name FROM children WHERE class_name = ?"_s);
    q.addBindValue(klass);
    if (!run(q, error))
        return {};
    while (q.next())
        byNumber.insert(q.value(0).toInt(), q.value(1).toString()); // the list's name wins
    QList<ChildRef> list;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

// Example: with scores 50, 55, 60, 70, 72, n is 5 and half is 2. Earlier is 105 and later is 70+72
// = 142, so step is 18.5, which is Up. The middle 60 is ignored.
Trend trendOf(const QList<int> &scores)
{
    const qsizetype n = scores.size();
    if (n < kTrendSets)
        return Trend::None;
    const qsizetype half = n / 2;
    double earlier = 0, later = 0;
    for (qsizetype i = 0; i < half; ++i) {
        earlier += scores[i];
        later += scores[n - half + i];
    }
    const double step = (later - earlier) / double(half);
    if (step >= kTrendStep)
        return Trend::Up;
    if (step <= -kTrendStep)
        return Trend::Down;
    return Trend::Flat;
}

QString trendArrow(Trend trend)
{
    switch (trend) {
    case Trend::Up: return u"↑"_s;
    case Trend::Flat: return u"→"_s;
    case Trend::Down: return u"↓"_s;
    case Trend::None: break;
    }
    return {};
}

// -1 marks "no score" in DrillSummary. Rounding is half up: 72.5 gives 73 and 72.4 gives 72.
QString scoreText(double score)
{
    if (score < 0)
        return {};
    return QString::number(qint64(std::floor(score + 0.5)));
}

// Programs compare in family order first; the kind, compared as a string, only breaks ties within
// one program.
bool operator<(const DrillKind &a, const DrillKind &b)
{
    if (a.program != b.program)
        return programBefore(a.program, b.program);
    return a.kind < b.kind;
}

// Rounds to the nearest minute, with half a minute rounding up: 89999 ms gives 1 and 90000 ms
// gives 2. Negative values count as 0.
QString minutesText(qint64 ms)
{
    return QString::number((std::max<qint64>(ms, 0) + 30000) / 60000);
}

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(u"yyyy/MM/dd"_s) : QString();
}

namespace {

// `sets` may exceed the number of scores, because unscored sets still count as done. Without any
// score, last and average keep -1.
DrillSummary summarise(int sets, const QList<int> &scores)
{
    DrillSummary d;
    d.sets = sets;
    if (!scores.isEmpty()) {
        d.last = scores.last();
        double sum = 0;
        for (int score : scores)
            sum += score;
        d.average = sum / double(scores.size());
    }
    d.trend = trendOf(scores);
    return d;
}

// Keeps the later of two days; an invalid `other` never replaces `day`.
void later(QDate &day, const QDate &other)
{
    if (other.isValid() && (!day.isValid() || other > day))
        day = other;
}

QDate localDay(const QString &recordTime)
{
    const QDateTime t = localTime(recordTime);
    return t.isValid() ? t.date() : QDate();
}

} // namespace

// A local QueryError is needed because childrenOf returns an empty list both on failure and for a
// class with no children.
ClassSummary classSummary(const QSqlDatabase &db, const QString &klass, const Range &range,
                          QueryError *error)
{
    ClassSummary s;
    s.klass = klass;
    s.range = range;
    QueryError listError;
    const QList<ChildRef> children = childrenOf(db, klass, &listError);
    if (!listError.text.isEmpty()) {
        if (error)
            *error = listError;
        return s;
    }

    // The sets: every set counts as done; the scores are those that have one.
    struct Done {
        int sets = 0;
        QList<int> scores;
        qint64 ms = 0;
        QDate lastDay;
    };
    // Each set and answer is added to both maps, so a program's totals equal the sum of its kinds.
    QMap<int, QMap<DrillKind, Done>> byKind;
    QMap<int, QMap<QString, Done>> byProgram;
    {
        QVariantList values{klass};
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Ordering by ended_at, then id, appends the scores in the order the sets ended. trendOf
        // and `last` depend on that order.
        q.prepare(u"SELECT child_number, program, COALESCE(kind, ''), score, ended_at FROM sets "
                  "WHERE class_name = ? AND child_number IS NOT NULL"_s +
                  within(u"ended_at"_s, range, values) + u" ORDER BY ended_at, id"_s);
        bindAll(q, values);
        if (!run(q, error))
            return s;
        while (q.next()) {
            const int child = q.value(0).toInt();
            const DrillKind drill{q.value(1).toString(), q.value(2).toString()};
            const QDate day = localDay(q.value(4).toString());
            for (Done *d : {&byKind[child][drill], &byProgram[child][drill.program]}) {
                ++d->sets;
                // A set without a score still counts in `sets` but adds nothing to the scores.
                if (!q.value(3).isNull())
                    d->scores.append(q.value(3).toInt());
                later(d->lastDay, day);
            }
        }
    }
    // The answers: the time on each problem (its last answer's ms, capped),
    // summed by child, drill and kind, and the last answer's day.
    {
        // The order must match the placeholders: the two caps in the CASE, then the class, then
        // whatever `within` appends.
        QVariantList values{kProblemMs, kProblemMs, klass};
        const QString range_ = within(u"answered_at"_s, range, values);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The inner query makes one row per problem: answers sharing child, drill, kind, set (or,
        // without a set, their own id) and problem number. It takes their largest ms, capped. The
        // outer query sums those per child, drill and kind. Example: answers of 4000 and 9000 ms
        // on one problem add 9000; one of 400000 adds 300000.
        q.prepare(u"SELECT child_number, program, kind, SUM(ms), MAX(last_at) FROM ("
                  "SELECT child_number, program, COALESCE(kind, '') AS kind, "
                  "CASE WHEN MAX(COALESCE(ms, 0)) > CAST(? AS BIGINT) THEN CAST(? AS BIGINT) ELSE MAX(COALESCE(ms, 0)) END "
                  "AS ms, "
                  "MAX(answered_at) AS last_at FROM answers "
                  "WHERE class_name = ? AND child_number IS NOT NULL"_s +
                  range_ +
                  u" GROUP BY child_number, program, COALESCE(kind, ''), COALESCE(set_id, id), problem_number"
                  ") AS problems GROUP BY child_number, program, kind"_s);
        bindAll(q, values);
        if (!run(q, error))
            return s;
        while (q.next()) {
            const int child = q.value(0).toInt();
            const DrillKind drill{q.value(1).toString(), q.value(2).toString()};
            const qint64 ms = q.value(3).toLongLong();
            const QDate day = localDay(q.value(4).toString());
            // An answer from a set that was never finished can create an entry whose `sets` is
            // still 0.
            for (Done *d : {&byKind[child][drill], &byProgram[child][drill.program]}) {
                d->ms += ms;
                later(d->lastDay, day);
            }
        }
    }

    // Collected across every child and deduplicated here, then sorted once at the end.
    QList<DrillKind> kinds;
    for (const ChildRef &c : children) {
        // Rows come only from childrenOf, by number. A child with nothing in the range still gets
        // a row, with empty maps and 0 ms.
        ChildSummary row{c, {}, {}, 0, {}};
        const auto drills = byKind.value(c.number);
        for (auto it = drills.cbegin(); it != drills.cend(); ++it) {
            // Answers of a set never finished count in the child's time and
            // day; a drill and kind are shown with the sets done.
            row.ms += it->ms;
            later(row.lastDay, it->lastDay);
            // Entries made only by answers still add to the child's time and day above, but they
            // are not shown as a drill done.
            if (it->sets == 0)
                continue;
            DrillSummary d = summarise(it->sets, it->scores);
            d.ms = it->ms;
            d.lastDay = it->lastDay;
            row.kinds.insert(it.key(), d);
            if (!kinds.contains(it.key()))
                kinds << it.key();
        }
        const auto programs = byProgram.value(c.number);
        for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
            if (it->sets == 0)
                continue;
            DrillSummary d = summarise(it->sets, it->scores);
            d.ms = it->ms;
            d.lastDay = it->lastDay;
            row.drills.insert(it.key(), d);
        }
        s.children.append(row);
    }
    // Sorting with DrillKind's `operator<` puts the kinds in family order. The programs taken from
    // them below inherit that order without duplicates.
    std::sort(kinds.begin(), kinds.end());
    s.kinds = kinds;
    for (const DrillKind &k : kinds)
        if (!s.programs.contains(k.program))
            s.programs << k.program;
    return s;
}

// Only sets with a score are returned. A row whose ended_at does not parse is dropped, and the
// kept times are converted to UTC.
QList<SetScore> childScores(const QSqlDatabase &db, const QString &klass, int number, const Range &range,
                            QueryError *error)
{
    QList<SetScore> list;
    QVariantList values{klass, number};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT program, COALESCE(kind, ''), ended_at, score FROM sets WHERE class_name = ? "
              "AND child_number = ? AND score IS NOT NULL"_s +
              within(u"ended_at"_s, range, values) + u" ORDER BY ended_at, id"_s);
    bindAll(q, values);
    if (!run(q, error))
        return list;
    while (q.next()) {
        const QDateTime at = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
        if (at.isValid())
            list.append({{q.value(0).toString(), q.value(1).toString()}, at.toUTC(), q.value(3).toInt()});
    }
    return list;
}

QList<Missed> mostMissed(const QSqlDatabase &db, const QString &klass, std::optional<int> child,
                         const Range &range, int limit, QueryError *error)
{
    QVariantList values{klass};
    QString where = u"class_name = ?"_s;
    if (child) {
        where += u" AND child_number = ?"_s;
        values << *child;
    }
    where += within(u"answered_at"_s, range, values);
    // Copied before the limit is appended, because the wrong-answer query reuses the same
    // conditions but has no LIMIT placeholder.
    const QVariantList whereValues = values;
    values << limit;
    // NULL kinds and problems group as empty ones, the same in both engines;
    // an answer with no child number is a child of its own.
    const QString missed = u"judgement IN ('wrong', 'shown')"_s;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Ties on children, misses and answered fall back to program, kind and problem (columns 1 to
    // 3), so the order is fully determined.
    q.prepare(u"SELECT program, COALESCE(kind, ''), COALESCE(problem, ''), "
              "COUNT(DISTINCT CASE WHEN "_s + missed + u" THEN COALESCE(child_number, -1) END) AS children, "
              "SUM(CASE WHEN "_s + missed + u" THEN 1 ELSE 0 END) AS misses, COUNT(*) AS answered "
              "FROM answers WHERE "_s + where +
              u" GROUP BY program, COALESCE(kind, ''), COALESCE(problem, '') "
              "HAVING SUM(CASE WHEN "_s + missed + u" THEN 1 ELSE 0 END) > 0 "
              "ORDER BY children DESC, misses DESC, answered ASC, 1, 2, 3 LIMIT ?"_s);
    bindAll(q, values);
    QList<Missed> list;
    if (!run(q, error))
        return list;
    // Maps each listed problem to its position so that the wrong answers can be attached to the
    // right entry.
    QMap<std::tuple<QString, QString, QString>, qsizetype> index;
    while (q.next()) {
        Missed m{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                 q.value(4).toInt(), q.value(5).toInt(), {}};
        index.insert({m.program, m.kind, m.problem}, list.size());
        list.append(m);
    }
    // Nothing was missed, so the second query is skipped.
    if (list.isEmpty())
        return list;

    // What was typed instead, for the problems listed.
    QSqlQuery w(db);
    w.setForwardOnly(true);
    // Only answers judged 'wrong' with something typed are grouped here; given-up ('shown')
    // answers have nothing typed to count. Rows for problems outside the limited list are dropped
    // in the loop below.
    w.prepare(u"SELECT program, COALESCE(kind, ''), COALESCE(problem, ''), typed, "
              "COUNT(DISTINCT COALESCE(child_number, -1)), COUNT(*) FROM answers WHERE "_s + where +
              u" AND judgement = 'wrong' AND typed IS NOT NULL AND typed <> '' "
              "GROUP BY program, COALESCE(kind, ''), COALESCE(problem, ''), typed"_s);
    bindAll(w, whereValues);
    // A failure here discards the first query's results as well.
    if (!run(w, error))
        return {};
    while (w.next()) {
        const auto it = index.constFind({w.value(0).toString(), w.value(1).toString(), w.value(2).toString()});
        if (it != index.cend())
            list[*it].wrongAnswers.append({w.value(3).toString(), w.value(4).toInt(), w.value(5).toInt()});
    }
    for (Missed &m : list)
        std::sort(m.wrongAnswers.begin(), m.wrongAnswers.end(), [](const WrongAnswer &a, const WrongAnswer &b) {
            if (a.children != b.children)
                return a.children > b.children;
            if (a.times != b.times)
                return a.times > b.times;
            return a.typed < b.typed;
        });
    return list;
}

// Takes the first `most` entries in the list's order. Example: {"48", 3 children, 5 times} reads
// 「48（3人）」, or 「48（5回）」 for one child.
QString wrongAnswersText(const QList<WrongAnswer> &answers, bool oneChild, int most)
{
    QStringList parts;
    for (qsizetype i = 0; i < answers.size() && i < most; ++i) {
        const WrongAnswer &a = answers[i];
        parts << (oneChild ? u"%1（%2回）"_s.arg(a.typed).arg(a.times) : u"%1（%2人）"_s.arg(a.typed).arg(a.children));
    }
    return parts.join(u"、"_s);
}

// Builds the whole class summary and then keeps one row, so the child's figures match the class
// view exactly.
std::optional<ChildReport> childReport(const QSqlDatabase &db, const QString &klass, int number,
                                       const Range &range, QueryError *error)
{
    QueryError failed;
    const ClassSummary s = classSummary(db, klass, range, &failed);
    if (failed.text.isEmpty()) {
        for (const ChildSummary &c : s.children) {
            if (c.child.number != number)
                continue;
            // QMap keys come out sorted by `operator<`, so the kinds are already in family order.
            ChildReport r{klass, range, c, c.kinds.keys(), {}};
            r.missed = mostMissed(db, klass, number, range, kReportMissed, &failed);
            if (!failed.text.isEmpty())
                break;
            return r;
        }
    }
    // A child not in the class also ends here, but with `failed` empty; the caller's error is then
    // set to an empty text.
    if (error)
        *error = failed;
    return std::nullopt;
}

namespace {

// The conditions of a deletion on a table whose rows carry the class in
// class_name and their time in `timeColumn`.
QString deleteWhere(const DeleteScope &scope, const QString &timeColumn, QVariantList &values)
{
    // Either part may be missing, but valid() guarantees at least one, so the WHERE clause is
    // never empty.
    QStringList parts;
    if (!scope.klass.isEmpty()) {
        parts << u"class_name = ?"_s;
        values << scope.klass;
    }
    if (scope.before.isValid()) {
        parts << timeColumn + u" < ?"_s;
        // Rows strictly before the first local moment of `before`; that day itself stays.
        values << kit::records::recordTime(scope.before.startOfDay());
    }
    return parts.join(u" AND "_s);
}

// `count` points at the DeleteCounts field this step fills, so one loop serves every table.
struct DeleteStep {
    QString table;
    QString where;
    QVariantList values;
    qint64 DeleteCounts::*count;
};

// Printing records name no class, so they are included only when deleting before a day across
// every class. The class list goes only when it is asked for and the whole class is deleted,
// without a day.
QList<DeleteStep> deleteSteps(const DeleteScope &scope)
{
    QList<DeleteStep> steps;
    DeleteStep answers{u"answers"_s, {}, {}, &DeleteCounts::answers};
    answers.where = deleteWhere(scope, u"answered_at"_s, answers.values);
    DeleteStep sets{u"sets"_s, {}, {}, &DeleteCounts::sets};
    sets.where = deleteWhere(scope, u"ended_at"_s, sets.values);
    steps << answers << sets;
    if (scope.klass.isEmpty() && scope.before.isValid()) {
        DeleteStep prints{u"prints"_s, u"printed_at < ?"_s,
                          {kit::records::recordTime(scope.before.startOfDay())}, &DeleteCounts::prints};
        steps << prints;
    }
    if (scope.classList && !scope.klass.isEmpty() && !scope.before.isValid())
        steps << DeleteStep{u"children"_s, u"class_name = ?"_s, {scope.klass}, &DeleteCounts::children};
    return steps;
}

void noScope(QueryError *error)
{
    if (error)
        error->text = u"削除する記録（クラスか日付）が選ばれていません。"_s;
}

} // namespace

// Uses the same steps as deleteRecords, so the numbers the teacher confirms cover the same rows.
std::optional<DeleteCounts> countToDelete(const QSqlDatabase &db, const DeleteScope &scope, QueryError *error)
{
    if (!scope.valid()) {
        noScope(error);
        return std::nullopt;
    }
    DeleteCounts counts;
    for (const DeleteStep &step : deleteSteps(scope)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(u"SELECT COUNT(*) FROM "_s + step.table + u" WHERE "_s + step.where);
        bindAll(q, step.values);
        if (!run(q, error) || !q.next())
            return std::nullopt;
        counts.*step.count = q.value(0).toLongLong();
    }
    return counts;
}

std::optional<DeleteCounts> deleteRecords(const QSqlDatabase &db, const DeleteScope &scope, QueryError *error)
{
    if (!scope.valid()) {
        noScope(error);
        return std::nullopt;
    }
    // A copy of QSqlDatabase refers to the same connection; a non-const handle is needed to begin
    // the transaction.
    QSqlDatabase connection = db;
    if (!connection.transaction()) {
        if (error)
            error->text = u"記録を削除できません。 %1"_s.arg(connection.lastError().text());
        return std::nullopt;
    }
    DeleteCounts counts;
    for (const DeleteStep &step : deleteSteps(scope)) {
        QSqlQuery q(connection);
        q.prepare(u"DELETE FROM "_s + step.table + u" WHERE "_s + step.where);
        bindAll(q, step.values);
        if (!q.exec()) {
            if (error)
                error->text = u"記録を削除できません。何も削除していません。 %1"_s.arg(q.lastError().text());
            connection.rollback();
            return std::nullopt;
        }
        // The rows this statement removed. They are returned only if the commit below succeeds.
        counts.*step.count = q.numRowsAffected();
    }
    if (!connection.commit()) {
        if (error)
            error->text = u"記録を削除できません。何も削除していません。 %1"_s.arg(connection.lastError().text());
        // A failed commit is rolled back so that nothing deleted stays pending on the connection.
        connection.rollback();
        return std::nullopt;
    }
    return counts;
}

std::optional<QList<Delivery>> deliveries(const QSqlDatabase &db, QueryError *error)
{
    // A missing table gives nullopt. Error text is set only if listing the tables itself failed.
    if (!db.tables().contains(u"deliveries"_s)) {
        if (error && db.lastError().isValid())
            error->text = u"きろくを読めません。"_s + u' ' + db.lastError().text();
        return std::nullopt;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT COALESCE(machine, ''), COALESCE(account, ''), MAX(delivered_at), "
              "COALESCE(SUM(records), 0), COALESCE(SUM(set_aside), 0) FROM deliveries "
              "GROUP BY COALESCE(machine, ''), COALESCE(account, '') ORDER BY 1, 2"_s);
    QList<Delivery> list;
    if (!run(q, error))
        return list;
    QMap<QString, QDateTime> lastOfMachine;
    QDateTime latest;
    while (q.next()) {
        // A NULL or unparsable delivered_at gives an invalid `last`, which the comparisons below
        // skip.
        Delivery d{q.value(0).toString(), q.value(1).toString(),
                   QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs).toUTC(),
                   q.value(3).toLongLong(), q.value(4).toLongLong(), false};
        // One latest time per machine across all of its accounts, and one latest time over all
        // machines.
        QDateTime &mine = lastOfMachine[d.machine];
        if (d.last.isValid() && (!mine.isValid() || d.last > mine))
            mine = d.last;
        if (d.last.isValid() && (!latest.isValid() || d.last > latest))
            latest = d.last;
        list.append(d);
    }
    for (Delivery &d : list) {
        const QDateTime mine = lastOfMachine.value(d.machine);
        // Example: if the latest delivery of any machine was on day 20, a machine last heard from
        // on day 12 is quiet (12+7 = 19 < 20). One heard from on day 13 is not (20 is not less
        // than 20).
        d.quiet = latest.isValid() && mine.isValid() && mine.addDays(kQuietDays) < latest;
    }
    return list;
}

// Each machine-and-account pair with set-aside records gets its own line. Each quiet machine gets
// one line, listing its accounts' latest delivery in local time, after all the set-aside lines.
QStringList deliveryWarnings(const QList<Delivery> &list)
{
    QStringList lines;
    QStringList quietMachines;
    for (const Delivery &d : list) {
        const QString who = d.account.isEmpty() ? d.machine : u"%1（%2）"_s.arg(d.machine, d.account);
        if (d.setAside > 0)
            lines << u"%1: 保存先が受け付けず、取りのけた記録が %2 件あります（そのマシンの set-aside.jsonl）。"_s
                         .arg(who)
                         .arg(d.setAside);
        if (d.quiet && !quietMachines.contains(d.machine))
            quietMachines << d.machine;
    }
    for (const QString &machine : quietMachines) {
        QDateTime last;
        for (const Delivery &d : list)
            if (d.machine == machine && (!last.isValid() || d.last > last))
                last = d.last;
        lines << u"%1: %2 から %3 日以上、記録が届いていません（ほかのマシンからは届いています）。"_s
                     .arg(machine, last.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s))
                     .arg(kQuietDays);
    }
    return lines;
}

} // namespace kiroku
