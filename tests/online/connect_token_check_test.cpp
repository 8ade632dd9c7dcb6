#include "platform/connect_token.h"
#include "protocol/connect_token_check.h"
#include "platform/device_key.h"

#include "support/temp_data_dir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>

namespace kovrat {
namespace {

constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const QByteArray BASE64URL_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

QByteArray b64(const QByteArray &bytes) { return bytes.toBase64(BASE64URL); }

QByteArray unb64(const QByteArray &text) { return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding); }

// A token whose claims say what the caller wants, signed with `key`: how a client that holds the key but not our
// code would write one.
QByteArray signed_token(const DeviceKey &key, const QByteArray &pub, const QString &sub, qint64 now) {
    const QByteArray header = b64(R"({"alg":"ES256","typ":"JWT"})");
    const QJsonObject claims{{"sub", sub}, {"pub", QString::fromLatin1(b64(pub))}, {"iat", now}, {"exp", now + 300}};
    const QByteArray payload = b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signature = key.sign(header + '.' + payload);
    return header + '.' + payload + '.' + b64(signature);
}

// The same key's public half with its point compressed: another valid encoding of one key.
QByteArray compressed(const QByteArray &der) {
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    EVP_PKEY *pkey = d2i_PUBKEY(nullptr, &cursor, long(der.size()));
    QByteArray out;
    if (pkey && EVP_PKEY_set_utf8_string_param(pkey, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                               OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED) == 1) {
        unsigned char *bytes = nullptr;
        const int size = i2d_PUBKEY(pkey, &bytes);
        if (size > 0) out = QByteArray(reinterpret_cast<const char *>(bytes), size);
        OPENSSL_free(bytes);
    }
    EVP_PKEY_free(pkey);
    return out;
}

// (r, n - s): the other signature of the same message that ECDSA accepts.
QByteArray high_s(const QByteArray &signature) {
    const QByteArray order =
        QByteArray::fromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    BIGNUM *n = BN_bin2bn(reinterpret_cast<const unsigned char *>(order.constData()), 32, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(signature.constData()) + 32, 32, nullptr);
    QByteArray out = signature;
    BN_sub(s, n, s);
    BN_bn2binpad(s, reinterpret_cast<unsigned char *>(out.data()) + 32, 32);
    BN_free(n);
    BN_free(s);
    return out;
}

// The token with one of its three parts replaced.
QByteArray with_part(const QByteArray &token, int index, const QByteArray &part) {
    QList<QByteArray> parts = token.split('.');
    parts[index] = part;
    return parts.join('.');
}

// The texts that differ from a base64url part only in the unused low bits of its last character: the same
// bytes written another way. None when the part's length leaves no bits unused.
QList<QByteArray> same_bytes_other_texts(const QByteArray &part) {
    const int unused_bits = part.size() % 4 == 2 ? 4 : part.size() % 4 == 3 ? 2 : 0;
    QList<QByteArray> texts;
    const qsizetype last = BASE64URL_ALPHABET.indexOf(part.back());
    for (int low = 1; low < (1 << unused_bits); ++low) {
        QByteArray text = part;
        text.back() = BASE64URL_ALPHABET.at(last | low);
        texts.append(text);
    }
    return texts;
}

class ConnectTokenTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        testing::TempDataDir::SetUp();
        ASSERT_TRUE(key.load_or_create(path("device.pem")));
        der = key.public_der();
        actor = ConnectTokenCheck::actor_of(der);
    }

    DeviceKey key;
    QByteArray der;
    QString actor;
    const qint64 now = 1'800'000'000;
};

TEST_F(ConnectTokenTest, OneKeyIsOneActorWhateverEncodingOfItsKeyATokenCarries) {
    const QByteArray trailing = der + '\0';
    const QByteArray packed = compressed(der);
    ASSERT_FALSE(packed.isEmpty());
    ASSERT_NE(packed, der);
    struct Case {
        const char *name;
        QByteArray token;
        QString actor;  // "" when refused
    };
    const Case cases[] = {
        {"our own token", ConnectToken::make(key, now).toLatin1(), actor},
        {"written by hand, canonical key", signed_token(key, der, actor, now), actor},
        // Each verified as a valid key before; each hashed to an actor of its own.
        {"the key with one byte after it", signed_token(key, trailing, ConnectTokenCheck::actor_of(trailing), now), {}},
        {"the key with text after it", signed_token(key, der + "tail", ConnectTokenCheck::actor_of(der + "tail"), now), {}},
        {"the key's point compressed", signed_token(key, packed, ConnectTokenCheck::actor_of(packed), now), {}},
        {"the key cut short", signed_token(key, der.chopped(1), ConnectTokenCheck::actor_of(der.chopped(1)), now), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConnectTokenCheck::verify(c.token, now), c.actor) << c.name;
    }
    // The signature check itself takes the key only in its canonical encoding.
    const QByteArray signature = key.sign("data");
    EXPECT_TRUE(ConnectTokenCheck::verify_signature(der, "data", signature));
    for (const QByteArray &other : {trailing, packed, der.chopped(1), QByteArray()}) {
        EXPECT_FALSE(ConnectTokenCheck::verify_signature(other, "data", signature)) << other.size();
    }
}

TEST_F(ConnectTokenTest, OneKeyAndOneSetOfClaimsHaveOneTokenText) {
    const QByteArray token = ConnectToken::make(key, now).toLatin1();
    ASSERT_EQ(ConnectTokenCheck::verify(token, now), actor);
    const QList<QByteArray> parts = token.split('.');

    // The signature's 64 bytes leave four bits of its last character unused: 15 other texts, one meaning.
    const QList<QByteArray> signatures = same_bytes_other_texts(parts.at(2));
    ASSERT_EQ(signatures.size(), 15);
    for (const QByteArray &signature : signatures) {
        ASSERT_EQ(unb64(signature), unb64(parts.at(2)));
        EXPECT_EQ(ConnectTokenCheck::verify(with_part(token, 2, signature), now), QString()) << signature.right(4).data();
    }
    // The claims written (by hand, one space or two after a comma) at a length that leaves bits unused, so
    // that they too have other texts.
    const QByteArray header = parts.at(0);
    QByteArray payload;
    for (int spaces = 0; spaces < 3 && (payload.isEmpty() || payload.size() % 4 == 0); ++spaces) {
        const QByteArray gap(spaces, ' ');
        payload = b64("{\"sub\":\"" + actor.toLatin1() + "\"," + gap + "\"pub\":\"" + b64(der) + "\"," + gap +
                      "\"iat\":" + QByteArray::number(now) + ",\"exp\":" + QByteArray::number(now + 300) + "}");
    }
    ASSERT_NE(payload.size() % 4, 0);
    const auto sign = [this, &header](const QByteArray &claims) {
        return header + '.' + claims + '.' + b64(key.sign(header + '.' + claims));
    };
    ASSERT_EQ(ConnectTokenCheck::verify(sign(payload), now), actor);
    const QList<QByteArray> payloads = same_bytes_other_texts(payload);
    ASSERT_FALSE(payloads.isEmpty());
    for (const QByteArray &other : payloads) {
        // Signed again over the other text, as the key's holder could: still one text per meaning.
        ASSERT_EQ(unb64(other), unb64(payload));
        EXPECT_EQ(ConnectTokenCheck::verify(sign(other), now), QString()) << other.right(4).data();
    }

    // The high-s twin of a valid signature verifies under plain ECDSA; only the low form is taken.
    const QByteArray signature = unb64(parts.at(2));
    const QByteArray twin = high_s(signature);
    ASSERT_NE(twin, signature);
    EXPECT_EQ(ConnectTokenCheck::verify(with_part(token, 2, b64(twin)), now), QString());
    EXPECT_FALSE(ConnectTokenCheck::verify_signature(der, parts.at(0) + '.' + parts.at(1), twin));
    EXPECT_TRUE(ConnectTokenCheck::verify_signature(der, parts.at(0) + '.' + parts.at(1), signature));
}

TEST_F(ConnectTokenTest, TheClientSignsOnlyLowS) {
    // Half of all ECDSA signatures have a high s: 64 signatures in their low form are no accident.
    const QByteArray half_order = QByteArray::fromHex("7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8");
    for (int i = 0; i < 64; ++i) {
        const QByteArray data = "message " + QByteArray::number(i);
        const QByteArray signature = key.sign(data);
        ASSERT_EQ(signature.size(), 64);
        EXPECT_LE(signature.mid(32), half_order) << i;
        EXPECT_TRUE(ConnectTokenCheck::verify_signature(der, data, signature)) << i;
    }
}

// The server keeps one verification set-up per key: a refused signature leaves it as it was, so the same
// device's next good token is taken, and a token of another key is judged by its own.
TEST_F(ConnectTokenTest, AKeysVerificationIsTheSameAfterARefusal) {
    const QByteArray good = signed_token(key, der, actor, now);
    const QByteArray forged = with_part(good, 2, b64(QByteArray(64, '\x01')));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ConnectTokenCheck::verify(good, now), actor);
        EXPECT_EQ(ConnectTokenCheck::verify(forged, now), QString());
    }
    DeviceKey other;
    ASSERT_TRUE(other.load_or_create(path("other.pem")));
    const QByteArray theirs = signed_token(other, other.public_der(), ConnectTokenCheck::actor_of(other.public_der()), now);
    EXPECT_FALSE(ConnectTokenCheck::verify(theirs, now).isEmpty());
    EXPECT_EQ(ConnectTokenCheck::verify(with_part(good, 2, theirs.split('.').at(2)), now), QString())
        << "another key's signature does not pass for this key";
    EXPECT_EQ(ConnectTokenCheck::verify(good, now), actor);
}

}  // namespace
}  // namespace kovrat
