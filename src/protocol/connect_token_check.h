#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kovrat {

// The check of a connect token: a short-lived ES256 JSON Web Token {sub, pub, iat, exp} signed with a device key,
// where "pub" is the device's public key (DER, base64url) and "sub" its actor id. Whoever verifies it learns which
// actor is talking without sharing any secret: only the holder of the key can sign for that actor. The device
// side that makes tokens lives with the device key; this half needs nothing but the token and a clock.
class ConnectTokenCheck {
public:
    static constexpr qint64 MAX_LIFETIME_SECONDS = 600;
    static constexpr qint64 MAX_CLOCK_SKEW_SECONDS = 60;
    static constexpr int MAX_CHARACTERS = 4096;

    // The actor a token proves at `now_seconds` (the verifier's clock), or "" when anything is wrong: its form
    // (each part the one base64url text of its bytes), the signature, "pub" not exactly the canonical encoding of
    // a P-256 key, "sub" not the hash of "pub", a lifetime out of bounds, issued in the future or expired (both
    // beyond the clock skew allowed). So one key and one set of claims have one token text.
    static QString verify(const QByteArray &token, qint64 now_seconds);

    // What a valid token proves: its actor and its times.
    struct Claims {
        QString actor;
        qint64 issued = 0;
        qint64 expires = 0;
    };
    // The same check, with the token's times for a caller that remembers a verified token (a token's signature
    // never changes, its times must be judged again at each use with in_time).
    static std::optional<Claims> verify_claims(const QByteArray &token, qint64 now_seconds);
    // Whether a token issued and expiring at these times is good at `now_seconds` (the clock skew allowed).
    static bool in_time(qint64 issued, qint64 expires, qint64 now_seconds);

    // The actor id of a public key: the first 32 hex digits of SHA-256 of its DER form.
    static QString actor_of(const QByteArray &public_der);
    // Whether `signature` (r || s, s in its low form: at most half the curve order) is a valid ES256 signature of
    // `data` under the P-256 public key, given exactly in its canonical DER form (named curve, uncompressed).
    static bool verify_signature(const QByteArray &public_der, const QByteArray &data, const QByteArray &signature);
};

}  // namespace kovrat
