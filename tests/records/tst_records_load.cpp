// A whole class at once: 40 processes, each standing for one machine with its
// own spool, add 200 answers and 5 sets through a real Recorder into one store
// (8,200 records), on PostgreSQL as the drills' role and on one SQLite file;
// either all in one burst (the sender delivers them in a few transactions), or
// one answer every 10 ms, far faster than children answer, so that the 40
// senders deliver in many small transactions that contend for the store.
// Every record must arrive exactly once; the time from the first record to
// the last one stored is printed as a FIGURE line.
#include "recordstest.h"

#include "kit/records/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace kit::records;
using recordstest::Driver;

namespace {
constexpr int kMachines = 40;
constexpr int kAnswers = 200;
constexpr int kSets = 5;
// Every driver ends within this after the start, or the test fails (CTest's
// limit for the test is longer).
constexpr int kDeadlineMs = 100000;
} // namespace

class TestRecordsLoad : public QObject {
    Q_OBJECT
private slots:
    void wholeClassAtOnce_data();
    void wholeClassAtOnce();
};

void TestRecordsLoad::wholeClassAtOnce_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("postgresql burst") << true << 0;
    QTest::newRow("postgresql paced") << true << 10;
    QTest::newRow("sqlite burst") << false << 0;
    QTest::newRow("sqlite paced") << false << 10;
}

void TestRecordsLoad::wholeClassAtOnce()
{
    QFETCH(bool, postgres);
    QFETCH(int, intervalMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString teacherUrl, drillUrl;
    if (postgres) {
        recordstest::PgCluster cluster;
        REQUIRE_PG_CLUSTER(cluster);
        QCOMPARE(cluster.freshDatabase(u"permo_load"_s), QString());
        teacherUrl = cluster.url(u"permo_teacher"_s, u"permo_load"_s);
        drillUrl = cluster.url(u"permo_drill"_s, u"permo_load"_s);
    } else {
        QVERIFY(QDir().mkpath(dir.filePath(u"class"_s)));
        teacherUrl = drillUrl = dir.filePath(u"class/records.sqlite"_s);
    }
    {
        // The teacher's view has made the store before the class starts.
        Store teacher(teacherUrl, Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
    }

    const QString go = dir.filePath(u"go"_s);
    QStringList machines;
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 1; i <= kMachines; ++i) {
        const QString machine = u"pc%1"_s.arg(i, 2, 10, QChar(u'0'));
        machines << machine;
        drivers.push_back(std::make_unique<Driver>(QStringList{
            u"--store"_s, drillUrl, u"--spool"_s, dir.filePath(u"spool-"_s + machine), u"--machine"_s, machine,
            u"--answers"_s, QString::number(kAnswers), u"--per-set"_s, QString::number(kAnswers / kSets),
            u"--interval-ms"_s, QString::number(intervalMs), u"--go"_s, go, u"--ids"_s, dir.filePath(machine + u".ids"_s), u"--wait-ms"_s,
            QString::number(kDeadlineMs - 5000)}));
    }
    for (const auto &d : drivers)
        QVERIFY2(d->waitForLine(u"ready"_s, 60000), qPrintable(d->errors()));

    QElapsedTimer clock;
    clock.start();
    QFile started(go);
    QVERIFY(started.open(QIODevice::WriteOnly));
    started.close();
    for (qsizetype i = 0; i < kMachines; ++i) {
        Driver &d = *drivers[i];
        const int code = d.finish(int(qMax<qint64>(1, kDeadlineMs - clock.elapsed())));
        QVERIFY2(code == 0, qPrintable(u"%1 ended with %2: %3 %4"_s.arg(machines[i]).arg(code)
                                           .arg(d.lines().join(u" | "_s), d.errors())));
    }
    const qint64 ms = clock.elapsed();

    QStringList made;
    qint64 slowestAddUs = 0;
    for (qsizetype i = 0; i < kMachines; ++i) {
        const QStringList ids = recordstest::readIds(dir.filePath(machines[i] + u".ids"_s));
        QCOMPARE(ids.size(), kAnswers + kSets);
        QCOMPARE(drivers[i]->value(u"delivered"_s), kAnswers + kSets);
        slowestAddUs = qMax(slowestAddUs, drivers[i]->value(u"slowest-add-us"_s));
        made += ids;
    }
    QCOMPARE(recordstest::exactlyOnce(teacherUrl, made), QString());

    // Each machine's records under its own name.
    for (const auto &[table, each] : {std::pair{u"answers"_s, kAnswers}, std::pair{u"sets"_s, kSets}}) {
        QString error;
        const QList<QStringList> rows = recordstest::select(
            teacherUrl, u"SELECT machine, count(*) FROM %1 GROUP BY machine ORDER BY machine"_s.arg(table), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QList<QStringList> expected;
        for (const QString &m : std::as_const(machines))
            expected << QStringList{m, QString::number(each)};
        QCOMPARE(rows, expected);
    }

    qInfo("FIGURE load %s: %d records from %d processes stored in %.1f s (the pace alone takes %.1f s); "
          "slowest add() %.2f ms",
          QTest::currentDataTag(), kMachines * (kAnswers + kSets), kMachines, ms / 1000.0,
          kAnswers * intervalMs / 1000.0, slowestAddUs / 1000.0);
}

QTEST_GUILESS_MAIN(TestRecordsLoad)
#include "tst_records_load.moc"
