/*
 * Reads four movement settings from a loosely typed map, replacing unusable values by defaults and
 * limiting the result to fixed ranges.
 */
#include "core/sim/practice_tuning.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"

#include <algorithm>

namespace kovrat {

namespace {

double tuning_value(const QVariantMap &tuning, const char *key, double fallback, double low, double high) {
    // A missing key yields an invalid QVariant and takes the fallback, just like a number that is
    // not finite. A finite number out of range is clamped, not replaced: a turn of 9.0 becomes
    // 2.5.
    const std::optional<double> value = Strict::finite(tuning.value(QLatin1String(key)));
    return std::clamp(value.value_or(fallback), low, high);
}

}  // namespace

static_assert(PracticeTuning{}.acceleration == GameConfig::ACCELERATION_MULTIPLIER &&
                  PracticeTuning{}.turn == GameConfig::TURN_MULTIPLIER && PracticeTuning{}.glide == GameConfig::STOP_DISTANCE,
              "the defaults are the match's own movement");

PracticeTuning PracticeTuning::from_record(const QVariantMap &tuning) {
    PracticeTuning result;
    result.acceleration =
        tuning_value(tuning, GameConfig::PRACTICE_ACCELERATION, GameConfig::ACCELERATION_MULTIPLIER, 0.5, 2.0);
    result.turn = tuning_value(tuning, GameConfig::PRACTICE_TURN, GameConfig::TURN_MULTIPLIER, 0.5, 2.5);
    result.glide = tuning_value(tuning, GameConfig::PRACTICE_GLIDE, GameConfig::STOP_DISTANCE, 0.5, 8.0);
    result.speed = tuning_value(tuning, GameConfig::PRACTICE_SPEED, 1.0, 0.6, 1.6);
    return result;
}

}  // namespace kovrat
