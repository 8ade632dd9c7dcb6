#include "core/wire/input_command_codec.h"

#include "core/base/strict.h"

namespace kovrat {

std::optional<InputCommand> InputCommandCodec::decode(const QVariantMap &data) {
    if (data.size() > InputCommand::MAX_KEYS) {
        return std::nullopt;
    }
    InputCommand command;
    // One lookup per key: a command has few keys, and a missing one keeps its default.
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const QString &key = it.key();
        if (key == QLatin1String(InputCommand::SEQ)) {
            const std::optional<qint64> value = Strict::whole(it.value(), -Strict::MAX_WHOLE, Strict::MAX_WHOLE);
            if (!value) return std::nullopt;
            command.seq = *value;
        } else if (key == QLatin1String(InputCommand::MOVE)) {
            const std::optional<Vec2> value = Vec2::from_variant(it.value());
            if (!value || !value->is_finite()) return std::nullopt;
            command.move = *value;
        } else if (key == QLatin1String(InputCommand::YAW)) {
            const std::optional<double> value = Strict::finite(it.value());
            if (!value) return std::nullopt;
            command.yaw = *value;
        } else if (key == QLatin1String(InputCommand::DOWN)) {
            const std::optional<bool> value = Strict::boolean(it.value());
            if (!value) return std::nullopt;
            command.down = *value;
        } else if (key == QLatin1String(InputCommand::KICK)) {
            command.kick = Strict::whole(it.value(), 0, InputCommand::MAX_KICK);
            if (!command.kick) return std::nullopt;
        }
    }
    // "skill" is bounded by the command's own "seq", read above whatever the key order.
    const auto skill = data.constFind(QLatin1String(InputCommand::SKILL));
    if (skill != data.constEnd()) {
        command.skill = Strict::whole(skill.value(), 0, command.seq);
        if (!command.skill) return std::nullopt;
    }
    return command;
}

}  // namespace kovrat
