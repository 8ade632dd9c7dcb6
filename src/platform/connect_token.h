#pragma once

#include <QString>

namespace kovrat {

class DeviceKey;

// The connect token: a short-lived ES256 JSON Web Token {sub, pub, iat, exp} signed with the device key, where
// "pub" is the device's public key (DER, base64url) and "sub" its actor id. The game server checks it with
// ConnectTokenCheck (protocol); the device only makes it.
class ConnectToken {
public:
    static constexpr qint64 LIFETIME_SECONDS = 300;

    // The token for `key` issued at `now_seconds`; empty when the key cannot sign.
    static QString make(const DeviceKey &key, qint64 now_seconds, qint64 lifetime_seconds = LIFETIME_SECONDS);
};

}  // namespace kovrat
