/*
 * Owns a thread that runs database jobs one after another, by queuing calls to `home`, an object
 * that lives on that thread. The connection is opened and closed by jobs on the same thread.
 * Callers can post without waiting, block until a job ends, or wait while still answering calls
 * made to their own object.
 */
#include "server/database_worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <memory>

namespace kovrat::server {

DatabaseWorker::DatabaseWorker() : home(std::make_unique<QObject>()) {
    thread.setObjectName(QStringLiteral("kovrat-database"));
}

DatabaseWorker::~DatabaseWorker() { stop(); }

Outcome DatabaseWorker::start(const QString &location) {
    if (thread.isRunning()) return Failure{QStringLiteral("the database worker runs already")};
    home->moveToThread(&thread);
    thread.start();
    Outcome opened = Done{};
    run([&] {
        database = std::make_unique<ServerDatabase>();
        opened = database->open(location);
        if (!opened) database.reset();
    });
    // A failed open also ends the thread, so running() is true after start() only when the
    // database is open.
    if (!opened) stop();
    return opened;
}

QSqlDatabase DatabaseWorker::connection() const { return database ? database->connection() : QSqlDatabase(); }

void DatabaseWorker::post(std::function<void()> job) {
    QMetaObject::invokeMethod(home.get(), std::move(job), Qt::QueuedConnection);
}

void DatabaseWorker::run(const std::function<void()> &job) {
    // A blocking call queued to one's own thread would wait for itself for ever, so the job runs
    // directly.
    if (QThread::currentThread() == &thread) return job();
    QMetaObject::invokeMethod(home.get(), job, Qt::BlockingQueuedConnection);
}

void DatabaseWorker::finish(const std::function<void()> &job, QObject *waiting_on) {
    if (!thread.isRunning()) return;
    if (QThread::currentThread() == &thread) return job();
    auto done = std::make_shared<QSemaphore>();
    post([job, done] {
        job();
        done->release();
    });
    // Waits in steps of 5 ms and delivers the calls queued for `waiting_on` between them; a job
    // blocked on such a call could otherwise never reach the release.
    while (!done->tryAcquire(1, 5)) {
        if (waiting_on) QCoreApplication::sendPostedEvents(waiting_on, QEvent::MetaCall);
    }
    // And what the job itself queued there, so that the caller finds it done.
    if (waiting_on) QCoreApplication::sendPostedEvents(waiting_on, QEvent::MetaCall);
}

void DatabaseWorker::stop(const std::function<void()> &last, QObject *waiting_on) {
    if (!thread.isRunning()) return;
    post([this, last] {
        if (last) last();
        // Closed only after `last`, which may still use the connection.
        database.reset();
        // Of no thread from here: the stopping thread destroys it.
        home->moveToThread(nullptr);
        thread.quit();
    });
    while (!thread.wait(QDeadlineTimer(5))) {
        if (waiting_on) QCoreApplication::sendPostedEvents(waiting_on, QEvent::MetaCall);
    }
}

}  // namespace kovrat::server
