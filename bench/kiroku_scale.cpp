// The teacher's view on a store of a school's size (bench/make_stores.cpp):
// its queries timed as the window runs them, each beside the fastest SQL
// written by hand for what it shows; the CSV export of every answer; and a
// drill's records added on another connection while an export runs.
//
//   bench_kiroku_scale URL [--class 3-1] [--next 3-2] [--runs 5] [--csv FILE]
//                          [--deliver-during-export]
//
// The range is the window's: the three months up to the last day with
// records (its default ends today), then widened to fifteen months. Prints
// one line a figure: name, median milliseconds, and for the queries the
// hand-written SQL's median and the ratio.
#include "kit/records/drillrecords.h"
#include "kit/records/record.h"
#include "kit/records/store.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using kit::records::Store;

namespace {

QTextStream out(stdout);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double timed(int runs, const std::function<void()> &f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// Runs a query and reads every row, as the fastest a view could be.
void drain(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec())
        qFatal("%s", qPrintable(sql));
    int n = 0;
    while (q.next())
        n += q.value(0).isValid();
    Q_UNUSED(n);
}

void line(const QString &name, double ms, double handMs = -1)
{
    out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(0) << QString::number(ms, 'f', 2) << " ms";
    if (handMs > 0)
        out << "  hand-written SQL " << QString::number(handMs, 'f', 2) << " ms  ratio "
            << QString::number(ms / handMs, 'f', 2);
    out << Qt::endl;
}

// The class at a glance by hand: the sets by child, drill and kind, and the
// time on the problems by child, drill and kind. A problem's time is its last
// answer's (the longest), at most 5 minutes, as the view counts it: the
// answers are grouped by problem first.
void handSummary(const QSqlDatabase &db, const QString &klass, const kiroku::TimeBounds &b)
{
    drain(db, u"SELECT child_number, program, kind, count(*), max(ended_at) FROM sets WHERE class_name = ? "
              "AND ended_at >= ? AND ended_at < ? GROUP BY child_number, program, kind"_s,
          {klass, b.start, b.end});
    drain(db, u"SELECT child_number, program, kind, sum(ms), max(last_at) FROM ("
              "SELECT child_number, program, kind, CASE WHEN max(ms) > 300000 THEN 300000 ELSE max(ms) END AS ms, "
              "max(answered_at) AS last_at FROM answers WHERE class_name = ? AND answered_at >= ? "
              "AND answered_at < ? GROUP BY child_number, program, kind, COALESCE(set_id, id), problem_number) AS p "
              "GROUP BY child_number, program, kind"_s,
          {klass, b.start, b.end});
}

void handMissed(const QSqlDatabase &db, const QString &klass, const kiroku::TimeBounds &b)
{
    drain(db, u"SELECT program, kind, problem, count(DISTINCT CASE WHEN judgement IN ('wrong', 'shown') "
              "THEN child_number END) c, sum(CASE WHEN judgement IN ('wrong', 'shown') THEN 1 ELSE 0 END) m, "
              "count(*) FROM answers WHERE class_name = ? AND answered_at >= ? AND answered_at < ? "
              "GROUP BY program, kind, problem HAVING sum(CASE WHEN judgement IN ('wrong', 'shown') THEN 1 "
              "ELSE 0 END) > 0 ORDER BY c DESC, m DESC LIMIT 200"_s,
          {klass, b.start, b.end});
}

// Adds one answer a drill would record, every `pause` ms, on its own
// connection until `done`; the time each took.
std::vector<double> deliver(const QString &url, const std::atomic<bool> &done)
{
    std::vector<double> ms;
    Store store(url, Store::Role::Teacher);
    if (store.open() != Store::Status::Open)
        qFatal("%s", qPrintable(store.error()));
    while (!done) {
        const kit::records::AnswerRecord r{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .answeredAt = kit::records::recordTime(QDateTime::currentDateTimeUtc()),
            .machine = u"PC-BENCH"_s,
            .program = u"permo8"_s,
            .className = u"9-9"_s,
            .childNumber = 1,
            .childName = u"ベンチ"_s,
            .kind = u"たしざん"_s,
            .problemNumber = 1,
            .problem = u"3 と □ で 10"_s,
            .typed = u"7"_s,
            .judgement = u"right"_s,
            .firstTry = true,
            .ms = 3000,
        };
        QElapsedTimer t;
        t.start();
        if (!store.add({toJson(r)}))
            qWarning("delivery failed: %s", qPrintable(store.error()));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    QSqlQuery(store.database()).exec(u"DELETE FROM answers WHERE machine = 'PC-BENCH'"_s);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString klass = u"3-1"_s, next = u"3-2"_s, csvFile;
    int runs = 5;
    bool during = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString a = args[i];
        if (a == "--deliver-during-export"_L1) {
            during = true;
            args.remove(i);
        } else if (i + 1 < args.size() && (a == "--class"_L1 || a == "--next"_L1 || a == "--runs"_L1 || a == "--csv"_L1)) {
            (a == "--class"_L1 ? klass : a == "--next"_L1 ? next : csvFile) = args[i + 1];
            if (a == "--runs"_L1)
                runs = args[i + 1].toInt();
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_kiroku_scale URL [--class K] [--next K] [--runs N] [--csv FILE] "
                               "[--deliver-during-export]\n";
        return 2;
    }
    const QString url = args[0];
    if (csvFile.isEmpty())
        csvFile = u"/tmp/bench-kiroku-%1.csv"_s.arg(QCoreApplication::applicationPid());

    if (during) {
        // The export on one connection, a drill's records on another.
        std::atomic<bool> done = false;
        qint64 rows = 0;
        double exportMs = 0;
        std::thread exporter([&] {
            Store store(url, Store::Role::Teacher);
            if (store.open() != Store::Status::Open)
                qFatal("%s", qPrintable(store.error()));
            QElapsedTimer t;
            t.start();
            QString why;
            rows = kiroku::csv::exportAnswers(store.database(), {}, csvFile, &why);
            exportMs = double(t.nsecsElapsed()) / 1e6;
            done = true;
        });
        const std::vector<double> ms = deliver(url, done);
        exporter.join();
        QFile::remove(csvFile);
        line(u"export during deliveries"_s, exportMs);
        out << "  " << rows << " answers; " << ms.size() << " deliveries: median "
            << QString::number(median(ms), 'f', 2) << " ms, longest "
            << QString::number(ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), 'f', 2) << " ms"
            << Qt::endl;
        return 0;
    }

    Store store(url, Store::Role::Teacher);
    if (store.open() != Store::Status::Open) {
        QTextStream(stderr) << store.error() << "\n";
        return 1;
    }
    const QSqlDatabase db = store.database();
    // The last day with records, as the window's "today".
    QSqlQuery last(db);
    last.exec(u"SELECT max(answered_at) FROM answers"_s);
    last.next();
    const QDate today = kiroku::localTime(last.value(0).toString()).date();
    const kiroku::Range range{today.addMonths(-3), today};
    const kiroku::Range wide{today.addMonths(-15), today};
    const kiroku::TimeBounds bounds = kiroku::timeBounds(range), wideBounds = kiroku::timeBounds(wide);
    QSqlQuery count(db);
    count.exec(u"SELECT count(*) FROM answers"_s);
    count.next();
    out << url << ": " << count.value(0).toLongLong() << " answers; class " << klass << ", "
        << range.from.toString(Qt::ISODate) << " to " << range.to.toString(Qt::ISODate) << Qt::endl;

    line(u"open: classes + childrenOf"_s, timed(runs, [&] {
             kiroku::classes(db);
             kiroku::childrenOf(db, klass);
         }));
    line(u"classSummary"_s, timed(runs, [&] { kiroku::classSummary(db, klass, range); }),
         timed(runs, [&] { handSummary(db, klass, bounds); }));
    line(u"mostMissed (class)"_s, timed(runs, [&] { kiroku::mostMissed(db, klass, std::nullopt, range); }),
         timed(runs, [&] { handMissed(db, klass, bounds); }));
    line(u"classSummary, 15 months"_s, timed(runs, [&] { kiroku::classSummary(db, klass, wide); }),
         timed(runs, [&] { handSummary(db, klass, wideBounds); }));
    line(u"next class: summary + mostMissed"_s, timed(runs, [&] {
             kiroku::classSummary(db, next, range);
             kiroku::mostMissed(db, next, std::nullopt, range);
         }),
         timed(runs, [&] {
             handSummary(db, next, bounds);
             handMissed(db, next, bounds);
         }));
    qint64 rows = 0;
    line(u"CSV export (every answer)"_s, timed(std::min(runs, 3), [&] {
             QString why;
             rows = kiroku::csv::exportAnswers(db, {}, csvFile, &why);
             if (rows < 0)
                 qFatal("%s", qPrintable(why));
         }));
    QFile::remove(csvFile);
    return 0;
}
