#include "server/admission_tickets.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <openssl/rand.h>

namespace kovrat::server {

namespace {

QByteArray digest(const QString &ticket) {
    return QCryptographicHash::hash(ticket.toLatin1(), QCryptographicHash::Sha256);
}

}  // namespace

AdmissionTickets::AdmissionTickets() : wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

AdmissionTickets::Issued AdmissionTickets::issue(const QString &actor) {
    const qint64 now = wall_clock();
    _forget_expired(now);
    QByteArray random(TICKET_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), TICKET_BYTES) != 1) return {};
    Issued issued{QString::fromLatin1(random.toHex()), now, now + TICKET_TTL_SECONDS};
    random.fill('\0');
    tickets.insert(digest(issued.ticket), Entry{actor, issued.expires_at});
    return issued;
}

std::optional<QString> AdmissionTickets::redeem(const QString &ticket) {
    const qint64 now = wall_clock();
    const auto found = tickets.find(digest(ticket));
    if (found == tickets.end()) return std::nullopt;
    const Entry entry = found.value();
    tickets.erase(found);
    if (entry.expires_at <= now) return std::nullopt;
    return entry.actor;
}

void AdmissionTickets::_forget_expired(qint64 now) {
    for (auto it = tickets.begin(); it != tickets.end();) {
        it = it.value().expires_at <= now ? tickets.erase(it) : std::next(it);
    }
}

}  // namespace kovrat::server
