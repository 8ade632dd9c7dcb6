#pragma once

#include "core/sim/vec2.h"
#include "core/wire/json_limits.h"
#include "core/wire/match_snapshot.h"
#include "protocol/input_message.h"

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The codec of every message on the game server's socket. A message is either the UTF-8 text of one JSON object
// with a string "type", or (server to client, once both sides agreed) a compact snapshot frame: the magic
// "KVS1", the inflated length and a zlib stream of a snapshot message, integers little-endian.
//
// Everything that arrives is validated whole before anyone reads it: size, depth, member and element counts,
// key and string lengths, finite numbers and the {"$v2": [x, y]} vector form; a member name given twice and a
// lone surrogate escape are refused. A message that breaks any limit decodes empty. After decoding, an integral
// number within 2147483647 in magnitude is an int; others stay doubles; vectors become Vec2. The encoder refuses
// (empty) a value nested deeper than the decoder accepts. No state: constants and static operations only;
// nothing raises.
//
// The order of an object's members carries no meaning, except in one record: the "actors" of a snapshot's
// "state", whose order is the server's processing order of the discs (a client that restores a snapshot must
// step them in that order to stay with the server). The wire keeps that one record ordered both ways: an
// OrderedRecord goes out in its own order, and the decoder reads a state's actors back as an OrderedRecord in the
// order of the text. Every other object decodes as a QVariantMap.
class DedicatedWire {
public:
    static constexpr int VERSION = 1;
    static constexpr int MAX_BYTES = 32768;
    static constexpr int MAX_DEPTH = 12;
    static constexpr const char *SNAPSHOT_CODEC = "deflate-v1";
    static constexpr quint32 SNAPSHOT_MAGIC = 827545163;  // "KVS1" read little-endian
    static constexpr int SNAPSHOT_HEADER = 8;
    static constexpr int MAX_MEMBERS = 128;
    static constexpr int MAX_ELEMENTS = 128;
    static constexpr int MAX_KEY_CHARACTERS = 128;
    static constexpr int MAX_STRING_CHARACTERS = 4096;
    static constexpr int MIN_SNAPSHOT_BYTES = 512;
    static constexpr qint64 MAX_INTEGER = 2147483647;
    // A frame is used only when it saves more than this over the text.
    static constexpr int COMPACT_SAVING = 72;

    // The message text, or empty when it would exceed MAX_BYTES (the sender treats that as busy).
    static QByteArray encode(const QVariantMap &data);
    // The limits and form of the wire's JSON text, for the one reader and writer (JsonReader, JsonWriter): a
    // writer that sends a typed record without building its dictionary first appends its pieces with
    // JsonWriter's wire-form operations.
    static JsonLimits limits();
    // The message, or empty when anything is wrong.
    static QVariantMap decode(const QByteArray &bytes);
    // The typed "input" message straight from the text in the form clients write it; nothing for any other text
    // (then decode() accepts or refuses it, and InputMessage::from_record() types an input message it accepts).
    // What this takes, decode() takes too, as the same message.
    static std::optional<InputMessage> decode_input(const QByteArray &bytes);
    // The same into `into`, reusing the storage it holds (false: nothing, `into` then in no particular state).
    static bool decode_input(const QByteArray &bytes, InputMessage &into);
    // The typed snapshot of a snapshot message from either kind of server frame (a compact one only when
    // `compact_enabled`), read in one pass where the text is in the form the server writes
    // (WireJsonReader::read_snapshot), else through decode_from_server() and MatchSnapshot::parse(); nothing for
    // any other message and for a snapshot either refuses.
    static std::optional<MatchSnapshot> decode_snapshot(const QByteArray &bytes, bool compact_enabled);
    // The typed road of decode_snapshot() alone: nothing where the frame is not in the server's own form (then
    // decode_from_server() reads it).
    static std::optional<MatchSnapshot> read_snapshot_frame(const QByteArray &bytes, bool compact_enabled);
    // A message from either kind of server frame; a compact frame only when `compact_enabled`.
    static QVariantMap decode_from_server(const QByteArray &bytes, bool compact_enabled);
    // The compact frame for the JSON text of a snapshot message, or the text unchanged when compressing does
    // not pay (the server's side of the agreement).
    static QByteArray compact_snapshot(const QByteArray &text);
};

}  // namespace kovrat
