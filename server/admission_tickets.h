#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace kovrat::server {

// The one-use admission tickets of POST /auth: each is bound to one actor and lives TICKET_TTL_SECONDS. Only a
// SHA-256 of each ticket is kept, so the book itself holds nothing a reader could replay.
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

    Issued issue(const QString &actor);
    // The actor of an unused, unexpired ticket; the ticket is spent either way.
    std::optional<QString> redeem(const QString &ticket);

    // Unix seconds (tests move it).
    std::function<qint64()> wall_clock;

private:
    struct Entry {
        QString actor;
        qint64 expires_at = 0;
    };
    void _forget_expired(qint64 now);
    QHash<QByteArray, Entry> tickets;
};

}  // namespace kovrat::server
