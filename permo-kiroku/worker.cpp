#include "permo-kiroku/worker.h"

#include <QAtomicInt>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace kiroku {

// Lives on the query thread: owns its connection and runs the jobs.
class QueryRunner : public QObject {
    Q_OBJECT
public:
    QueryRunner(const QString &source, std::shared_ptr<std::atomic_bool> stopping)
        : m_source(source), m_stopping(std::move(stopping))
    {
        static QAtomicInt counter;
        m_connection = u"kiroku-queries-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    }

    // A copy of the window's connection, made on this thread: a connection
    // is used only by the thread that made it.
    void open()
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_source, m_connection);
        if (!db.open())
            qWarning("kiroku: the query thread cannot open the store: %s", qPrintable(db.lastError().text()));
    }

    void run(const QString &what, const std::shared_ptr<QueryThread::State> &state, const QueryThread::Job &job)
    {
        if (*m_stopping || !state->wanted) {
            emit answered({what, state, {}});
            return;
        }
        emit began(what);
        QueryThread::Reply reply = job(QSqlDatabase::database(m_connection, false));
        emit answered({what, state, std::move(reply)});
    }

    // The last thing the thread does.
    void close()
    {
        if (QSqlDatabase::contains(m_connection)) {
            QSqlDatabase::database(m_connection, false).close();
            QSqlDatabase::removeDatabase(m_connection);
        }
        QThread::currentThread()->quit();
    }

signals:
    void began(const QString &what);
    void answered(const kiroku::QueryThread::Answer &answer);

private:
    QString m_source;
    QString m_connection;
    std::shared_ptr<std::atomic_bool> m_stopping;
};

QueryThread::QueryThread(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_stopping(std::make_shared<std::atomic_bool>(false)),
      m_runner(new QueryRunner(db.connectionName(), m_stopping))
{
    m_runner->moveToThread(&m_thread);
    m_thread.setObjectName(u"kiroku-queries"_s);
    // Queued: the signals come from the query thread.
    connect(m_runner, &QueryRunner::began, this, &QueryThread::started, Qt::QueuedConnection);
    connect(m_runner, &QueryRunner::answered, this, &QueryThread::answered, Qt::QueuedConnection);
    m_thread.start();
    QMetaObject::invokeMethod(m_runner, &QueryRunner::open, Qt::QueuedConnection);
}

QueryThread::~QueryThread()
{
    *m_stopping = true;
    QMetaObject::invokeMethod(m_runner, &QueryRunner::close, Qt::QueuedConnection);
    m_thread.wait();
    delete m_runner;
}

QueryThread::Ticket QueryThread::post(const QString &what, Job job)
{
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        m_runner, [runner = m_runner, what, state, job = std::move(job)] { runner->run(what, state, job); },
        Qt::QueuedConnection);
    return Ticket(state);
}

void QueryThread::answered(const Answer &answer)
{
    answer.state->done = true;
    if (answer.state->wanted && answer.reply)
        answer.reply();
    emit finished(answer.what);
}

} // namespace kiroku

#include "worker.moc"
