#pragma once

#include "core/base/result.h"
#include "server/server_database.h"

#include <QObject>
#include <QSqlDatabase>
#include <QThread>

#include <functional>
#include <memory>

namespace kovrat::server {

// A thread of its own with its own connection to the server's database, so that requests that wait on the
// disk wait there and not on the thread that serves the sockets and the match loop. Jobs posted to it run in
// order on that thread; the connection may only be used there.
class DatabaseWorker {
public:
    DatabaseWorker();
    // Stops the thread (see stop()).
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Starts the thread and opens its connection to `location` (a SQLite file or a postgresql:// address, already
    // brought to the newest schema); waits for the outcome.
    Outcome start(const QString &location);
    bool running() const { return thread.isRunning(); }
    // An object of the worker's thread: what is queued to it, or connected to it, runs there.
    QObject *context() const { return home.get(); }
    // The worker's connection; only on the worker's thread.
    QSqlDatabase connection() const;
    // The worker's database, for what lives on the worker (the faces that answer there); only on its thread.
    ServerDatabase &storage() { return *database; }
    void post(std::function<void()> job);
    // Runs `job` on the worker and waits for it; for setting up what lives on the worker.
    void run(const std::function<void()> &job);
    // Runs `job` on the worker after the jobs queued before it and waits for it, answering meanwhile the calls
    // those jobs (and `job`) make into `waiting_on`'s thread (the caller's), as stop() does; nothing when the
    // worker is stopped.
    void finish(const std::function<void()> &job, QObject *waiting_on);
    // Runs `last` on the worker after the jobs queued before it, closes the connection and ends the thread.
    // Jobs on the worker may be waiting on a call into `waiting_on`'s thread (the caller's): those calls are
    // answered while it waits, so that neither thread waits for the other for ever.
    void stop(const std::function<void()> &last = {}, QObject *waiting_on = nullptr);

private:
    QThread thread;
    std::unique_ptr<QObject> home;
    std::unique_ptr<ServerDatabase> database;  // made, used and closed on the worker's thread
};

}  // namespace kovrat::server
