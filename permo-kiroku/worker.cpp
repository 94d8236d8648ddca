/*
 * Runs the store's queries on one thread of their own: a QueryRunner, moved onto that thread,
 * makes and opens the store there and then runs each job in the order it was queued, while
 * QueryThread, on the window's side, queues the calls and takes the answers back through queued
 * signals. Three things are shared between the threads: the stopping flag, the Opening record
 * (under its mutex) and each job's State, which is held by the Ticket, the queued call and the
 * Answer alike. The open call is queued right after the thread starts, so it runs before any job,
 * and close is queued last by the destructor.
 */
#include "permo-kiroku/worker.h"

#include "kit/records/store.h"
#include "permo-kiroku/headless.h"


using namespace Qt::StringLiterals;

namespace kiroku {

// Lives on the query thread: owns its store and runs the jobs.
class QueryRunner : public QObject {
    Q_OBJECT
public:
    QueryRunner(const QString &url, const std::optional<QString> &password,
                std::shared_ptr<std::atomic_bool> stopping, std::shared_ptr<QueryThread::Opening> opening)
        : m_url(url), m_password(password), m_stopping(std::move(stopping)), m_opening(std::move(opening))
    {
    }

    // The store is made and opened on this thread: a connection is used only
    // by the thread that made it.
    void open()
    {
        // Made here and not in the constructor, so the connection belongs to the query thread.
        m_store = std::make_unique<kit::records::Store>(m_url, kit::records::Store::Role::Teacher);
        if (m_password)
            m_store->setPassword(*m_password);
        const QString error = kiroku::openStore(*m_store, false);
        // A store that failed to open is dropped, so every job after that is handed an empty
        // QSqlDatabase.
        if (!error.isEmpty())
            m_store.reset();
        {
            // Under the mutex, so waitOpened sees done and error together; wakeAll releases a
            // waiting waitOpened.
            QMutexLocker lock(&m_opening->mutex);
            m_opening->done = true;
            m_opening->error = error;
            m_opening->tried.wakeAll();
        }
        emit opened(error);
    }

    void run(const QString &what, const std::shared_ptr<QueryThread::State> &state, const QueryThread::Job &job)
    {
        // A skipped job still sends an answer, with no reply, so that its State is marked done and
        // finished is still emitted.
        if (*m_stopping || !state->wanted) {
            emit answered({what, state, {}});
            return;
        }
        emit began(what);
        QueryThread::Reply reply = job(m_store ? m_store->database() : QSqlDatabase());
        emit answered({what, state, std::move(reply)});
    }

    // The last thing the thread does.
    void close()
    {
        // Closed on this thread, the one that made the connection, before the loop quits and
        // wait() in the destructor returns.
        m_store.reset();
        QThread::currentThread()->quit();
    }

signals:
    void opened(const QString &error);
    void began(const QString &what);
    void answered(const kiroku::QueryThread::Answer &answer);

private:
    QString m_url;
    std::optional<QString> m_password;
    std::shared_ptr<std::atomic_bool> m_stopping;
    std::shared_ptr<QueryThread::Opening> m_opening;
    std::unique_ptr<kit::records::Store> m_store;
};

QueryThread::QueryThread(const QString &url, const std::optional<QString> &password, QObject *parent)
    : QObject(parent), m_stopping(std::make_shared<std::atomic_bool>(false)),
      m_opening(std::make_shared<Opening>()), m_runner(new QueryRunner(url, password, m_stopping, m_opening))
{
    // Moved before the thread starts, so the runner's queued calls all run on that thread.
    m_runner->moveToThread(&m_thread);
    m_thread.setObjectName(u"kiroku-queries"_s);
    // Queued: the signals come from the query thread.
    connect(m_runner, &QueryRunner::opened, this, &QueryThread::opened, Qt::QueuedConnection);
    connect(m_runner, &QueryRunner::began, this, &QueryThread::started, Qt::QueuedConnection);
    connect(m_runner, &QueryRunner::answered, this, &QueryThread::answered, Qt::QueuedConnection);
    m_thread.start();
    // Queued before any post() can run, so the store is opened before the first job.
    QMetaObject::invokeMethod(m_runner, &QueryRunner::open, Qt::QueuedConnection);
}

// Stopping is set first, so jobs still queued ahead of close are skipped; the runner is deleted
// only once the thread has ended.
QueryThread::~QueryThread()
{
    *m_stopping = true;
    QMetaObject::invokeMethod(m_runner, &QueryRunner::close, Qt::QueuedConnection);
    m_thread.wait();
    delete m_runner;
}

bool QueryThread::waitOpened(int ms)
{
    QMutexLocker lock(&m_opening->mutex);
    // Waits only when the opening is not done yet; after a timeout it returns false.
    if (!m_opening->done)
        m_opening->tried.wait(&m_opening->mutex, QDeadlineTimer(ms));
    return m_opening->done;
}

QString QueryThread::openError() const
{
    QMutexLocker lock(&m_opening->mutex);
    return m_opening->error;
}

QueryThread::Ticket QueryThread::post(const QString &what, Job job)
{
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        m_runner, [runner = m_runner, what, state, job = std::move(job)] { runner->run(what, state, job); },
        Qt::QueuedConnection);
    return Ticket(state);
}

// Done is set even for a dropped job, so pending() turns false; the reply runs only while it is
// still wanted.
void QueryThread::answered(const Answer &answer)
{
    answer.state->done = true;
    if (answer.state->wanted && answer.reply)
        answer.reply();
    emit finished(answer.what);
}

} // namespace kiroku

#include "worker.moc"
