/*
 * Loads an RSA-2048 private key and signs byte arrays with it, either as a bare signature or
 * wrapped with the payload in a JSON envelope. load() must succeed before sign() or envelope()
 * gives anything but an empty array. Each load replaces the key held before.
 */
#include "server/document_signer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace kovrat::server {

struct DocumentSigner::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

DocumentSigner::DocumentSigner() = default;
DocumentSigner::~DocumentSigner() = default;

QString DocumentSigner::default_key_file() {
    const QString configured = qEnvironmentVariable("KOVRAT_SIGNING_PRIVATE_KEY");
    return configured.isEmpty() ? QStringLiteral(KOVRAT_DEV_SIGNING_PRIVATE_KEY_FILE) : configured;
}

Outcome DocumentSigner::load(const QString &pem_file) {
    // Dropped first, so a failed load leaves no key at all and not the previous one.
    key.reset();
    QFile file(pem_file);
    if (pem_file.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return Failure{QStringLiteral("signing key file cannot be read")};
    }
    QByteArray pem = file.read(16384);
    BIO *bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY *pkey = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // The memory BIO reads straight from this array without a copy, so the text is wiped only
    // after the BIO has been freed.
    pem.fill('\0');
    // OpenSSL keeps errors in a queue per thread; emptying it stops a failed parse from showing up
    // in a later, unrelated call.
    ERR_clear_error();
    // A parse that failed, another key type and another key size share one answer; EVP_PKEY_free
    // accepts the null of the first case.
    if (!pkey || EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA || EVP_PKEY_get_bits(pkey) != 2048) {
        EVP_PKEY_free(pkey);
        return Failure{QStringLiteral("signing key is not an RSA-2048 private key")};
    }
    key = std::make_unique<Key>();
    key->pkey = pkey;
    return Done{};
}

bool DocumentSigner::loaded() const {
    return key != nullptr;
}

QByteArray DocumentSigner::sign(const QByteArray &data) const {
    if (!key) return {};
    QByteArray signature;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_PKEY_CTX *key_context = nullptr;  // owned by `context`
    size_t length = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // The call with a null buffer only asks for the size needed, which is 256 bytes for a 2048-bit
    // key; the second call writes the signature and sets its actual length.
    if (context && EVP_DigestSignInit(context, &key_context, EVP_sha256(), nullptr, key->pkey) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) == 1 &&
        EVP_DigestSign(context, nullptr, &length, bytes, static_cast<size_t>(data.size())) == 1) {
        signature.resize(static_cast<qsizetype>(length));
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length, bytes,
                           static_cast<size_t>(data.size())) == 1) {
            signature.resize(static_cast<qsizetype>(length));
        } else {
            signature.clear();
        }
    }
    EVP_MD_CTX_free(context);
    ERR_clear_error();
    return signature;
}

QByteArray DocumentSigner::envelope(const QByteArray &payload) const {
    // The signature covers the raw payload bytes, not their Base64 text, so a verifier must decode
    // the payload first.
    const QByteArray signature = sign(payload);
    if (signature.isEmpty()) return {};
    QJsonObject object{{QStringLiteral("payload"), QString::fromLatin1(payload.toBase64())},
                       {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace kovrat::server
