#pragma once

#include <QByteArray>
#include <QString>

namespace kovrat {

class DeviceKey;

// The connect token: a short-lived ES256 JSON Web Token {sub, pub, iat, exp} signed with the device key, where
// "pub" is the device's public key (DER, base64url) and "sub" its actor id. Whoever verifies it learns which
// actor is talking without sharing any secret: only the holder of the key can sign for that actor.
class ConnectToken {
public:
    static constexpr qint64 LIFETIME_SECONDS = 300;
    static constexpr qint64 MAX_LIFETIME_SECONDS = 600;
    static constexpr qint64 MAX_CLOCK_SKEW_SECONDS = 60;
    static constexpr int MAX_CHARACTERS = 4096;

    // The token for `key` issued at `now_seconds`; empty when the key cannot sign.
    static QString make(const DeviceKey &key, qint64 now_seconds, qint64 lifetime_seconds = LIFETIME_SECONDS);

    // The actor a token proves at `now_seconds` (the verifier's clock), or "" when anything is wrong: its form,
    // the signature, "sub" not the hash of "pub", a lifetime out of bounds, issued in the future or expired
    // (both beyond the clock skew allowed).
    static QString verify(const QByteArray &token, qint64 now_seconds);
};

}  // namespace kovrat
