#pragma once
// Sending class records to the store without ever making a child wait.
//
// add() cleans a record to what the store takes and queues it. The SPOOL
// thread (normal priority) appends it to a spool file in the user's data
// folder within milliseconds, and a SYNC thread beside it syncs the file to
// the disk (fdatasync), so that a record outlives a killed program, a power
// cut or a hung store. The DELIVERY thread (idle priority) seals
// the spool file now and then and hands it to the record writer
// (permo-record deliver, a child process with its own deadline), removes what
// the writer stored, and keeps what the store will never take in
// set-aside.jsonl beside the spool. Each record carries an id, so one
// delivered twice is stored once. A drill holds no connection to the store.
#include "kit/records/store.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QLockFile;

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit::records {

// ~/.local/share/permo/spool (the user's data folder).
QString defaultSpoolFolder();
// The record writer: PERMO_RECORD_WRITER when set, else permo-record beside
// the program, else the installed /usr/lib/permo-drills/permo-record.
QString defaultRecordWriter();

// A record as the store takes it, by the tables of kit/records/schema.h: integers
// rounded and held to 32 bits (true and false as 1 and 0, a text where a
// number belongs left out), texts without NUL and at most schema::kMaxText
// UTF-8 bytes (cut between characters), columns the table lacks left out, and
// an id when it has none. A record of no table of ours is left as it is (the
// writer refuses it, and it is set aside).
QJsonObject cleanRecord(const QJsonObject &record);

class Recorder : public QObject {
    Q_OBJECT
public:
    // `writer` empty: defaultRecordWriter().
    explicit Recorder(const QString &url, const QString &spoolFolder = defaultSpoolFolder(),
                      const QString &writer = QString(), QObject *parent = nullptr);
    // Writes what is queued to the spool, gives a delivery under way (or one
    // last one, when the store was answering) about a second, and returns
    // within two seconds whatever the store does. What is not delivered
    // stays in the spool for the next start.
    ~Recorder() override;

    // Cleans the record (cleanRecord) and queues it. Never waits for a file,
    // a process or the store.
    void add(QJsonObject record);

    // Records added (or found in the spool at start) and not yet in the store
    // or set aside.
    qint64 waiting() const;
    // Waits until nothing is waiting, at most `ms`; true when nothing is.
    bool waitDelivered(int ms);
    // Records stored so far by this recorder.
    qint64 delivered() const;
    // Records the store will never take, moved to set-aside.jsonl by this recorder.
    qint64 setAside() const;

    Store::Status status() const;
    QString lastError() const;

    // The class list last read from the store (kept beside the spool, so
    // that a child can pick a name while the store does not answer).
    QList<Child> classList() const;

    // Milliseconds before a new try after the store failed (tests shorten it).
    void setRetryLimits(int firstMs, int maxMs);

    // How long records took from add() until they were on disk (fdatasync
    // done), over the last records spooled.
    struct SpoolTimes {
        qint64 count = 0;
        qint64 medianUs = -1;
        qint64 maxUs = -1;
    };
    SpoolTimes spoolTimes() const;

signals:
    // From the delivery thread (connect queued): the store's state changed.
    void statusChanged(kit::records::Store::Status status, const QString &error);
    void classListChanged();

private:
    using Clock = std::chrono::steady_clock;
    struct Line {
        QByteArray text; // with its '\n'
        Clock::time_point added;
    };
    struct SpoolFile {
        QString path;
        std::unique_ptr<QLockFile> lock;
        int fd = -1;
        bool cut = false;  // it ends inside a line: the next write starts with '\n'
        bool full = false; // the process may write no more to it (file size limit)
    };
    struct Request;
    struct Outcome;
    struct Synced {
        int fd = -1; // a duplicate of the spool file's, to sync and close
        std::vector<Clock::time_point> added;
    };

    // The spool thread.
    void spoolRun();
    void writeOut();
    bool openCurrent();
    void handle(Request &request);
    void doSpawn(Request &spawn);
    // The sync thread.
    void syncRun();

    // The delivery thread.
    void deliveryRun();
    bool ask(Request &request);
    bool readClassList();
    bool deliver(Clock::time_point deadline);
    Outcome runWriter(const char *command, const QByteArray &input, Clock::time_point deadline);
    bool failed(const Outcome &outcome, bool needDone);
    void claimOrphans();
    QByteArrayList readSpool(const QString &path) const;
    void setStatus(Store::Status status, const QString &error);
    void progress();

    const QString m_url;
    const QString m_folder;
    const QString m_writer;
    std::vector<std::string> m_environment; // the writer's: ours, with PERMO_RECORD_STORE

    // The delivery thread runs at idle priority: it may be kept off the core
    // for seconds while it holds a lock. So add() and the spool thread share
    // no lock with it; it asks the spool thread (Request) for what it needs
    // of the spool.

    // m_queueMutex: add() and the spool thread only.
    mutable std::mutex m_queueMutex;
    std::condition_variable m_spoolWake;
    std::deque<std::pair<QJsonObject, Clock::time_point>> m_pending;
    bool m_spoolStop = false;
    std::vector<qint64> m_spoolDelaysUs; // a ring of the last ones
    std::size_t m_spoolDelayNext = 0;
    std::atomic<Request *> m_request{nullptr};

    // m_syncMutex: the spool thread and the sync thread (normal priority both).
    std::mutex m_syncMutex;
    std::condition_variable m_syncWake;
    std::vector<Synced> m_toSync;
    bool m_syncStop = false;

    // m_handoffMutex: a request done.
    std::mutex m_handoffMutex;
    std::condition_variable m_handoffDone;

    // Counts, read and written without a lock.
    std::atomic<qint64> m_waiting{0};
    std::atomic<Clock::rep> m_waitingSince{0};
    std::atomic<qint64> m_delivered{0};
    std::atomic<qint64> m_setAside{0};
    std::atomic<bool> m_closing{false};
    std::atomic<Clock::rep> m_closeAt{0};

    // m_deliveryMutex: the delivery thread's sleep.
    std::mutex m_deliveryMutex;
    std::condition_variable m_deliveryWake;

    // m_stateMutex: what the window's thread reads of the delivery.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_progress; // waitDelivered()
    bool m_looked = false; // spool files left from before have been counted
    Store::Status m_status = Store::Status::Closed;
    QString m_error;
    QList<Child> m_classList;
    int m_firstRetryMs = 500;
    int m_maxRetryMs = 15000;

    // The spool thread's own: the file being written, files the process may
    // not grow, and lines not yet on disk.
    SpoolFile m_current;
    std::vector<SpoolFile> m_retired;
    std::vector<Line> m_unwritten;

    // The delivery thread's own: sealed files and those of programs that
    // ended before delivering, with their locks.
    std::vector<SpoolFile> m_sealed;
    bool m_classListRead = false;

    std::thread m_spoolThread;
    std::thread m_syncThread;
    std::thread m_deliveryThread;
};

} // namespace kit::records
