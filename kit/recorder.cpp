#include "kit/recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kit::records {

namespace {
constexpr qsizetype kBatch = 500;
// A spool line longer than this is not one of ours; it is skipped unread.
constexpr qsizetype kMaxLine = 64 * 1024;
const QString kSpoolSuffix = u".jsonl"_s;
const QString kClassListFile = u"classlist.json"_s;
} // namespace

QString defaultSpoolFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/permo/spool"_s;
}

Recorder::Recorder(const QString &url, const QString &spoolFolder, QObject *parent)
    : QObject(parent), m_url(url), m_folder(spoolFolder)
{
    qRegisterMetaType<kit::records::Store::Status>();
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_ownFile = m_folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSpoolSuffix;

    // The class list from the last time the store answered.
    QFile cached(m_folder + u'/' + kClassListFile);
    if (cached.open(QIODevice::ReadOnly)) {
        const QJsonArray list = QJsonDocument::fromJson(cached.read(4 * 1024 * 1024)).array();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            if (o.value("number"_L1).toInt() > 0)
                m_classList.append({o.value("class"_L1).toString(), o.value("number"_L1).toInt(),
                                    o.value("name"_L1).toString()});
        }
    }
    m_thread = std::thread([this] { run(); });
}

Recorder::~Recorder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Recorder::add(QJsonObject record)
{
    if (record.value("id"_L1).toString().isEmpty())
        record.insert("id"_L1, QUuid::createUuid().toString(QUuid::WithoutBraces));
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(record));
        ++m_waiting;
    }
    m_wake.notify_one();
}

qint64 Recorder::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

qint64 Recorder::delivered() const
{
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

bool Recorder::waitDelivered(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_looked && m_waiting == 0; });
}

Store::Status Recorder::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

QString Recorder::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QList<Child> Recorder::classList() const
{
    std::lock_guard lock(m_mutex);
    return m_classList;
}

void Recorder::setRetryLimits(int firstMs, int maxMs)
{
    std::lock_guard lock(m_mutex);
    m_firstRetryMs = firstMs;
    m_maxRetryMs = maxMs;
}

void Recorder::setStatus(Store::Status status, const QString &error)
{
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = status != m_status || error != m_error;
        m_status = status;
        m_error = error;
    }
    if (changed)
        emit statusChanged(status, error);
}

void Recorder::run()
{
    using Clock = std::chrono::steady_clock;
    // The sender runs only when the window's thread has nothing to do, so
    // that a judgement is never kept waiting for the core it runs on.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    // The store's connection belongs to this thread.
    Store store(m_url, Store::Role::Drill);
    auto own = std::make_unique<QLockFile>(m_ownFile + u".lock"_s);
    own->setStaleLockTime(0); // a lock of a program still running elsewhere stays taken
    own->tryLock(0);
    m_locks.push_back(std::move(own));
    claimOrphans();
    {
        std::lock_guard lock(m_mutex);
        m_looked = true;
    }
    m_progress.notify_all();

    int retryMs = 0;
    Clock::time_point nextTry = Clock::now();
    bool lastOk = false;
    for (;;) {
        QList<QJsonObject> taken;
        bool stop;
        {
            std::unique_lock lock(m_mutex);
            // Records to send, or the class list still to read for the name picker.
            const bool somethingToDo = m_waiting > 0 || !m_classListRead;
            auto ready = [&] { return m_stop || !m_pending.empty(); };
            if (somethingToDo)
                m_wake.wait_until(lock, nextTry, ready);
            else
                m_wake.wait(lock, ready);
            while (!m_pending.empty()) {
                taken.append(std::move(m_pending.front()));
                m_pending.pop_front();
            }
            stop = m_stop;
        }
        if (!taken.isEmpty())
            spoolOut(taken);
        if (stop && !lastOk)
            break; // the store was not answering: the spool keeps everything for the next start
        if (Clock::now() >= nextTry || stop) {
            lastOk = deliver(store);
            if (lastOk) {
                retryMs = 0;
                nextTry = Clock::now();
            } else {
                int first, max;
                {
                    std::lock_guard lock(m_mutex);
                    first = m_firstRetryMs;
                    max = m_maxRetryMs;
                }
                retryMs = retryMs == 0 ? first : std::min(2 * retryMs, max);
                nextTry = Clock::now() + std::chrono::milliseconds(retryMs);
            }
        }
        if (stop)
            break;
    }
    store.close();
    // An empty spool file is no use to the next start.
    if (QFileInfo(m_ownFile).size() == 0)
        QFile::remove(m_ownFile);
    m_locks.clear();
}

void Recorder::spoolOut(const QList<QJsonObject> &records)
{
    QFile file(m_ownFile);
    QByteArray lines;
    for (const QJsonObject &r : records)
        lines += QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(lines) == lines.size() &&
        file.flush() && ::fdatasync(file.handle()) == 0)
        return;
    // No room or no right to write: the records wait in memory instead, and
    // are lost only if the program ends before the store answers.
    file.close();
    m_unspooled.append(records);
}

QList<QJsonObject> Recorder::readSpool(const QString &name) const
{
    QList<QJsonObject> records;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxLine);
        if (!line.endsWith('\n') && !file.atEnd()) {
            // Longer than any record: skip to the end of the line.
            char c;
            while (file.getChar(&c) && c != '\n') {
            }
            continue;
        }
        // A line cut short by a crash, or anything not a record, is skipped.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (isRecord(o))
            records.append(o);
    }
    return records;
}

// Spool files of programs that ended before their records were delivered, on
// this machine or, once their lock is free, on another that shares the home.
void Recorder::claimOrphans()
{
    QDir folder(m_folder);
    // Locks left by programs that ended with nothing to send.
    for (const QString &f : folder.entryList({u"*"_s + kSpoolSuffix + u".lock"_s}, QDir::Files)) {
        const QString spool = m_folder + u'/' + f.chopped(5);
        if (QFileInfo::exists(spool) || spool == m_ownFile)
            continue;
        QLockFile lock(m_folder + u'/' + f);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock(); // removes the file
    }
    const QStringList files = folder.entryList({u"*"_s + kSpoolSuffix}, QDir::Files);
    for (const QString &f : files) {
        const QString path = m_folder + u'/' + f;
        if (path == m_ownFile || m_claimed.contains(path))
            continue;
        auto lock = std::make_unique<QLockFile>(path + u".lock"_s);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // its program is still running
        const qsizetype n = readSpool(path).size();
        m_claimed.append(path);
        m_locks.push_back(std::move(lock));
        std::lock_guard guard(m_mutex);
        m_waiting += n;
    }
}

bool Recorder::deliver(Store &store)
{
    if (store.status() != Store::Status::Open) {
        if (store.open() != Store::Status::Open) {
            setStatus(store.status(), store.error());
            store.close();
            return false;
        }
        setStatus(Store::Status::Open, {});
        m_classListRead = false;
    }
    if (!m_classListRead) {
        bool ok = false;
        const QList<Child> list = store.classList(&ok);
        if (ok) {
            m_classListRead = true;
            bool changed;
            {
                std::lock_guard lock(m_mutex);
                changed = list != m_classList;
                m_classList = list;
            }
            if (changed) {
                QJsonArray cache;
                for (const Child &c : list)
                    cache.append(QJsonObject{{"class"_L1, c.klass}, {"number"_L1, c.number}, {"name"_L1, c.name}});
                QSaveFile file(m_folder + u'/' + kClassListFile);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
                    file.commit();
                }
                emit classListChanged();
            }
        }
    }
    claimOrphans();

    QList<QJsonObject> all = readSpool(m_ownFile);
    const qsizetype fromOwn = all.size();
    all += m_unspooled;
    for (const QString &f : std::as_const(m_claimed))
        all += readSpool(f);
    for (qsizetype i = 0; i < all.size(); i += kBatch) {
        if (!store.add(all.mid(i, kBatch))) {
            setStatus(store.status(), store.error());
            store.close();
            return false;
        }
    }
    // Everything read is in the store: the files go, and with them their locks.
    if (fromOwn > 0)
        QFile(m_ownFile).resize(0);
    for (const QString &f : std::as_const(m_claimed))
        QFile::remove(f);
    m_claimed.clear();
    if (m_locks.size() > 1)
        m_locks.erase(m_locks.begin() + 1, m_locks.end());
    m_unspooled.clear();
    {
        std::lock_guard lock(m_mutex);
        m_delivered += all.size();
        m_waiting -= all.size();
        if (m_waiting < 0)
            m_waiting = 0;
    }
    m_progress.notify_all();
    return true;
}

} // namespace kit::records
