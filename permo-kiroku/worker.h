#pragma once
// The window's reads of the store on a thread of their own, so that a query
// over years of answers never stops the window: one thread with its own
// connection to the same store, running one job at a time in the order they
// were asked for. A job is a function of that connection; what it returns is
// run back on the window's thread. The thread opens the store first, so that
// an upgrade of an old store (new indexes over years of answers) runs there
// too.
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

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

    // Starts the thread, which opens the store at `url` as the teacher (with
    // `password` where one was typed), upgrading it where it is older, and
    // keeps that connection for the jobs.
    QueryThread(const QString &url, const std::optional<QString> &password, QObject *parent = nullptr);
    // Lets the job that is running end, skips the others, and closes the
    // thread's connection.
    ~QueryThread() override;

    // Waits up to `ms` milliseconds for the store to be opened; true once it
    // was tried (openError() tells how it went).
    bool waitOpened(int ms);
    // Empty when the store opened, else why not. Valid once it was tried.
    QString openError() const;
    // Queues a job named `what` (a name for tests and for the log).
    Ticket post(const QString &what, Job job);

    // A job's answer, on its way back to the window's thread.
    struct Answer {
        QString what;
        std::shared_ptr<State> state;
        Reply reply;
    };

    // Shared with the thread: how the opening went.
    struct Opening {
        mutable QMutex mutex;
        QWaitCondition tried;
        bool done = false;
        QString error;
    };
signals:
    // The store was opened, or could not be (the error), on the thread.
    void opened(const QString &error);
    // A job begins on the thread (sent on to the window's thread).
    void started(const QString &what);
    // A job's reply was run, or dropped.
    void finished(const QString &what);

private:
    void answered(const Answer &answer);

    std::shared_ptr<std::atomic_bool> m_stopping;
    std::shared_ptr<Opening> m_opening;
    QThread m_thread;
    QueryRunner *m_runner;
};

} // namespace kiroku

Q_DECLARE_METATYPE(kiroku::QueryThread::Answer)
