/*
 * Issues and checks voice tokens without keeping a record of them. issue() puts actor, channel and
 * expiry into a payload and signs it; check() signs the payload it receives again and compares,
 * then matches the fields against what the caller expects. The key is the only state they share,
 * so a token made under a different key fails.
 */
#include "server/voice/voice_grants.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace kovrat::server {
namespace {

constexpr auto BASE64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}  // namespace

VoiceGrants::VoiceGrants() {
    QByteArray secret(SECRET_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(secret.data()), SECRET_BYTES) == 1) key = secret;
}

VoiceGrants::VoiceGrants(QByteArray secret) : key(std::move(secret)) {}

QByteArray VoiceGrants::_sign(const QByteArray &payload) const {
    return QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256);
}

QString VoiceGrants::issue(const QString &actor, const QString &channel, qint64 now_ms) const {
    // The bar separates the payload's fields, so an id holding one is refused: actor "a|b" would
    // make five fields where check() wants four.
    if (!ready() || actor.contains(u'|') || channel.contains(u'|')) return {};
    const QByteArray payload = "1|" + actor.toUtf8() + '|' + channel.toUtf8() + '|' +
                               QByteArray::number(now_ms + LIFETIME_MS);
    return QString::fromLatin1(payload.toBase64(BASE64) + '.' + _sign(payload).toBase64(BASE64));
}

bool VoiceGrants::check(const QString &token, const QString &actor, const QString &channel, qint64 now_ms) const {
    if (!ready() || token.size() > 4096) return false;
    const QByteArrayList parts = token.toLatin1().split('.');
    if (parts.size() != 2) return false;
    const auto payload = QByteArray::fromBase64Encoding(parts[0], BASE64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto signature = QByteArray::fromBase64Encoding(parts[1], BASE64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload || !signature) return false;
    const QByteArray expected = _sign(payload.decoded);
    // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both sides.
    // No field is read before the signature matches.
    if (signature.decoded.size() != expected.size() ||
        CRYPTO_memcmp(signature.decoded.constData(), expected.constData(), size_t(expected.size())) != 0) {
        return false;
    }
    const QByteArrayList fields = payload.decoded.split('|');
    if (fields.size() != 4 || fields[0] != "1") return false;
    bool whole = false;
    const qint64 expiry = fields[3].toLongLong(&whole);
    // The expiry moment itself is too late: a token issued at 1000 passes at 30999 and fails at
    // 31000.
    return whole && fields[1] == actor.toUtf8() && fields[2] == channel.toUtf8() && now_ms < expiry;
}

}  // namespace kovrat::server
