/*
 * Checks a typed command and converts between loose fields, the typed form and the keyed record;
 * of() and make() take the same arguments, and neither calls valid().
 */
#include "core/sim/input_command.h"

#include "core/base/strict.h"

#include <cmath>

namespace kovrat {

bool InputCommand::valid() const {
    // An absent kick or skill passes. A skill may not exceed seq, so at seq 5 a skill of 5 passes
    // and 6 fails, and with the default seq of -1 no skill passes.
    return seq >= -Strict::MAX_WHOLE && seq <= Strict::MAX_WHOLE && move.is_finite() && std::isfinite(yaw) &&
           (!kick || (*kick >= 0 && *kick <= MAX_KICK)) && (!skill || (*skill >= 0 && *skill <= seq));
}

QVariantMap InputCommand::make(qint64 seq, Vec2 move, double yaw, bool down, std::optional<qint64> kick,
                               std::optional<qint64> skill) {
    QVariantMap command;
    command.insert(QLatin1String(SEQ), seq);
    command.insert(QLatin1String(MOVE), move.to_variant());
    command.insert(QLatin1String(YAW), yaw);
    command.insert(QLatin1String(DOWN), down);
    // Absent stays distinct from 0: the key is left out.
    if (kick) command.insert(QLatin1String(KICK), *kick);
    if (skill) command.insert(QLatin1String(SKILL), *skill);
    return command;
}

InputCommand InputCommand::of(qint64 seq, Vec2 move, double yaw, bool down, std::optional<qint64> kick,
                              std::optional<qint64> skill) {
    InputCommand command;
    command.seq = seq;
    command.move = move;
    command.yaw = yaw;
    command.down = down;
    command.kick = kick;
    command.skill = skill;
    return command;
}

QVariantMap InputCommand::to_record() const { return make(seq, move, yaw, down, kick, skill); }

}  // namespace kovrat
