#pragma once

#include "core/sim/vec2.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The per-tick command of one player. On the wire a dictionary of at most 6 keys: "seq" (rising whole number),
// "move" (Vec2 stick, x right, negative y forward), "yaw" (radians), "down" (shot button held), "kick" (the
// sender's press counter; its presence makes the command counter-driven) and, in "split" only, "skill" (the
// sender's ability serial). InputCommandCodec reads the dictionary into this record; MatchSimulation::apply
// takes it.
struct InputCommand {
    static constexpr const char *SEQ = "seq";
    static constexpr const char *MOVE = "move";
    static constexpr const char *YAW = "yaw";
    static constexpr const char *DOWN = "down";
    static constexpr const char *KICK = "kick";
    static constexpr const char *SKILL = "skill";
    static constexpr qsizetype MAX_KEYS = 6;
    static constexpr qint64 MAX_KICK = 2147483647;

    qint64 seq = -1;  // -1: the command carried no "seq"
    Vec2 move;
    double yaw = 0.0;
    bool down = false;
    std::optional<qint64> kick;
    std::optional<qint64> skill;

    // The limits InputCommandCodec checks on a record, on the typed command: a command made on this device
    // (touch controls, bots) is checked here and applied without a record between.
    bool valid() const;
    // The command record; "kick" and "skill" only when given.
    static QVariantMap make(qint64 seq, Vec2 move, double yaw, bool down, std::optional<qint64> kick = std::nullopt,
                            std::optional<qint64> skill = std::nullopt);
    // The same command typed, as a command made on this device is handed on.
    static InputCommand of(qint64 seq, Vec2 move, double yaw, bool down, std::optional<qint64> kick = std::nullopt,
                           std::optional<qint64> skill = std::nullopt);
    // Its record, for the wire: make() of its fields.
    QVariantMap to_record() const;
};

}  // namespace kovrat
