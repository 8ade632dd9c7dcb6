#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/connect_token_check.h"
#include "server/accounts/verified_tokens.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// A remembered token is judged by the same times as a fresh check at every use: never good after its expiry or
// before its issue, whatever the cache holds; a token whose bytes differ is a new token and is checked whole.
TEST(VerifiedTokensTest, ARememberedTokenIsGoodExactlyWhenAFullCheckWouldSay) {
    QTemporaryDir folder;
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(folder.filePath("device.pem")));
    const QString actor = DeviceKey::actor_of(key.public_der());
    constexpr qint64 ISSUED = 1'800'000'000;
    const QByteArray token = ConnectToken::make(key, ISSUED, 300).toLatin1();
    ASSERT_FALSE(token.isEmpty());
    QByteArray forged = token;
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';

    VerifiedTokens cache;
    ASSERT_EQ(cache.actor_of(token, ISSUED), actor);
    struct Case {
        const char *what;
        QByteArray token;
        qint64 now;
    };
    const qint64 skew = ConnectTokenCheck::MAX_CLOCK_SKEW_SECONDS;
    const Case cases[] = {
        {"again at once", token, ISSUED},
        {"within the recheck while", token, ISSUED + VerifiedTokens::RECHECK_SECONDS - 1},
        {"after the recheck while, checked again", token, ISSUED + VerifiedTokens::RECHECK_SECONDS + 5},
        {"at the last second of its life and skew", token, ISSUED + 300 + skew - 1},
        {"once expired beyond the skew", token, ISSUED + 300 + skew},
        {"before its issue beyond the skew", token, ISSUED - skew - 1},
        {"a forged signature", forged, ISSUED},
        {"nothing", QByteArray(), ISSUED},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cache.actor_of(c.token, c.now), ConnectTokenCheck::verify(c.token, c.now)) << c.what;
    }
    // The expired one must really be refused by both, not merely agree.
    EXPECT_TRUE(cache.actor_of(token, ISSUED + 300 + skew).isEmpty());
    // Only verified tokens are kept.
    EXPECT_EQ(cache.size(), 1);
}

TEST(VerifiedTokensTest, TheCacheStaysWithinItsBound) {
    QTemporaryDir folder;
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(folder.filePath("device.pem")));
    VerifiedTokens cache;
    constexpr qint64 ISSUED = 1'800'000'000;
    // Tokens of one key differ by their times; each is a new entry.
    for (int i = 0; i < VerifiedTokens::MAX_ENTRIES + 10; ++i) {
        const QByteArray token = ConnectToken::make(key, ISSUED + i % 50, 100 + i / 50).toLatin1();
        ASSERT_FALSE(cache.actor_of(token, ISSUED + 49).isEmpty()) << i;
    }
    EXPECT_LE(cache.size(), VerifiedTokens::MAX_ENTRIES);
    EXPECT_GT(cache.size(), VerifiedTokens::MAX_ENTRIES - 20);
}

}  // namespace
}  // namespace kovrat::server
