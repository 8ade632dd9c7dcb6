#pragma once

#include "core/sim/vec2.h"
#include "core/wire/json_reader.h"
#include "core/wire/match_snapshot.h"
#include "protocol/input_message.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace kovrat {

// The typed roads of the wire's two busiest messages, on top of the one JSON reader (JsonReader with the wire's
// limits, DedicatedWire::limits()): each reads its message straight into its record, value by value as the
// general reader reads it, or gives nothing and leaves the text to the general reader.
//
// read_input() is the road of the message the server takes most, one per player per tick: an "input" message in
// the form clients write it (the keys "type", "room", "epoch" and "input", each once, in any order; plain ASCII
// texts; the command's keys each once, "move" a vector) is read straight into the typed message, under the same
// rules as the general reader and then InputMessage::from_record(). Any other text gives nothing, leaving it to
// the general reader, which accepts or refuses it: nothing read_input() takes is refused by the general reader
// or read to another message.
//
// read_snapshot() is the client's road of the server's snapshot message, {"state": {...}, "type": "snapshot"} in
// the form the server writes it (plain ASCII texts, numbers where numbers stand, keys each once and every state
// key one that MatchSnapshot::parse() reads; a key left out takes the default parse() gives it), read straight
// into the typed snapshot and judged by MatchSnapshot::valid(). Anything else gives nothing and is left to the
// general reader and parse(): whatever read_snapshot() takes, they take as the same snapshot.
class WireJsonReader : private JsonReader {
public:
    static std::optional<InputMessage> read_input(const QByteArray &text);
    // The same into `out` (false where the above gives nothing, `out` then left in no particular state): a caller
    // reading one message after another into the same InputMessage has the room's id written into the storage
    // the last one left, so the input road allocates nothing for a message.
    static bool read_input(const QByteArray &text, InputMessage &out);
    static std::optional<MatchSnapshot> read_snapshot(const QByteArray &text);
    // The same into a default snapshot `out` (false where the above gives nothing, `out` then in no particular
    // state).
    static bool read_snapshot(const QByteArray &text, MatchSnapshot &out);

private:
    explicit WireJsonReader(const QByteArray &text);

    // The steps taken for every value are inline: this reader alone calls them.

    inline bool _plain(int max_characters, const char *&begin, qsizetype &length);
    bool _input_real(double &out);
    bool _input_command(std::optional<InputCommand> &out);
    inline bool _input_vector(Vec2 &out);
    bool _snapshot_state(MatchSnapshot &out);
    bool _snapshot_member(int field, MatchSnapshot &out);
    bool _snapshot_actors(MatchSnapshot &out);
    bool _snapshot_effects(MatchSnapshot &out);
    bool _snapshot_stats(MatchSnapshot &out);
    inline bool _snapshot_number(double &real, bool &whole);
    inline bool _snapshot_whole(qint64 &out);
    inline bool _snapshot_real(double &out);
    inline bool _snapshot_boolean(bool &out);
    bool _snapshot_text(QString &out);
    inline bool _snapshot_slot(char separator);
};

}  // namespace kovrat
