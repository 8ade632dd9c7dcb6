#include "platform/device_key.h"

#include "core/base/safe_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDevice>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace kovrat {

namespace {

constexpr qint64 MAX_KEY_FILE_BYTES = 4096;
constexpr int COORDINATE_BYTES = 32;

QByteArray private_pem(EVP_PKEY *pkey) {
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    QByteArray pem;
    if (PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, size);
    }
    BIO_free(bio);
    return pem;
}

EVP_PKEY *read_pem(const QByteArray &pem) {
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio) return nullptr;
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (pkey && EVP_PKEY_get_base_id(pkey) != EVP_PKEY_EC) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    return pkey;
}

}  // namespace

struct DeviceKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

DeviceKey::DeviceKey() = default;
DeviceKey::~DeviceKey() = default;
DeviceKey::DeviceKey(DeviceKey &&) noexcept = default;
DeviceKey &DeviceKey::operator=(DeviceKey &&) noexcept = default;

bool DeviceKey::valid() const {
    return key && key->pkey;
}

bool DeviceKey::load_or_create(const QString &path) {
    key.reset();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return false;
        QByteArray pem = file.read(MAX_KEY_FILE_BYTES + 1);
        file.close();
        if (pem.size() > MAX_KEY_FILE_BYTES) return false;
        EVP_PKEY *pkey = read_pem(pem);
        pem.fill('\0');
        if (!pkey) return false;
        key = std::make_unique<Key>();
        key->pkey = pkey;
        return true;
    }
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    if (!pkey) return false;
    QByteArray pem = private_pem(pkey);
    const bool saved = !pem.isEmpty() && SafeFile::replace(path, pem);
    pem.fill('\0');
    if (!saved) {
        EVP_PKEY_free(pkey);
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    key = std::make_unique<Key>();
    key->pkey = pkey;
    return true;
}

QByteArray DeviceKey::public_der() const {
    if (!valid()) return {};
    unsigned char *der = nullptr;
    const int size = i2d_PUBKEY(key->pkey, &der);
    if (size <= 0) return {};
    QByteArray out(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return out;
}

QByteArray DeviceKey::sign(const QByteArray &data) const {
    if (!valid()) return {};
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!context) return {};
    QByteArray raw;
    size_t length = 0;
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key->pkey) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) == 1) {
        QByteArray der(qsizetype(length), Qt::Uninitialized);
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(der.data()), &length,
                           reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1) {
            const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
            ECDSA_SIG *signature = d2i_ECDSA_SIG(nullptr, &cursor, long(length));
            if (signature) {
                raw = QByteArray(2 * COORDINATE_BYTES, '\0');
                BN_bn2binpad(ECDSA_SIG_get0_r(signature), reinterpret_cast<unsigned char *>(raw.data()),
                             COORDINATE_BYTES);
                BN_bn2binpad(ECDSA_SIG_get0_s(signature),
                             reinterpret_cast<unsigned char *>(raw.data()) + COORDINATE_BYTES, COORDINATE_BYTES);
                ECDSA_SIG_free(signature);
            }
        }
    }
    EVP_MD_CTX_free(context);
    return raw;
}

QString DeviceKey::actor_of(const QByteArray &public_der) {
    return QString::fromLatin1(QCryptographicHash::hash(public_der, QCryptographicHash::Sha256).toHex().left(32));
}

}  // namespace kovrat
