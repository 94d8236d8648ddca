// A real drill window on a PostgreSQL server that hangs in the middle of a
// session: the child goes on answering at a child's pace, every answer is on
// disk within a second, the window's event loop never stalls, closing the
// program takes under two seconds, and once the server answers again every
// judged answer reaches the store exactly once.
#include "kit/app/classrecords.h"
#include "kit/records/drillrecords.h"
#include "kit/records/recorder.h"
#include "kit/app/startup.h"
#include "kit/records/store.h"
#include "permo8/Unit1.h"
#include "recordstest.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using kit::records::Child;
using kit::records::Store;
using recordstest::PgCluster;

namespace {

constexpr qint64 kFreezeMs = 60000;
constexpr qint64 kPaceMs = 2000;
constexpr qint64 kOnDiskWithinMs = 1000;
constexpr qint64 kLargestGapMs = 250;
constexpr qint64 kClosingMs = 2000;

// The largest interval between two ticks of a 10 ms timer on the window's
// thread: how long the event loop was held at most while it ran.
class LoopGap : public QObject {
public:
    LoopGap()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed() / 1000;
            if (m_last >= 0)
                m_worstUs = std::max(m_worstUs, now - m_last);
            m_last = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = -1;
        m_worstUs = 0;
        m_ticks = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qint64 worstUs() const { return m_worstUs; }
    qint64 ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worstUs = 0;
    qint64 m_ticks = 0;
};

// What the spool folder holds on disk: its records' lines (not set-aside.jsonl),
// the answers among them, and lines that are not a whole record.
struct Spooled {
    int lines = 0;
    int answers = 0;
    int broken = 0;
};

Spooled readSpool(const QString &folder)
{
    Spooled s;
    for (const QFileInfo &f : QDir(folder).entryInfoList({u"*.jsonl"_s}, QDir::Files)) {
        if (f.fileName() == "set-aside.jsonl"_L1)
            continue;
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue; // sealed and removed in between
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("id"_L1).toString().isEmpty()) {
                ++s.broken;
                continue;
            }
            ++s.lines;
            if (o.value("table"_L1).toString() == "answers"_L1)
                ++s.answers;
        }
    }
    return s;
}

// The record writers this process runs now (permo-record, its children).
QList<pid_t> runningWriters()
{
    QList<pid_t> pids;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "permo-record" && after.size() > 1 && after.at(0) != "Z" &&
            after.at(1).toInt() == ::getpid())
            pids << pid;
    }
    return pids;
}

// Whether the process is there and not a zombie.
bool alive(pid_t pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class TestRecordsWindow : public QObject, DrillWindow<permo8::TForm2, false> {
    Q_OBJECT

    // The make-ten addition: the answer box is Edit3, the number shown Edit1.
    QLineEdit *answerBox() const { return form->Edit3; }
    int rightAnswer() const { return 10 - form->Edit1->text().toInt(); }

    // Erases what the box holds and types the text, then Enter, as a child would.
    void answer(const QString &text)
    {
        QLineEdit *box = answerBox();
        QVERIFY2(QApplication::focusWidget() == box,
                 qPrintable(u"the focus is not in the answer box; messages shown: "_s + dialogs->texts().join(u" | "_s)));
        while (!box->text().isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }
    void cleanup() { closeWindow(); }

    void serverHangsWhileAChildAnswers();
};

void TestRecordsWindow::serverHangsWhileAChildAnswers()
{
    PgCluster cluster;
    REQUIRE_PG_CLUSTER(cluster);
    const QString db = u"permo_window"_s;
    QCOMPARE(cluster.freshDatabase(db), QString());
    const QString teacherUrl = cluster.url(u"permo_teacher"_s, db);
    const QString drillUrl = cluster.url(u"permo_drill"_s, db);
    const Child child{u"3-1"_s, 2, u"いとう　けん"_s};
    {
        Store teacher(teacherUrl, Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
        QVERIFY(teacher.importClass(u"3-1"_s, {{u"3-1"_s, 1, u"あおき　はな"_s}, child, {u"3-1"_s, 3, u"うえだ　そら"_s}}));
    }

    QTemporaryDir folder;
    const QString spool = folder.filePath(u"spool"_s);
    open();
    auto records = std::make_unique<kit::ClassRecords>(u"permo8"_s, drillUrl, spool);
    QVERIFY(records->on());
    records->attach(*form, form->drill());
    // Tries again soon after each failure, so that a writer waiting on the
    // hung server is nearly always under way, also when the window closes.
    records->recorder()->setRetryLimits(100, 300);
    QTRY_COMPARE_WITH_TIMEOUT(records->recorder()->classList().size(), 3, 20000);

    // The child taps their name in the picker.
    dialogs->onModal = [](QDialog *picker) {
        auto *b = picker->findChild<QPushButton *>(u"child:2"_s);
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    };
    records->pickChild();
    QCOMPARE(records->nameLabel()->text(), u"3-1　2\nいとう　けん"_s);
    // The picker's window gone (its events handled), the drill's window is
    // the active one again and the child taps the answer box.
    QTest::qWait(200);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    answerBox()->setFocus();
    QCOMPARE(QApplication::focusWidget(), answerBox());

    int judged = 0, right = 0, wrong = 0;
    const QMetaObject::Connection counting =
        connect(&form->drill(), &kit::Drill::judged, this, [&](kit::Drill::Outcome outcome, bool) {
            ++judged;
            if (outcome == kit::Drill::Outcome::Right)
                ++right;
            else if (outcome == kit::Drill::Outcome::Wrong)
                ++wrong;
        });
    auto stopCounting = qScopeGuard([&] { disconnect(counting); });

    // One answer with the server well: it reaches the store.
    answer(QString::number(rightAnswer()));
    QCOMPARE(judged, 1);
    QVERIFY2(records->recorder()->waitDelivered(20000), qPrintable(records->recorder()->lastError()));
    QCOMPARE(recordstest::rowCount(teacherUrl, u"answers"_s), 1);
    QString error;
    QSet<QString> made;
    for (const QString &table : {u"answers"_s, u"sets"_s}) {
        const QMap<QString, int> ids = recordstest::storedIds(teacherUrl, table, &error);
        QCOMPARE(error, QString());
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            made.insert(it.key());
    }
    const qsizetype storedBefore = made.size();
    QCOMPARE(storedBefore, 1);
    const Spooled before = readSpool(spool);
    QCOMPARE(before.lines, 0);

    // The server hangs. Nothing on this thread may touch it until the thaw.
    auto thaw = qScopeGuard([&] { cluster.thaw(); });
    QCOMPARE(cluster.freeze(), QString());
    QElapsedTimer frozen;
    frozen.start();
    LoopGap gap;
    gap.start();

    int answered = 0, newSets = 0;
    qint64 slowestToDiskMs = 0;
    bool sawUnreachable = false;
    const int judgedBefore = judged;
    while (frozen.elapsed() < kFreezeMs - kPaceMs) {
        const qint64 at = frozen.elapsed();
        if (form->drill().over()) {
            // Enter after the last problem starts the next set.
            QTest::keyClick(answerBox(), Qt::Key_Return);
            QVERIFY(!form->drill().over());
            ++newSets;
        }
        // Every third answer wrong, the rest right.
        const bool rightNow = answered % 3 != 1;
        const int judgedThen = judged;
        answer(QString::number(rightNow ? rightAnswer() : rightAnswer() + 1));
        QCOMPARE(judged, judgedThen + 1);
        ++answered;

        // On disk within a second.
        QElapsedTimer toDisk;
        toDisk.start();
        Spooled now = readSpool(spool);
        while (now.answers < judged - judgedBefore && toDisk.elapsed() < kOnDiskWithinMs) {
            QTest::qWait(10);
            now = readSpool(spool);
        }
        slowestToDiskMs = std::max(slowestToDiskMs, toDisk.elapsed());
        QVERIFY2(now.answers == judged - judgedBefore,
                 qPrintable(u"answer %1: %2 of %3 answers in the spool after %4 ms"_s.arg(answered)
                                .arg(now.answers)
                                .arg(judged - judgedBefore)
                                .arg(toDisk.elapsed())));
        QCOMPARE(now.broken, 0);
        sawUnreachable = sawUnreachable || records->recorder()->status() == Store::Status::Unreachable;

        while (frozen.elapsed() < at + kPaceMs)
            QTest::qWait(20);
    }
    // A writer is waiting on the hung server when the child closes the window.
    QElapsedTimer writerWait;
    writerWait.start();
    while (runningWriters().isEmpty() && writerWait.elapsed() < 15000)
        QTest::qWait(20);
    gap.stop();
    const QList<pid_t> writers = runningWriters();
    QVERIFY2(!writers.isEmpty(), "no record writer under way when the window closes");
    const int wrongMeant = (answered + 1) / 3;
    QCOMPARE(wrong, wrongMeant);
    // The delivery found the server not answering (a writer run timed out).
    QVERIFY2(sawUnreachable || records->recorder()->status() == Store::Status::Unreachable,
             qPrintable(records->recorder()->lastError()));

    // The child presses おわり; the window and its records go, the server still hung.
    QElapsedTimer closing;
    closing.start();
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    form.reset();
    records.reset();
    const qint64 closingMs = closing.elapsed();
    const bool stillFrozen = frozen.elapsed() < kFreezeMs + 20000;
    // The writer that waited went with the program, left behind by no one.
    for (pid_t pid : writers)
        QVERIFY2(!alive(pid), qPrintable(u"the record writer %1 outlived the window"_s.arg(pid)));

    qInfo("frozen %lld ms: %d answers (%d wrong, %d sets begun), the event loop's largest gap %.1f ms "
          "over %lld ticks, the slowest answer on disk after %lld ms; closing with %lld writer(s) under way took %lld ms",
          qlonglong(frozen.elapsed()), answered, wrongMeant, newSets,
          gap.worstUs() / 1000.0, qlonglong(gap.ticks()), qlonglong(slowestToDiskMs), qlonglong(writers.size()),
          qlonglong(closingMs));
    QVERIFY2(answered >= 25, qPrintable(u"only %1 answers in the freeze"_s.arg(answered)));
    QVERIFY2(gap.worstUs() < kLargestGapMs * 1000,
             qPrintable(u"the event loop stood still for %1 ms"_s.arg(gap.worstUs() / 1000.0)));
    QVERIFY2(closingMs < kClosingMs, qPrintable(u"closing took %1 ms"_s.arg(closingMs)));
    QVERIFY(stillFrozen);

    // What the session made during the freeze is all in the spool, after the close.
    const Spooled left = readSpool(spool);
    QCOMPARE(left.answers, judged - judgedBefore);
    const QStringList spooledIds = recordstest::spooledIds(spool);
    QCOMPARE(spooledIds.size(), left.lines);
    for (const QString &id : spooledIds)
        made.insert(id);
    QCOMPARE(made.size(), storedBefore + left.lines);

    // The server answers again; the next start delivers the spool.
    QCOMPARE(cluster.thaw(), QString());
    thaw.dismiss();
    {
        kit::records::Recorder next(drillUrl, spool);
        QVERIFY2(next.waitDelivered(60000), qPrintable(next.lastError()));
        QCOMPARE(next.delivered(), qint64(left.lines));
        QCOMPARE(next.setAside(), 0);
    }
    QCOMPARE(recordstest::exactlyOnce(teacherUrl, QStringList(made.cbegin(), made.cend())), QString());

    // Every judged answer is the child's, once, with its judgement.
    const QList<QStringList> counts = recordstest::select(
        teacherUrl,
        u"SELECT judgement, count(*), count(DISTINCT id) FROM answers "
        "WHERE class_name = '3-1' AND child_number = 2 AND child_name = 'いとう　けん' "
        "GROUP BY judgement ORDER BY judgement"_s,
        &error);
    QCOMPARE(error, QString());
    QMap<QString, int> stored;
    for (const QStringList &row : counts) {
        QCOMPARE(row.value(1), row.value(2));
        stored[row.value(0)] = row.value(1).toInt();
    }
    QCOMPARE(stored.value(u"right"_s), right);
    QCOMPARE(stored.value(u"wrong"_s), wrong);
    QCOMPARE(recordstest::rowCount(teacherUrl, u"answers"_s), judged);
    qInfo("judged %d answers (%d right, %d wrong); stored %d, each once", judged, right, wrong,
          recordstest::rowCount(teacherUrl, u"answers"_s));
}

QTEST_MAIN(TestRecordsWindow)
#include "tst_records_window.moc"
