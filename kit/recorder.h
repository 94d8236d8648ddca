#pragma once
// Sending class records to the store without ever making a child wait: add()
// only queues the record; a thread of its own writes it to a spool file in
// the user's data folder and delivers the spool to the store, and keeps it
// when the store does not answer, to try again later (and at the next start).
// Each record carries an id, so one delivered twice is stored once.
#include "kit/store.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QLockFile;

#include <condition_variable>
#include <memory>
#include <vector>
#include <deque>
#include <mutex>
#include <thread>

namespace kit::records {

// ~/.local/share/permo/spool (the user's data folder).
QString defaultSpoolFolder();

class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(const QString &url, const QString &spoolFolder = defaultSpoolFolder(),
                      QObject *parent = nullptr);
    // Stops the sender. Records not yet delivered stay in the spool for the
    // next start; when the store was answering, one last delivery is tried.
    ~Recorder() override;

    // Queues a record (a JSON object with "table" and its columns), giving it
    // an id when it has none. Never waits for a file or the store.
    void add(QJsonObject record);

    // Records added (or found in the spool at start) and not yet in the store.
    qint64 waiting() const;
    // Waits until nothing is waiting, at most `ms`; true when nothing is.
    bool waitDelivered(int ms);
    // Records stored so far by this recorder.
    qint64 delivered() const;

    Store::Status status() const;
    QString lastError() const;

    // The class list last read from the store (kept beside the spool, so
    // that a child can pick a name while the store does not answer).
    QList<Child> classList() const;

    // Milliseconds before a new try after the store failed (tests shorten it).
    void setRetryLimits(int firstMs, int maxMs);

signals:
    // From the sender's thread (connect queued): the store's state changed.
    void statusChanged(kit::records::Store::Status status, const QString &error);
    void classListChanged();

private:
    void run();
    bool deliver(Store &store);
    void spoolOut(const QList<QJsonObject> &records);
    QList<QJsonObject> readSpool(const QString &file) const;
    void claimOrphans();
    void setStatus(Store::Status status, const QString &error);

    const QString m_url;
    const QString m_folder;
    QString m_ownFile;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // the sender: records came, or stop
    std::condition_variable m_progress; // waitDelivered()
    std::deque<QJsonObject> m_pending;
    qint64 m_waiting = 0;
    qint64 m_delivered = 0;
    bool m_stop = false;
    bool m_looked = false; // the sender has looked for spool files left from before
    Store::Status m_status = Store::Status::Closed;
    QString m_error;
    QList<Child> m_classList;
    int m_firstRetryMs = 500;
    int m_maxRetryMs = 15000;

    // The sender's own: files claimed from programs that ended before
    // delivering, and records a full disk kept from the spool.
    QStringList m_claimed;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
    QList<QJsonObject> m_unspooled;
    bool m_classListRead = false;

    std::thread m_thread;
};

} // namespace kit::records
