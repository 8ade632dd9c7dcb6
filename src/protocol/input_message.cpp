/*
 * Builds the typed input message from a decoded record, each part on its own, and compares two
 * such messages exactly.
 */
#include "protocol/input_message.h"

#include "core/base/strict.h"
#include "core/wire/input_command_codec.h"
#include "protocol/message_keys.h"

#include <cstring>

namespace kovrat {

namespace {

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to one with the same bits.
template <typename T>
bool same_bits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_command(const InputCommand &a, const InputCommand &b) {
    return a.seq == b.seq && same_bits(a.move.x, b.move.x) && same_bits(a.move.y, b.move.y) &&
           same_bits(a.yaw, b.yaw) && a.down == b.down && a.kick == b.kick && a.skill == b.skill;
}

}  // namespace

InputMessage InputMessage::from_record(const QVariantMap &message) {
    InputMessage typed;
    const QVariant room = message.value(MessageKeys::ROOM);
    if (room.typeId() == QMetaType::QString) typed.room = room.toString();
    // MAX_EPOCH is 1099511627776, which a double holds exactly; this matters because decode()
    // yields doubles above 2147483647.
    typed.epoch = Strict::whole(message.value(MessageKeys::EPOCH), 0, MAX_EPOCH);
    if (const std::optional<QVariantMap> input = Strict::map(message.value(MessageKeys::INPUT))) {
        typed.command = InputCommandCodec::decode(*input);
    }
    return typed;
}

bool InputMessage::same_as(const InputMessage &other) const {
    // Once presence is known to match, testing one command below is enough to dereference both.
    if (room != other.room || epoch != other.epoch || command.has_value() != other.command.has_value()) return false;
    return !command || same_command(*command, *other.command);
}

}  // namespace kovrat
