/*
 * Drives DeviceKey::load_or_create against key files written to a temporary directory and checks
 * which files it keeps, replaces or refuses. OpenSSL generates the keys as PEM text, the tests
 * store them as device.pem, and the directory listing, the captured log lines and the signature
 * checks then show the outcome. A private key of another kind than P-256 is moved to a dated name
 * and a new key takes its place, a P-256 key is used unchanged, and text without a key makes the
 * load fail.
 */
#include "platform/connect_token.h"
#include "protocol/connect_token_check.h"
#include "platform/device_key.h"

#include "core/base/log.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace kovrat {
namespace {

// A private key of `kind` ("EC" with a curve, or a whole algorithm) as the PEM text a key file holds.
QByteArray private_key_pem(const char *kind, const char *curve) {
    // EVP_PKEY_Q_keygen is variadic: "EC" makes it read one more argument, the curve name, while
    // ED25519 takes none, so the two forms need separate calls.
    EVP_PKEY *pkey = curve ? EVP_PKEY_Q_keygen(nullptr, nullptr, kind, curve)
                           : EVP_PKEY_Q_keygen(nullptr, nullptr, kind);
    QByteArray pem;
    BIO *bio = BIO_new(BIO_s_mem());
    // The short circuit keeps a failed key or BIO out of the writer. On failure pem stays empty,
    // which a caller can test with isEmpty().
    if (pkey && bio && PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The pointer refers to the BIO's own memory, so the bytes must be copied before BIO_free.
        // Both free calls accept null and need no checks.
        pem = QByteArray(data, size);
    }
    BIO_free(bio);
    EVP_PKEY_free(pkey);
    return pem;
}

class DeviceKeyTest : public testing::TempDataDir {
protected:
    void TearDown() override {
        // Runs even when an ASSERT leaves a test early. Without it the sink could keep a lambda
        // that refers to a local list which no longer exists.
        Log::set_sink({});
        testing::TempDataDir::TearDown();
    }

    // The files beside the key that hold a key moved aside.
    QStringList kept_files() const {
        return QDir(path()).entryList({QStringLiteral("device.pem.unusable-*")}, QDir::Files, QDir::Name);
    }
};

TEST_F(DeviceKeyTest, AKeyFileOfAnotherCurveIsKeptAsideAndANewKeyTakesItsPlace) {
    struct Case {
        const char *name;
        const char *kind;
        const char *curve;
    };
    const Case cases[] = {
        {"P-384", "EC", "P-384"},
        {"secp256k1", "EC", "secp256k1"},
        {"Ed25519", "ED25519", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory. A file kept by the case before would make the count below
        // 2 instead of 1.
        for (const QString &name : QDir(path()).entryList(QDir::Files)) QFile::remove(path(name));
        const QByteArray other = private_key_pem(c.kind, c.curve);
        ASSERT_FALSE(other.isEmpty());
        write("device.pem", other);
        QStringList lines;
        Log::set_sink([&lines](const QString &line) { lines.append(line); });

        DeviceKey key;
        ASSERT_TRUE(key.load_or_create(path("device.pem")));
        // Cleared straight after the load, so the single line expected below comes from
        // load_or_create and not from signing or the second load.
        Log::set_sink({});
        ASSERT_TRUE(key.valid());
        // The new key signs, and its tokens verify: P-384 used to give 64 zero bytes here.
        const QByteArray signature = key.sign("data");
        // A raw P-256 signature is two 32-byte numbers, hence 64 bytes whatever the key.
        ASSERT_EQ(signature.size(), 64);
        EXPECT_NE(signature, QByteArray(64, '\0'));
        EXPECT_TRUE(ConnectTokenCheck::verify_signature(key.public_der(), "data", signature));
        EXPECT_EQ(ConnectTokenCheck::verify(ConnectToken::make(key, 1'800'000'000).toLatin1(), 1'800'000'000),
                  DeviceKey::actor_of(key.public_der()));
        // The unusable file is kept byte for byte under a dated name, and the log says so.
        const QStringList kept = kept_files();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(QRegularExpression("^device\\.pem\\.unusable-\\d{8}-\\d{6}$").match(kept.at(0)).hasMatch())
            << kept.at(0).toStdString();
        EXPECT_EQ(read(kept.at(0)), other);
        EXPECT_NE(read("device.pem"), other);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.at(0).startsWith("KOVRAT device_key_unusable")) << lines.at(0).toStdString();
        // The new key is the device's from now on.
        DeviceKey again;
        // A second object can learn the key only from the file, so equal public keys prove the new
        // key was written to disk.
        ASSERT_TRUE(again.load_or_create(path("device.pem")));
        EXPECT_EQ(again.public_der(), key.public_der());
        EXPECT_EQ(kept_files().size(), 1);
    }
}

TEST_F(DeviceKeyTest, AKeptFileIsNeverReplacedByTheNextOne) {
    const QByteArray first = private_key_pem("EC", "P-384");
    const QByteArray second = private_key_pem("EC", "secp256k1");
    write("device.pem", first);
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(path("device.pem")));
    // The dated name is exact to one second and both loads can fall within the same one, so the
    // name for the second file must not collide with the first.
    write("device.pem", second);
    ASSERT_TRUE(key.load_or_create(path("device.pem")));
    const QStringList kept = kept_files();
    ASSERT_EQ(kept.size(), 2);
    QList<QByteArray> contents;
    for (const QString &name : kept) contents.append(read(name));
    EXPECT_TRUE(contents.contains(first));
    EXPECT_TRUE(contents.contains(second));
}

TEST_F(DeviceKeyTest, AP256FileIsReadAsItStandsAndAFileWithoutAKeyIsLeftAlone) {
    const QByteArray mine = private_key_pem("EC", "P-256");
    write("device.pem", mine);
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(path("device.pem")));
    EXPECT_EQ(read("device.pem"), mine);
    EXPECT_TRUE(kept_files().isEmpty());
    EXPECT_TRUE(ConnectTokenCheck::verify_signature(key.public_der(), "data", key.sign("data")));

    write("device.pem", "not a key");
    // The load reports failure rather than creating a key, although this object loaded a good one
    // before.
    EXPECT_FALSE(key.load_or_create(path("device.pem")));
    EXPECT_EQ(read("device.pem"), "not a key");
    EXPECT_TRUE(kept_files().isEmpty());
}

}  // namespace
}  // namespace kovrat
