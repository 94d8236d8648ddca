// A whole school at once on a server with PostgreSQL's default
// max_connections (100): 150 processes, each one machine with its own spool,
// add answers at a child's pace through a real Recorder (each delivery a
// short connection of the record writer, the drills' role held to its
// CONNECTION LIMIT), while the teacher exports every answer again and again
// with the real permo-kiroku as permo_teacher. Every export must succeed,
// the drills must never hold more connections than their role may, and in
// the end every record is in the store exactly once.
#include "recordstest.h"

#include "kit/records/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace kit::records;
using recordstest::Driver;

namespace {
constexpr int kMachines = 150;
constexpr int kAnswers = 20;
constexpr int kPerSet = 10;
// A child's pace: an answer every two and a half seconds.
constexpr int kPaceMs = 2500;
// Every driver ends within this after the start (CTest's limit is longer).
constexpr int kDeadlineMs = 150000;
const QString kDatabase = u"permo_many"_s;
// The drills' role's CONNECTION LIMIT as tools/records-postgresql.sql sets it.
constexpr int kDrillConnections = 80;

struct Export {
    int exitCode = -1;
    qint64 ms = 0;
    QString out;
    QString err;
};

// The teacher's export, as the teacher runs it: the real program, headless.
Export exportAnswers(const QString &url, const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KIROKU_EXE), {u"--store"_s, url, u"--export-csv"_s, file});
    Export e;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        e.err = u"did not end within 60 s"_s;
        return e;
    }
    e.ms = clock.elapsed();
    e.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    e.out = QString::fromUtf8(p.readAllStandardOutput());
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}

} // namespace

class TestRecordsMany : public QObject {
    Q_OBJECT
private slots:
    void wholeSchoolWhileTheTeacherExports();
};

void TestRecordsMany::wholeSchoolWhileTheTeacherExports()
{
    recordstest::PgCluster cluster;
    REQUIRE_PG_CLUSTER(cluster);
    // The server as PostgreSQL comes: nothing raised for the test.
    QList<QStringList> rows;
    QCOMPARE(cluster.exec(u"SHOW max_connections"_s, u"postgres"_s, &rows), QString());
    QCOMPARE(rows, QList<QStringList>{{u"100"_s}});
    QCOMPARE(cluster.exec(u"SELECT rolconnlimit FROM pg_roles WHERE rolname = 'permo_drill'"_s, u"postgres"_s, &rows),
             QString());
    QCOMPARE(rows, QList<QStringList>{{QString::number(kDrillConnections)}});

    QCOMPARE(cluster.freshDatabase(kDatabase), QString());
    const QString teacherUrl = cluster.url(u"permo_teacher"_s, kDatabase);
    const QString drillUrl = cluster.url(u"permo_drill"_s, kDatabase);
    {
        Store teacher(teacherUrl, Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString go = dir.filePath(u"go"_s);
    QStringList machines;
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 1; i <= kMachines; ++i) {
        const QString machine = u"pc%1"_s.arg(i, 3, 10, QChar(u'0'));
        machines << machine;
        drivers.push_back(std::make_unique<Driver>(QStringList{
            u"--store"_s, drillUrl, u"--spool"_s, dir.filePath(u"spool-"_s + machine), u"--machine"_s, machine,
            u"--answers"_s, QString::number(kAnswers), u"--per-set"_s, QString::number(kPerSet),
            u"--interval-ms"_s, QString::number(kPaceMs), u"--go"_s, go, u"--ids"_s,
            dir.filePath(machine + u".ids"_s), u"--retry"_s, u"500,4000"_s, u"--wait-ms"_s,
            QString::number(kDeadlineMs - 10000)}));
    }
    for (qsizetype i = 0; i < kMachines; ++i)
        QVERIFY2(drivers[i]->waitForLine(u"ready"_s, 120000), qPrintable(machines[i] + u": "_s + drivers[i]->errors()));

    QElapsedTimer clock;
    clock.start();
    QFile started(go);
    QVERIFY(started.open(QIODevice::WriteOnly));
    started.close();

    // While the school answers: the teacher's export, one after another, and
    // how many connections the drills hold.
    int exports = 0;
    qint64 slowestExportMs = 0;
    int mostDrillConnections = 0;
    const auto drillConnections = [&] {
        QList<QStringList> count;
        const QString error = cluster.exec(
            u"SELECT count(*) FROM pg_stat_activity WHERE usename = 'permo_drill'"_s, u"postgres"_s, &count);
        return error.isEmpty() && !count.isEmpty() ? count.first().first().toInt() : -1;
    };
    const qint64 answering = qint64(kAnswers) * kPaceMs;
    while (clock.elapsed() < answering) {
        mostDrillConnections = qMax(mostDrillConnections, drillConnections());
        const Export e = exportAnswers(teacherUrl, dir.filePath(u"export-%1.csv"_s.arg(exports)));
        QVERIFY2(e.exitCode == 0, qPrintable(u"export %1 at %2 ms failed (%3): %4"_s.arg(exports)
                                                .arg(clock.elapsed()).arg(e.exitCode).arg(e.err)));
        ++exports;
        slowestExportMs = qMax(slowestExportMs, e.ms);
        mostDrillConnections = qMax(mostDrillConnections, drillConnections());
        QTest::qWait(1000);
    }
    QVERIFY2(exports >= 5, qPrintable(QString::number(exports)));

    for (qsizetype i = 0; i < kMachines; ++i) {
        Driver &d = *drivers[i];
        const int code = d.finish(int(qMax<qint64>(1, kDeadlineMs - clock.elapsed())));
        QVERIFY2(code == 0, qPrintable(u"%1 ended with %2: %3 %4"_s.arg(machines[i]).arg(code)
                                           .arg(d.lines().join(u" | "_s), d.errors())));
    }
    const qint64 ms = clock.elapsed();
    QVERIFY2(mostDrillConnections <= kDrillConnections, qPrintable(QString::number(mostDrillConnections)));

    QStringList made;
    for (qsizetype i = 0; i < kMachines; ++i) {
        const QStringList ids = recordstest::readIds(dir.filePath(machines[i] + u".ids"_s));
        QCOMPARE(ids.size(), kAnswers + kAnswers / kPerSet);
        made += ids;
    }
    QCOMPARE(recordstest::exactlyOnce(teacherUrl, made), QString());

    // And the teacher's export now holds every answer.
    const Export last = exportAnswers(teacherUrl, dir.filePath(u"export-last.csv"_s));
    QVERIFY2(last.exitCode == 0, qPrintable(last.err));
    QVERIFY2(last.out.contains(u"%1 件"_s.arg(kMachines * kAnswers)), qPrintable(last.out));

    qInfo("FIGURE many: %d records from %d processes stored in %.1f s (the pace alone takes %.1f s); "
          "%d exports meanwhile, the slowest %.1f s; at most %d connections of the drills seen",
          kMachines * (kAnswers + kAnswers / kPerSet), kMachines, ms / 1000.0, answering / 1000.0, exports,
          slowestExportMs / 1000.0, mostDrillConnections);
}

QTEST_GUILESS_MAIN(TestRecordsMany)
#include "tst_records_many.moc"
