// One answer judged in the make-ten drill's window with the class records on
// (a Recorder delivering to a SQLite store in a temporary folder, and the
// session's DrillRecords with a child chosen) and off, in the same run; and a
// record made and queued alone (DrillRecords::answerRecord + Recorder::add).
// As in bench_judge_<program>, the Qt Test figure is the whole cycle and the
// FIGURE lines give the Enter key-down alone (median, 99th percentile, worst);
// at the end every judgement must be in the store.
#include "kit/records/drillrecords.h"
#include "kit/records/recorder.h"
#include "kit/app/startup.h"
#include "permo8driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using kit::records::Child;
using kit::records::DrillRecords;
using kit::records::Recorder;
using kit::records::Store;

namespace {

// The class records of one window: a SQLite store and a spool in a temporary
// folder, and the records of its session, for a chosen child.
struct Records {
    explicit Records(const kit::Drill &drill)
        : store(dir.filePath(u"records.sqlite"_s)), recorder(store, dir.filePath(u"spool"_s), QStringLiteral(RECORD_WRITER)),
          records(recorder, u"permo8"_s, drill)
    {
        records.setChild(Child{u"3-1"_s, 7, u"なかの　さき"_s});
    }
    // Answers in the store once everything is delivered; -1 when it is not.
    int storedAnswers()
    {
        if (!recorder.waitDelivered(60000))
            return -1;
        Store s(store, Store::Role::Teacher);
        if (s.open() != Store::Status::Open)
            return -1;
        QSqlQuery q(s.database());
        return q.exec(u"SELECT count(*) FROM answers"_s) && q.next() ? q.value(0).toInt() : -1;
    }
    QTemporaryDir dir;
    const QString store;
    Recorder recorder;
    DrillRecords records;
};

struct Times {
    QString label;
    QList<qint64> ns;
};

double micro(qint64 ns) { return double(ns) / 1000.0; }

} // namespace

class RecordsBench : public QObject {
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
    void recordAndAdd();
    void cleanupTestCase();

private:
    QList<Times> m_times;
    Times &times(const QString &label)
    {
        for (Times &t : m_times)
            if (t.label == label)
                return t;
        m_times.append({label, {}});
        return m_times.last();
    }
};

void RecordsBench::judge_data()
{
    QTest::addColumn<bool>("recordsOn");
    QTest::addColumn<bool>("right");
    QTest::newRow("right answer, records off") << false << true;
    QTest::newRow("right answer, records on") << true << true;
    QTest::newRow("wrong answer, records off") << false << false;
    QTest::newRow("wrong answer, records on") << true << false;
}

void RecordsBench::judge()
{
    QFETCH(bool, recordsOn);
    QFETCH(bool, right);
    bench::Permo8Driver driver;
    driver.open();
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<Records> records;
    if (recordsOn)
        records = std::make_unique<Records>(driver.drill());
    const QString sound = right ? kit::kRightSound : kit::kWrongSound;
    const qsizetype soundsBefore = driver.recordedSounds().played.count(sound);

    // Qt Test calls a benchmark function more than once: the times gather
    // over every call, the checks are for this one.
    QList<qint64> &keyDown = times(QString::fromUtf8(QTest::currentDataTag())).ns;
    const qsizetype judgedBefore = keyDown.size();
    bench::judgeEnters(driver, right, keyDown);
    // Every Enter was judged, and with records on every judgement is stored.
    const qsizetype judged = keyDown.size() - judgedBefore;
    QCOMPARE(driver.recordedSounds().played.count(sound) - soundsBefore, judged);
    QCOMPARE(driver.scriptedDialogs().shown.size(), 0);
    if (records)
        QCOMPARE(records->storedAnswers(), judged);
    records.reset();
    driver.close();
}

void RecordsBench::recordAndAdd()
{
    bench::Permo8Driver driver;
    driver.open();
    if (QTest::currentTestFailed())
        return;
    Records records(driver.drill());
    QList<qint64> &each = times(u"answerRecord + add alone"_s).ns;
    const qsizetype addedBefore = each.size();
    QBENCHMARK {
        QElapsedTimer timer;
        timer.start();
        records.recorder.add(records.records.answerRecord(kit::Drill::Outcome::Right, true));
        each.append(timer.nsecsElapsed());
    }
    QCOMPARE(records.storedAnswers(), each.size() - addedBefore);
    driver.close();
}

void RecordsBench::cleanupTestCase()
{
    for (Times t : std::as_const(m_times)) {
        if (t.ns.isEmpty())
            continue;
        std::sort(t.ns.begin(), t.ns.end());
        const auto at = [&](double q) { return t.ns.at(qMin(t.ns.size() - 1, qsizetype(q * t.ns.size()))); };
        std::printf("FIGURE records %s: median %.1f us, 99th percentile %.1f us, worst %.1f us over %lld\n",
                    qPrintable(t.label), micro(at(0.5)), micro(at(0.99)), micro(t.ns.last()),
                    qlonglong(t.ns.size()));
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::startUp(app, QString());
    RecordsBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "judge_records.moc"
