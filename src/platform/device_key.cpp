#include "platform/device_key.h"

#include "core/base/log.h"
#include "core/base/p256_key.h"
#include "core/base/safe_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>

namespace kovrat {

namespace {

constexpr qint64 MAX_KEY_FILE_BYTES = 4096;
constexpr int COORDINATE_BYTES = P256Key::COORDINATE_BYTES;
// The order n of P-256's base point: a high-s signature (r, s) is turned into its low form (r, n - s), the only
// one ConnectTokenCheck takes, so one key and one message give one text per r.
constexpr unsigned char P256_ORDER[COORDINATE_BYTES] = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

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

// The private key a PEM text holds, of whatever kind; nothing when the text holds none.
EVP_PKEY *read_pem(const QByteArray &pem) {
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio) return nullptr;
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return pkey;
}

// A new P-256 key saved at `path` (private to the user), or nothing when it cannot be made or saved.
EVP_PKEY *create_key(const QString &path) {
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    if (!pkey) return nullptr;
    QByteArray pem = private_pem(pkey);
    const bool saved = !pem.isEmpty() && SafeFile::replace(path, pem);
    pem.fill('\0');
    if (!saved) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return pkey;
}

// Moves an unusable key file aside under a dated name beside it, never over another file; the name it took, or
// "" when it could not be moved.
QString move_aside(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString aside = path + QStringLiteral(".unusable-") + stamp;
        if (attempt > 0) aside += QStringLiteral("-%1").arg(attempt);
        if (QFile::exists(aside)) continue;
        // QFile::rename never replaces an existing file.
        if (QFile::rename(path, aside)) return aside;
        return {};
    }
    return {};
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
        if (P256Key::is_p256(pkey)) {
            key = std::make_unique<Key>();
            key->pkey = pkey;
            return true;
        }
        // A key of another kind or curve cannot sign a connect token: it is kept under another name and this
        // device starts again with a new key (and so as a new player).
        EVP_PKEY_free(pkey);
        const QString aside = move_aside(path);
        Log::event(QStringLiteral("device_key_unusable"),
                   {{QStringLiteral("reason"), QStringLiteral("not_p256")},
                    {QStringLiteral("kept_as"), aside.isEmpty() ? QString() : QFileInfo(aside).fileName()}});
        if (aside.isEmpty()) return false;
    }
    EVP_PKEY *pkey = create_key(path);
    if (!pkey) return false;
    key = std::make_unique<Key>();
    key->pkey = pkey;
    return true;
}

QByteArray DeviceKey::public_der() const {
    if (!valid()) return {};
    return P256Key::canonical_der(key->pkey);
}

QByteArray DeviceKey::sign(const QByteArray &data) const {
    if (!valid() || !P256Key::is_p256(key->pkey)) return {};
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!context) return {};
    const auto *message = reinterpret_cast<const unsigned char *>(data.constData());
    QByteArray der;
    size_t length = 0;
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key->pkey) == 1 &&
        EVP_DigestSign(context, nullptr, &length, message, size_t(data.size())) == 1 && length > 0) {
        der = QByteArray(qsizetype(length), Qt::Uninitialized);
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(der.data()), &length, message,
                           size_t(data.size())) == 1) {
            der.truncate(qsizetype(length));
        } else {
            der.clear();
        }
    }
    EVP_MD_CTX_free(context);
    if (der.isEmpty()) return {};

    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    ECDSA_SIG *signature = d2i_ECDSA_SIG(nullptr, &cursor, long(der.size()));
    if (!signature) return {};
    QByteArray raw(2 * COORDINATE_BYTES, '\0');
    auto *r_bytes = reinterpret_cast<unsigned char *>(raw.data());
    auto *s_bytes = r_bytes + COORDINATE_BYTES;
    bool good = BN_bn2binpad(ECDSA_SIG_get0_r(signature), r_bytes, COORDINATE_BYTES) == COORDINATE_BYTES &&
                BN_bn2binpad(ECDSA_SIG_get0_s(signature), s_bytes, COORDINATE_BYTES) == COORDINATE_BYTES;
    ECDSA_SIG_free(signature);
    // The low form of s: n - s when s is above n / 2.
    if (good && std::memcmp(s_bytes, P256Key::HALF_ORDER, COORDINATE_BYTES) > 0) {
        BIGNUM *order = BN_bin2bn(P256_ORDER, COORDINATE_BYTES, nullptr);
        BIGNUM *s = BN_bin2bn(s_bytes, COORDINATE_BYTES, nullptr);
        good = order && s && BN_sub(s, order, s) == 1 &&
               BN_bn2binpad(s, s_bytes, COORDINATE_BYTES) == COORDINATE_BYTES &&
               std::memcmp(s_bytes, P256Key::HALF_ORDER, COORDINATE_BYTES) <= 0;
        BN_free(order);
        BN_free(s);
    }
    if (!good) return {};
    return raw;
}

QString DeviceKey::actor_of(const QByteArray &public_der) {
    return P256Key::actor_of(public_der);
}

}  // namespace kovrat
