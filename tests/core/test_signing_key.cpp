/*
 * Generates an RSA key pair through OpenSSL, hands out its public half as PEM text and signs bytes
 * with the private half. The constructor fills `key`, the other methods only read it, and the
 * destructor frees it.
 */
#include "test_signing_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <memory>

namespace kovrat::testing {

TestSigningKey::TestSigningKey(int bits, unsigned long exponent) {
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM *e = BN_new();
    BN_set_word(e, exponent);
    // The `||` chain stops at the first failing step, so no step runs on a context that was not
    // set up.
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(context, bits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e) != 1 || EVP_PKEY_generate(context, &key) != 1) {
        std::abort();
    }
    // The set1 call copied the exponent, so this number is still the constructor's to free.
    BN_free(e);
    EVP_PKEY_CTX_free(context);
}

TestSigningKey::~TestSigningKey() {
    EVP_PKEY_free(key);
}

const TestSigningKey &TestSigningKey::shared() {
    static const TestSigningKey pair;
    return pair;
}

QByteArray TestSigningKey::public_pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key);
    char *data = nullptr;
    // `data` points into the BIO's own buffer; the QByteArray copies it before the BIO goes.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray TestSigningKey::sign(const QByteArray &data, bool pss) const {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    EVP_PKEY_CTX *key_context = nullptr;
    if (EVP_DigestSignInit(context, &key_context, EVP_sha256(), nullptr, key) == 1 &&
        (!pss || EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PSS_PADDING) == 1) &&
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<size_t>(data.size())) == 1) {
        // The null-buffer call gave the largest size; the second call writes the signature and its
        // true length.
        signature.resize(static_cast<qsizetype>(size));
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()));
        signature.resize(static_cast<qsizetype>(size));
    }
    EVP_MD_CTX_free(context);
    return signature;
}

}  // namespace kovrat::testing
