#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace kovrat::server {

// The server's stand-in for Google's ID-token issuer, for machines without Google: it signs HS256 tokens
// {"iss", "aud", "sub", "email", "nonce", "iat", "exp"} with a secret drawn at start-up that never leaves the
// process, and checks them on completion as the Google link would check Google's own (issuer, audience = the
// challenge's client id, nonce = the challenge's, not expired).
class GoogleIssuer {
public:
    static constexpr const char *ISSUER = "https://accounts.google.com";
    // The OAuth client id the challenges name; the audience every token must carry.
    static constexpr const char *CLIENT_ID = "204918372615-kovratstandin.apps.googleusercontent.com";
    static constexpr qint64 LIFETIME_SECONDS = 600;

    GoogleIssuer();

    QString issue(const QString &subject, const QString &audience, const QString &nonce, qint64 now) const;
    // The claims of a token whose signature, issuer, audience, nonce and lifetime hold; empty otherwise.
    QVariantMap verify(const QByteArray &token, const QString &audience, const QString &nonce, qint64 now) const;

private:
    QByteArray secret;
};

}  // namespace kovrat::server
