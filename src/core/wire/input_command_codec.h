#pragma once

#include "core/sim/input_command.h"

#include <QVariantMap>

#include <optional>

namespace kovrat {

// An InputCommand record read under every rule the simulation relies on: at most 6 keys; "seq", "kick" and
// "skill" whole numbers, "move" a Vec2, "yaw" a finite real, "down" a boolean; then the limits of
// InputCommand::valid(). Nothing when any rule fails. Whether the player may send it (active, newer sequence,
// "skill" only in split) is the simulation's test.
class InputCommandCodec {
public:
    InputCommandCodec() = delete;

    static std::optional<InputCommand> decode(const QVariantMap &data);
};

}  // namespace kovrat
