/*
 * Checks that a key lies on the P-256 curve, encodes its public half as DER and derives a short
 * identifier from such bytes. The identifier is a hash of the encoding, so one key gives one
 * identifier only if it is always encoded the same way, which canonical_der() ensures by forcing
 * the uncompressed point form.
 */
#include "core/base/p256_key.h"

#include <QCryptographicHash>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace kovrat {

const unsigned char P256Key::HALF_ORDER[COORDINATE_BYTES] = {
    0x7f, 0xff, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xde, 0x73, 0x7d, 0x56, 0xd3, 0x8b, 0xcf, 0x42, 0x79, 0xdc, 0xe5, 0x61, 0x7e, 0x31, 0x92, 0xa8};

bool P256Key::is_p256(EVP_PKEY *pkey) {
    char group[32] = {};
    size_t group_length = 0;
    return pkey && EVP_PKEY_get_base_id(pkey) == EVP_PKEY_EC &&
           EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &group_length) == 1 &&
           QByteArray(group) == "prime256v1";
}

QByteArray P256Key::canonical_der(EVP_PKEY *pkey) {
    if (EVP_PKEY_set_utf8_string_param(pkey, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                       OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED) != 1) {
        return {};
    }
    // A null pointer makes i2d_PUBKEY allocate the buffer itself, so it is freed here once copied.
    unsigned char *der = nullptr;
    const int size = i2d_PUBKEY(pkey, &der);
    if (size <= 0 || !der) return {};
    QByteArray out(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return out;
}

QString P256Key::actor_of(const QByteArray &public_der) {
    // The first 32 hex digits stand for 16 of the hash's 32 bytes.
    return QString::fromLatin1(QCryptographicHash::hash(public_der, QCryptographicHash::Sha256).toHex().left(32));
}

}  // namespace kovrat
