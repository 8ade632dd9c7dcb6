#include "platform/device_key.h"

#include "core/base/safe_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDevice>
#include <QHash>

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

namespace {

// The P-256 public keys already decoded on this thread, by their DER bytes: decoding a key costs several times
// what checking a signature does, and a server sees the same device's key on each of its requests. Only keys
// that decoded as P-256 are kept; the cache is emptied when it reaches its bound.
class PublicKeyCache {
public:
    static constexpr int MAX_KEYS = 4096;

    ~PublicKeyCache() { _clear(); }

    // The key for `der`, owned by the cache; null when it is no P-256 public key.
    EVP_PKEY *find(const QByteArray &der) {
        if (EVP_PKEY *known = keys.value(der)) return known;
        const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
        EVP_PKEY *pkey = d2i_PUBKEY(nullptr, &cursor, long(der.size()));
        if (!pkey) return nullptr;
        char group[32] = {};
        size_t group_length = 0;
        const bool p256 = EVP_PKEY_get_base_id(pkey) == EVP_PKEY_EC &&
                          EVP_PKEY_get_utf8_string_param(pkey, "group", group, sizeof group, &group_length) == 1 &&
                          QByteArray(group) == "prime256v1";
        if (!p256) {
            EVP_PKEY_free(pkey);
            return nullptr;
        }
        if (keys.size() >= MAX_KEYS) _clear();
        keys.insert(der, pkey);
        return pkey;
    }

private:
    void _clear() {
        for (EVP_PKEY *pkey : std::as_const(keys)) EVP_PKEY_free(pkey);
        keys.clear();
    }
    QHash<QByteArray, EVP_PKEY *> keys;
};

}  // namespace

bool DeviceKey::verify(const QByteArray &public_der, const QByteArray &data, const QByteArray &signature) {
    if (signature.size() != 2 * COORDINATE_BYTES || public_der.isEmpty()) return false;
    thread_local PublicKeyCache cache;
    // Only P-256 keys sign connect tokens.
    EVP_PKEY *pkey = cache.find(public_der);
    const bool p256 = pkey != nullptr;
    bool good = false;
    ECDSA_SIG *parsed = ECDSA_SIG_new();
    BIGNUM *r = BN_bin2bn(reinterpret_cast<const unsigned char *>(signature.constData()), COORDINATE_BYTES, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(signature.constData()) + COORDINATE_BYTES,
                          COORDINATE_BYTES, nullptr);
    if (p256 && parsed && r && s && ECDSA_SIG_set0(parsed, r, s) == 1) {
        r = s = nullptr;  // owned by the signature now
        unsigned char *der = nullptr;
        const int der_length = i2d_ECDSA_SIG(parsed, &der);
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        if (der_length > 0 && context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, pkey) == 1) {
            good = EVP_DigestVerify(context, der, size_t(der_length),
                                    reinterpret_cast<const unsigned char *>(data.constData()),
                                    size_t(data.size())) == 1;
        }
        EVP_MD_CTX_free(context);
        OPENSSL_free(der);
    }
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(parsed);
    return good;
}

}  // namespace kovrat
