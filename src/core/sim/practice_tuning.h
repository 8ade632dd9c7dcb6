#pragma once

#include <QVariantMap>

namespace kovrat {

// The movement tuning of a practice match as the tick reads it: each value clamped to its range, the default
// for a key that is missing or not a finite number. On record the four keys of GameConfig::PRACTICE_* in a
// dictionary (the settings' `PracticeTuning`).
struct PracticeTuning {
    double acceleration = 1.5;  // 0.5 to 2.0, default GameConfig::ACCELERATION_MULTIPLIER
    double turn = 2.0;          // 0.5 to 2.5, default GameConfig::TURN_MULTIPLIER
    double glide = 2.8;         // 0.5 to 8.0, default GameConfig::STOP_DISTANCE
    double speed = 1.0;         // 0.6 to 1.6

    static PracticeTuning from_record(const QVariantMap &tuning);
};

}  // namespace kovrat
