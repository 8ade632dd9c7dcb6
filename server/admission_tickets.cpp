/*
 * Issues random one-use tickets, stores their hashes with actor and expiry, and redeems a ticket
 * by deleting its row. Both sides hash the ticket text the same way, so a lookup never needs the
 * plain ticket. Redemption can run directly or be posted to the database worker, which then queues
 * the outcome back to the caller's object.
 */
#include "server/admission_tickets.h"

#include "server/database_worker.h"
#include "server/store_failure.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/rand.h>

namespace kovrat::server {

namespace {

QString digest(const QString &ticket) {
    return QString::fromLatin1(QCryptographicHash::hash(ticket.toLatin1(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

AdmissionTickets::AdmissionTickets() : wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

AdmissionTickets::Issued AdmissionTickets::issue(const QString &actor) {
    if (!db.isOpen()) return {};
    const qint64 now = wall_clock();
    QByteArray random(TICKET_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), TICKET_BYTES) != 1) return {};
    Issued issued{QString::fromLatin1(random.toHex()), now, now + TICKET_TTL_SECONDS};
    random.fill('\0');
    QSqlQuery forget(db);
    // Clears expired rows with the same boundary that redeem() uses: a ticket issued at 1000
    // expires at 1060 and is already dead at 1060. The result is not examined, because redeem()
    // tests the expiry itself.
    forget.prepare(QStringLiteral("DELETE FROM admission_tickets WHERE expires_at <= ?"));
    forget.addBindValue(now);
    forget.exec();
    QSqlQuery store(db);
    store.prepare(QStringLiteral("INSERT INTO admission_tickets (ticket_hash, actor, expires_at) VALUES (?, ?, ?)"));
    store.addBindValue(digest(issued.ticket));
    store.addBindValue(actor);
    store.addBindValue(issued.expires_at);
    if (!store.exec()) {
        StoreFailure::log(store.lastQuery(), store.lastError());
        return {};
    }
    return issued;
}

std::optional<QString> AdmissionTickets::redeem(const QString &ticket) {
    if (!db.isOpen()) return std::nullopt;
    const qint64 now = wall_clock();
    const QString hash = digest(ticket);
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT actor, expires_at FROM admission_tickets WHERE ticket_hash = ?"));
    find.addBindValue(hash);
    if (!find.exec() || !find.next()) return std::nullopt;
    const QString actor = find.value(0).toString();
    const qint64 expires_at = find.value(1).toLongLong();
    find.finish();
    // Spent by whoever deletes it: of two processes redeeming one ticket at once, only one removes the row.
    QSqlQuery spend(db);
    spend.prepare(QStringLiteral("DELETE FROM admission_tickets WHERE ticket_hash = ?"));
    spend.addBindValue(hash);
    if (!spend.exec() || spend.numRowsAffected() != 1) return std::nullopt;
    // Tested after the row is deleted, so an expired ticket is used up as well.
    if (expires_at <= now) return std::nullopt;
    return actor;
}

void AdmissionTickets::redeem_later(const QString &ticket, QObject *context,
                                    std::function<void(const std::optional<QString> &actor)> done) {
    if (!on || !on->running()) return done(redeem(ticket));
    // The job keeps a plain `this`, so this object must outlive the jobs it has posted.
    on->post([this, ticket, context = QPointer<QObject>(context), done = std::move(done)] {
        const std::optional<QString> actor = redeem(ticket);
        if (!context) return;
        // Queued so that `done` runs on the thread of `context`; the inner test covers a `context`
        // destroyed while the call was waiting there.
        QMetaObject::invokeMethod(context.data(), [context, done, actor] {
            if (context) done(actor);
        }, Qt::QueuedConnection);
    });
}

}  // namespace kovrat::server
