#include "core/sim/input_command.h"

namespace kovrat {

QVariantMap InputCommand::make(qint64 seq, Vec2 move, double yaw, bool down, std::optional<qint64> kick,
                               std::optional<qint64> skill) {
    QVariantMap command;
    command.insert(QLatin1String(SEQ), seq);
    command.insert(QLatin1String(MOVE), move.to_variant());
    command.insert(QLatin1String(YAW), yaw);
    command.insert(QLatin1String(DOWN), down);
    if (kick) command.insert(QLatin1String(KICK), *kick);
    if (skill) command.insert(QLatin1String(SKILL), *skill);
    return command;
}

}  // namespace kovrat
