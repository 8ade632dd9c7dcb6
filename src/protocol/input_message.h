#pragma once

#include "core/sim/input_command.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// An "input" message of the game server's socket, typed: the room and match epoch it is meant for and the
// command it carries. Each part is what the server's checks read of the message record: "room" when it is a
// text, "epoch" when it is a whole number from 0 to MAX_EPOCH, "input" when it is a record that
// InputCommandCodec takes; a part that fails is absent and the whole message is then dropped by the server.
struct InputMessage {
    static constexpr qint64 MAX_EPOCH = 1LL << 40;

    std::optional<QString> room;
    std::optional<qint64> epoch;
    std::optional<InputCommand> command;

    // The typed message from a decoded message record (the road every form of the text can take).
    static InputMessage from_record(const QVariantMap &message);
    // Part by part, the command's reals and its vector compared by their bits.
    bool same_as(const InputMessage &other) const;
};

}  // namespace kovrat
