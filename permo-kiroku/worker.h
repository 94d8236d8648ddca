#pragma once
// The window's reads of the store on a thread of their own, so that a query
// over years of answers never stops the window: one thread with its own
// connection to the same store, running one job at a time in the order they
// were asked for. A job is a function of that connection; what it returns is
// run back on the window's thread.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace kiroku {

class QueryRunner;

class QueryThread : public QObject {
    Q_OBJECT
public:
    // What a job hands back: run on the window's thread, with the job's result.
    using Reply = std::function<void()>;
    // A job: runs on the thread with its connection.
    using Job = std::function<Reply(const QSqlDatabase &db)>;

    // Whether a job's answer is still wanted. Dropped before it starts, the
    // job is skipped; dropped later, its reply is never run.
    struct State {
        std::atomic_bool wanted{true};
        bool done = false; // the reply came (window's thread only)
    };
    class Ticket {
    public:
        Ticket() = default;
        explicit Ticket(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void drop()
        {
            if (m_state)
                m_state->wanted = false;
        }
        // Asked for, still wanted, and not answered yet.
        bool pending() const { return m_state && m_state->wanted && !m_state->done; }

    private:
        std::shared_ptr<State> m_state;
    };

    // Starts the thread with a copy of `db`'s connection made there (the same
    // engine, file or server, user and password).
    explicit QueryThread(const QSqlDatabase &db, QObject *parent = nullptr);
    // Lets the job that is running end, skips the others, and closes the
    // thread's connection.
    ~QueryThread() override;

    // Queues a job named `what` (a name for tests and for the log).
    Ticket post(const QString &what, Job job);

    // A job's answer, on its way back to the window's thread.
    struct Answer {
        QString what;
        std::shared_ptr<State> state;
        Reply reply;
    };

signals:
    // A job begins on the thread (sent on to the window's thread).
    void started(const QString &what);
    // A job's reply was run, or dropped.
    void finished(const QString &what);

private:
    void answered(const Answer &answer);

    std::shared_ptr<std::atomic_bool> m_stopping;
    QThread m_thread;
    QueryRunner *m_runner;
};

} // namespace kiroku

Q_DECLARE_METATYPE(kiroku::QueryThread::Answer)
