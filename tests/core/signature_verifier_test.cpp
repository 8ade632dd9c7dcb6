/*
 * Signs small payloads with generated test keys and checks that SignatureVerifier accepts just the
 * untouched pair of data and signature. Wrong content, wrong length, another padding scheme and
 * another key must each give false. The key rules are tested through acceptable_key, which the
 * built-in key has to pass as well.
 */
#include "core/base/signature_verifier.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>

using kovrat::SignatureVerifier;
using kovrat::testing::TestSigningKey;

namespace {

TEST(SignatureVerifierTest, AcceptsOnlyTheExactSignatureOfTheData) {
    const TestSigningKey &pair = TestSigningKey::shared();
    const QByteArray data = "{\"schema\":1}";
    const QByteArray signature = pair.sign(data);
    ASSERT_EQ(signature.size(), SignatureVerifier::SIGNATURE_BYTES);
    EXPECT_TRUE(SignatureVerifier::verify(pair.public_pem(), data, signature));

    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data + " ", signature));
    QByteArray flipped = signature;
    // Flipping the lowest bit of one byte keeps the length right, so the refusal has to come from
    // the signature check itself.
    flipped[100] = static_cast<char>(flipped[100] ^ 0x01);
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, flipped));
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, signature.left(255)));
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, signature + '\0'));
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, QByteArray(256, '\0')));
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, QByteArray(256, '\xff')));
    // The same key and digest with the other padding scheme.
    const QByteArray pss = pair.sign(data, true);
    // The PSS signature has the accepted length, so the refusal below is due to its padding.
    ASSERT_EQ(pss.size(), 256);
    EXPECT_FALSE(SignatureVerifier::verify(pair.public_pem(), data, pss));
}

TEST(SignatureVerifierTest, ASignatureOfAnotherKeyFails) {
    const TestSigningKey other;
    const QByteArray data = "payload";
    EXPECT_FALSE(SignatureVerifier::verify(TestSigningKey::shared().public_pem(), data, other.sign(data)));
}

TEST(SignatureVerifierTest, RefusesKeysOfOtherSizesOrExponents) {
    const TestSigningKey small(1024);
    // The size is the accepted 2048 bits here, which leaves the exponent as the one reason to
    // refuse this key.
    const TestSigningKey exponent_3(2048, 3);
    const QByteArray data = "payload";
    EXPECT_FALSE(SignatureVerifier::acceptable_key(small.public_pem()));
    EXPECT_FALSE(SignatureVerifier::acceptable_key(exponent_3.public_pem()));
    // The signature comes from the matching private key, so verify must apply the key rules too.
    EXPECT_FALSE(SignatureVerifier::verify(exponent_3.public_pem(), data, exponent_3.sign(data)));
    EXPECT_TRUE(SignatureVerifier::acceptable_key(TestSigningKey::shared().public_pem()));
    EXPECT_FALSE(SignatureVerifier::acceptable_key("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
    EXPECT_FALSE(SignatureVerifier::acceptable_key(QByteArray()));
}

TEST(SignatureVerifierTest, TheBuiltInKeyIsAnAcceptableKey) {
    EXPECT_TRUE(SignatureVerifier::acceptable_key(SignatureVerifier::built_in_key()));
}

}  // namespace
