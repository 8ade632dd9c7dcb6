/*
 * Checks RSA signatures with OpenSSL. Both public checks go through load_key(), so a key that
 * acceptable_key() refuses can't verify anything either. OpenSSL objects are held by owners that
 * free them on every return path.
 */
#include "core/base/signature_verifier.h"

#include "core/base/records_settings.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace kovrat {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

Key load_key(const QByteArray &pem) {
    // The size cap also keeps the cast to int below in range.
    if (pem.isEmpty() || pem.size() > 16384) return nullptr;
    // The BIO reads the bytes of `pem` in place, so `pem` must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio) return nullptr;
    Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA ||
        EVP_PKEY_get_bits(key.get()) != SignatureVerifier::KEY_BITS) {
        return nullptr;
    }
    BIGNUM *exponent = nullptr;
    // Given a null pointer, OpenSSL allocates the number, and the caller must free it.
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent) != 1) return nullptr;
    const bool expected = BN_is_word(exponent, SignatureVerifier::PUBLIC_EXPONENT) == 1;
    BN_free(exponent);
    return expected ? std::move(key) : nullptr;
}

}  // namespace

QByteArray SignatureVerifier::built_in_key() {
    return QByteArray(records_settings::SIGNING_PUBLIC_KEY);
}

bool SignatureVerifier::acceptable_key(const QByteArray &public_key_pem) {
    const bool ok = load_key(public_key_pem) != nullptr;
    // Refused keys leave entries in the thread's OpenSSL error queue; clearing it keeps them from
    // being taken for the failure of a later call.
    ERR_clear_error();
    return ok;
}

bool SignatureVerifier::verify(const QByteArray &public_key_pem, const QByteArray &data, const QByteArray &signature) {
    // A signature from a 2048-bit key is 256 bytes long, so other lengths are refused before the
    // key is parsed.
    if (signature.size() != SIGNATURE_BYTES) return false;
    const Key key = load_key(public_key_pem);
    bool verified = false;
    if (key) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_PKEY_CTX *key_context = nullptr;  // owned by `context`
        // The init call supplies `key_context`, so the padding can be set only after it and before
        // the data is verified.
        if (context && EVP_DigestVerifyInit(context.get(), &key_context, EVP_sha256(), nullptr, key.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) == 1) {
            const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                                static_cast<size_t>(signature.size()),
                                                reinterpret_cast<const unsigned char *>(data.constData()),
                                                static_cast<size_t>(data.size()));
            verified = result == 1;  // 0 is a bad signature, a negative value an error: both refuse
        }
    }
    ERR_clear_error();
    return verified;
}

}  // namespace kovrat
