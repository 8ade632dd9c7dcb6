#pragma once

#include "core/sim/vec2.h"
#include "core/wire/match_snapshot.h"
#include "protocol/input_message.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace kovrat {

// Reads the JSON text of one wire message straight into variants, checking the wire's limits as it goes: depth,
// members per object, elements per array, characters per key and per string, finite numbers, the {"$v2": [x, y]}
// vector form, strict JSON and valid UTF-8; a member name given twice in one object and a lone surrogate escape
// are refused. Integral numbers within 2147483647 in magnitude become ints, other
// numbers doubles, vectors Vec2. The first broken rule ends the reading with nothing.
//
// Objects read as QVariantMap, which sorts its keys, except where the order of the members is meaning: the
// "actors" of a message's "state" (a snapshot's discs in the server's processing order) read as an
// OrderedRecord in the order of the text.
//
// read_input() is the road of the message the server takes most, one per player per tick: an "input" message in
// the form clients write it (the keys "type", "room", "epoch" and "input", each once, in any order; plain ASCII
// texts; the command's keys each once, "move" a vector) is read straight into the typed message, under the same
// rules as read() and then InputMessage::from_record(). Any other text gives nothing, leaving it to read(),
// which accepts or refuses it: nothing read_input() takes is refused by read() or read to another message.
//
// read_snapshot() is the client's road of the server's snapshot message, {"state": {...}, "type": "snapshot"} in
// the form the server writes it (plain ASCII texts, numbers where numbers stand, keys each once and every state
// key one that MatchSnapshot::parse() reads; a key left out takes the default parse() gives it), read straight
// into the typed snapshot and judged by MatchSnapshot::valid(). Anything else gives nothing and is left to read()
// and parse(): whatever read_snapshot() takes, they take as the same snapshot.
class WireJsonReader {
public:
    static bool read(const QByteArray &text, QVariant &out);
    static std::optional<InputMessage> read_input(const QByteArray &text);
    static std::optional<MatchSnapshot> read_snapshot(const QByteArray &text);

private:
    explicit WireJsonReader(const QByteArray &text);
    // Where an object stands: the message, its "state", that state's "actors", or anywhere else.
    enum class Scope { ROOT, STATE, ORDERED, PLAIN };
    enum class Next { MORE, CLOSED, BROKEN };

    bool _value(int depth, QVariant &out, Scope scope);
    bool _object(int depth, QVariant &out, Scope scope);
    bool _array(int depth, QVariant &out);
    bool _string(int max_characters, QString &out);
    bool _number(QVariant &out);
    // A number's value and whether it reads as an int (integral, within 2147483647 in magnitude).
    bool _real(double &real, bool &whole);
    bool _literal(const char *word, qsizetype length);
    bool _plain(int max_characters, const char *&begin, qsizetype &length);
    bool _input_number(QVariant &out);
    bool _input_command(std::optional<InputCommand> &out);
    bool _input_vector(Vec2 &out);
    bool _snapshot_state(MatchSnapshot &out);
    bool _snapshot_member(int field, MatchSnapshot &out);
    bool _snapshot_actors(MatchSnapshot &out);
    bool _snapshot_effects(MatchSnapshot &out);
    bool _snapshot_stats(MatchSnapshot &out);
    bool _snapshot_number(double &real, bool &whole);
    bool _snapshot_whole(qint64 &out);
    bool _snapshot_real(double &out);
    bool _snapshot_boolean(bool &out);
    bool _snapshot_text(QString &out);
    bool _snapshot_slot(char separator);
    bool _take(char expected);
    bool _colon();
    Next _after_member(char close);
    const char *_plain_end(const char *from) const;
    void _space();

    const char *cursor;
    const char *end;
};

}  // namespace kovrat
