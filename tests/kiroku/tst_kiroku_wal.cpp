// A SQLite store keeps a write-ahead log: while the teacher's export reads
// the answers, a drill's records go in at once, through the kit's store and
// through the record writer, and another teacher's view reads them; the export
// still gives the answers as they were when it began. The log's files keep
// the store's rights (0660: nothing for others) whatever the umask.
#include "kit/records/schema.h"
#include "kit/records/store.h"
#include "permo-kiroku/csv.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using kit::records::Store;

namespace {

constexpr int kAnswers = 3000;
// Well under the stores' wait for a lock (5 s): a delivery the export held up
// would take that long and then fail.
constexpr int kAtOnceMs = 2000;

QJsonObject answer(const QString &id)
{
    return {{u"table"_s, u"answers"_s},           {u"id"_s, id},
            {u"answered_at"_s, u"2026-10-01T01:00:00.000Z"_s}, {u"program"_s, u"permo8"_s},
            {u"class_name"_s, u"3-1"_s},           {u"child_number"_s, 1},
            {u"judgement"_s, u"right"_s},          {u"first_try"_s, 1}};
}

int count(Store &store)
{
    QSqlQuery q(store.database());
    return q.exec(u"SELECT COUNT(*) FROM answers"_s) && q.next() ? q.value(0).toInt() : -1;
}

QString modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return u"missing"_s;
    return QString::number(st.st_mode & 07777, 8);
}

} // namespace

class TestKirokuWal : public QObject {
    Q_OBJECT

private slots:
    void deliveryAndReadersGoOnDuringAnExport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"kiroku.sqlite"_s);
        if (!kit::records::schema::writeAheadLogFits(dir.path().toStdString()))
            QSKIP("the temporary folder's file system keeps no write-ahead log");
        const mode_t umask = ::umask(022); // SQLite's own files would be 0644 under it
        const auto restoreUmask = qScopeGuard([umask] { ::umask(umask); });

        Store teacher(file, Store::Role::Teacher);
        QCOMPARE(teacher.open(), Store::Status::Open);
        QList<QJsonObject> records;
        for (int i = 0; i < kAnswers; ++i)
            records << answer(u"a%1"_s.arg(i));
        QVERIFY2(teacher.add(records), qPrintable(teacher.error()));
        {
            QSqlQuery q(teacher.database());
            QVERIFY(q.exec(u"PRAGMA journal_mode"_s) && q.next());
            QCOMPARE(q.value(0).toString(), u"wal"_s);
        }

        int exported = 0;
        bool checked = false;
        QString failure;
        const bool done = kiroku::csv::answerRows(
            teacher.database(), {}, {},
            [&](const QStringList &) {
                ++exported;
                if (checked)
                    return;
                checked = true;
                auto fail = [&](const QString &why) {
                    if (failure.isEmpty())
                        failure = why;
                };
                // The kit's store, as the view imports and a drill delivers.
                QElapsedTimer clock;
                clock.start();
                Store drill(file, Store::Role::Drill);
                if (drill.open() != Store::Status::Open || !drill.add({answer(u"kit1"_s), answer(u"kit2"_s)}))
                    fail(u"the kit's store could not add: "_s + drill.error());
                if (clock.elapsed() > kAtOnceMs)
                    fail(u"the kit's store waited %1 ms"_s.arg(clock.elapsed()));
                // The record writer, as a drill's delivery runs it.
                clock.restart();
                QProcess writer;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(u"PERMO_RECORD_STORE"_s, file);
                writer.setProcessEnvironment(env);
                writer.start(QStringLiteral(RECORDS_WRITER), {u"deliver"_s});
                writer.write(R"({"table":"answers","id":"w1","answered_at":"2026-10-01T02:00:00.000Z",)"
                             R"("program":"permo8","judgement":"wrong","first_try":true})"
                             "\n");
                writer.closeWriteChannel();
                if (!writer.waitForFinished(20000) || writer.exitCode() != 0)
                    fail(u"the writer failed: "_s + QString::fromUtf8(writer.readAllStandardError()));
                if (clock.elapsed() > kAtOnceMs)
                    fail(u"the writer waited %1 ms"_s.arg(clock.elapsed()));
                // Another reader sees every record delivered.
                Store reader(file, Store::Role::Teacher);
                if (reader.open() != Store::Status::Open)
                    fail(u"a second reader could not open: "_s + reader.error());
                else if (const int n = count(reader); n != kAnswers + 3)
                    fail(u"a second reader read %1 answers"_s.arg(n));
                // The log's files, while connections are open.
                for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
                    if (const QString mode = modeOf(file + suffix); mode != "660"_L1)
                        fail(u"%1 is %2"_s.arg(suffix, mode));
            },
            &failure);
        QVERIFY2(done, qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(checked);
        // The export read the answers as they were when it began.
        QCOMPARE(exported, kAnswers);
        QCOMPARE(count(teacher), kAnswers + 3);
        QCOMPARE(modeOf(file), u"660"_s);
    }
};

QTEST_GUILESS_MAIN(TestKirokuWal)
#include "tst_kiroku_wal.moc"
