#pragma once

#include <QByteArray>

namespace kovrat {

// RSASSA-PKCS1-v1_5 signatures with SHA-256 (RFC 8017) against an RSA public key in PEM form
// (SubjectPublicKeyInfo). Only a 2048-bit key with the public exponent 65537 is accepted, so a weak or
// unexpected key built in by mistake verifies nothing.
class SignatureVerifier {
public:
    static constexpr int KEY_BITS = 2048;
    static constexpr unsigned long PUBLIC_EXPONENT = 65537;
    static constexpr int SIGNATURE_BYTES = KEY_BITS / 8;

    // The key that the program is built with: the signer of market catalogues and content documents.
    static QByteArray built_in_key();

    // True only when the key is acceptable and `signature` is its signature over `data` (the verification
    // reports exactly 1); every failure, malformed input included, is false.
    static bool verify(const QByteArray &public_key_pem, const QByteArray &data, const QByteArray &signature);

    // Whether the PEM text holds an acceptable key.
    static bool acceptable_key(const QByteArray &public_key_pem);
};

}  // namespace kovrat
