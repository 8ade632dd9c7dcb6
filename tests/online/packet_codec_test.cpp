/*
 * Exercises PacketCodec in both directions: a message map becomes typed bytes, is compressed and,
 * past one packet, split into numbered fragments, which a second codec puts back together. Noise
 * payloads resist compression, so the tests steer the packet count through the payload size. Time
 * is an argument of receive() and expire(), so expiry and forgetting are tested with plain numbers
 * instead of waiting. An empty result from receive() can mean refused or not yet complete, so
 * pending_count() and remembered_count() tell the cases apart.
 */
#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "online/peer/packet_codec.h"
#include "protocol/peer_value_codec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace kovrat {
namespace {

const QString ALICE = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString BOB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// The same size and seed give the same bytes, so a test can rebuild an expected message instead of
// keeping it.
QByteArray noise(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) byte = char(random.bounded(256));
    return bytes;
}

// Same type and value at every depth, key order included: QVariant's own == takes 1 and 1.0 as equal.
bool same(const QVariant &a, const QVariant &b) {
    if (a.typeId() != b.typeId()) return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i])) return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // Equal key lists mean that y.value() below finds each key, so a missing key cannot pass
        // as a default value.
        if (x.keys() != y.keys()) return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!same(it.value(), y.value(it.key()))) return false;
        }
        return true;
    }
    if (a.typeId() == qMetaTypeId<OrderedRecord>()) {
        const OrderedRecord x = a.value<OrderedRecord>();
        const OrderedRecord y = b.value<OrderedRecord>();
        // The keys are compared as a sequence, so the same entries in another order count as
        // different.
        if (x.keys() != y.keys()) return false;
        for (const auto &[key, value] : x) {
            if (!same(value, y.value(key))) return false;
        }
        return true;
    }
    if (a.typeId() == qMetaTypeId<Vec2>()) {
        const Vec2 x = a.value<Vec2>();
        const Vec2 y = b.value<Vec2>();
        // Floats are compared with no tolerance, so rounding on the way shows up as a difference.
        return x.x == y.x && x.y == y.y;
    }
    // Plain values end here, where == can no longer mix types because the type ids already match.
    return a == b;
}

QVariantMap blob_message(int size, quint32 seed = 7) {
    return {{QStringLiteral("type"), QStringLiteral("blob")}, {QStringLiteral("data"), noise(size, seed)}};
}

// A message of random bytes whose compressed form has exactly `target` bytes (noise compresses to a stored
// stream that grows by one byte a byte).
QVariantMap message_compressing_to(int target) {
    // The encoding and the zlib framing add bytes of their own, so the fitting payload is a little
    // smaller than target; the search covers target - 64 to target + 63.
    for (int size = target - 64; size < target + 64; ++size) {
        const QVariantMap message = blob_message(size);
        if (PacketCodec::compress(*PeerValueCodec::encode(message)).size() == target) return message;
    }
    // An empty map means that no size matched; callers assert on it before use.
    return {};
}

TEST(PacketCodec, PacketSizesByStreamSize) {
    struct Case {
        int stream;
        int packets;
        int first;
        int last;
    };
    // A fragment has 1100 - 16 = 1084 bytes of stream after its header. For 1101 bytes the first
    // takes 1084 and the last 17, while 2168 = 2 * 1084 fills two exactly. 33024 is 30 * 1084 +
    // 504, hence 31 packets, and one byte more is refused with an empty list.
    const std::vector<Case> cases = {
        {1, 1, 1, 1},
        {1100, 1, 1100, 1100},
        {1101, 2, 1100, 16 + 17},
        {2168, 2, 1100, 1100},
        {2169, 3, 1100, 16 + 1},
        {33024, 31, 1100, 16 + 504},
        {33025, 0, 0, 0},
    };
    // One codec serves the whole table, so the serial runs on from case to case and is compared
    // with its value just before each split.
    PacketCodec codec;
    for (const Case &c : cases) {
        const QByteArray stream = noise(c.stream, quint32(c.stream));
        const quint32 serial_before = codec.serial();
        const QList<QByteArray> packets = codec.split(stream);
        ASSERT_EQ(packets.size(), c.packets) << c.stream;
        if (packets.isEmpty()) continue;
        EXPECT_EQ(packets.first().size(), c.first) << c.stream;
        EXPECT_EQ(packets.last().size(), c.last) << c.stream;
        if (c.packets == 1) {
            EXPECT_EQ(packets.first(), stream);
            EXPECT_EQ(codec.serial(), serial_before) << "a whole packet leaves the serial alone";
            continue;
        }
        EXPECT_EQ(codec.serial(), serial_before + 1);
        QByteArray joined;
        for (int index = 0; index < packets.size(); ++index) {
            const QByteArray &packet = packets[index];
            const QByteArray header = packet.left(PacketCodec::HEADER);
            // The expected header is built by hand to pin the wire layout: 4 bytes of magic, then
            // serial (4), index (2), packet count (2) and stream length (4), integers low byte
            // first.
            QByteArray expected("KVF2", 4);
            for (quint32 value : {codec.serial()}) {
                for (int shift = 0; shift < 32; shift += 8) expected.append(char((value >> shift) & 0xff));
            }
            expected.append(char(index & 0xff)).append(char(index >> 8));
            expected.append(char(c.packets & 0xff)).append(char(c.packets >> 8));
            // This is the length of the whole stream, not of the fragment's own piece, so the
            // index is the only field that differs between fragments of one message.
            for (int shift = 0; shift < 32; shift += 8) expected.append(char((quint32(c.stream) >> shift) & 0xff));
            EXPECT_EQ(header, expected) << c.stream << " index " << index;
            joined.append(packet.mid(PacketCodec::HEADER));
        }
        EXPECT_EQ(joined, stream);
    }
}

TEST(PacketCodec, WholeOrFragmentedAtTheCompressedBoundary) {
    PacketCodec codec;
    const QVariantMap exact = message_compressing_to(1100);
    ASSERT_FALSE(exact.isEmpty());
    const QList<QByteArray> whole = codec.encode(exact);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first().size(), 1100);
    // The low four bits of a zlib stream's first byte name the method, 8 for deflate. A fragment
    // starts with 'K', 0x4b, whose low bits are 11, so the first byte already tells the two forms
    // apart.
    EXPECT_EQ(quint8(whole.first()[0]) & 0x0f, 8) << "a whole packet is the zlib stream alone";

    const QVariantMap over = message_compressing_to(1101);
    ASSERT_FALSE(over.isEmpty());
    const QList<QByteArray> fragments = codec.encode(over);
    ASSERT_EQ(fragments.size(), 2);
    EXPECT_EQ(fragments[0].size(), 1100);
    EXPECT_EQ(fragments[1].size(), 33);
    EXPECT_EQ(codec.serial(), 1u) << "the first fragmented message carries serial 1";

    PacketCodec receiver;
    EXPECT_TRUE(same(receiver.receive(ALICE, whole.first(), 0), exact));
    // The last fragment goes in first: the receiver has to hold it and return nothing until index
    // 0 arrives.
    EXPECT_TRUE(receiver.receive(ALICE, fragments[1], 0).isEmpty());
    EXPECT_TRUE(same(receiver.receive(ALICE, fragments[0], 0), over));
}

TEST(PacketCodec, EncodedSizeAndKeyLimits) {
    PacketCodec codec;
    // The encoded size with no payload. A payload byte adds one encoded byte, so the cap minus
    // this overhead is the largest blob that still fits, which the next assertion confirms.
    const int overhead = int(PeerValueCodec::encode(blob_message(0))->size());
    const QVariantMap largest = blob_message(PacketCodec::MAX_MESSAGE - overhead);
    ASSERT_EQ(PeerValueCodec::encode(largest)->size(), PacketCodec::MAX_MESSAGE);
    const QList<QByteArray> packets = codec.encode(largest);
    ASSERT_EQ(packets.size(), 31) << "32768 noise bytes compress to just over 30 chunks";
    PacketCodec receiver;
    QVariantMap received;
    // The message comes back from the call that completes it, here the last one, so overwriting
    // the result leaves the whole message.
    for (const QByteArray &packet : packets) received = receiver.receive(ALICE, packet, 0);
    EXPECT_TRUE(same(received, largest));

    EXPECT_TRUE(codec.encode(blob_message(PacketCodec::MAX_MESSAGE - overhead + 1)).isEmpty());

    QVariantMap keys{{QStringLiteral("type"), QStringLiteral("k")}};
    // Counting from 1 leaves room for the type key: 23 numbered keys plus type make the 24
    // allowed.
    for (int i = 1; i < PacketCodec::MAX_KEYS; ++i) keys.insert(QStringLiteral("k%1").arg(i), i);
    EXPECT_EQ(codec.encode(keys).size(), 1);
    keys.insert(QStringLiteral("one_more"), true);
    EXPECT_TRUE(codec.encode(keys).isEmpty()) << "25 top-level keys";
    // encode() refuses this map, so the stream is made from the lower-level steps to reach the
    // receiver's own key check.
    const QByteArray stream = PacketCodec::compress(*PeerValueCodec::encode(keys));
    EXPECT_TRUE(receiver.receive(ALICE, stream, 0).isEmpty()) << "a received whole message of 25 keys";

    // A stream that inflates past the cap is refused, however small it is.
    const QByteArray bomb = PacketCodec::compress(QByteArray(PacketCodec::MAX_MESSAGE + 1, '\0'));
    // The zeros shrink to fit one packet, so the packet limit does not stop them and the refusal
    // has to come from the inflated size.
    ASSERT_LE(bomb.size(), PacketCodec::MAX_PACKET);
    EXPECT_TRUE(PacketCodec::decompress(bomb).isEmpty());
    // Exactly at the cap still inflates: the limit is inclusive.
    EXPECT_EQ(PacketCodec::decompress(PacketCodec::compress(QByteArray(PacketCodec::MAX_MESSAGE, 'x'))).size(),
              PacketCodec::MAX_MESSAGE);
}

TEST(PacketCodec, RefusesWhatIsNotAMessage) {
    PacketCodec codec;
    const auto stream_of = [](const QVariant &value) { return PacketCodec::compress(*PeerValueCodec::encode(value)); };
    const QVariantMap valid{{QStringLiteral("type"), QStringLiteral("ok")}};
    // Starts as a good stream and gains one byte, so that byte is the only reason to refuse it.
    QByteArray trailing = stream_of(valid);
    trailing.append('\0');
    QByteArray bad_check = stream_of(valid);
    // zlib's first two bytes, read as one big-endian number, must be divisible by 31. Flipping the
    // lowest bit moves the number by one and breaks that.
    bad_check[1] = char(bad_check[1] ^ 1);
    QByteArray four_magic("KVF2", 4);
    // The short frames stop before a usable header: magic and eleven bytes make 15, one less than
    // the 16 needed. The list and the two maps decode well but are not messages, which need a map
    // with a string under type.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", {}},
        {"three bytes", QByteArray("\x78\x9c\x03", 3)},
        {"magic alone", four_magic},
        {"magic and eleven bytes", four_magic + QByteArray(11, '\0')},
        {"over 1100 bytes", QByteArray(1101, 'x')},
        {"a list", stream_of(QVariantList{QStringLiteral("type")})},
        {"a numeric type", stream_of(QVariantMap{{QStringLiteral("type"), 3}})},
        {"no type", stream_of(QVariantMap{{QStringLiteral("kind"), QStringLiteral("x")}})},
        {"bytes after the stream", trailing},
        {"header check broken", bad_check},
        {"not typed bytes", PacketCodec::compress(QByteArray("\x09\x01\x00\x00\x00", 5))},
        {"an unknown tag", PacketCodec::compress(QByteArray("\x42\x00\x00\x00\x00", 5))},
    };
    for (const auto &[name, frame] : cases) {
        EXPECT_TRUE(codec.receive(ALICE, frame, 0).isEmpty()) << name;
    }
    // The same codec still takes the good frame after the refusals, so none of them left it in a
    // state that blocks the sender.
    EXPECT_EQ(codec.receive(ALICE, stream_of(valid), 0), valid);

    // Objects and values outside the set never encode.
    QObject object;
    EXPECT_TRUE(codec.encode({{QStringLiteral("type"), QStringLiteral("o")},
                              {QStringLiteral("o"), QVariant::fromValue(&object)}})
                    .isEmpty());
    // A default QVariant holds no value, and one such entry makes the whole message fail instead
    // of being left out.
    EXPECT_TRUE(codec.encode({{QStringLiteral("type"), QStringLiteral("n")}, {QStringLiteral("n"), QVariant()}})
                    .isEmpty());
    QVariant deep = QVariantList{};
    // The empty list is the first level and the loop wraps it MAX_DEPTH + 1 times, which makes
    // MAX_DEPTH + 2 nested lists inside the message map.
    for (int i = 0; i < PeerValueCodec::MAX_DEPTH + 1; ++i) deep = QVariantList{deep};
    EXPECT_TRUE(codec.encode({{QStringLiteral("type"), QStringLiteral("d")}, {QStringLiteral("d"), deep}}).isEmpty());
}

// Random messages of every value type, fragmented, arrive shuffled and with repeats; each completes exactly
// when its last missing fragment arrives and equals what was sent, types and key order included.
TEST(PacketCodec, ShuffledAndRepeatedFragmentsRoundTrip) {
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(21012026);
    PacketCodec sender;
    PacketCodec receiver;
    for (int round = 0; round < 40; ++round) {
        OrderedRecord record;
        // The keys go in out of alphabetical order, so a record rebuilt in sorted order would fail
        // same().
        record.insert(QStringLiteral("zeta"), qint64(random()) << 20);
        record.insert(QStringLiteral("alpha"), double(random()) / 7.0);
        record.insert(QStringLiteral("mid"), Vec2(float(random() % 100) / 3.0f, -0.5f).to_variant());
        // Some values catch a lossy codec: -9007199254740993 is -(2^53 + 1), which a double cannot
        // hold, and 1.0 must come back as a double, not an integer. At least 1500 noise bytes push
        // the message past one packet.
        const QVariantMap message{
            {QStringLiteral("type"), QStringLiteral("state")},
            {QStringLiteral("whole"), qint64(-9007199254740993LL)},
            {QStringLiteral("real"), 1.0},
            {QStringLiteral("flag"), round % 2 == 0},
            {QStringLiteral("text"), QStringLiteral("Şampiyon ğüİı %1").arg(round)},
            {QStringLiteral("record"), QVariant::fromValue(record)},
            {QStringLiteral("list"), QVariantList{qint64(1), 2.5, QStringLiteral("x"), QVariantMap{{"k", QByteArray("v")}}}},
            {QStringLiteral("noise"), noise(1500 + int(random() % 28000), random())},
        };
        QList<QByteArray> packets = sender.encode(message);
        ASSERT_GE(packets.size(), 2) << round;
        QList<int> order;
        // Each index goes in once and, about one time in three, a second time; -1 fills the other
        // slots until removeAll() drops them. Three packets might give 0, -1, 1, 1, 2, -1 and so
        // 0, 1, 1, 2.
        for (int i = 0; i < packets.size(); ++i) order << i << (random() % 3 == 0 ? i : -1);
        order.removeAll(-1);
        std::shuffle(order.begin(), order.end(), random);
        QSet<int> seen;
        for (int index : order) {
            seen.insert(index);
            // The clock moves 10 ms a round and ends at 390, so expiry plays no part.
            const QVariantMap result = receiver.receive(ALICE, packets[index], round * 10);
            if (seen.size() < packets.size()) {
                ASSERT_TRUE(result.isEmpty()) << round;
            } else {
                ASSERT_TRUE(same(result, message)) << round;
                // Repeats left in the order are not sent: after completion they would return an
                // empty map, not the message.
                break;
            }
        }
        EXPECT_EQ(receiver.pending_count(), 0) << round;
    }
}

// GoogleTest builds a new fixture for each test, so both codecs start empty and the sender's first
// fragmented message gets serial 1.
class FragmentTest : public ::testing::Test {
protected:
    // The fragments of a message of `size` noise bytes (1500: two fragments).
    QList<QByteArray> fragments(int size = 1500) {
        // The seed follows the serial, so consecutive messages of one size carry different bytes
        // and a mix-up between them would show.
        const QList<QByteArray> packets = sender.encode(blob_message(size, sender.serial() + 1));
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns one.
        EXPECT_GE(packets.size(), 2);
        return packets;
    }

    PacketCodec sender;
    PacketCodec receiver;
};

TEST_F(FragmentTest, ConflictingRepeatDiscardsAndCompletedKeysAreRemembered) {
    QList<QByteArray> packets = fragments();
    QByteArray other = packets[0];
    // Only the first byte after the header changes, so the header still matches the held fragment
    // and the content alone conflicts.
    other[PacketCodec::HEADER] = char(other[PacketCodec::HEADER] ^ 0x55);
    EXPECT_TRUE(receiver.receive(ALICE, packets[0], 0).isEmpty());
    EXPECT_TRUE(receiver.receive(ALICE, packets[0], 0).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 1) << "an identical repeat changes nothing";
    EXPECT_TRUE(receiver.receive(ALICE, other, 0).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 0) << "other bytes for a held index discard the message";
    // The full, unaltered set is sent again: a discard that merely dropped the held fragments
    // would let it complete here.
    for (const QByteArray &packet : packets) EXPECT_TRUE(receiver.receive(ALICE, packet, 100).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 0) << "the discarded key stays remembered";

    const QList<QByteArray> next = fragments();
    QVariantMap done;
    for (const QByteArray &packet : next) done = receiver.receive(ALICE, packet, 1000);
    ASSERT_FALSE(done.isEmpty());
    // The message completed at 1000, so 6999 is 5999 ms later and still refused, while 7000 is
    // exactly 6000 ms later and starts a new reassembly.
    EXPECT_TRUE(receiver.receive(ALICE, next[0], 6999).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 0) << "a fragment of a message completed under 6000 ms ago";
    EXPECT_TRUE(receiver.receive(ALICE, next[0], 7000).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 1) << "the key is forgotten after 6000 ms";

    // A mismatching header for a held serial discards the message too.
    receiver.clear();
    const QList<QByteArray> first = fragments(3000);
    const QList<QByteArray> longer = fragments(5000);
    QByteArray forged = longer[0];
    // Bytes 4 to 7 are the serial. The forged fragment now claims the serial of first, but keeps
    // the packet count and stream length of a longer message.
    forged.replace(4, 4, first[0].mid(4, 4));
    EXPECT_TRUE(receiver.receive(ALICE, first[0], 0).isEmpty());
    EXPECT_TRUE(receiver.receive(ALICE, forged, 0).isEmpty());
    EXPECT_EQ(receiver.pending_count(), 0);
}

TEST_F(FragmentTest, UnfinishedMessagesExpireAndRestartFromScratch) {
    const QList<QByteArray> packets = fragments(5000);
    ASSERT_GE(packets.size(), 3);
    receiver.receive(ALICE, packets[0], 0);
    // A later fragment does not renew the deadline: expire(3000) drops the message 3000 ms after
    // its first fragment, though the second came 1 ms before.
    receiver.receive(ALICE, packets[1], 2999);
    EXPECT_EQ(receiver.pending_count(), 1);
    receiver.expire(3000);
    EXPECT_EQ(receiver.pending_count(), 0);
    EXPECT_EQ(receiver.remembered_count(), 0) << "an expired reassembly is not remembered";
    QVariantMap result;
    // The same serial is taken up again and collects from index 2 on, so fragments 0 and 1 must
    // both be sent again to complete it.
    for (int i = 2; i < packets.size(); ++i) result = receiver.receive(ALICE, packets[i], 3001);
    EXPECT_TRUE(result.isEmpty()) << "the fragments before expiry are gone";
    result = receiver.receive(ALICE, packets[0], 3002);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(receiver.receive(ALICE, packets[1], 3003).isEmpty());
}

TEST_F(FragmentTest, SendersAreKeptApartAndCapped) {
    // The same serial from two senders never mixes.
    PacketCodec other_sender;
    const QList<QByteArray> from_alice = fragments();
    const QList<QByteArray> from_bob = other_sender.encode(blob_message(1500, 99));
    // Each codec sent its first fragmented message, so the serials clash, which the rest of this
    // part depends on.
    ASSERT_EQ(from_alice[0].mid(4, 4), from_bob[0].mid(4, 4));
    receiver.receive(ALICE, from_alice[0], 0);
    receiver.receive(BOB, from_bob[0], 0);
    EXPECT_TRUE(same(receiver.receive(BOB, from_bob[1], 0), blob_message(1500, 99)));
    EXPECT_FALSE(receiver.receive(ALICE, from_alice[1], 0).isEmpty());

    // Four unfinished messages of one sender hold off its fifth until one completes.
    QList<QList<QByteArray>> held;
    // Only one of the two fragments goes in, so each message keeps its slot. The time stays 10, so
    // no slot comes free by expiry.
    for (int i = 0; i < PacketCodec::MAX_PER_SENDER; ++i) {
        held.append(fragments());
        receiver.receive(ALICE, held.last()[0], 10);
    }
    const QList<QByteArray> fifth = fragments();
    EXPECT_TRUE(receiver.receive(ALICE, fifth[0], 10).isEmpty());
    EXPECT_TRUE(receiver.receive(ALICE, fifth[1], 10).isEmpty());
    EXPECT_EQ(receiver.pending_count(), PacketCodec::MAX_PER_SENDER) << "the fifth's fragments are dropped";
    const QList<QByteArray> of_bob = other_sender.encode(blob_message(1500, 5));
    receiver.receive(BOB, of_bob[0], 10);
    EXPECT_EQ(receiver.pending_count(), PacketCodec::MAX_PER_SENDER + 1) << "another sender is not held off";
    // Finishing the first held message frees a slot. The fifth was dropped without being
    // remembered, so its fragments are accepted when sent again.
    EXPECT_FALSE(receiver.receive(ALICE, held[0][1], 10).isEmpty());
    receiver.receive(ALICE, fifth[0], 10);
    EXPECT_FALSE(receiver.receive(ALICE, fifth[1], 10).isEmpty()) << "a slot came free";

    // All senders together hold at most 48.
    receiver.clear();
    // i / 4 gives a sender id at most four messages, so the cap per sender refuses nothing here: 0
    // to 47 fill twelve senders, and 48 and 49 come from a thirteenth with nothing pending. Only
    // the total cap can refuse them.
    for (int i = 0; i < PacketCodec::MAX_PENDING + 2; ++i) {
        receiver.receive(QStringLiteral("%1").arg(i / 4, 32, 10, QLatin1Char('0')), fragments()[0], 20);
    }
    EXPECT_EQ(receiver.pending_count(), PacketCodec::MAX_PENDING);
}

TEST_F(FragmentTest, ForgettingASenderAcceptsItsSerialsAgain) {
    const QList<QByteArray> packets = fragments();
    QVariantMap done;
    for (const QByteArray &packet : packets) done = receiver.receive(ALICE, packet, 0);
    ASSERT_FALSE(done.isEmpty());
    const QList<QByteArray> of_bob = PacketCodec().encode(blob_message(3000, 3));
    for (const QByteArray &packet : of_bob) receiver.receive(BOB, packet, 0);
    // Left unfinished, so forget_sender() has a pending message to drop as well as a remembered
    // key.
    receiver.receive(ALICE, fragments()[0], 0);
    ASSERT_EQ(receiver.remembered_count(), 2);
    receiver.forget_sender(ALICE);
    EXPECT_EQ(receiver.pending_count(), 0);
    EXPECT_EQ(receiver.remembered_count(), 1) << "the other sender's keys stay";
    for (const QByteArray &packet : packets) done = receiver.receive(ALICE, packet, 1);
    EXPECT_FALSE(done.isEmpty());

    // Past 512 remembered keys the oldest goes first.
    receiver.clear();
    QList<QByteArray> first;
    // The bound is inclusive, so 513 messages complete. Their content is the same, but each takes
    // a new serial and so a new key.
    for (int i = 0; i <= PacketCodec::MAX_COMPLETED; ++i) {
        const QList<QByteArray> message = sender.encode(blob_message(1200, 1));
        if (i == 0) first = message;
        // The time stays 0, so a key leaves the memory by being pushed out, not by age.
        for (const QByteArray &packet : message) receiver.receive(ALICE, packet, 0);
    }
    EXPECT_EQ(receiver.remembered_count(), PacketCodec::MAX_COMPLETED);
    receiver.receive(ALICE, first[0], 0);
    EXPECT_EQ(receiver.pending_count(), 1) << "the oldest key was pushed out";
}

}  // namespace
}  // namespace kovrat
