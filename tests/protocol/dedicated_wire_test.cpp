#include "protocol/dedicated_wire.h"
#include "protocol/snapshot_packer.h"

#include "core/base/ordered_record.h"
#include "core/sim/match_simulation.h"
#include "core/sim/vec2.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kovrat;

namespace {

QByteArray text_of_length(int total) {
    // {"type":"t","p":"xxx..."} padded to exactly `total` bytes.
    const QByteArray head = R"({"type":"t","p":")";
    const QByteArray tail = R"("})";
    // Strings stop at 4096 characters: pad with several members.
    QByteArray text = "{\"type\":\"t\"";
    int index = 0;
    while (text.size() + 1 < total) {
        const int room = total - int(text.size()) - 1;  // the closing brace
        const QByteArray key = ",\"k" + QByteArray::number(index++) + "\":\"";
        const int pad = std::min(4000, room - int(key.size()) - 1);
        if (pad < 0) break;
        text += key + QByteArray(pad, 'a') + "\"";
    }
    text += "}";
    return text;
}

QByteArray nested(int depth) {
    // The innermost value at `depth`: each array one level deeper than its container.
    QByteArray value = "1";
    for (int level = 1; level < depth; ++level) value = "[" + value + "]";
    return "{\"type\":\"t\",\"v\":" + value + "}";
}

QByteArray frame(quint32 announced, const QByteArray &payload) {
    QByteArray out;
    for (quint32 v : {DedicatedWire::SNAPSHOT_MAGIC, announced}) {
        for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xff));
    }
    uLongf bound = compressBound(uLong(payload.size()));
    QByteArray packed(qsizetype(bound), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &bound, reinterpret_cast<const Bytef *>(payload.constData()),
              uLong(payload.size()), 6);
    packed.truncate(qsizetype(bound));
    return out + packed;
}

QByteArray snapshot_text(int total, const QByteArray &type = "snapshot") {
    QByteArray text = "{\"type\":\"" + type + "\",\"state\":{\"pad\":\"";
    const QByteArray tail = "\"}}";
    text += QByteArray(total - int(text.size()) - int(tail.size()), 'z') + tail;
    return text;
}

}  // namespace

struct DecodeCase {
    const char *name;
    QByteArray text;
    bool accepted;
};

TEST(DedicatedWire, DecodeBoundaryTable) {
    const QByteArray key128(128, 'k');
    const QByteArray key129(129, 'k');
    auto members = [](int count) {
        QByteArray text = "{\"type\":\"t\"";
        for (int i = 1; i < count; ++i) text += ",\"m" + QByteArray::number(i) + "\":0";
        return text + "}";
    };
    auto elements = [](int count) {
        QByteArray list;
        for (int i = 0; i < count; ++i) list += (i ? ",0" : "0");
        return "{\"type\":\"t\",\"a\":[" + list + "]}";
    };
    const std::vector<DecodeCase> cases = {
        {"32768 bytes", text_of_length(32768), true},
        {"32769 bytes", text_of_length(32769), false},
        {"depth 12", nested(12), true},
        {"depth 13", nested(13), false},
        {"128 members", members(128), true},
        {"129 members", members(129), false},
        {"128 elements", elements(128), true},
        {"129 elements", elements(129), false},
        {"key of 128", "{\"type\":\"t\",\"" + key128 + "\":1}", true},
        {"key of 129", "{\"type\":\"t\",\"" + key129 + "\":1}", false},
        {"string of 4096", "{\"type\":\"" + QByteArray(4096, 's') + "\"}", true},
        {"string of 4097 deep in a snapshot", "{\"type\":\"snapshot\",\"state\":{\"a\":[\"" + QByteArray(4097, 's') + "\"]}}", false},
        {"4096 two-byte characters", "{\"type\":\"" + QString(4096, QChar(0x00e7)).toUtf8() + "\"}", true},
        {"vector", R"({"type":"t","v":{"$v2":[1.5,2]}})", true},
        {"vector with a second member", R"({"type":"t","v":{"$v2":[1,2],"x":1}})", false},
        {"vector of three", R"({"type":"t","v":{"$v2":[1,2,3]}})", false},
        {"vector with a string", R"({"type":"t","v":{"$v2":[1,"2"]}})", false},
        {"vector beyond 32-bit reals", R"({"type":"t","v":{"$v2":[1,1e39]}})", false},
        {"overflowing literal", R"({"type":"t","n":1e999})", false},
        {"top-level array", R"([{"type":"t"}])", false},
        {"no type", R"({"kind":"t"})", false},
        {"numeric type", R"({"type":3})", false},
        {"not JSON", "{\"type\":", false},
        {"spaces around", " \t\r\n{ \"type\" : \"t\" , \"a\" : [ 1 , 2 ] }\n", true},
        {"trailing comma", R"({"type":"t","a":[1,2,],})", false},
        {"leading zero", R"({"type":"t","n":012})", false},
        {"bare fraction", R"({"type":"t","n":.5})", false},
        {"text after the object", R"({"type":"t"} {})", false},
        {"invalid UTF-8", QByteArray("{\"type\":\"\xff\"}"), false},
        {"overlong UTF-8", QByteArray("{\"type\":\"\xc0\xaf\"}"), false},
        {"escaped pair", R"({"type":"\ud83d\ude00"})", true},
        {"vector key twice", R"({"type":"t","v":{"$v2":[1,2],"$v2":[3,4]}})", false},
        {"control character raw", QByteArray("{\"type\":\"a\x01\"}"), false},
        {"empty", "", false},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(!DedicatedWire::decode(c.text).isEmpty(), c.accepted) << c.name;
    }
}

TEST(DedicatedWire, NumberRuleAndVectors) {
    const QVariantMap message = DedicatedWire::decode(
        R"({"type":"pong","at":1234.0,"r":2.5,"big":3000000000,"low":-2147483648,"edge":-2147483647,"max":2147483647,"v":{"$v2":[1.5,2]}})");
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(message.value("at").typeId(), QMetaType::Int);
    EXPECT_EQ(message.value("at").toInt(), 1234);
    EXPECT_EQ(message.value("r").typeId(), QMetaType::Double);
    EXPECT_EQ(message.value("big").typeId(), QMetaType::Double);
    EXPECT_EQ(message.value("low").typeId(), QMetaType::Double);
    EXPECT_EQ(message.value("edge").typeId(), QMetaType::Int);
    EXPECT_EQ(message.value("edge").toInt(), -2147483647);
    EXPECT_EQ(message.value("max").toInt(), 2147483647);
    ASSERT_EQ(message.value("v").metaType(), QMetaType::fromType<Vec2>());
    EXPECT_EQ(message.value("v").value<Vec2>(), Vec2(1.5f, 2.0f));
}

TEST(DedicatedWire, EncodeRoundTripsAndRefusesOversize) {
    const QVariantMap message{{"type", "input"},
                              {"move", QVariant::fromValue(Vec2(0.25f, -1.0f))},
                              {"list", QVariantList{1, 2.5, true, QVariant::fromValue(nullptr), "x"}},
                              {"nested", QVariantMap{{"a", QVariantMap{{"b", 3}}}}},
                              {"text", QString::fromUtf8("\"q\" \\ \n\t\x01 çğ 😀")},
                              {"real", 0.1},
                              {"tiny", 5e-324}};
    const QVariantMap back = DedicatedWire::decode(DedicatedWire::encode(message));
    EXPECT_EQ(back.value("move").value<Vec2>(), Vec2(0.25f, -1.0f));
    EXPECT_EQ(back.value("list").toList().at(1).toDouble(), 2.5);
    EXPECT_EQ(back.value("nested").toMap().value("a").toMap().value("b").toInt(), 3);
    EXPECT_EQ(back.value("text"), message.value("text"));
    EXPECT_EQ(back.value("real").toDouble(), 0.1);
    EXPECT_EQ(back.value("tiny").toDouble(), 5e-324);

    // Exactly 32768 bytes of text encode; one more is refused.
    const QVariantMap fits = DedicatedWire::decode(text_of_length(32768));
    ASSERT_FALSE(fits.isEmpty());
    EXPECT_EQ(DedicatedWire::encode(fits).size(), 32768);
    QVariantMap over = fits;
    over.insert("z", "");  // adds ,"z":"" = 7 bytes
    EXPECT_TRUE(DedicatedWire::encode(over).isEmpty());
}

TEST(DedicatedWire, CompactFrameTable) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool enabled;
        bool accepted;
    };
    const QByteArray exact512 = snapshot_text(512);
    QByteArray cut = frame(600, snapshot_text(599));
    const std::vector<Case> cases = {
        {"announces 512 and inflates to 512", frame(512, exact512), true, true},
        {"announces 511", frame(511, snapshot_text(511)), true, false},
        {"announces 32769", frame(32769, exact512), true, false},
        {"inflates to fewer bytes than announced", cut, true, false},
        {"inflates to more bytes than announced", frame(512, snapshot_text(513)), true, false},
        {"before the agreement", frame(512, exact512), false, false},
        {"another type", frame(512, snapshot_text(512, "rooms")), true, false},
        {"14 bytes", frame(512, exact512).left(14), true, false},
        {"garbage stream", frame(512, exact512).left(8) + QByteArray(40, 'x'), true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(!DedicatedWire::decode_from_server(c.bytes, c.enabled).isEmpty(), c.accepted) << c.name;
    }
    // A short plain message is never mistaken for a frame.
    EXPECT_FALSE(DedicatedWire::decode_from_server(R"({"type":"x"})", true).isEmpty());
}

TEST(DedicatedWire, CompactSnapshotPaysOrStaysText) {
    // Highly repetitive: compresses far below the text.
    const QByteArray big = snapshot_text(4000);
    const QByteArray packed = DedicatedWire::compact_snapshot(big);
    ASSERT_LT(packed.size(), big.size() - DedicatedWire::COMPACT_SAVING);
    const QVariantMap back = DedicatedWire::decode_from_server(packed, true);
    EXPECT_EQ(back, DedicatedWire::decode(big));

    // Under 512 bytes it is never framed; incompressible text is sent as it stands.
    EXPECT_EQ(DedicatedWire::compact_snapshot(snapshot_text(511)), snapshot_text(511));
    // Whatever the text, a frame is used only when it is more than 72 bytes smaller; otherwise the text goes.
    quint32 seed = 7;
    for (int alphabet : {2, 16, 64, 90}) {
        QByteArray text = "{\"type\":\"snapshot\",\"state\":{\"pad\":\"";
        while (text.size() < 597) {
            seed = seed * 1103515245u + 12345u;
            text.append(char('0' + int((seed >> 16) % quint32(alphabet)) % 75));
        }
        text.replace('\\', 'q');
        text += "\"}}";
        const QByteArray sent = DedicatedWire::compact_snapshot(text);
        if (sent != text) {
            EXPECT_LT(sent.size() + DedicatedWire::COMPACT_SAVING, text.size()) << alphabet;
            EXPECT_EQ(DedicatedWire::decode_from_server(sent, true), DedicatedWire::decode(text)) << alphabet;
        }
    }
}

namespace kovrat {
namespace {

// Vector components go out as the shortest digits of their 32-bit value and read back bit for bit, whatever
// the float (a sweep over bit patterns, exponents of every size included, and the one float whose shortest
// digits read through a double land on its neighbour).
TEST(DedicatedWire, VectorComponentsReadBackToTheSameFloat) {
    EXPECT_EQ(DedicatedWire::encode({{"type", "x"}, {"v", QVariant::fromValue(Vec2(0.1f, -2.5f))}}),
              R"({"type":"x","v":{"$v2":[0.1,-2.5]}})");
    const Vec2 twice(0x1.5c87fap-84f, -0x1.5c87fap-84f);
    const QByteArray twice_text = DedicatedWire::encode({{"type", "x"}, {"v", QVariant::fromValue(twice)}});
    EXPECT_FALSE(twice_text.contains("7.038531e-26")) << "those digits read back as another float";
    const Vec2 twice_back = DedicatedWire::decode(twice_text).value("v").value<Vec2>();
    EXPECT_EQ(std::memcmp(&twice_back.x, &twice.x, 4), 0) << twice_text.toStdString();
    EXPECT_EQ(std::memcmp(&twice_back.y, &twice.y, 4), 0) << twice_text.toStdString();
    quint32 bits = 12345;
    int checked = 0;
    while (checked < 20000) {
        bits = bits * 1664525u + 1013904223u;
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        checked += 1;
        const Vec2 sent(x, -x / 3.0f);
        const QVariant back = DedicatedWire::decode(DedicatedWire::encode({{"type", "x"}, {"v", QVariant::fromValue(sent)}})).value("v");
        ASSERT_EQ(back.metaType(), QMetaType::fromType<Vec2>()) << x;
        const Vec2 got = back.value<Vec2>();
        ASSERT_EQ(std::memcmp(&got.x, &sent.x, 4), 0) << x;
        ASSERT_EQ(std::memcmp(&got.y, &sent.y, 4), 0) << sent.y;
    }
}

// The server keeps one packer for all its frames: each frame stands alone (the compressor starts afresh), so
// a client decodes any of them whatever came before, and the rule of when a frame pays is the codec's.
TEST(SnapshotPackerTest, OnePackerMakesFramesThatEachDecodeAlone) {
    SnapshotPacker packer;
    const QList<QByteArray> texts{snapshot_text(4000), snapshot_text(900), snapshot_text(511), snapshot_text(3000),
                                  snapshot_text(600)};
    for (const QByteArray &text : texts) {
        const QByteArray frame = packer.pack(text);
        EXPECT_EQ(frame, DedicatedWire::compact_snapshot(text)) << text.size();
        ASSERT_FALSE(DedicatedWire::decode(text).isEmpty());
        EXPECT_EQ(DedicatedWire::decode_from_server(frame, true), DedicatedWire::decode(text)) << text.size();
    }
    EXPECT_EQ(packer.pack(snapshot_text(511)), snapshot_text(511));
    EXPECT_EQ(packer.pack(QByteArray(40000, 'x')), QByteArray(40000, 'x')) << "past the frame's limit";
}

// The frames' Huffman code is made for snapshot texts, but every byte value, match length and distance must still
// have a word in it: a text of all 256 byte values, with repeats of every length at distances up to the wire's
// whole limit, comes back whole from a general inflater.
TEST(SnapshotPackerTest, AnyBytesAndRepeatsInflateBackWithAGeneralInflater) {
    QByteArray text;
    quint32 seed = 99;
    auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int i = 0; i < 256; ++i) text.append(char((i * 167) & 0xff));
    while (text.size() < DedicatedWire::MAX_BYTES) {
        if (next(3) == 0) {
            for (quint32 n = 1 + next(8); n > 0; --n) text.append(char(next(256)));
            continue;
        }
        // Distances spread over every power of two the window holds; lengths over all a match may take.
        const qsizetype distance = std::min<qsizetype>(text.size(), qsizetype(1) << next(16)) - qsizetype(next(2));
        const qsizetype length = std::min<qsizetype>(3 + next(256), DedicatedWire::MAX_BYTES - text.size());
        const qsizetype from = text.size() - std::max<qsizetype>(1, distance);
        for (qsizetype i = 0; i < length; ++i) text.append(text.at(from + i));
    }
    SnapshotPacker packer;
    for (const qsizetype size : {qsizetype(600), qsizetype(5000), qsizetype(DedicatedWire::MAX_BYTES)}) {
        const QByteArray part = text.left(size);
        const QByteArray frame = packer.pack(part);
        ASSERT_NE(frame, part) << "this text compresses: " << size;
        QByteArray back(part.size(), Qt::Uninitialized);
        uLongf back_size = uLongf(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(back.data()), &back_size,
                             reinterpret_cast<const Bytef *>(frame.constData()) + DedicatedWire::SNAPSHOT_HEADER,
                             uLong(frame.size() - DedicatedWire::SNAPSHOT_HEADER)),
                  Z_OK)
            << size;
        EXPECT_EQ(qsizetype(back_size), part.size());
        EXPECT_TRUE(back == part) << size;
    }
}

// A snapshot's actors travel as an ordered record: the text keeps their order and a real simulation's snapshot
// goes out whole (the fault was a record written as null, so clients dropped every snapshot).
TEST(DedicatedWireOrder, OrderedRecordsGoOutInTheirOwnOrder) {
    OrderedRecord actors;
    actors.insert(QStringLiteral("zeta"), qint64(1));
    actors.insert(QStringLiteral("alpha"), qint64(2));
    const QByteArray text = DedicatedWire::encode({{"type", "snapshot"}, {"actors", QVariant::fromValue(actors)}});
    EXPECT_TRUE(text.contains(R"("actors":{"zeta":1,"alpha":2})")) << text.toStdString();

    MatchSimulation simulation;
    simulation.add_player(QStringLiteral("red"), 0);
    simulation.add_player(QStringLiteral("blue"), 1);
    simulation.step();
    const QVariantMap decoded = DedicatedWire::decode(DedicatedWire::encode({{"type", "snapshot"}, {"state", simulation.snapshot()}}));
    const QVariantMap state = decoded.value(QStringLiteral("state")).toMap();
    EXPECT_TRUE(MatchSimulation::valid_snapshot(state));
}

// The decoder keeps the server's order of a snapshot's actors (its processing order), so a client that
// restores the snapshot steps its discs as the server does; every other object is a plain dictionary.
TEST(DedicatedWireOrder, ASnapshotsActorsDecodeInTheOrderOfTheText) {
    MatchSimulation server;
    server.add_player(QStringLiteral("red"), 0);
    server.add_player(QStringLiteral("blue"), 1);
    server.add_player(QStringLiteral("amber"), 0);
    server.step();
    const QByteArray text = DedicatedWire::encode({{"type", "snapshot"}, {"state", server.snapshot()}});
    for (const bool compact : {false, true}) {
        const QByteArray frame = compact ? DedicatedWire::compact_snapshot(text) : text;
        const QVariantMap state = DedicatedWire::decode_from_server(frame, true).value(QStringLiteral("state")).toMap();
        const QVariant actors = state.value(QStringLiteral("actors"));
        ASSERT_EQ(actors.metaType(), QMetaType::fromType<OrderedRecord>()) << compact;
        EXPECT_EQ(actors.value<OrderedRecord>().keys(), (QStringList{"red", "blue", "amber"}));
        MatchSimulation client;
        client.room_id = server.room_id;
        ASSERT_TRUE(client.restore(state));
        EXPECT_EQ(client.players.ids(), server.players.ids());
    }
    // The same key elsewhere is an ordinary sorted dictionary.
    const QVariantMap other = DedicatedWire::decode(R"({"type":"x","actors":{"b":1,"a":2},"state":{"x":{"actors":{"b":1}}}})");
    EXPECT_EQ(other.value(QStringLiteral("actors")).typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(other.value("state").toMap().value("x").toMap().value("actors").typeId(), QMetaType::QVariantMap);
}

}  // namespace
}  // namespace kovrat
