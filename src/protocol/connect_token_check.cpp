#include "protocol/connect_token_check.h"

#include "core/base/p256_key.h"
#include "core/base/strict.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>

namespace kovrat {

namespace {

constexpr int COORDINATE_BYTES = P256Key::COORDINATE_BYTES;
constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The bytes of one base64url part, only when the part is their one encoding: no padding, and the unused low
// bits of its last character zero. Otherwise several texts would carry one token.
std::optional<QByteArray> unpart(const QByteArray &text) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!form.match(QString::fromLatin1(text)).hasMatch()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, BASE64URL | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (*decoded).toBase64(BASE64URL) != text) return std::nullopt;
    return *decoded;
}

std::optional<QVariantMap> json_part(const QByteArray &text) {
    const auto bytes = unpart(text);
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object().toVariantMap();
}

}  // namespace

QString ConnectTokenCheck::verify(const QByteArray &token, qint64 now_seconds) {
    const std::optional<Claims> claims = verify_claims(token, now_seconds);
    return claims ? claims->actor : QString();
}

bool ConnectTokenCheck::in_time(qint64 issued, qint64 expires, qint64 now_seconds) {
    return issued <= now_seconds + MAX_CLOCK_SKEW_SECONDS && expires > now_seconds - MAX_CLOCK_SKEW_SECONDS;
}

std::optional<ConnectTokenCheck::Claims> ConnectTokenCheck::verify_claims(const QByteArray &token, qint64 now_seconds) {
    if (token.isEmpty() || token.size() > MAX_CHARACTERS) return {};
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return {};
    const auto header = json_part(parts.at(0));
    const auto payload = json_part(parts.at(1));
    const auto signature = unpart(parts.at(2));
    if (!header || !payload || !signature) return {};
    if (!Strict::exact_keys(*header, {"alg", "typ"}) || header->value(QStringLiteral("alg")) != QStringLiteral("ES256") ||
        header->value(QStringLiteral("typ")) != QStringLiteral("JWT")) {
        return {};
    }
    if (!Strict::exact_keys(*payload, {"sub", "pub", "iat", "exp"})) return {};
    const auto sub = Strict::hex(payload->value(QStringLiteral("sub")), 32);
    const auto pub = Strict::text(payload->value(QStringLiteral("pub")), 1024, 1);
    const auto issued = Strict::whole(payload->value(QStringLiteral("iat")), 1, qint64(1) << 40);
    const auto expires = Strict::whole(payload->value(QStringLiteral("exp")), 1, qint64(1) << 40);
    if (!sub || !pub || !issued || !expires) return {};
    const qint64 lifetime = *expires - *issued;
    if (lifetime <= 0 || lifetime > MAX_LIFETIME_SECONDS) return {};
    if (!in_time(*issued, *expires, now_seconds)) return {};
    // "pub" must be exactly the canonical encoding of the key it holds (verify_signature refuses any other), and
    // the actor is the hash of that encoding: bytes after the key, or another form of it, would make one key many
    // actors.
    const auto der = unpart(pub->toLatin1());
    if (!der || actor_of(*der) != *sub) return {};
    if (!verify_signature(*der, parts.at(0) + '.' + parts.at(1), *signature)) return {};
    return Claims{*sub, *issued, *expires};
}

QString ConnectTokenCheck::actor_of(const QByteArray &public_der) {
    return P256Key::actor_of(public_der);
}

namespace {

// The P-256 public keys already decoded on this thread, by their DER bytes, each with a verification context
// set up for it: decoding a key and setting up a context (the library looks its algorithms up on each set-up)
// cost more than checking a signature, and a server sees the same device's key on each of its requests. Only keys
// that decoded as P-256 are kept; the cache is emptied when it reaches its bound.
class PublicKeyCache {
public:
    static constexpr int MAX_KEYS = 4096;

    ~PublicKeyCache() { _clear(); }

    // The verification context for `der`, owned by the cache; null when `der` is not exactly the canonical
    // encoding of a P-256 public key (no bytes after it, no compressed point, no explicit curve parameters).
    EVP_PKEY_CTX *find(const QByteArray &der) {
        if (EVP_PKEY_CTX *known = contexts.value(der)) return known;
        const unsigned char *start = reinterpret_cast<const unsigned char *>(der.constData());
        const unsigned char *cursor = start;
        EVP_PKEY *pkey = d2i_PUBKEY(nullptr, &cursor, long(der.size()));
        if (!pkey) return nullptr;
        EVP_PKEY_CTX *context = nullptr;
        if (P256Key::is_p256(pkey) && cursor - start == der.size() && P256Key::canonical_der(pkey) == der) {
            context = EVP_PKEY_CTX_new(pkey, nullptr);
            if (context && EVP_PKEY_verify_init(context) != 1) {
                EVP_PKEY_CTX_free(context);
                context = nullptr;
            }
        }
        EVP_PKEY_free(pkey);  // the context holds its own reference
        if (!context) return nullptr;
        if (contexts.size() >= MAX_KEYS) _clear();
        contexts.insert(der, context);
        return context;
    }

private:
    void _clear() {
        for (EVP_PKEY_CTX *context : std::as_const(contexts)) EVP_PKEY_CTX_free(context);
        contexts.clear();
    }
    QHash<QByteArray, EVP_PKEY_CTX *> contexts;
};

}  // namespace

bool ConnectTokenCheck::verify_signature(const QByteArray &public_der, const QByteArray &data,
                                         const QByteArray &signature) {
    if (signature.size() != 2 * COORDINATE_BYTES || public_der.isEmpty()) return false;
    if (std::memcmp(signature.constData() + COORDINATE_BYTES, P256Key::HALF_ORDER, COORDINATE_BYTES) > 0) return false;
    thread_local PublicKeyCache cache;
    // Only P-256 keys sign connect tokens.
    EVP_PKEY_CTX *context = cache.find(public_der);
    bool good = false;
    ECDSA_SIG *parsed = ECDSA_SIG_new();
    BIGNUM *r = BN_bin2bn(reinterpret_cast<const unsigned char *>(signature.constData()), COORDINATE_BYTES, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(signature.constData()) + COORDINATE_BYTES,
                          COORDINATE_BYTES, nullptr);
    if (context && parsed && r && s && ECDSA_SIG_set0(parsed, r, s) == 1) {
        r = s = nullptr;  // owned by the signature now
        unsigned char *der = nullptr;
        const int der_length = i2d_ECDSA_SIG(parsed, &der);
        // ES256: ECDSA over the SHA-256 of the signed text.
        const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        if (der_length > 0) {
            good = EVP_PKEY_verify(context, der, size_t(der_length),
                                   reinterpret_cast<const unsigned char *>(digest.constData()),
                                   size_t(digest.size())) == 1;
        }
        OPENSSL_free(der);
    }
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(parsed);
    return good;
}

}  // namespace kovrat
