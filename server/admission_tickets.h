#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace kovrat::server {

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

    // The database the tickets live in; nothing is issued before it is set.
    void use(QSqlDatabase database) { db = database; }

    // An empty ticket when none can be made or stored.
    Issued issue(const QString &actor);
    // The actor of an unused, unexpired ticket; the ticket is spent either way.
    std::optional<QString> redeem(const QString &ticket);

    // Unix seconds (tests move it).
    std::function<qint64()> wall_clock;

private:
    QSqlDatabase db;
};

}  // namespace kovrat::server
