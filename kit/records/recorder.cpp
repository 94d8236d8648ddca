#include "kit/records/recorder.h"

#include "kit/records/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kit::records {

namespace {
// A spool line longer than this is not one of ours; it is skipped unread.
constexpr qsizetype kMaxLine = 64 * 1024;
// Lines given to one run of the writer (whole files, so a few more).
constexpr qsizetype kLinesPerRun = 5000;
// After the first new record, a delivery waits this long for the ones after
// it, so that a burst goes in one run of the writer.
constexpr auto kBatchWindow = 300ms;
// A run of the writer gets this, and a little more for each record, before it
// is killed: a hung server must not hold the records up for ever.
constexpr auto kWriterTime = 10s;
constexpr auto kWriterTimePerLine = 2ms;
// What closing the program gives a delivery under way.
constexpr auto kCloseGrace = 800ms;
// The spool thread tries again this often to write records a full disk kept.
constexpr auto kSpoolRetry = 1s;
constexpr std::size_t kDelaysKept = 100000;
// The writer runs below the drill, so that a judgement is never kept waiting
// for it, yet above idle, so that a busy machine still delivers.
constexpr int kWriterNice = 10;

const QString kSpoolSuffix = u".jsonl"_s;
const QString kClassListFile = u"classlist.json"_s;
const QString kSetAsideFile = u"set-aside.jsonl"_s;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Writes all of `data` to `fd`; false (errno set) when it could not.
bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The first line of what the writer said on stderr (its message for the teacher).
QString firstLine(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            return QString::fromUtf8(line.trimmed());
    return {};
}

std::once_flag g_signals;
} // namespace

QString defaultSpoolFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/permo/spool"_s;
}

QString defaultRecordWriter()
{
    const QString named = qEnvironmentVariable("PERMO_RECORD_WRITER");
    if (!named.isEmpty())
        return named;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + u"/permo-record"_s;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return u"/usr/lib/permo-drills/permo-record"_s;
}

QJsonObject cleanRecord(const QJsonObject &record)
{
    const QString table = record.value("table"_L1).toString();
    const schema::Table *t = schema::recordTable(table.toStdString());
    QJsonObject clean;
    if (!t) {
        clean = record;
    } else {
        clean.insert("table"_L1, table);
        for (const schema::Column &c : t->columns) {
            const QString key = QString::fromLatin1(c.name.data(), qsizetype(c.name.size()));
            const auto it = record.constFind(key);
            if (it == record.constEnd())
                continue;
            const QJsonValue v = *it;
            if (c.type == schema::Type::Integer) {
                if (v.isBool()) {
                    clean.insert(key, v.toBool() ? 1 : 0);
                } else if (v.isDouble() && std::isfinite(v.toDouble())) {
                    const double d = std::clamp(std::round(v.toDouble()), double(schema::kMinInteger),
                                                double(schema::kMaxInteger));
                    clean.insert(key, qint64(d));
                }
                // A text, a list or null where a number belongs: no value.
            } else {
                QString text;
                if (v.isString())
                    text = v.toString();
                else if (v.isDouble())
                    text = v.toDouble() == std::round(v.toDouble()) && std::abs(v.toDouble()) < 1e15
                               ? QString::number(qint64(v.toDouble()))
                               : QString::number(v.toDouble(), 'g', 17);
                else if (v.isBool())
                    text = v.toBool() ? u"1"_s : u"0"_s;
                else
                    continue;
                clean.insert(key, cutText(withoutNul(text)));
            }
        }
    }
    if (!clean.value("id"_L1).isString() || clean.value("id"_L1).toString().isEmpty())
        clean.insert("id"_L1, newId());
    return clean;
}

// What the delivery thread asks of the spool thread, which alone touches the
// spool file: to seal it (hand over the file and the lines not on disk), to
// take back lines a failed delivery had, or to start the writer (a process
// started from the idle delivery thread would run at idle priority too, and
// only a privileged one may leave that class).
struct Recorder::Request {
    enum Kind { Seal, GiveBack, Spawn } kind = Seal;
    // Seal: what was handed over. GiveBack: what comes back (`files` holds the
    // file sealed for the run, which the spool thread may take up again;
    // left there when it does not).
    std::vector<SpoolFile> files;
    std::vector<Line> lines;
    // Spawn.
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    int in = -1, out = -1, err = -1; // the child's ends
    pid_t pid = -1;
    int error = 0;
    bool done = false;
};

struct Recorder::Outcome {
    enum Kind { Exited, Killed, TimedOut, NotStarted } kind = NotStarted;
    int code = -1; // exit code, or signal
    QByteArray out;
    QByteArray err;
    int startError = 0;
};

Recorder::Recorder(const QString &url, const QString &spoolFolder, const QString &writer, QObject *parent)
    : QObject(parent), m_url(url), m_folder(spoolFolder), m_writer(writer.isEmpty() ? defaultRecordWriter() : writer)
{
    qRegisterMetaType<kit::records::Store::Status>();
    // A spool that reaches the largest file this process may write gets an
    // error (EFBIG) instead of ending the program.
    std::call_once(g_signals, [] {
        struct sigaction old {};
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The writer's environment: ours, and the store's URL, which is never
    // put on a command line (a password in it would show in every process list).
    const QByteArray storeVariable = "PERMO_RECORD_STORE=";
    for (char **e = environ; e && *e; ++e)
        if (std::strncmp(*e, storeVariable.constData(), std::size_t(storeVariable.size())) != 0)
            m_environment.emplace_back(*e);
    m_environment.push_back((storeVariable + m_url.toUtf8()).toStdString());

    // The class list from the last time the store answered.
    QFile cached(m_folder + u'/' + kClassListFile);
    if (cached.open(QIODevice::ReadOnly)) {
        const QJsonArray list = QJsonDocument::fromJson(cached.read(4 * 1024 * 1024)).array();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            if (o.value("number"_L1).toInt() > 0)
                m_classList.append({o.value("class"_L1).toString(), o.value("number"_L1).toInt(),
                                    o.value("name"_L1).toString(), o.value("reading"_L1).toString()});
        }
    }
    m_spoolThread = std::thread([this] { spoolRun(); });
    m_syncThread = std::thread([this] { syncRun(); });
    m_deliveryThread = std::thread([this] { deliveryRun(); });
}

Recorder::~Recorder()
{
    m_closeAt.store(Clock::now().time_since_epoch().count());
    m_closing.store(true);
    m_deliveryWake.notify_all();
    m_deliveryThread.join();
    {
        std::lock_guard lock(m_queueMutex);
        m_spoolStop = true;
    }
    m_spoolWake.notify_all();
    m_spoolThread.join();
    {
        std::lock_guard lock(m_syncMutex);
        m_syncStop = true;
    }
    m_syncWake.notify_all();
    m_syncThread.join();
}

void Recorder::add(QJsonObject record)
{
    record = cleanRecord(record);
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(m_queueMutex);
        m_pending.emplace_back(std::move(record), now);
    }
    m_spoolWake.notify_one();
    if (m_waiting.fetch_add(1) == 0) {
        m_waitingSince.store(now.time_since_epoch().count());
        m_deliveryWake.notify_one();
    }
}

qint64 Recorder::waiting() const
{
    return m_waiting.load();
}

qint64 Recorder::delivered() const
{
    return m_delivered.load();
}

qint64 Recorder::setAside() const
{
    return m_setAside.load();
}

bool Recorder::waitDelivered(int ms)
{
    std::unique_lock lock(m_stateMutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_looked && m_waiting == 0; });
}

void Recorder::progress()
{
    {
        std::lock_guard lock(m_stateMutex);
    }
    m_progress.notify_all();
}

Store::Status Recorder::status() const
{
    std::lock_guard lock(m_stateMutex);
    return m_status;
}

QString Recorder::lastError() const
{
    std::lock_guard lock(m_stateMutex);
    return m_error;
}

QList<Child> Recorder::classList() const
{
    std::lock_guard lock(m_stateMutex);
    return m_classList;
}

void Recorder::setRetryLimits(int firstMs, int maxMs)
{
    std::lock_guard lock(m_stateMutex);
    m_firstRetryMs = firstMs;
    m_maxRetryMs = maxMs;
}

Recorder::SpoolTimes Recorder::spoolTimes() const
{
    std::vector<qint64> delays;
    {
        std::lock_guard lock(m_queueMutex);
        delays = m_spoolDelaysUs;
    }
    SpoolTimes times;
    times.count = qint64(delays.size());
    if (delays.empty())
        return times;
    times.maxUs = *std::max_element(delays.begin(), delays.end());
    std::nth_element(delays.begin(), delays.begin() + qsizetype(delays.size() / 2), delays.end());
    times.medianUs = delays[delays.size() / 2];
    return times;
}

void Recorder::setStatus(Store::Status status, const QString &error)
{
    bool changed;
    {
        std::lock_guard lock(m_stateMutex);
        changed = status != m_status || error != m_error;
        m_status = status;
        m_error = error;
    }
    if (changed)
        emit statusChanged(status, error);
}

// ---------------------------------------------------------------- the spool

void Recorder::spoolRun()
{
    for (;;) {
        std::deque<std::pair<QJsonObject, Clock::time_point>> taken;
        Request *request = nullptr;
        bool stop;
        {
            std::unique_lock lock(m_queueMutex);
            const auto ready = [&] { return m_spoolStop || !m_pending.empty() || m_request.load(); };
            // A request is posted without this lock (the delivery thread
            // takes none of ours), so its wake-up may come just before the
            // wait: the wait is never long. Records a full disk kept are
            // tried again every second.
            m_spoolWake.wait_for(lock, m_unwritten.empty() ? 200ms : kSpoolRetry, ready);
            taken.swap(m_pending);
            request = m_request.exchange(nullptr);
            stop = m_spoolStop;
        }
        for (auto &[record, added] : taken)
            m_unwritten.push_back({QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n', added});
        if (!m_unwritten.empty())
            writeOut();
        if (request) {
            handle(*request);
            {
                std::lock_guard lock(m_handoffMutex);
                request->done = true;
            }
            m_handoffDone.notify_all();
        }
        if (stop) {
            // Closing: the file is left for the next start (or removed when
            // it holds nothing), and its lock goes with this recorder.
            if (m_current.fd >= 0)
                ::close(m_current.fd);
            if (!m_current.path.isEmpty() && QFileInfo(m_current.path).size() == 0)
                QFile::remove(m_current.path);
            m_current = {};
            m_retired.clear();
            break;
        }
    }
}

void Recorder::handle(Request &request)
{
    switch (request.kind) {
    case Request::Seal:
        // The spool goes on in a new file; what is handed over is exactly
        // what the delivery removes after.
        request.files = std::move(m_retired);
        m_retired.clear();
        if (!m_current.path.isEmpty()) {
            if (m_current.fd >= 0)
                ::close(m_current.fd);
            m_current.fd = -1;
            request.files.push_back(std::move(m_current));
            m_current = {};
        }
        request.lines.swap(m_unwritten);
        break;
    case Request::GiveBack:
        m_unwritten.insert(m_unwritten.begin(), std::make_move_iterator(request.lines.begin()),
                           std::make_move_iterator(request.lines.end()));
        request.lines.clear();
        // The file sealed for the failed run takes the next lines again, so
        // that a store that stays away does not leave a file for each try.
        if (!request.files.empty() && m_current.path.isEmpty()) {
            m_current = std::move(request.files.front());
            request.files.clear();
        }
        if (!m_unwritten.empty())
            writeOut();
        break;
    case Request::Spawn:
        doSpawn(request);
        break;
    }
}

void Recorder::syncRun()
{
    for (;;) {
        std::vector<Synced> taken;
        bool stop;
        {
            std::unique_lock lock(m_syncMutex);
            m_syncWake.wait(lock, [&] { return m_syncStop || !m_toSync.empty(); });
            taken.swap(m_toSync);
            stop = m_syncStop;
        }
        for (const Synced &s : taken) {
            if (s.fd >= 0) {
                ::fdatasync(s.fd);
                ::close(s.fd);
            }
            const Clock::time_point now = Clock::now();
            std::lock_guard lock(m_queueMutex);
            for (const Clock::time_point added : s.added) {
                const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(now - added).count();
                if (m_spoolDelaysUs.size() < kDelaysKept) {
                    m_spoolDelaysUs.push_back(us);
                } else {
                    m_spoolDelaysUs[m_spoolDelayNext] = us;
                    m_spoolDelayNext = (m_spoolDelayNext + 1) % kDelaysKept;
                }
            }
        }
        if (stop && taken.empty())
            break;
    }
}

bool Recorder::openCurrent()
{
    if (m_current.fd >= 0)
        return true;
    bool made = false;
    if (m_current.path.isEmpty()) {
        const QString path = m_folder + u'/' + newId() + kSpoolSuffix;
        // The lock first: a program that looks for spool files left behind
        // takes only those whose program has ended.
        auto lock = std::make_unique<QLockFile>(path + u".lock"_s);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return false; // no room for it either: the records wait in memory
        m_current.path = path;
        m_current.lock = std::move(lock);
        m_current.cut = false;
        m_current.full = false;
        made = true;
    }
    m_current.fd = ::open(QFile::encodeName(m_current.path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0600);
    if (m_current.fd < 0)
        return false;
    if (made) {
        // The new file's name on disk too, not only its lines.
        const int dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

// Appends m_unwritten to the spool file in one write() and syncs it. What did
// not fit (a full disk, a file size limit) stays in m_unwritten for the next
// try; a line cut by a short write is left alone on its line, since the next
// write starts with a line end.
void Recorder::writeOut()
{
    if (!openCurrent())
        return;
    QByteArray buffer;
    if (m_current.cut)
        buffer += '\n';
    std::vector<qsizetype> ends;
    ends.reserve(m_unwritten.size());
    for (const Line &l : m_unwritten) {
        buffer += l.text;
        ends.push_back(buffer.size());
    }
    qsizetype written = 0;
    int error = 0;
    while (written < buffer.size()) {
        const ssize_t n = ::write(m_current.fd, buffer.constData() + written, std::size_t(buffer.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    if (written > 0)
        m_current.cut = buffer.at(written - 1) != '\n';
    // A line whose text is all on disk is written, even when its line end is
    // not: the next write begins with one.
    std::size_t done = 0;
    while (done < ends.size() && written >= ends[done] - 1)
        ++done;
    if (done > 0) {
        // The lines are in the file (a killed program loses none of them);
        // the sync thread takes them to the disk, so that a slow sync never
        // holds up the next write.
        Synced synced;
        synced.fd = ::fcntl(m_current.fd, F_DUPFD_CLOEXEC, 0);
        if (synced.fd < 0)
            ::fdatasync(m_current.fd);
        for (std::size_t i = 0; i < done; ++i)
            synced.added.push_back(m_unwritten[i].added);
        {
            std::lock_guard lock(m_syncMutex);
            m_toSync.push_back(std::move(synced));
        }
        m_syncWake.notify_one();
    }
    m_unwritten.erase(m_unwritten.begin(), m_unwritten.begin() + qsizetype(done));
    if (error == EFBIG) {
        // This file may grow no more; the next lines go to a new one.
        ::close(m_current.fd);
        m_current.fd = -1;
        m_current.full = true;
        m_retired.push_back(std::move(m_current));
        m_current = {};
    }
}

void Recorder::doSpawn(Request &spawn)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, spawn.in, 0);
    posix_spawn_file_actions_adddup2(&actions, spawn.out, 1);
    posix_spawn_file_actions_adddup2(&actions, spawn.err, 2);
    // The writer starts with no signal blocked and SIGPIPE and SIGXFSZ as
    // they normally are, whatever this program does with them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    spawn.error = posix_spawn(&spawn.pid, spawn.argv[0], &actions, &attributes, spawn.argv, spawn.envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawn.error != 0) {
        spawn.pid = -1;
        return;
    }
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    ::setpriority(PRIO_PROCESS, id_t(spawn.pid), std::max(errno == 0 ? own : 0, kWriterNice));
}

// ---------------------------------------------------------------- delivery

void Recorder::deliveryRun()
{
    // Delivery runs only when nothing else wants the core, so that a
    // judgement is never kept waiting for it.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    // A writer that ends before reading all its input gives EPIPE, not a signal.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    claimOrphans();
    m_waitingSince.store((Clock::now() - kBatchWindow).time_since_epoch().count());
    {
        std::lock_guard lock(m_stateMutex);
        m_looked = true;
    }
    m_progress.notify_all();

    std::minstd_rand jitter(std::random_device{}());
    int retryMs = 0;
    Clock::time_point nextTry = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(m_deliveryMutex);
            for (;;) {
                if (m_closing)
                    break;
                const bool work = m_waiting > 0 || !m_classListRead;
                // add() wakes this thread without taking its lock: a wake-up
                // just before the wait is caught a second later.
                Clock::time_point due = Clock::now() + 1s;
                if (work) {
                    due = nextTry;
                    if (m_classListRead)
                        due = std::max(due, Clock::time_point(Clock::duration(m_waitingSince.load())) + kBatchWindow);
                    if (Clock::now() >= due)
                        break;
                }
                m_deliveryWake.wait_until(lock, std::min(due, Clock::now() + 1s));
            }
            if (m_closing)
                break;
        }
        bool ok = true;
        if (!m_classListRead)
            ok = readClassList();
        if (ok) {
            ok = deliver(Clock::time_point::max());
            if (m_waiting > 0)
                m_waitingSince.store(Clock::now().time_since_epoch().count());
        }
        if (ok) {
            retryMs = 0;
            nextTry = Clock::now();
        } else {
            // Back to the class list when the store answers again.
            m_classListRead = false;
            int first, max;
            {
                std::lock_guard lock(m_stateMutex);
                first = m_firstRetryMs;
                max = m_maxRetryMs;
            }
            retryMs = retryMs == 0 ? first : std::min(2 * retryMs, max);
            const int spread = std::max(1, retryMs / 5);
            nextTry = Clock::now() + std::chrono::milliseconds(retryMs + int(jitter() % unsigned(spread)));
        }
    }

    // Closing: when the store was answering, what was added last goes now
    // (the spool thread writes what is queued before it seals); a delivery
    // gets what is left of the grace.
    const Clock::time_point deadline = Clock::time_point(Clock::duration(m_closeAt.load())) + kCloseGrace;
    if (status() == Store::Status::Open && m_waiting > 0 && Clock::now() + 100ms < deadline)
        deliver(deadline);
    // The files not delivered stay for the next start; their locks go now.
    m_sealed.clear();
}

// Hands a request to the spool thread and waits until it is done. One the
// spool thread has not taken within 5 s (a write that hangs) is called off.
bool Recorder::ask(Request &request)
{
    m_request.store(&request);
    m_spoolWake.notify_one();
    std::unique_lock lock(m_handoffMutex);
    if (m_handoffDone.wait_for(lock, 5s, [&] { return request.done; }))
        return true;
    Request *expected = &request;
    if (m_request.compare_exchange_strong(expected, nullptr))
        return false;
    m_handoffDone.wait(lock, [&] { return request.done; });
    return true;
}

// "permo-record class-list": the class list, kept beside the spool.
bool Recorder::readClassList()
{
    const Outcome outcome = runWriter("class-list", {}, Clock::now() + kWriterTime);
    if (failed(outcome, false))
        return false;
    QList<Child> list;
    for (const QByteArray &line : outcome.out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("number"_L1).toInt() > 0)
            list.append({o.value("class"_L1).toString(), o.value("number"_L1).toInt(), o.value("name"_L1).toString(),
                         o.value("reading"_L1).toString()});
    }
    m_classListRead = true;
    setStatus(Store::Status::Open, {});
    bool changed;
    {
        std::lock_guard lock(m_stateMutex);
        changed = list != m_classList;
        m_classList = list;
    }
    if (changed) {
        QJsonArray cache;
        for (const Child &c : std::as_const(list))
            cache.append(QJsonObject{
                {"class"_L1, c.klass}, {"number"_L1, c.number}, {"name"_L1, c.name}, {"reading"_L1, c.reading}});
        QSaveFile file(m_folder + u'/' + kClassListFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
            file.commit();
        }
        emit classListChanged();
    }
    return true;
}

// The whole records of a spool file: lines that are not a JSON object (cut by
// a crash or a full disk, damaged) or longer than any record are skipped.
QByteArrayList Recorder::readSpool(const QString &path) const
{
    QByteArrayList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.size() > kMaxLine)
            continue;
        if (QJsonDocument::fromJson(line).isObject())
            lines.append(line);
    }
    return lines;
}

// Spool files of programs that ended before their records were delivered, on
// this machine or, once their lock is free, on another that shares the home.
void Recorder::claimOrphans()
{
    QDir folder(m_folder);
    // Locks left by programs that ended with nothing to send.
    for (const QString &f : folder.entryList({u"*"_s + kSpoolSuffix + u".lock"_s}, QDir::Files)) {
        const QString spool = m_folder + u'/' + f.chopped(5);
        if (QFileInfo::exists(spool))
            continue;
        QLockFile lock(m_folder + u'/' + f);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock(); // removes the file
    }
    for (const QString &f : folder.entryList({u"*"_s + kSpoolSuffix}, QDir::Files)) {
        if (f == kSetAsideFile)
            continue;
        const QString path = m_folder + u'/' + f;
        if (std::any_of(m_sealed.begin(), m_sealed.end(), [&](const SpoolFile &s) { return s.path == path; }))
            continue;
        auto lock = std::make_unique<QLockFile>(path + u".lock"_s);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // its program is still running (this one's own included)
        const qsizetype n = readSpool(path).size();
        SpoolFile claimed;
        claimed.path = path;
        claimed.lock = std::move(lock);
        m_sealed.push_back(std::move(claimed));
        m_waiting += n;
    }
}

// One run of "permo-record deliver" over the sealed spool files and the
// records a full disk kept in memory.
bool Recorder::deliver(Clock::time_point deadline)
{
    claimOrphans();
    Request seal;
    seal.kind = Request::Seal;
    if (!ask(seal))
        return false;
    const QString sealedNow = seal.files.empty() ? QString() : seal.files.back().path;
    for (SpoolFile &f : seal.files)
        m_sealed.push_back(std::move(f));
    std::vector<Line> inHand = std::move(seal.lines);

    // Whole files, up to about kLinesPerRun lines, and the lines a full disk
    // kept in memory.
    QByteArrayList lines;
    std::size_t files = 0;
    while (files < m_sealed.size() && (files == 0 || lines.size() < kLinesPerRun))
        lines += readSpool(m_sealed[files++].path);
    for (const Line &l : inHand)
        lines.append(l.text.chopped(1));

    const auto giveBack = [&] {
        Request back;
        back.kind = Request::GiveBack;
        back.lines = std::move(inHand);
        if (!sealedNow.isEmpty() && !m_sealed.empty() && m_sealed.back().path == sealedNow && !m_sealed.back().full) {
            back.files.push_back(std::move(m_sealed.back()));
            m_sealed.pop_back();
        }
        if (!ask(back) || !back.files.empty())
            for (SpoolFile &f : back.files)
                m_sealed.push_back(std::move(f));
        // Called off: the lines are lost only if the program ends before the
        // spool thread is back, as records a full disk keeps are.
    };

    qsizetype refused = 0;
    if (!lines.isEmpty()) {
        const Outcome outcome = runWriter("deliver", lines.join('\n') + '\n',
                                          std::min<Clock::time_point>(deadline, Clock::now() + kWriterTime +
                                                                                    lines.size() * kWriterTimePerLine));
        if (failed(outcome, true)) {
            giveBack();
            return false;
        }
        // Every line is stored or refused for good: the refused ones are kept
        // aside, on disk before their spool files go.
        QByteArray aside;
        for (const QByteArray &line : outcome.out.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 2 && words.first() == "refused") {
                const qsizetype n = words.at(1).toLongLong();
                if (n >= 1 && n <= lines.size()) {
                    aside += lines.at(n - 1) + '\n';
                    ++refused;
                }
            }
        }
        if (!aside.isEmpty()) {
            const int fd = ::open(QFile::encodeName(m_folder + u'/' + kSetAsideFile).constData(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            const bool kept = fd >= 0 && writeAll(fd, aside.constData(), std::size_t(aside.size())) &&
                              ::fdatasync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!kept) {
                // Everything goes again later (stored records count once).
                giveBack();
                setStatus(Store::Status::Open, u"記録をよけておくファイル %1 を書けません。"_s
                                                   .arg(m_folder + u'/' + kSetAsideFile));
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < files; ++i) {
        QFile::remove(m_sealed[i].path);
        m_sealed[i].lock.reset(); // and its lock
    }
    m_sealed.erase(m_sealed.begin(), m_sealed.begin() + qsizetype(files));
    m_delivered += lines.size() - refused;
    m_setAside += refused;
    qint64 before = m_waiting.load();
    while (!m_waiting.compare_exchange_weak(before, std::max<qint64>(0, before - lines.size()))) {
    }
    progress();
    if (!lines.isEmpty())
        setStatus(Store::Status::Open, {});
    return true;
}

// Sets the state the writer's end gives; true when it failed.
bool Recorder::failed(const Outcome &outcome, bool needDone)
{
    const QString said = firstLine(outcome.err);
    switch (outcome.kind) {
    case Outcome::NotStarted:
        setStatus(Store::Status::Refused,
                  u"記録を書くプログラム %1 を起動できません（%2）。"_s.arg(m_writer, QString::fromLocal8Bit(
                                                                               ::strerror(outcome.startError))));
        return true;
    case Outcome::TimedOut:
        setStatus(Store::Status::Unreachable, u"記録の保存先が答えません（時間切れ）。"_s);
        return true;
    case Outcome::Killed:
        setStatus(Store::Status::Unreachable, u"記録を書くプログラムが止まりました（シグナル %1）。"_s.arg(outcome.code));
        return true;
    case Outcome::Exited:
        break;
    }
    switch (outcome.code) {
    case 0:
        if (!needDone || outcome.out.startsWith("done ") || outcome.out.contains("\ndone "))
            return false;
        setStatus(Store::Status::Unreachable, u"記録を書くプログラムが報告なしに終わりました。"_s);
        return true;
    case 3:
    case 5:
        setStatus(Store::Status::Unreachable, said.isEmpty() ? u"記録の保存先につながりません。"_s : said);
        return true;
    case 4:
        setStatus(Store::Status::Refused, said.isEmpty() ? u"記録の保存先が記録を受け付けません。"_s : said);
        return true;
    case 2:
        setStatus(Store::Status::Refused,
                  (said.isEmpty() ? u"記録の保存先が決められていません。"_s : said) + u"（%1）"_s.arg(m_writer));
        return true;
    default:
        setStatus(Store::Status::Unreachable,
                  u"記録を書くプログラムが終了コード %1 で終わりました。%2"_s.arg(outcome.code).arg(said));
        return true;
    }
}

Recorder::Outcome Recorder::runWriter(const char *command, const QByteArray &input, Clock::time_point deadline)
{
    Outcome outcome;
    const QByteArray program = QFile::encodeName(m_writer);
    if (::access(program.constData(), X_OK) != 0) {
        outcome.startError = errno;
        return outcome;
    }
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        return outcome;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        ::close(in[0]);
        ::close(in[1]);
        return outcome;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        return outcome;
    }
    std::vector<char *> envp;
    for (std::string &e : m_environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program.toStdString(), verb = command;
    char *argv[] = {name.data(), verb.data(), nullptr};

    Request spawn;
    spawn.kind = Request::Spawn;
    spawn.argv = argv;
    spawn.envp = envp.data();
    spawn.in = in[0];
    spawn.out = out[1];
    spawn.err = err[1];
    const bool asked = ask(spawn);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!asked || spawn.pid < 0) {
        outcome.startError = asked ? spawn.error : ETIMEDOUT;
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return outcome;
    }
    for (int fd : {in[1], out[0], err[0]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    int toChild = in[1], fromChild = out[0], errors = err[0];
    qsizetype sent = 0;
    if (input.isEmpty()) {
        ::close(toChild);
        toChild = -1;
    }
    const auto limit = [&] {
        return m_closing ? std::min(deadline, Clock::time_point(Clock::duration(m_closeAt.load())) + kCloseGrace)
                         : deadline;
    };
    bool timedOut = false;
    while (fromChild >= 0 || errors >= 0) {
        const Clock::time_point end = limit();
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            timedOut = true;
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        if (toChild >= 0)
            fds[n++] = {toChild, POLLOUT, 0};
        if (fromChild >= 0)
            fds[n++] = {fromChild, POLLIN, 0};
        if (errors >= 0)
            fds[n++] = {errors, POLLIN, 0};
        const auto wait = std::min<qint64>(50, std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1);
        if (::poll(fds, n, int(wait)) < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == toChild) {
                const ssize_t w = ::write(toChild, input.constData() + sent, std::size_t(input.size() - sent));
                if (w > 0)
                    sent += w;
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
                    if (w < 0 && errno == EPIPE) {
                        // Take back the SIGPIPE this thread has blocked.
                        sigset_t pipe;
                        sigemptyset(&pipe);
                        sigaddset(&pipe, SIGPIPE);
                        const timespec zero{};
                        ::sigtimedwait(&pipe, nullptr, &zero);
                    }
                    ::close(toChild);
                    toChild = -1;
                }
            } else {
                char buffer[16384];
                const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
                if (r > 0) {
                    QByteArray &into = fds[i].fd == fromChild ? outcome.out : outcome.err;
                    if (fds[i].fd == fromChild || into.size() < 4096)
                        into.append(buffer, r);
                } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(fds[i].fd);
                    (fds[i].fd == fromChild ? fromChild : errors) = -1;
                }
            }
        }
    }
    for (int fd : {toChild, fromChild, errors})
        if (fd >= 0)
            ::close(fd);
    // Its output has ended; so does it, or it is killed at the deadline.
    int status = 0;
    pid_t done = 0;
    while (!timedOut && (done = ::waitpid(spawn.pid, &status, WNOHANG)) == 0) {
        if (Clock::now() >= limit())
            timedOut = true;
        else
            std::this_thread::sleep_for(5ms);
    }
    if (timedOut) {
        ::kill(spawn.pid, SIGKILL);
        ::waitpid(spawn.pid, &status, 0);
        outcome.kind = Outcome::TimedOut;
        return outcome;
    }
    if (done < 0) {
        outcome.kind = Outcome::Killed;
        return outcome;
    }
    if (WIFEXITED(status)) {
        outcome.kind = Outcome::Exited;
        outcome.code = WEXITSTATUS(status);
    } else {
        outcome.kind = Outcome::Killed;
        outcome.code = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    return outcome;
}

} // namespace kit::records
