#pragma once

#include "core/sim/input_command.h"

#include <QVariantMap>

#include <optional>

namespace kovrat {

// An InputCommand record read under every rule the simulation relies on: at most 6 keys; "seq" a whole number
// within the exact doubles; "move" a finite Vec2; "yaw" a finite real; "down" a boolean; "kick" a whole number
// from 0 to InputCommand::MAX_KICK; "skill" a whole number from 0 to the command's own "seq". Nothing when any
// rule fails. Whether the player may send it (active, newer sequence, "skill" only in split) is the
// simulation's test.
class InputCommandCodec {
public:
    InputCommandCodec() = delete;

    static std::optional<InputCommand> decode(const QVariantMap &data);
};

}  // namespace kovrat
