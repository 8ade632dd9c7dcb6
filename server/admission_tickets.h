#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kovrat::server {

class DatabaseWorker;

// The one-use admission tickets of POST /auth: each is bound to one actor and lives TICKET_TTL_SECONDS. They
// are kept in the server database (table admission_tickets), so a ticket issued before a restart, or by another
// process on the same database, still opens the socket once. Only a SHA-256 of each ticket is stored, so the
// table itself holds nothing a reader could replay.
class AdmissionTickets {
public:
    static constexpr qint64 TICKET_TTL_SECONDS = 60;
    static constexpr int TICKET_BYTES = 32;

    struct Issued {
        QString ticket;
        qint64 issued_at = 0;
        qint64 expires_at = 0;
    };

    AdmissionTickets();

    // The database the tickets live in; nothing is issued before it is set. Given a worker, `database` is the
    // worker's connection: issue() and redeem() then run on the worker only (the admission face answers
    // there) and redeem_later() goes through it.
    void use(QSqlDatabase database, DatabaseWorker *worker = nullptr) {
        db = database;
        on = worker;
    }

    // An empty ticket when none can be made or stored.
    Issued issue(const QString &actor);
    // The actor of an unused, unexpired ticket; the ticket is spent either way.
    std::optional<QString> redeem(const QString &ticket);
    // redeem() where the database is, then `done` with its outcome on `context`'s thread (not at all when
    // `context` is gone by then); at once without a worker.
    void redeem_later(const QString &ticket, QObject *context,
                      std::function<void(const std::optional<QString> &actor)> done);

    // Unix seconds (tests move it).
    std::function<qint64()> wall_clock;

private:
    QSqlDatabase db;
    DatabaseWorker *on = nullptr;
};

}  // namespace kovrat::server
