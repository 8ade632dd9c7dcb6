#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

namespace kovrat {

// The device keys' curve, P-256, in the forms that the device that signs and the server that checks must agree
// on: which keys count, the one encoding of a public key, the actor id it names, and the bound that keeps one
// signature text per signature.
class P256Key {
public:
    static constexpr int COORDINATE_BYTES = 32;
    // The order n of P-256's base point halved, rounded down: (r, s) verifies as (r, n - s) too, so only the
    // form with s <= n / 2 is made and taken.
    static const unsigned char HALF_ORDER[COORDINATE_BYTES];

    // Whether the key is an elliptic-curve key on P-256.
    static bool is_p256(EVP_PKEY *pkey);
    // The key's public half in the one form this program writes: DER SubjectPublicKeyInfo, named curve,
    // uncompressed point. Empty on failure.
    static QByteArray canonical_der(EVP_PKEY *pkey);
    // The actor id a public key names: the first 32 hex digits of the SHA-256 of its canonical DER.
    static QString actor_of(const QByteArray &public_der);
};

}  // namespace kovrat
