/*
 * Tells which actor a connect token proves, running the full signature check only when no recent
 * entry matches the token's digest. Lookup and insertion each take the mutex, while the check
 * between them runs without it, so one slow verification does not hold up other threads.
 */
#include "server/accounts/verified_tokens.h"

#include "protocol/connect_token_check.h"

#include <QCryptographicHash>
#include <QMutexLocker>

namespace kovrat::server {

QString VerifiedTokens::actor_of(const QByteArray &token, qint64 now_seconds) {
    if (token.isEmpty() || token.size() > ConnectTokenCheck::MAX_CHARACTERS) return {};
    const QByteArray digest = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    {
        QMutexLocker locked(&lock);
        const auto found = entries.constFind(digest);
        if (found != entries.cend()) {
            // With a recheck time of 60, an entry verified at 1000 still answers at 1059 and goes
            // to the full check at 1060.
            const Entry &entry = found.value();
            // A clock that went back past the verification counts as a new check too.
            const bool fresh = now_seconds >= entry.verified_at && now_seconds - entry.verified_at < RECHECK_SECONDS;
            if (fresh) {
                const bool good = ConnectTokenCheck::in_time(entry.issued, entry.expires, now_seconds);
                return good ? entry.actor : QString();
            }
        }
    }
    const std::optional<ConnectTokenCheck::Claims> claims = ConnectTokenCheck::verify_claims(token, now_seconds);
    if (!claims) return {};
    QMutexLocker locked(&lock);
    // Another thread may have stored this digest during the unlocked check; queuing it twice would
    // break the match between `order` and `entries`.
    if (!entries.contains(digest)) {
        while (int(order.size()) >= MAX_ENTRIES) {
            entries.remove(order.front());
            order.pop_front();
        }
        order.push_back(digest);
    }
    entries.insert(digest, Entry{claims->actor, claims->issued, claims->expires, now_seconds});
    return claims->actor;
}

int VerifiedTokens::size() const {
    QMutexLocker locked(&lock);
    return int(entries.size());
}

}  // namespace kovrat::server
