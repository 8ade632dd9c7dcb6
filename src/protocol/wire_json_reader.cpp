#include "protocol/wire_json_reader.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "core/base/strict.h"
#include "core/sim/match_simulation.h"
#include "core/wire/event_state_records.h"
#include "protocol/dedicated_wire.h"

#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

// Sections:
//   1. key helpers: message and command keys
//   2. input road: reading an input message without building a general value
//   3. snapshot road: reading a snapshot field by field into a MatchSnapshot

namespace kovrat {

namespace {

bool is(const char *begin, qsizetype length, const char *word) {
    return qsizetype(std::strlen(word)) == length && std::memcmp(begin, word, size_t(length)) == 0;
}

// The members of an input message and of its command, one bit each, to tell a repeated key.
enum MessageKey : unsigned { OTHER_MEMBER = 0, TYPE = 1, ROOM = 2, EPOCH = 4, INPUT = 8 };
enum CommandKey : unsigned { OTHER = 0, SEQ = 1, MOVE = 2, YAW = 4, DOWN = 8, KICK = 16, SKILL = 32 };

// The key `word` (quotes included) where `at` stands, its length that of the literal.
template <std::size_t N>
bool take_key(const char *&at, const char *end, const char (&word)[N]) {
    constexpr qsizetype length = qsizetype(N - 1);
    if (end - at < length || std::memcmp(at, word, size_t(length)) != 0) return false;
    at += length;
    return true;
}

// The message's key where `at` stands, taken when it is one of the four written plainly; OTHER_MEMBER for
// anything else (another key, an escaped form of one, no key), which this road leaves to the general reader.
// Told by its first letter and compared whole, not scanned for its end and then looked up.
MessageKey take_message_key(const char *&at, const char *end) {
    if (end - at < 2 || *at != '"') return OTHER_MEMBER;
    switch (at[1]) {
    case 't': return take_key(at, end, "\"type\"") ? TYPE : OTHER_MEMBER;
    case 'r': return take_key(at, end, "\"room\"") ? ROOM : OTHER_MEMBER;
    case 'e': return take_key(at, end, "\"epoch\"") ? EPOCH : OTHER_MEMBER;
    case 'i': return take_key(at, end, "\"input\"") ? INPUT : OTHER_MEMBER;
    default: return OTHER_MEMBER;
    }
}

// Strict::whole() of the value read() makes of `real` (an int or a double): the same test of a whole number
// that fits 64 bits and lies within the bounds.
std::optional<qint64> whole_number(double real, qint64 min, qint64 max) {
    constexpr double LIMIT = 9223372036854775808.0;
    if (!std::isfinite(real) || std::trunc(real) != real || real >= LIMIT || real < -LIMIT) return std::nullopt;
    const qint64 whole = static_cast<qint64>(real);
    if (whole < min || whole > max) return std::nullopt;
    return whole;
}

// `text` (printable ASCII, as _plain() reads it) as the text `out` holds, written into the storage it has when
// that is its own and large enough.
void assign_latin1(std::optional<QString> &out, const char *text, qsizetype length) {
    if (!out) out.emplace();
    out->resize(length);
    QChar *to = out->data();
    for (qsizetype i = 0; i < length; ++i) to[i] = QLatin1Char(text[i]);
}

// The same for the command's keys (InputCommand's SEQ, MOVE, YAW, DOWN, KICK and SKILL).
CommandKey take_command_key(const char *&at, const char *end) {
    if (end - at < 2 || *at != '"') return OTHER;
    switch (at[1]) {
    case 'd': return take_key(at, end, "\"down\"") ? DOWN : OTHER;
    case 'k': return take_key(at, end, "\"kick\"") ? KICK : OTHER;
    case 'm': return take_key(at, end, "\"move\"") ? MOVE : OTHER;
    case 's':
        if (take_key(at, end, "\"seq\"")) return SEQ;
        return take_key(at, end, "\"skill\"") ? SKILL : OTHER;
    case 'y': return take_key(at, end, "\"yaw\"") ? YAW : OTHER;
    default: return OTHER;
    }
}

}  // namespace

WireJsonReader::WireJsonReader(const QByteArray &text) : JsonReader(text, DedicatedWire::limits()) {}

// --- input road ---

// The input road. Every helper below either reads exactly what read() would read at that place, or gives up
// (false), sending the whole text to read(). Values are made by the same code as there (_number) and judged by
// the same Strict rules as InputMessage::from_record() and InputCommandCodec, so the two roads cannot disagree on
// a text both take.

std::optional<InputMessage> WireJsonReader::read_input(const QByteArray &text) {
    InputMessage message;
    if (!read_input(text, message)) return std::nullopt;
    return message;
}

bool WireJsonReader::read_input(const QByteArray &text, InputMessage &message) {
    WireJsonReader reader(text);
    message.epoch.reset();
    message.command.reset();
    unsigned seen = 0;
    reader._space();
    if (!reader._take('{')) return false;
    for (;;) {
        reader._space();
        const MessageKey member = take_message_key(reader.cursor, reader.end);
        if (member == OTHER_MEMBER || (seen & member) != 0) return false;
        seen |= member;
        if (!reader._colon()) return false;
        if (member == TYPE) {
            // The one type this road reads, written plainly.
            if (!reader._literal("\"input\"", 7)) return false;
        } else if (member == ROOM) {
            const char *value = nullptr;
            qsizetype characters = 0;
            if (!reader._plain(DedicatedWire::MAX_STRING_CHARACTERS, value, characters)) return false;
            assign_latin1(message.room, value, characters);
        } else if (member == EPOCH) {
            double epoch = 0.0;
            if (!reader._input_real(epoch)) return false;
            message.epoch = whole_number(epoch, 0, InputMessage::MAX_EPOCH);
        } else if (!reader._input_command(message.command)) {
            return false;
        }
        const Next next = reader._after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    reader._space();
    if (reader.cursor != reader.end || (seen & TYPE) == 0) return false;
    if ((seen & ROOM) == 0) message.room.reset();
    return true;
}

// A string of printable ASCII without escapes, at most `max_characters` long: where it lies in the text.
bool WireJsonReader::_plain(int max_characters, const char *&begin, qsizetype &length) {
    if (cursor >= end || *cursor != '"') return false;
    const char *plain = _plain_end(cursor + 1);
    if (plain >= end || *plain != '"' || plain - cursor - 1 > max_characters) return false;
    begin = cursor + 1;
    length = plain - begin;
    cursor = plain + 1;
    return true;
}

// A number, where read() would take the value as one, as its double: read() makes it an int when it is whole
// and within an int's bounds, else a double, and the Strict rules below take either as this double.
bool WireJsonReader::_input_real(double &out) {
    if (cursor >= end || (*cursor != '-' && (*cursor < '0' || *cursor > '9'))) return false;
    bool whole = false;
    return _real(out, whole);
}

// The command object, its keys each once and each of the type its rule reads; `out` is the command, or
// nothing where InputCommandCodec would refuse one of its values.
bool WireJsonReader::_input_command(std::optional<InputCommand> &out) {
    if (!_take('{')) return false;
    InputCommand command;
    bool refused = false;
    double skill = 0.0;
    unsigned seen = 0;
    _space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        out = command;
        return true;
    }
    for (;;) {
        _space();
        const CommandKey member = take_command_key(cursor, end);
        if (member == OTHER || (seen & member) != 0) return false;
        seen |= member;
        if (!_colon()) return false;
        double number = 0.0;
        switch (member) {
        case MOVE:
            if (!_input_vector(command.move)) return false;
            refused = refused || !command.move.is_finite();
            break;
        case DOWN:
            if (_literal("true", 4)) {
                command.down = true;
            } else if (_literal("false", 5)) {
                command.down = false;
            } else {
                return false;
            }
            break;
        case SKILL:
            if (!_input_real(skill)) return false;
            break;
        default: {
            if (!_input_real(number)) return false;
            if (member == SEQ) {
                const std::optional<qint64> seq = whole_number(number, -Strict::MAX_WHOLE, Strict::MAX_WHOLE);
                refused = refused || !seq;
                command.seq = seq.value_or(command.seq);
            } else if (member == YAW) {
                // A number read is always finite, as Strict::finite() asks.
                command.yaw = number;
            } else {
                command.kick = whole_number(number, 0, InputCommand::MAX_KICK);
                refused = refused || !command.kick;
            }
            break;
        }
        }
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    // As in the codec, "skill" is bounded by the command's own "seq", whichever came first.
    if ((seen & SKILL) != 0) {
        command.skill = whole_number(skill, 0, command.seq);
        refused = refused || !command.skill;
    }
    out = refused ? std::nullopt : std::optional<InputCommand>(command);
    return true;
}

// {"$v2": [x, y]} of two numbers within the range of a float.
bool WireJsonReader::_input_vector(Vec2 &out) {
    if (!_take('{')) return false;
    _space();
    // The one key, as a plain text: an escaped form of it is left to the general reader.
    if (!_literal("\"$v2\"", 5)) return false;
    if (!_colon() || !_take('[')) return false;
    double x = 0.0;
    double y = 0.0;
    bool whole = false;
    _space();
    if (!_snapshot_number(x, whole)) return false;
    _space();
    if (!_take(',')) return false;
    _space();
    if (!_snapshot_number(y, whole)) return false;
    _space();
    if (!_take(']')) return false;
    _space();
    if (!_take('}')) return false;
    constexpr double LIMIT = double(std::numeric_limits<float>::max());
    if (std::fabs(x) > LIMIT || std::fabs(y) > LIMIT) return false;
    out = Vec2(float(x), float(y));
    return true;
}

}  // namespace kovrat

// --- snapshot road ---

// The snapshot road. As on the input road, every helper reads exactly what read() would read at its place or
// gives up, and each value is judged by the Strict rule MatchSnapshot::parse() applies to it; the snapshot is
// then judged by MatchSnapshot::valid() as parse() judges it.

namespace kovrat {

namespace {

// The state's keys that parse() reads, one bit each (the order is only this table's).
enum StateField : int {
    ACTORS, ASSIST_TOUCH, BALL, CELEBRATION, DURATION, EFFECT_SEQ, EFFECTS, EPOCH_FIELD, EVENT_STATE, FIELD,
    FINISH_REASON, FINISHED, FORFEIT_WINNER, GAMEPLAY, GOAL_ASSIST, GOAL_RECORD, GOAL_SHOW, GOAL_WIDTH, KICKOFF,
    KICKOFF_TEAM, KICKOFF_UNTIL, LAST_BALL_TOUCH, LAST_SHOT, LIMIT, MATCH_STATS, ROOM_FIELD, SCORE, STOPPAGE, TICK,
    VELOCITY, STATE_FIELDS
};

constexpr std::string_view STATE_NAMES[STATE_FIELDS] = {
    "actors", "assist_touch", "ball", "celebration", "duration", "effect_seq", "effects", "epoch", "event_state",
    "field", "finish_reason", "finished", "forfeit_winner", "gameplay", "goal_assist", "goal_record", "goal_show",
    "goal_width", "kickoff", "kickoff_team", "kickoff_until", "last_ball_touch", "last_shot", "limit",
    "match_stats", "room", "score", "stoppage", "tick", "velocity"};

constexpr quint64 bit(int field) { return quint64(1) << field; }

// The keys parse() asks for.
constexpr quint64 REQUIRED = bit(ROOM_FIELD) | bit(EPOCH_FIELD) | bit(TICK) | bit(BALL) | bit(VELOCITY) |
                             bit(SCORE) | bit(ACTORS) | bit(DURATION) | bit(LIMIT) | bit(FINISHED) |
                             bit(CELEBRATION) | bit(FIELD) | bit(GOAL_WIDTH);

// The field a key names, or -1. The server writes the keys in this table's order, so the search starts at
// `after`, the field after the one read before, and comes round to the start; most names are told apart by
// their length and first letter before any comparison.
int state_field(const char *begin, qsizetype length, int after) {
    for (int step = 0; step < STATE_FIELDS; ++step) {
        const int field = (after + step) % STATE_FIELDS;
        const std::string_view &name = STATE_NAMES[field];
        if (qsizetype(name.size()) == length && name[0] == begin[0] &&
            std::memcmp(name.data() + 1, begin + 1, name.size() - 1) == 0) {
            return field;
        }
    }
    return -1;
}

}  // namespace

std::optional<MatchSnapshot> WireJsonReader::read_snapshot(const QByteArray &text) {
    // Read where it is returned: a move of a snapshot copies its inline arrays.
    std::optional<MatchSnapshot> snapshot(std::in_place);
    if (!read_snapshot(text, *snapshot)) snapshot.reset();
    return snapshot;
}

bool WireJsonReader::read_snapshot(const QByteArray &text, MatchSnapshot &snapshot) {
    if (text.isEmpty() || text.size() > DedicatedWire::MAX_BYTES) return false;
    WireJsonReader reader(text);
    bool type = false;
    bool state = false;
    reader._space();
    if (!reader._take('{')) return false;
    for (;;) {
        reader._space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!reader._plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !reader._colon()) return false;
        if (is(key, length, "type") && !type) {
            const char *value = nullptr;
            qsizetype characters = 0;
            if (!reader._plain(DedicatedWire::MAX_STRING_CHARACTERS, value, characters) ||
                !is(value, characters, "snapshot")) {
                return false;
            }
            type = true;
        } else if (is(key, length, "state") && !state) {
            if (!reader._snapshot_state(snapshot)) return false;
            state = true;
        } else {
            return false;
        }
        const Next next = reader._after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    reader._space();
    return reader.cursor == reader.end && type && state && snapshot.valid();
}

bool WireJsonReader::_snapshot_state(MatchSnapshot &out) {
    if (!_take('{')) return false;
    // The defaults parse() gives a key left out (the others are the record's own).
    out.gameplay = QStringLiteral("classic");
    out.finish_reason = QStringLiteral("normal");
    quint64 seen = 0;
    int after = 0;
    for (;;) {
        _space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length)) return false;
        const int field = state_field(key, length, after);
        after = field + 1;
        if (field < 0 || (seen & bit(field)) != 0) return false;
        seen |= bit(field);
        if (!_colon() || !_snapshot_member(field, out)) return false;
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    // An absent "event_state" leaves the snapshot's empty state, which is what the records read of an empty one.
    return (seen & REQUIRED) == REQUIRED;
}

bool WireJsonReader::_snapshot_number(double &real, bool &whole) {
    if (cursor >= end || (*cursor != '-' && (*cursor < '0' || *cursor > '9'))) return false;
    return _real(real, whole);
}

bool WireJsonReader::_snapshot_whole(qint64 &out) {
    double real = 0.0;
    bool whole = false;
    if (!_snapshot_number(real, whole)) return false;
    if (whole) {
        out = qint64(real);
        return true;
    }
    const std::optional<qint64> number = Strict::whole(QVariant(real));
    if (!number) return false;
    out = *number;
    return true;
}

// Any number is a finite real (the reader refuses the others), as Strict::finite() takes it.
bool WireJsonReader::_snapshot_real(double &out) {
    bool whole = false;
    return _snapshot_number(out, whole);
}

bool WireJsonReader::_snapshot_boolean(bool &out) {
    if (_literal("true", 4)) {
        out = true;
        return true;
    }
    out = false;
    return _literal("false", 5);
}

bool WireJsonReader::_snapshot_text(QString &out) {
    const char *value = nullptr;
    qsizetype characters = 0;
    if (!_plain(DedicatedWire::MAX_STRING_CHARACTERS, value, characters)) return false;
    out = QString::fromLatin1(value, characters);
    return true;
}

// The separator between two slots of a fixed list (',') or its end (']'), with the space around it.
bool WireJsonReader::_snapshot_slot(char separator) {
    _space();
    if (!_take(separator)) return false;
    _space();
    return true;
}

bool WireJsonReader::_snapshot_member(int field, MatchSnapshot &out) {
    switch (field) {
    case ACTORS:
        return _snapshot_actors(out);
    case EFFECTS:
        return _snapshot_effects(out);
    case MATCH_STATS:
        return _snapshot_stats(out);
    case BALL:
        return _input_vector(out.ball);
    case VELOCITY:
        return _input_vector(out.velocity);
    case FIELD:
        return _input_vector(out.field);
    case CELEBRATION:
        return _snapshot_real(out.celebration);
    case DURATION:
        return _snapshot_real(out.duration);
    case GOAL_WIDTH:
        return _snapshot_real(out.goal_width);
    case EFFECT_SEQ:
        return _snapshot_whole(out.effect_seq);
    case FORFEIT_WINNER:
        return _snapshot_whole(out.forfeit_winner);
    case KICKOFF:
        return _snapshot_whole(out.kickoff);
    case KICKOFF_TEAM:
        return _snapshot_whole(out.kickoff_team);
    case KICKOFF_UNTIL:
        return _snapshot_whole(out.kickoff_until);
    case STOPPAGE:
        return _snapshot_whole(out.stoppage);
    case FINISHED:
        return _snapshot_boolean(out.finished);
    case ROOM_FIELD:
        return _snapshot_text(out.room);
    case GAMEPLAY:
        return _snapshot_text(out.gameplay);
    case FINISH_REASON:
        return _snapshot_text(out.finish_reason);
    case GOAL_ASSIST:
        return _snapshot_text(out.goal_assist);
    case EPOCH_FIELD:
    case TICK:
    case LIMIT: {
        // Taken here only as 32-bit integers: a real one parse() reads through its whole part or its bound,
        // and that reading is left to it.
        double real = 0.0;
        bool integer = false;
        if (!_snapshot_number(real, integer) || !integer) return false;
        const qint64 whole = qint64(real);
        if (field == LIMIT && (whole < 0 || whole > MatchSnapshot::MAX_GOAL_LIMIT)) return false;
        (field == EPOCH_FIELD ? out.epoch : field == TICK ? out.tick : out.limit) = whole;
        return true;
    }
    case SCORE:
        if (!_take('[')) return false;
        _space();
        if (!_snapshot_whole(out.score[0]) || !_snapshot_slot(',') || !_snapshot_whole(out.score[1])) return false;
        _space();
        return _take(']');
    case EVENT_STATE: {
        // The variants' state is rarer and richer: read as read() reads it, then typed as parse() types it.
        QVariant record;
        if (cursor >= end || *cursor != '{' || !_value(2, record, Scope::PLAIN)) return false;
        if (record.typeId() != QMetaType::QVariantMap) return false;
        std::optional<EventState> state = EventStateRecords::read(record.toMap());
        if (!state) return false;
        out.event_state = std::move(*state);
        return true;
    }
    default:
        break;
    }
    // The fixed-slot records: [] for none.
    if (!_take('[')) return false;
    _space();
    if (_take(']')) return true;
    switch (field) {
    case ASSIST_TOUCH:
    case LAST_BALL_TOUCH: {
        BallTouch touch;
        if (!_snapshot_text(touch.actor) || !_snapshot_slot(',') || !_snapshot_whole(touch.team) ||
            !_snapshot_slot(',') || !_snapshot_whole(touch.tick)) {
            return false;
        }
        (field == ASSIST_TOUCH ? out.assist_touch : out.last_ball_touch) = touch;
        break;
    }
    case LAST_SHOT: {
        LastShot shot;
        if (!_snapshot_text(shot.actor) || !_snapshot_slot(',') || !_input_vector(shot.position) ||
            !_snapshot_slot(',') || !_snapshot_whole(shot.tick)) {
            return false;
        }
        out.last_shot = shot;
        break;
    }
    case GOAL_SHOW: {
        GoalShow show;
        if (!_snapshot_text(show.lead) || !_snapshot_slot(',') || !_input_vector(show.position) ||
            !_snapshot_slot(',') || !_snapshot_real(show.distance)) {
            return false;
        }
        out.goal_show = show;
        break;
    }
    case GOAL_RECORD: {
        GoalRecord record;
        if (!_snapshot_whole(record.tick) || !_snapshot_slot(',') || !_snapshot_whole(record.team) ||
            !_snapshot_slot(',') || !_snapshot_text(record.scorer) || !_snapshot_slot(',') ||
            !_snapshot_boolean(record.own_goal) || !_snapshot_slot(',') || !_snapshot_whole(record.score0) ||
            !_snapshot_slot(',') || !_snapshot_whole(record.score1)) {
            return false;
        }
        out.goal_record = record;
        break;
    }
    default:
        return false;
    }
    _space();
    return _take(']');
}

// {id: [position, velocity, team, yaw, [false, 0, cooldown, was_down, serial], sequence], ...} in the text's order.
bool WireJsonReader::_snapshot_actors(MatchSnapshot &out) {
    if (!_take('{')) return false;
    _space();
    if (_take('}')) return true;
    out.actors.reserve(MatchSnapshot::MAX_ACTORS);
    for (;;) {
        _space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !_colon()) return false;
        // More than a snapshot may carry: valid() refuses them, read() may refuse them sooner.
        if (out.actors.size() >= MatchSnapshot::MAX_ACTORS) return false;
        // Read where it stays (a snapshot that fails is dropped whole).
        auto &[id, actor] = out.actors.emplace_back();
        id = QString::fromLatin1(key, length);
        double zero = 1.0;
        bool placeholder = true;
        if (!_take('[')) return false;
        _space();
        if (!_input_vector(actor.position) || !_snapshot_slot(',') || !_input_vector(actor.velocity) ||
            !_snapshot_slot(',') || !_snapshot_whole(actor.team) || !_snapshot_slot(',') ||
            !_snapshot_real(actor.yaw) || !_snapshot_slot(',') || !_take('[')) {
            return false;
        }
        _space();
        if (!_snapshot_boolean(placeholder) || !_snapshot_slot(',') || !_snapshot_real(zero) ||
            !_snapshot_slot(',') || !_snapshot_real(actor.charge.cooldown) || !_snapshot_slot(',') ||
            !_snapshot_boolean(actor.charge.was_down) || !_snapshot_slot(',') ||
            !_snapshot_whole(actor.charge.serial)) {
            return false;
        }
        if (placeholder || zero != 0.0) return false;
        _space();
        if (!_take(']') || !_snapshot_slot(',') || !_snapshot_whole(actor.sequence)) return false;
        _space();
        if (!_take(']')) return false;
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) return true;
    }
}

// [[sequence, tick, kind, at, gain(, actor, origin)], ...]
bool WireJsonReader::_snapshot_effects(MatchSnapshot &out) {
    if (!_take('[')) return false;
    _space();
    if (_take(']')) return true;
    for (;;) {
        _space();
        if (out.effects.size() >= MatchSimulation::MAX_EFFECTS) return false;
        EffectEvent event{0, 0, EffectKind(0), Vec2(), 0.0, false, QString(), Vec2()};
        qint64 kind = 0;
        if (!_take('[')) return false;
        _space();
        if (!_snapshot_whole(event.sequence) || !_snapshot_slot(',') || !_snapshot_whole(event.tick) ||
            !_snapshot_slot(',') || !_snapshot_whole(kind) || !_snapshot_slot(',') || !_input_vector(event.at) ||
            !_snapshot_slot(',') || !_snapshot_real(event.gain)) {
            return false;
        }
        event.kind = static_cast<EffectKind>(kind);
        _space();
        if (_take(',')) {
            _space();
            if (!_snapshot_text(event.actor) || !_snapshot_slot(',') || !_input_vector(event.origin)) return false;
            event.with_actor = true;
            _space();
        }
        if (!_take(']')) return false;
        out.effects.append(event);
        const Next next = _after_member(']');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) return true;
    }
}

// {actor: [goals, assists], ...}
bool WireJsonReader::_snapshot_stats(MatchSnapshot &out) {
    if (!_take('{')) return false;
    MatchStats stats;
    _space();
    if (!_take('}')) {
        for (;;) {
            _space();
            const char *key = nullptr;
            qsizetype length = 0;
            if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !_colon()) return false;
            const QString actor = QString::fromLatin1(key, length);
            // A name given twice, or more entries than valid() allows: left to read().
            if (stats.entries.contains(actor) || stats.entries.size() >= DedicatedWire::MAX_MEMBERS) return false;
            std::array<qint64, 2> counts{0, 0};
            if (!_take('[')) return false;
            _space();
            if (!_snapshot_whole(counts[0]) || !_snapshot_slot(',') || !_snapshot_whole(counts[1])) return false;
            _space();
            if (!_take(']')) return false;
            stats.entries.insert(actor, counts);
            const Next next = _after_member('}');
            if (next == Next::BROKEN) return false;
            if (next == Next::CLOSED) break;
        }
    }
    out.match_stats = std::move(stats);
    return true;
}

}  // namespace kovrat
