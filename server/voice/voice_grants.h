#pragma once

#include <QByteArray>
#include <QString>

namespace kovrat::server {

// The participant tokens of the voice relay: short-lived, bound to one actor and one channel, signed with
// HMAC-SHA-256 under a secret drawn at start (or given, so that several processes can share one). A token is
// "<payload>.<signature>", both base64url; the payload is "1|actor|channel|expiry in Unix milliseconds".
class VoiceGrants {
public:
    static constexpr qint64 LIFETIME_MS = 30000;
    static constexpr int SECRET_BYTES = 32;

    // A fresh random secret; empty (and every grant refused) when the system has no random bytes to give.
    VoiceGrants();
    explicit VoiceGrants(QByteArray secret);

    bool ready() const { return key.size() >= SECRET_BYTES; }
    // "" when no secret is held.
    QString issue(const QString &actor, const QString &channel, qint64 now_ms) const;
    // Whether the token is one of ours, unexpired at `now_ms`, for exactly this actor and channel.
    bool check(const QString &token, const QString &actor, const QString &channel, qint64 now_ms) const;

private:
    QByteArray _sign(const QByteArray &payload) const;

    QByteArray key;
};

}  // namespace kovrat::server
