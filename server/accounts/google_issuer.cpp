/*
 * Issues and checks HS256 JSON Web Tokens with a random key drawn in the constructor. issue()
 * encodes the header and the claims and appends their HMAC; verify() computes that HMAC again and
 * reads the claims once it matches. An empty key means the random source failed, and both methods
 * then return an empty result.
 */
#include "server/accounts/google_issuer.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace kovrat::server {
namespace {

constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray sign(const QByteArray &secret, const QByteArray &text) {
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toBase64(BASE64URL);
}

}  // namespace

GoogleIssuer::GoogleIssuer() : secret(32, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char *>(secret.data()), int(secret.size())) != 1) secret.clear();
}

QString GoogleIssuer::issue(const QString &subject, const QString &audience, const QString &nonce, qint64 now) const {
    if (secret.isEmpty()) return {};
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(BASE64URL);
    const QVariantMap claims{{"iss", QString::fromLatin1(ISSUER)}, {"aud", audience}, {"sub", subject},
                             {"nonce", nonce}, {"iat", now}, {"exp", now + LIFETIME_SECONDS}};
    const QByteArray body = QJsonDocument::fromVariant(claims).toJson(QJsonDocument::Compact).toBase64(BASE64URL);
    // The signature covers the encoded text, dot included, so verify() can sign the received parts
    // as they are.
    const QByteArray signed_part = header + '.' + body;
    return QString::fromLatin1(signed_part + '.' + sign(secret, signed_part));
}

QVariantMap GoogleIssuer::verify(const QByteArray &token, const QString &audience, const QString &nonce,
                                 qint64 now) const {
    const QList<QByteArray> parts = token.split('.');
    if (secret.isEmpty() || parts.size() != 3) return {};
    const QByteArray expected = sign(secret, parts[0] + '.' + parts[1]);
    // The sizes are compared first because CRYPTO_memcmp reads the same count from both buffers;
    // its running time does not depend on where they differ.
    if (expected.size() != parts[2].size() ||
        CRYPTO_memcmp(expected.constData(), parts[2].constData(), size_t(expected.size())) != 0) {
        return {};
    }
    const QVariantMap claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).toVariant().toMap();
    const QString subject = claims.value("sub").toString();
    // A token issued at 1000 expires at 1600 and is refused from that second on; an iat up to 60
    // seconds ahead of `now` is accepted.
    if (claims.value("iss") != QString::fromLatin1(ISSUER) || claims.value("aud") != audience ||
        claims.value("nonce") != nonce || subject.isEmpty() || subject.size() > 255 ||
        claims.value("exp").toLongLong() <= now || claims.value("iat").toLongLong() > now + 60) {
        return {};
    }
    return claims;
}

}  // namespace kovrat::server
