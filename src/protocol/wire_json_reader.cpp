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
//   1. key helpers: hex digits, numbers and message and command keys
//   2. general reader: values, objects, arrays, strings and numbers
//   3. input road: reading an input message without building a general value
//   4. snapshot road: reading a snapshot field by field into a MatchSnapshot

namespace kovrat {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_number(const QVariant &value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
}

bool is(const char *begin, qsizetype length, const char *word) {
    return qsizetype(std::strlen(word)) == length && std::memcmp(begin, word, size_t(length)) == 0;
}

// The members of an input message and of its command, one bit each, to tell a repeated key.
enum MessageKey : unsigned { OTHER_MEMBER = 0, TYPE = 1, ROOM = 2, EPOCH = 4, INPUT = 8 };
enum CommandKey : unsigned { OTHER = 0, SEQ = 1, MOVE = 2, YAW = 4, DOWN = 8, KICK = 16, SKILL = 32 };

MessageKey message_key(const char *begin, qsizetype length) {
    if (is(begin, length, "type")) return TYPE;
    if (is(begin, length, "room")) return ROOM;
    if (is(begin, length, "epoch")) return EPOCH;
    if (is(begin, length, "input")) return INPUT;
    return OTHER_MEMBER;
}

CommandKey command_key(const char *begin, qsizetype length) {
    if (is(begin, length, InputCommand::SEQ)) return SEQ;
    if (is(begin, length, InputCommand::MOVE)) return MOVE;
    if (is(begin, length, InputCommand::YAW)) return YAW;
    if (is(begin, length, InputCommand::DOWN)) return DOWN;
    if (is(begin, length, InputCommand::KICK)) return KICK;
    if (is(begin, length, InputCommand::SKILL)) return SKILL;
    return OTHER;
}

}  // namespace

// --- general reader ---

WireJsonReader::WireJsonReader(const QByteArray &text) : cursor(text.constData()), end(text.constData() + text.size()) {}

bool WireJsonReader::read(const QByteArray &text, QVariant &out) {
    WireJsonReader reader(text);
    reader._space();
    if (!reader._value(0, out, Scope::ROOT)) return false;
    reader._space();
    return reader.cursor == reader.end;
}

void WireJsonReader::_space() {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')) ++cursor;
}

bool WireJsonReader::_take(char expected) {
    if (cursor >= end || *cursor != expected) return false;
    ++cursor;
    return true;
}

// The ':' between a key and its value, with the space around it.
bool WireJsonReader::_colon() {
    _space();
    if (!_take(':')) return false;
    _space();
    return true;
}

// After a member of an object or an element of an array: a ',' (more follow), the closing `close`, or neither.
WireJsonReader::Next WireJsonReader::_after_member(char close) {
    _space();
    if (_take(',')) return Next::MORE;
    if (_take(close)) return Next::CLOSED;
    return Next::BROKEN;
}

// The end of the run of printable ASCII without escapes or quotes that starts at `from`.
const char *WireJsonReader::_plain_end(const char *from) const {
    while (from < end && *from != '"' && *from != '\\' && static_cast<unsigned char>(*from) >= 0x20 &&
           static_cast<unsigned char>(*from) < 0x80) {
        ++from;
    }
    return from;
}

bool WireJsonReader::_literal(const char *word, qsizetype length) {
    if (end - cursor < length || std::memcmp(cursor, word, size_t(length)) != 0) return false;
    cursor += length;
    return true;
}

bool WireJsonReader::_value(int depth, QVariant &out, Scope scope) {
    if (depth > DedicatedWire::MAX_DEPTH || cursor >= end) return false;
    switch (*cursor) {
    case '{':
        return _object(depth, out, scope);
    case '[':
        return _array(depth, out);
    case '"': {
        QString text;
        if (!_string(DedicatedWire::MAX_STRING_CHARACTERS, text)) return false;
        out = std::move(text);
        return true;
    }
    case 't':
        out = true;
        return _literal("true", 4);
    case 'f':
        out = false;
        return _literal("false", 5);
    case 'n':
        out = QVariant::fromValue(nullptr);
        return _literal("null", 4);
    default:
        return _number(out);
    }
}

bool WireJsonReader::_object(int depth, QVariant &out, Scope scope) {
    ++cursor;  // '{'
    QVariantMap map;
    OrderedRecord record;  // the members in the order of the text, for the ordered scope
    int members = 0;
    _space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        out = std::move(map);
        return true;
    }
    for (;;) {
        _space();
        if (cursor >= end || *cursor != '"') return false;
        QString key;
        if (!_string(DedicatedWire::MAX_KEY_CHARACTERS, key)) return false;
        // A name given twice is refused, never read as last wins: two readers could take two meanings.
        if (map.contains(key)) return false;
        if (!_colon()) return false;
        Scope inner = Scope::PLAIN;
        if (scope == Scope::ROOT && key == QLatin1String("state")) inner = Scope::STATE;
        if (scope == Scope::STATE && key == QLatin1String("actors")) inner = Scope::ORDERED;
        QVariant member;
        if (!_value(depth + 1, member, inner)) return false;
        if (++members > DedicatedWire::MAX_MEMBERS) return false;
        if (scope == Scope::ORDERED) record.insert(key, member);
        map.insert(key, std::move(member));
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    const auto vector = map.constFind(QStringLiteral("$v2"));
    if (vector == map.constEnd()) {
        out = scope == Scope::ORDERED ? QVariant::fromValue(std::move(record)) : QVariant(std::move(map));
        return true;
    }
    // A vector is an object of exactly one member: an array of two numbers.
    if (members != 1 || vector.value().typeId() != QMetaType::QVariantList) return false;
    const QVariantList pair = vector.value().toList();
    if (pair.size() != 2 || !is_number(pair.at(0)) || !is_number(pair.at(1))) return false;
    // Components are 32-bit reals: one beyond their range would turn infinite.
    const double x = pair.at(0).toDouble();
    const double y = pair.at(1).toDouble();
    constexpr double LIMIT = double(std::numeric_limits<float>::max());
    if (std::fabs(x) > LIMIT || std::fabs(y) > LIMIT) return false;
    out = QVariant::fromValue(Vec2(float(x), float(y)));
    return true;
}

bool WireJsonReader::_array(int depth, QVariant &out) {
    ++cursor;  // '['
    QVariantList list;
    _space();
    if (cursor < end && *cursor == ']') {
        ++cursor;
        out = std::move(list);
        return true;
    }
    for (;;) {
        _space();
        QVariant element;
        if (!_value(depth + 1, element, Scope::PLAIN)) return false;
        if (list.size() >= DedicatedWire::MAX_ELEMENTS) return false;
        list.append(std::move(element));
        const Next next = _after_member(']');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) {
            out = std::move(list);
            return true;
        }
    }
}

bool WireJsonReader::_string(int max_characters, QString &out) {
    ++cursor;  // '"'
    // Keys and most values are printable ASCII without escapes: one scan and one conversion.
    const char *plain = _plain_end(cursor);
    if (plain < end && *plain == '"') {
        if (plain - cursor > max_characters) return false;
        out = QString::fromLatin1(cursor, plain - cursor);
        cursor = plain + 1;
        return true;
    }
    out.clear();
    int characters = 0;
    while (cursor < end) {
        const auto byte = static_cast<unsigned char>(*cursor);
        char32_t code = 0;
        if (byte == '"') {
            ++cursor;
            return true;
        }
        if (byte < 0x20) return false;
        if (byte == '\\') {
            if (end - cursor < 2) return false;
            const char escape = cursor[1];
            cursor += 2;
            switch (escape) {
            case '"': code = '"'; break;
            case '\\': code = '\\'; break;
            case '/': code = '/'; break;
            case 'b': code = '\b'; break;
            case 'f': code = '\f'; break;
            case 'n': code = '\n'; break;
            case 'r': code = '\r'; break;
            case 't': code = '\t'; break;
            case 'u': {
                auto read4 = [this](char32_t &unit) {
                    if (end - cursor < 4) return false;
                    unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hex_digit(cursor[i]);
                        if (digit < 0) return false;
                        unit = (unit << 4) | char32_t(digit);
                    }
                    cursor += 4;
                    return true;
                };
                if (!read4(code)) return false;
                // A surrogate escape stands only as the first half of a pair followed by its second half: a lone
                // one is no character and would make text that is not valid UTF-16.
                if (code >= 0xDC00 && code <= 0xDFFF) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - cursor < 6 || cursor[0] != '\\' || cursor[1] != 'u') return false;
                    cursor += 2;
                    char32_t low = 0;
                    if (!read4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                break;
            }
            default:
                return false;
            }
        } else if (byte < 0x80) {
            code = byte;
            ++cursor;
        } else {
            // UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
            int length = 0;
            char32_t minimum = 0;
            if ((byte & 0xE0) == 0xC0) {
                length = 2;
                code = byte & 0x1F;
                minimum = 0x80;
            } else if ((byte & 0xF0) == 0xE0) {
                length = 3;
                code = byte & 0x0F;
                minimum = 0x800;
            } else if ((byte & 0xF8) == 0xF0) {
                length = 4;
                code = byte & 0x07;
                minimum = 0x10000;
            } else {
                return false;
            }
            if (end - cursor < length) return false;
            for (int i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(cursor[i]);
                if ((next & 0xC0) != 0x80) return false;
                code = (code << 6) | (next & 0x3F);
            }
            if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            cursor += length;
        }
        if (++characters > max_characters) return false;
        if (code >= 0x10000) {
            out.append(QChar::highSurrogate(code));
            out.append(QChar::lowSurrogate(code));
        } else {
            out.append(QChar(char16_t(code)));
        }
    }
    return false;
}

// The powers of ten a double holds exactly.
constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool WireJsonReader::_real(double &real, bool &whole) {
    const char *start = cursor;
    const bool negative = cursor < end && *cursor == '-';
    if (negative) ++cursor;
    if (cursor >= end) return false;
    // The digits as one integer while they fit a double exactly, and how many stood after the point.
    quint64 digits = 0;
    int count = 0;
    int fraction = 0;
    const auto take_digits = [&](bool after_point) {
        while (cursor < end && *cursor >= '0' && *cursor <= '9') {
            digits = digits * 10 + quint64(*cursor - '0');
            ++count;
            if (after_point) ++fraction;
            ++cursor;
        }
    };
    if (*cursor == '0') {
        ++cursor;
        ++count;
    } else if (*cursor >= '1' && *cursor <= '9') {
        take_digits(false);
    } else {
        return false;
    }
    bool negative_exponent = false;
    bool exponent = false;
    if (cursor < end && *cursor == '.') {
        ++cursor;
        if (cursor >= end || *cursor < '0' || *cursor > '9') return false;
        take_digits(true);
    }
    if (cursor < end && (*cursor == 'e' || *cursor == 'E')) {
        exponent = true;
        ++cursor;
        if (cursor < end && (*cursor == '+' || *cursor == '-')) negative_exponent = *cursor++ == '-';
        if (cursor >= end || *cursor < '0' || *cursor > '9') return false;
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    }
    if (!exponent && count <= 15) {
        // Fifteen digits are exact in a double and so is 10^fraction: one division rounds once, correctly,
        // to the double the full conversion below gives.
        real = double(digits) / EXACT_POWERS[fraction];
        if (negative) real = -real;
    } else {
        const auto [stop, error] = std::from_chars(start, cursor, real);
        if (stop != cursor) return false;
        if (error == std::errc::result_out_of_range) {
            // Too small to represent is zero; too large is an overflowing literal.
            if (!negative_exponent) return false;
            real = 0.0;
        } else if (error != std::errc()) {
            return false;
        }
        if (!std::isfinite(real)) return false;
    }
    whole = real == std::floor(real) && std::fabs(real) <= double(DedicatedWire::MAX_INTEGER);
    // A whole number is an int: its -0 is 0.
    if (whole) real = double(int(real));
    return true;
}

bool WireJsonReader::_number(QVariant &out) {
    double real = 0.0;
    bool whole = false;
    if (!_real(real, whole)) return false;
    if (whole) {
        out = int(real);
    } else {
        out = real;
    }
    return true;
}

// --- input road ---

// The input road. Every helper below either reads exactly what read() would read at that place, or gives up
// (false), sending the whole text to read(). Values are made by the same code as there (_number) and judged by
// the same Strict rules as InputMessage::from_record() and InputCommandCodec, so the two roads cannot disagree on
// a text both take.

std::optional<InputMessage> WireJsonReader::read_input(const QByteArray &text) {
    WireJsonReader reader(text);
    InputMessage message;
    unsigned seen = 0;
    reader._space();
    if (!reader._take('{')) return std::nullopt;
    for (;;) {
        reader._space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!reader._plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length)) return std::nullopt;
        const MessageKey member = message_key(key, length);
        if (member == OTHER_MEMBER || (seen & member) != 0) return std::nullopt;
        seen |= member;
        if (!reader._colon()) return std::nullopt;
        if (member == TYPE || member == ROOM) {
            const char *value = nullptr;
            qsizetype characters = 0;
            if (!reader._plain(DedicatedWire::MAX_STRING_CHARACTERS, value, characters)) return std::nullopt;
            if (member == TYPE && !is(value, characters, "input")) return std::nullopt;
            if (member == ROOM) message.room = QString::fromLatin1(value, characters);
        } else if (member == EPOCH) {
            QVariant epoch;
            if (!reader._input_number(epoch)) return std::nullopt;
            message.epoch = Strict::whole(epoch, 0, InputMessage::MAX_EPOCH);
        } else if (!reader._input_command(message.command)) {
            return std::nullopt;
        }
        const Next next = reader._after_member('}');
        if (next == Next::BROKEN) return std::nullopt;
        if (next == Next::CLOSED) break;
    }
    reader._space();
    if (reader.cursor != reader.end || (seen & TYPE) == 0) return std::nullopt;
    return message;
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

// A number, where read() would take the value as one.
bool WireJsonReader::_input_number(QVariant &out) {
    if (cursor >= end || (*cursor != '-' && (*cursor < '0' || *cursor > '9'))) return false;
    return _number(out);
}

// The command object, its keys each once and each of the type its rule reads; `out` is the command, or
// nothing where InputCommandCodec would refuse one of its values.
bool WireJsonReader::_input_command(std::optional<InputCommand> &out) {
    if (!_take('{')) return false;
    InputCommand command;
    bool refused = false;
    QVariant skill;
    unsigned seen = 0;
    _space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        out = command;
        return true;
    }
    for (;;) {
        _space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length)) return false;
        const CommandKey member = command_key(key, length);
        if (member == OTHER || (seen & member) != 0) return false;
        seen |= member;
        if (!_colon()) return false;
        QVariant number;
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
            if (!_input_number(skill)) return false;
            break;
        default: {
            if (!_input_number(number)) return false;
            if (member == SEQ) {
                const std::optional<qint64> seq = Strict::whole(number, -Strict::MAX_WHOLE, Strict::MAX_WHOLE);
                refused = refused || !seq;
                command.seq = seq.value_or(command.seq);
            } else if (member == YAW) {
                const std::optional<double> yaw = Strict::finite(number);
                refused = refused || !yaw;
                command.yaw = yaw.value_or(command.yaw);
            } else {
                command.kick = Strict::whole(number, 0, InputCommand::MAX_KICK);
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
        command.skill = Strict::whole(skill, 0, command.seq);
        refused = refused || !command.skill;
    }
    out = refused ? std::nullopt : std::optional<InputCommand>(command);
    return true;
}

// {"$v2": [x, y]} of two numbers within the range of a float.
bool WireJsonReader::_input_vector(Vec2 &out) {
    if (!_take('{')) return false;
    _space();
    const char *key = nullptr;
    qsizetype length = 0;
    if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !is(key, length, "$v2")) return false;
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

int state_field(const char *begin, qsizetype length) {
    const std::string_view name(begin, size_t(length));
    for (int field = 0; field < STATE_FIELDS; ++field) {
        if (STATE_NAMES[field] == name) return field;
    }
    return -1;
}

}  // namespace

std::optional<MatchSnapshot> WireJsonReader::read_snapshot(const QByteArray &text) {
    if (text.isEmpty() || text.size() > DedicatedWire::MAX_BYTES) return std::nullopt;
    WireJsonReader reader(text);
    MatchSnapshot snapshot;
    bool type = false;
    bool state = false;
    reader._space();
    if (!reader._take('{')) return std::nullopt;
    for (;;) {
        reader._space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!reader._plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !reader._colon()) return std::nullopt;
        if (is(key, length, "type") && !type) {
            const char *value = nullptr;
            qsizetype characters = 0;
            if (!reader._plain(DedicatedWire::MAX_STRING_CHARACTERS, value, characters) ||
                !is(value, characters, "snapshot")) {
                return std::nullopt;
            }
            type = true;
        } else if (is(key, length, "state") && !state) {
            if (!reader._snapshot_state(snapshot)) return std::nullopt;
            state = true;
        } else {
            return std::nullopt;
        }
        const Next next = reader._after_member('}');
        if (next == Next::BROKEN) return std::nullopt;
        if (next == Next::CLOSED) break;
    }
    reader._space();
    if (reader.cursor != reader.end || !type || !state || !snapshot.valid()) return std::nullopt;
    return snapshot;
}

bool WireJsonReader::_snapshot_state(MatchSnapshot &out) {
    if (!_take('{')) return false;
    // The defaults parse() gives a key left out (the others are the record's own).
    out.gameplay = QStringLiteral("classic");
    out.finish_reason = QStringLiteral("normal");
    quint64 seen = 0;
    for (;;) {
        _space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length)) return false;
        const int field = state_field(key, length);
        if (field < 0 || (seen & bit(field)) != 0) return false;
        seen |= bit(field);
        if (!_colon() || !_snapshot_member(field, out)) return false;
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    if ((seen & REQUIRED) != REQUIRED) return false;
    if ((seen & bit(EVENT_STATE)) == 0) {
        const std::optional<EventState> none = EventStateRecords::read(QVariantMap());
        if (!none) return false;
        out.event_state = *none;
    }
    return true;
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
    for (;;) {
        _space();
        const char *key = nullptr;
        qsizetype length = 0;
        if (!_plain(DedicatedWire::MAX_KEY_CHARACTERS, key, length) || !_colon()) return false;
        // More than a snapshot may carry: valid() refuses them, read() may refuse them sooner.
        if (out.actors.size() >= MatchSnapshot::MAX_ACTORS) return false;
        SnapshotActor actor;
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
        out.actors.append({QString::fromLatin1(key, length), actor});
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
