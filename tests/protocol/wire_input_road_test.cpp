// The typed road of "input" messages against the general one: whatever the typed road takes, the general road
// takes as the same message; the clients' own form goes the typed road; everything else is the general road's
// to accept or refuse.
#include "protocol/dedicated_wire.h"
#include "protocol/input_message.h"

#include "core/sim/input_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kovrat;

namespace {

// Plain ASCII letters with no escapes, so the room by itself never moves a message off the typed
// road. The rows "room escaped" and "room non-ASCII" show that other spellings of a room do.
const QByteArray ROOM = "aaaaaaaaaaaaaaaaaaaaaaaa";

// The clients' message with its command members replaced by `input` (the inside of the braces).
QByteArray message_with(const QByteArray &input, const QByteArray &epoch = "2") {
    // Both arguments are pasted in as raw JSON, neither quoted nor checked, so a row can plant
    // broken text as easily as good text. An epoch of "\"2\"" becomes a text value, an empty
    // `input` becomes {}, and `"seq":01` reaches the decoder exactly as written.
    return R"({"epoch":)" + epoch + R"(,"input":{)" + input + R"(},"room":")" + ROOM + R"(","type":"input"})";
}

// Five members with no "skill" and no comma at either end, so a row can append more: "seven
// command keys" adds ,"skill":1,"extra":0 to it.
const QByteArray COMMAND = R"("down":true,"kick":17,"move":{"$v2":[0.6,-0.8]},"seq":12345,"yaw":-2.214297)";

// TYPED: decode_input() yields a message, and the general road must yield it too. GENERAL:
// decode_input() yields nothing, but decode() still gives a record. REFUSED: decode() gives an
// empty record. GENERAL does not promise an input message: the "ping" row is accepted as a record
// and is no input at all.
enum class Road { TYPED, GENERAL, REFUSED };

struct Case {
    const char *name;
    QByteArray text;
    Road road;
    // Also unused where the general road finds no input message, as in the "other type" row; the
    // false there is only a filler.
    bool command;  // the message carries a command the codec takes (ignored when refused)
};

// The general road as the server took every message before: the message record, then typed.
std::optional<InputMessage> general(const QByteArray &text) {
    // An empty map is how a refused text shows itself, so it has to be told apart before the
    // members are looked at.
    const QVariantMap message = DedicatedWire::decode(text);
    // Nothing comes back for two different reasons: the text was refused, or it is a good record
    // of another type. The caller tells them apart by calling decode() itself.
    if (message.isEmpty() || message.value("type") != QVariant("input")) return std::nullopt;
    // A command past the codec's limits does not lose the message: for "kick":-1 the result still
    // holds a message, with its command empty.
    return InputMessage::from_record(message);
}

}  // namespace

// Each row's text is read four ways: by decode_input() into a fresh message, by decode_input()
// into a shared one, by decode() for bare acceptance and by general() for the reference message.
// The readings are then held against each other and against the road the row names.
TEST(WireInputRoad, TypedRoadAgreesWithTheGeneralRoad) {
    // Spaces after the closing brace are allowed, so they bring the text to exactly MAX_BYTES
    // without changing its meaning. The limit is inclusive: this text is taken, and the one below,
    // a single space longer, is refused.
    const QByteArray padded_ok = message_with(COMMAND) + QByteArray(DedicatedWire::MAX_BYTES - message_with(COMMAND).size(), ' ');
    const QByteArray padded_over = padded_ok + " ";
    // A bad value costs more in some members than in others. "kick" of 2147483648 (2^31, one past
    // the largest int) drops only the command, while a "move" of 3.5e38, past the largest float of
    // about 3.4e38, refuses the whole text. Likewise 1e-400 may sink to zero, but 1e309 has no
    // finite double and is refused. "skill" is held to "seq" whichever of the two comes first in
    // the text.
    const std::vector<Case> cases = {
        // The clients' form and harmless variations of it.
        {"canonical", message_with(COMMAND), Road::TYPED, true},
        {"as encoded", DedicatedWire::encode({{"type", "input"}, {"room", QString(ROOM)}, {"epoch", 7},
                                              {"input", InputCommand::make(99, Vec2{0.25f, -1.0f}, 1.5, false, 3, 2)}}),
         Road::TYPED, true},
        {"other order and spaces",
         " {\r\n\"type\" : \"input\" ,\t\"input\" : { \"seq\" : 5 , \"move\" : { \"$v2\" : [ 1 , 2 ] } } , \"room\":\"" + ROOM +
             "\", \"epoch\" : 2 }\n",
         Road::TYPED, true},
        {"empty command", message_with(""), Road::TYPED, true},
        {"no room, epoch or input", R"({"type":"input"})", Road::TYPED, false},
        {"largest message", padded_ok, Road::TYPED, true},
        {"room of 4096", R"({"type":"input","room":")" + QByteArray(4096, 'r') + R"("})", Road::TYPED, false},
        // Values at and past the codec's limits: the message stands, the command goes.
        {"skill up to seq", message_with(R"("seq":10,"skill":10)"), Road::TYPED, true},
        {"skill before seq", message_with(R"("skill":3,"seq":10)"), Road::TYPED, true},
        {"skill past seq", message_with(R"("seq":10,"skill":11)"), Road::TYPED, false},
        {"skill without seq", message_with(R"("skill":0)"), Road::TYPED, false},
        {"kick negative", message_with(R"("seq":1,"kick":-1)"), Road::TYPED, false},
        {"kick at most", message_with(R"("seq":1,"kick":2147483647)"), Road::TYPED, true},
        {"kick past most", message_with(R"("seq":1,"kick":2147483648)"), Road::TYPED, false},
        {"kick real", message_with(R"("seq":1,"kick":1.5)"), Road::TYPED, false},
        {"seq largest exact", message_with(R"("seq":9007199254740992)"), Road::TYPED, true},
        {"seq past exact", message_with(R"("seq":9007199254740994)"), Road::TYPED, false},
        {"seq thirty digits", message_with(R"("seq":123456789012345678901234567890)"), Road::TYPED, false},
        {"seq exponent", message_with(R"("seq":1e3)"), Road::TYPED, true},
        {"seq minus zero", message_with(R"("seq":-0)"), Road::TYPED, true},
        {"seq real", message_with(R"("seq":2.5)"), Road::TYPED, false},
        {"yaw huge finite", message_with(R"("seq":1,"yaw":1e308)"), Road::TYPED, true},
        {"yaw underflows to zero", message_with(R"("seq":1,"yaw":1e-400)"), Road::TYPED, true},
        {"move within float", message_with(R"("move":{"$v2":[3.4e38,-3.4e38]})"), Road::TYPED, true},
        {"epoch at most", message_with(COMMAND, "1099511627776"), Road::TYPED, true},
        {"epoch past most", message_with(COMMAND, "1099511627777"), Road::TYPED, true},
        {"epoch negative", message_with(COMMAND, "-1"), Road::TYPED, true},
        {"epoch real", message_with(COMMAND, "2.5"), Road::TYPED, true},
        // Forms the typed road leaves to the general one, which accepts them.
        {"epoch as text", message_with(COMMAND, "\"2\""), Road::GENERAL, true},
        {"room as number", R"({"type":"input","room":5,"epoch":2,"input":{}})", Road::GENERAL, true},
        {"room escaped", R"({"type":"input","room":"aaaaaaaaaaaaaaaaaaaaaaa\u0061","epoch":2,"input":{}})", Road::GENERAL, true},
        {"room non-ASCII", "{\"type\":\"input\",\"room\":\"\xc3\xb6\",\"input\":{}}", Road::GENERAL, true},
        {"type escaped", R"({"type":"inp\u0075t","input":{"seq":1}})", Road::GENERAL, true},
        {"key escaped", message_with(R"("s\u0065q":4)"), Road::GENERAL, true},
        {"other type", R"({"type":"ping","at":1})", Road::GENERAL, false},
        {"extra root key", R"({"type":"input","extra":[1,{"a":null}],"input":{}})", Road::GENERAL, true},
        {"extra command key", message_with(R"("seq":4,"extra":true)"), Road::GENERAL, true},
        {"command key longer than one", message_with(R"("seq":4,"seqs":5)"), Road::GENERAL, true},
        {"command key a prefix of one", message_with(R"("seq":4,"ski":5)"), Road::GENERAL, true},
        {"root key longer than one", R"({"types":"x","type":"input","input":{}})", Road::GENERAL, true},
        {"seven command keys", message_with(COMMAND + R"(,"skill":1,"extra":0)"), Road::GENERAL, false},
        {"down as number", message_with(R"("seq":1,"down":1)"), Road::GENERAL, false},
        {"move as list", message_with(R"("move":[1,2])"), Road::GENERAL, false},
        {"input as list", R"({"type":"input","input":[]})", Road::GENERAL, false},
        {"input null", R"({"type":"input","input":null})", Road::GENERAL, false},
        {"seq as text", message_with(R"("seq":"1")"), Road::GENERAL, false},
        // Texts the general road refuses whole: the socket closes.
        {"empty", "", Road::REFUSED, false},
        {"not an object", "[]", Road::REFUSED, false},
        {"no closing brace", message_with(COMMAND).chopped(1), Road::REFUSED, false},
        {"trailing comma", R"({"type":"input",})", Road::REFUSED, false},
        {"trailing text", message_with(COMMAND) + "x", Road::REFUSED, false},
        {"two objects", message_with(COMMAND) + message_with(COMMAND), Road::REFUSED, false},
        {"single quotes", "{'type':'input'}", Road::REFUSED, false},
        {"type missing", R"({"room":"x","input":{}})", Road::REFUSED, false},
        {"type a number", R"({"type":5,"input":{}})", Road::REFUSED, false},
        {"NaN", message_with(R"("seq":1,"yaw":NaN)"), Road::REFUSED, false},
        {"Infinity", message_with(R"("seq":1,"yaw":-Infinity)"), Road::REFUSED, false},
        {"overflowing literal", message_with(R"("seq":1,"yaw":1e309)"), Road::REFUSED, false},
        {"huge exponent", message_with(R"("seq":1e999999)"), Road::REFUSED, false},
        {"leading zero", message_with(R"("seq":01)"), Road::REFUSED, false},
        {"plus sign", message_with(R"("seq":+1)"), Road::REFUSED, false},
        {"bare point", message_with(R"("seq":1.)"), Road::REFUSED, false},
        {"bare exponent", message_with(R"("seq":1e)"), Road::REFUSED, false},
        {"hex number", message_with(R"("seq":0x10)"), Road::REFUSED, false},
        {"move past float", message_with(R"("move":{"$v2":[3.5e38,0]})"), Road::REFUSED, false},
        {"move three numbers", message_with(R"("move":{"$v2":[1,2,3]})"), Road::REFUSED, false},
        {"move one number", message_with(R"("move":{"$v2":[1]})"), Road::REFUSED, false},
        {"move text component", message_with(R"("move":{"$v2":["1",2]})"), Road::REFUSED, false},
        {"move extra member", message_with(R"("move":{"$v2":[1,2],"x":1})"), Road::REFUSED, false},
        {"move repeated member", message_with(R"("move":{"$v2":[1,2],"$v2":[1,2]})"), Road::REFUSED, false},
        {"room of 4097", R"({"type":"input","room":")" + QByteArray(4097, 'r') + R"("})", Road::REFUSED, false},
        {"raw control in room", "{\"type\":\"input\",\"room\":\"a\tb\"}", Road::REFUSED, false},
        {"broken UTF-8 in room", "{\"type\":\"input\",\"room\":\"\xc3\"}", Road::REFUSED, false},
        {"room lone surrogate", R"({"type":"input","room":"\ud800","input":{}})", Road::REFUSED, false},
        {"duplicate room", R"({"type":"input","room":"x","room":"y"})", Road::REFUSED, false},
        {"duplicate seq", message_with(R"("seq":4,"seq":5)"), Road::REFUSED, false},
        {"bad escape", R"({"type":"input","room":"\q"})", Road::REFUSED, false},
        {"past the size limit", padded_over, Road::REFUSED, false},
        {"truncated literal", message_with(R"("down":tru)"), Road::REFUSED, false},
    };
    // The same texts also read one after another into one message, as a match thread reads its members' inputs:
    // nothing of one message (its room, epoch or command) is left in the next.
    InputMessage reused;
    // Row order matters to `reused`: "no room, epoch or input" comes right after a row that filled
    // all three, so a value left behind would show up there. Put rows with absent members after
    // rows that set them.
    for (const Case &c : cases) {
        // All rows share the same checks below, so without the name a failure would not tell which
        // text caused it.
        SCOPED_TRACE(c.name);
        const std::optional<InputMessage> typed = DedicatedWire::decode_input(c.text);
        const bool read_into = DedicatedWire::decode_input(c.text, reused);
        EXPECT_EQ(read_into, typed.has_value());
        // Both must hold before `typed` is dereferenced; a disagreement between them has already
        // been reported by the check above.
        if (read_into && typed) {
            EXPECT_TRUE(reused.same_as(*typed));
        }
        const bool accepted = !DedicatedWire::decode(c.text).isEmpty();
        const std::optional<InputMessage> reference = general(c.text);
        // Whatever the typed road takes, the general road takes as the same message.
        if (typed) {
            // An assertion rather than an expectation, because the next line dereferences
            // `reference`. A failure here ends the test, so the rows after it are not run.
            ASSERT_TRUE(reference.has_value());
            EXPECT_TRUE(typed->same_as(*reference));
        }
        // This check and the next pin the road together: TYPED needs true and true, GENERAL false
        // and true, REFUSED false and false.
        EXPECT_EQ(typed.has_value(), c.road == Road::TYPED);
        EXPECT_EQ(accepted, c.road != Road::REFUSED);
        // `reference` can be empty on an accepted row, as with "ping", and then there is no
        // command to look at.
        if (c.road != Road::REFUSED && reference) {
            EXPECT_EQ(reference->command.has_value(), c.command);
        }
    }
}

// "skill" is 12000 and "seq" 12345 because a skill above its seq would drop the command, leaving
// nothing to compare.
TEST(WireInputRoad, TypedRoadReadsTheValuesTheGeneralRoadReads) {
    // One message of every command member, checked value by value (the table compares the two roads; this pins
    // what both read).
    const std::optional<InputMessage> typed = DedicatedWire::decode_input(
        message_with(R"("down":true,"kick":17,"move":{"$v2":[0.6,-0.8]},"seq":12345,"yaw":-2.214297,"skill":12000)",
                     "1099511627776"));
    ASSERT_TRUE(typed && typed->command);
    EXPECT_EQ(typed->room, QString(ROOM));
    // The text carries 1099511627776, so this fixes the value of MAX_EPOCH and shows that the
    // bound itself is read unchanged.
    EXPECT_EQ(typed->epoch, InputMessage::MAX_EPOCH);
    const InputCommand &command = *typed->command;
    EXPECT_EQ(command.seq, 12345);
    // The comparison is exact, with no tolerance. The parts of the move are floats, so the
    // expected values are float literals; the yaw below keeps its full double.
    EXPECT_EQ(command.move, Vec2(0.6f, -0.8f));
    EXPECT_EQ(command.yaw, -2.214297);
    EXPECT_TRUE(command.down);
    EXPECT_EQ(command.kick, 17);
    EXPECT_EQ(command.skill, 12000);
    // Absent optional members stay absent; "seq" absent is -1.
    const std::optional<InputMessage> bare = DedicatedWire::decode_input(message_with(""));
    // Empty braces still make a command, unlike a message with no "input" member, which has none.
    ASSERT_TRUE(bare && bare->command);
    EXPECT_EQ(bare->command->seq, -1);
    // One check covers both members: if either were present, the expression would be true and the
    // test would fail.
    EXPECT_FALSE(bare->command->kick || bare->command->skill);
}
