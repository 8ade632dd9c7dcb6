// The client's one-pass snapshot road against the record road (decode, then MatchSnapshot::parse()): over the
// frames the server writes for every gameplay, and over a seeded corpus of their mutations, the typed road never
// takes a text the record road refuses, and what both take is the same snapshot, its discs in the same order.
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "protocol/dedicated_wire.h"
#include "protocol/message_keys.h"
#include "protocol/wire_json_reader.h"
#include "server/rooms/snapshot_text.h"

#include "core/match_script.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

namespace kovrat::server {
namespace {

using kovrat::testing::MatchScript;

// The record road: what the client read before the typed one.
std::optional<MatchSnapshot> record_road(const QByteArray &text) {
    const QVariantMap message = DedicatedWire::decode(text);
    const QVariant state = message.value(MessageKeys::STATE);
    if (message.value(MessageKeys::TYPE).toString() != QLatin1String("snapshot") ||
        state.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return MatchSnapshot::parse(state.toMap());
}

// The digest of every field, and the discs' order, which the digest leaves out.
QString contents(const MatchSnapshot &snapshot) {
    QStringList order;
    for (const auto &[id, actor] : snapshot.actors) order.append(id);
    return MatchSnapshot::digest(snapshot.to_map()) + u'|' + order.join(u',');
}

// Checks the roads on one text; true when the typed road took it.
bool same_on_both_roads(const QByteArray &text) {
    const std::optional<MatchSnapshot> typed = WireJsonReader::read_snapshot(text);
    const std::optional<MatchSnapshot> record = record_road(text);
    const std::optional<MatchSnapshot> either = DedicatedWire::decode_snapshot(text, false);
    EXPECT_EQ(either.has_value(), record.has_value()) << text.toStdString();
    if (either && record) {
        EXPECT_EQ(contents(*either), contents(*record)) << text.toStdString();
    }
    if (!typed) return false;
    EXPECT_TRUE(record.has_value()) << "typed road took what the record road refuses: " << text.toStdString();
    if (record) {
        EXPECT_EQ(contents(*typed), contents(*record)) << text.toStdString();
    }
    return true;
}

// Frames of a five-a-side match of `gameplay`, one every 37 ticks over 20 seconds of play.
QList<QByteArray> server_frames(const QString &gameplay) {
    MatchSimulation sim;
    sim.room_id = QStringLiteral("oda-1");
    sim.gameplay = gameplay;
    sim.goal_limit = 0;
    sim.duration = 600.0;
    kovrat::testing::use_required_pitch(sim);
    kovrat::testing::add_teams(sim, 5);
    MatchScript script(sim);
    QList<QByteArray> frames;
    for (int tick = 0; tick < 1200; ++tick) {
        script.step();
        if (tick % 37 == 0) frames.append(SnapshotText::message(MatchSnapshot::capture(sim)));
    }
    return frames;
}

QList<QByteArray> all_frames() {
    QList<QByteArray> frames;
    for (const QString &gameplay : GameConfig::GAMEPLAY_MODES) frames.append(server_frames(gameplay));
    return frames;
}

TEST(TypedSnapshotDecodeTest, EveryFrameTheServerWritesTakesTheTypedRoadAsTheSameSnapshot) {
    for (const QByteArray &frame : all_frames()) {
        ASSERT_FALSE(frame.isEmpty());
        EXPECT_TRUE(same_on_both_roads(frame)) << "left to the record road: " << frame.toStdString();
    }
}

// The server writes its text straight from the typed snapshot: it is what the record writer makes of the same
// snapshot read back, byte for byte, with every optional record the play brings (touches, goals, shots, the
// statistics) among the frames.
TEST(TypedSnapshotDecodeTest, TheServersTextIsWhatTheRecordWriterWritesForIt) {
    QSet<QString> keys;
    for (const QByteArray &frame : all_frames()) {
        const QVariantMap message = DedicatedWire::decode(frame);
        ASSERT_FALSE(message.isEmpty()) << frame.toStdString();
        EXPECT_EQ(DedicatedWire::encode(message), frame);
        const QVariantMap state = message.value(MessageKeys::STATE).toMap();
        for (auto it = state.cbegin(); it != state.cend(); ++it) keys.insert(it.key());
    }
    for (const char *key : {"last_ball_touch", "assist_touch", "goal_record", "goal_show", "last_shot", "match_stats",
                            "effects", "event_state"}) {
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key << " in no frame";
    }
}

// One mutation of `text`: a byte changed, a run cut out or repeated, a number replaced, a key's letter changed.
QByteArray mutate(QByteArray text, std::mt19937 &random) {
    static const QList<QByteArray> numbers{"0", "-1", "1", "2", "99", "100", "0.5", "-0.0", "1e400", "1e-400",
                                           "2147483648", "9007199254740993", "1.5e3", "true", "null", "\"x\"",
                                           "[]", "{}", "01", "1.", "-", "{\"$v2\":[1,2]}", "[1,2]"};
    static const QByteArray alphabet = "{}[]:,\"0123456789.-eE tfn\\uaz$";
    const auto at = [&](qsizetype size) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(0, size - 1))(random));
    };
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
        text[at(text.size())] = alphabet.at(at(alphabet.size()));
        break;
    case 1:
        text.remove(at(text.size()), std::uniform_int_distribution<int>(1, 12)(random));
        break;
    case 2: {
        const qsizetype from = at(text.size());
        text.insert(at(text.size()), text.mid(from, std::uniform_int_distribution<int>(1, 24)(random)));
        break;
    }
    case 3: {
        // A number, literal or record in place of the number that starts at or after a random place.
        qsizetype from = at(text.size());
        while (from < text.size() && !(text.at(from) == '-' || (text.at(from) >= '0' && text.at(from) <= '9'))) ++from;
        qsizetype to = from;
        while (to < text.size() && QByteArray("-+.eE0123456789").contains(text.at(to))) ++to;
        text.replace(from, to - from, numbers.at(at(numbers.size())));
        break;
    }
    default: {
        const qsizetype quote = text.indexOf('"', at(text.size()));
        if (quote >= 0 && quote + 1 < text.size()) text[quote + 1] = alphabet.at(at(alphabet.size()));
        break;
    }
    }
    return text;
}

TEST(TypedSnapshotDecodeTest, MutatedServerFramesReadAlikeOnBothRoads) {
    std::mt19937 random(20261231);
    const QList<QByteArray> frames = all_frames();
    int typed = 0;
    for (int round = 0; round < 6000; ++round) {
        QByteArray text = frames.at(round % frames.size());
        const int mutations = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < mutations; ++i) text = mutate(text, random);
        typed += same_on_both_roads(text) ? 1 : 0;
    }
    // The corpus reaches the typed road's own decisions, not only texts it leaves to the record road.
    EXPECT_GT(typed, 0);
}

// Edits of a real frame that the mutated corpus showed to matter, each read by both roads; `typed` is whether
// the typed road itself takes the text (else it is left to the record road), `taken` whether the snapshot is.
struct Edit {
    const char *from;
    const char *to;
    bool typed;
    bool taken;
};

TEST(TypedSnapshotDecodeTest, EditedFramesFromTheCorpus) {
    const Edit edits[] = {
        {"\"limit\":0", "\"limit\":0.5", false, true},        // a real limit: the record road's whole part
        {"\"limit\":0", "\"limit\":99.5", false, false},      // past the bound before its fraction goes
        {"\"limit\":0", "\"limit\":100", false, false},
        {"\"tick\":", "\"tick\":1e400,\"x\":", false, false},
        {"\"room\":\"oda-1\"", "\"room\":\"oda-\\u0031\"", false, true},  // an escape: same room, record road
        {"\"room\":\"oda-1\"", "\"room\":\"oda-2\"", true, true},
        {"\"finished\":false", "\"finished\":0", false, false},
        {"\"finished\":false", "\"finished\":false,\"finished\":false", false, false},  // a key twice
        {"\"finished\":false", "\"finished\":false,\"extra\":1", false, true},  // a key no rule reads
        {"\"goal_width\":", "\"gameplay\":\"classic\",\"goal_width\":", true, true},  // a default written out
        {"\"goal_width\":", "\"gameplay\":\"nope\",\"goal_width\":", false, false},
        {"\"goal_width\":", "\"kickoff_team\":2,\"goal_width\":", false, false},
        {"\"goal_width\":", "\"last_shot\":[],\"goal_width\":", true, true},
        {"\"goal_width\":", "\"last_shot\":[\"a\"],\"goal_width\":", false, false},
        {"\"goal_width\":", "\"match_stats\":{\"a\":[0,0],\"a\":[0,0]},\"goal_width\":", false, false},
        {"\"goal_width\":", "\"event_state\":{},\"goal_width\":", true, true},
        {"\"goal_width\":", "\"event_state\":[],\"goal_width\":", false, false},
        {"[false,0,", "[true,0,", false, false},   // the charge pack's fixed slots
        {"[false,0,", "[false,0.0,", true, true},
        {"[false,0,", "[false,1,", false, false},
        {"{\"$v2\":[", "{\"$v2\":[1e39,", false, false},  // a vector component past a float
        {"\"type\":\"snapshot\"", "\"type\":\"input\"", false, false},
        {"\"type\":\"snapshot\"", "\"type\":\"snapshot\",\"extra\":1", false, true},
        {"{\"state\":{", "{\"state\":{\"actors\":{},", false, false},  // actors twice
    };
    const QByteArray frame = server_frames(QStringLiteral("classic")).first();
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.to);
        QByteArray text = frame;
        const qsizetype at = text.indexOf(edit.from);
        ASSERT_GE(at, 0);
        text.replace(at, qsizetype(std::strlen(edit.from)), edit.to);
        EXPECT_EQ(same_on_both_roads(text), edit.typed);
        EXPECT_EQ(DedicatedWire::decode_snapshot(text, false).has_value(), edit.taken);
    }
}

// Texts the writer must escape or spell in UTF-8 (quotes, backslashes, control characters, Turkish letters),
// and a text longer than the writer's first buffer: the server's text reads back as the snapshot it was made
// of, on the road the client takes.
TEST(TypedSnapshotDecodeTest, EscapedTextsAndALongTextReadBackAsWritten) {
    MatchSimulation sim;
    sim.room_id = QStringLiteral("oda \"ş\" \\ \n\t sonu ") + QString(3900, QLatin1Char('x'));
    sim.add_player(QStringLiteral("oyuncu-ğ\"1"), 0);
    sim.add_player(QStringLiteral("\u0001kontrol"), 1);
    MatchScript script(sim);
    for (int tick = 0; tick < 90; ++tick) script.step();
    const MatchSnapshot snapshot = MatchSnapshot::capture(sim);
    const QByteArray text = SnapshotText::message(snapshot);
    ASSERT_GT(text.size(), 4096);
    const std::optional<MatchSnapshot> read = DedicatedWire::decode_snapshot(text, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(contents(*read), contents(snapshot));
    EXPECT_EQ(read->room, sim.room_id);
}

TEST(TypedSnapshotDecodeTest, ACompactFrameTakesTheTypedRoad) {
    const QByteArray text = server_frames(QStringLiteral("classic")).last();
    const QByteArray frame = DedicatedWire::compact_snapshot(text);
    ASSERT_NE(frame, text);
    const std::optional<MatchSnapshot> snapshot = DedicatedWire::decode_snapshot(frame, true);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(contents(*snapshot), contents(*record_road(text)));
    EXPECT_FALSE(DedicatedWire::decode_snapshot(frame, false));
}

}  // namespace
}  // namespace kovrat::server
