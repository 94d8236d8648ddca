#include "permo-kiroku/kiroku.h"

#include "kit/drillrecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kiroku {

const QList<Program> &programs()
{
    // As the menu entries name them.
    static const QList<Program> list = {
        {u"permo8"_s, u"ペルモ８　１０をつくろう"_s},
        {u"permo7"_s, u"ペルモ７　３つのかずのけいさん"_s},
        {u"permo3"_s, u"ペルモ３　分数の計算"_s},
        {u"permo5"_s, u"ペルモ５　割合と百分率"_s},
        {u"permo4"_s, u"ペルモ４　単位のかんさん"_s},
        {u"permo1"_s, u"ペルモ１　先生の問題"_s},
    };
    return list;
}

QString programName(const QString &id)
{
    for (const Program &p : programs())
        if (p.id == id)
            return p.name;
    return id;
}

namespace {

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

void report(QueryError *error, const QSqlQuery &q)
{
    if (error)
        error->text = u"きろくを読めません。"_s + u' ' + q.lastError().text();
}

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

void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
}

} // namespace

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
    const QDateTime t = QDateTime::fromString(recordTime, Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

QStringList classes(const QSqlDatabase &db, QueryError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT class_name FROM children UNION SELECT class_name FROM sets "
              "WHERE class_name IS NOT NULL ORDER BY 1"_s);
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
    // Children only in the records: the name of their latest set.
    q.prepare(u"SELECT child_number, child_name FROM sets WHERE class_name = ? AND child_number IS NOT NULL "
              "ORDER BY ended_at"_s);
    q.addBindValue(klass);
    if (!run(q, error))
        return {};
    while (q.next())
        byNumber.insert(q.value(0).toInt(), q.value(1).toString());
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

QString scoreText(double score)
{
    if (score < 0)
        return {};
    return QString::number(qint64(std::floor(score + 0.5)));
}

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

    QVariantList values{klass};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT child_number, program, score FROM sets WHERE class_name = ? "
              "AND child_number IS NOT NULL"_s +
              within(u"ended_at"_s, range, values) + u" ORDER BY ended_at, id"_s);
    bindAll(q, values);
    if (!run(q, error))
        return s;
    // Every set counts as done; the scores are those of the sets that have one.
    QMap<int, QMap<QString, QPair<int, QList<int>>>> done;
    while (q.next()) {
        auto &[sets, scores] = done[q.value(0).toInt()][q.value(1).toString()];
        ++sets;
        if (!q.value(2).isNull())
            scores.append(q.value(2).toInt());
    }

    QStringList used;
    for (const ChildRef &c : children) {
        ChildSummary row{c, {}};
        const auto drills = done.value(c.number);
        for (auto it = drills.cbegin(); it != drills.cend(); ++it) {
            const auto &[sets, scores] = it.value();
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
            row.drills.insert(it.key(), d);
            if (!used.contains(it.key()))
                used << it.key();
        }
        s.children.append(row);
    }
    std::sort(used.begin(), used.end(), programBefore);
    s.programs = used;
    return s;
}

QMap<QString, QList<ScorePoint>> childScores(const QSqlDatabase &db, const QString &klass, int number,
                                             const Range &range, QueryError *error)
{
    QMap<QString, QList<ScorePoint>> series;
    QVariantList values{klass, number};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT program, ended_at, score FROM sets WHERE class_name = ? AND child_number = ? "
              "AND score IS NOT NULL"_s +
              within(u"ended_at"_s, range, values) + u" ORDER BY ended_at, id"_s);
    bindAll(q, values);
    if (!run(q, error))
        return series;
    while (q.next()) {
        const QDateTime at = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        if (at.isValid())
            series[q.value(0).toString()].append({at.toUTC(), q.value(2).toInt()});
    }
    return series;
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
    values << limit;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // NULL kinds and problems group as empty ones, the same in both engines.
    q.prepare(u"SELECT program, COALESCE(kind, ''), COALESCE(problem, ''), "
              "SUM(CASE WHEN judgement = 'wrong' THEN 1 ELSE 0 END) AS wrong, COUNT(*) AS answered "
              "FROM answers WHERE "_s +
              where +
              u" GROUP BY program, COALESCE(kind, ''), COALESCE(problem, '') "
              "HAVING SUM(CASE WHEN judgement = 'wrong' THEN 1 ELSE 0 END) > 0 "
              "ORDER BY wrong DESC, answered ASC, 1, 2, 3 LIMIT ?"_s);
    bindAll(q, values);
    QList<Missed> list;
    if (!run(q, error))
        return list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                     q.value(4).toInt()});
    return list;
}

std::optional<QList<Delivery>> deliveries(const QSqlDatabase &db, QueryError *error)
{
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
        Delivery d{q.value(0).toString(), q.value(1).toString(),
                   QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs).toUTC(),
                   q.value(3).toLongLong(), q.value(4).toLongLong(), false};
        QDateTime &mine = lastOfMachine[d.machine];
        if (d.last.isValid() && (!mine.isValid() || d.last > mine))
            mine = d.last;
        if (d.last.isValid() && (!latest.isValid() || d.last > latest))
            latest = d.last;
        list.append(d);
    }
    for (Delivery &d : list) {
        const QDateTime mine = lastOfMachine.value(d.machine);
        d.quiet = latest.isValid() && mine.isValid() && mine.addDays(kQuietDays) < latest;
    }
    return list;
}

QStringList deliveryWarnings(const QList<Delivery> &list)
{
    QStringList lines;
    QStringList quietMachines;
    for (const Delivery &d : list) {
        const QString who = d.account.isEmpty() ? d.machine : u"%1（%2）"_s.arg(d.machine, d.account);
        if (d.setAside > 0)
            lines << u"%1: 保存先にことわられて、とりのけたきろくが %2 件あります（そのマシンの set-aside.jsonl）。"_s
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
        lines << u"%1: %2 から %3 日以上、きろくがとどいていません（ほかのマシンからはとどいています）。"_s
                     .arg(machine, last.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s))
                     .arg(kQuietDays);
    }
    return lines;
}

} // namespace kiroku
