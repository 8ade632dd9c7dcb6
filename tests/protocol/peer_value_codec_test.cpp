/*
 * Checks the codec for peer values from both ends: what numbers and lists come back as after a
 * full round trip, and which hand-built byte strings the decoder turns down. Both directions
 * answer a refusal with an empty optional, so the tests look at has_value before touching a
 * result.
 */
#include "protocol/peer_value_codec.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>

namespace kovrat {
namespace {

TEST(PeerValueCodec, EveryWholeNumberTravelsAsSixtyFourBits) {
    const std::optional<QVariant> back = PeerValueCodec::decode(*PeerValueCodec::encode(QVariantList{
        int(-5), uint(7), qint64(1) << 62, float(0.5f), QStringList{QStringLiteral("a")}}));
    ASSERT_TRUE(back.has_value());
    const QVariantList values = back->toList();
    ASSERT_EQ(values.size(), 5);
    const QList<std::pair<QVariant, int>> expected = {{qint64(-5), QMetaType::LongLong},
                                                      {qint64(7), QMetaType::LongLong},
                                                      {qint64(1) << 62, QMetaType::LongLong},
                                                      {0.5, QMetaType::Double},
                                                      {QVariantList{QStringLiteral("a")}, QMetaType::QVariantList}};
    // The type is checked apart from the value because QVariant compares numbers across types: an
    // int 7 would equal a qint64 7 and hide a lost width.
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].typeId(), expected[i].second) << i;
        EXPECT_EQ(values[i], expected[i].first) << i;
    }
    EXPECT_FALSE(PeerValueCodec::encode(QVariant(quint64(1) << 63)).has_value()) << "past the signed range";
}

TEST(PeerValueCodec, DecodingRefusesRepeatedKeysAndBadText) {
    // A map of two entries that both name "a".
    QByteArray twice("\x09\x02\x00\x00\x00", 5);
    // The literal is split before "a" because a hex escape swallows the hex digits after it, so
    // \x00a would become one byte.
    for (int i = 0; i < 2; ++i) twice.append(QByteArray("\x01\x00\x00\x00" "a" "\x02", 6));
    EXPECT_FALSE(PeerValueCodec::decode(twice).has_value());
    EXPECT_FALSE(PeerValueCodec::decode(QByteArray("\x01\x02\x00\x00\x00\xc3\x28", 7)).has_value()) << "bad UTF-8";
    EXPECT_FALSE(PeerValueCodec::decode(QByteArray("\x08\xff\xff\xff\xff", 5)).has_value()) << "count past the end";
    QByteArray nested;
    for (int i = 0; i < 100000; ++i) nested.append(QByteArray("\x08\x01\x00\x00\x00", 5));
    EXPECT_FALSE(PeerValueCodec::decode(nested).has_value()) << "nesting past the limit";
}

}  // namespace
}  // namespace kovrat
