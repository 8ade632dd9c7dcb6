#pragma once

#include <QString>

#include <array>

namespace kovrat {

// The eleven gameplays as the match model reads them; their names ("classic", "sniper", ...) appear only at the
// wire and file boundary (MatchSimulation::gameplay, snapshots, rooms). OTHER stands for any other name: it
// plays as classic wherever the rules have a default, and equals none of the named gameplays.
enum class Gameplay : quint8 {
    CLASSIC,
    SNIPER,
    TURBO,
    ICE,
    DODGEBALL,
    SPACEBOUNCE,
    PENALTY,
    ARENA,
    FUTSAL,
    POWER,
    SPLIT,
    OTHER,
};

// The names, in the order of GameConfig::GAMEPLAY_MODES and of the enumerators.
inline constexpr std::array<const char *, 11> GAMEPLAY_NAMES{"classic", "sniper",  "turbo", "ice",   "dodgeball", "spacebounce",
                                                             "penalty", "arena",   "futsal", "power", "split"};

// The gameplay of a name; OTHER for any name outside the eleven.
inline Gameplay gameplay_from_name(const QString &name) {
    for (size_t i = 0; i < GAMEPLAY_NAMES.size(); ++i) {
        if (name == QLatin1String(GAMEPLAY_NAMES[i])) {
            return static_cast<Gameplay>(i);
        }
    }
    return Gameplay::OTHER;
}

// The name of a gameplay; "" for OTHER.
inline QString gameplay_name(Gameplay gameplay) {
    const auto index = static_cast<size_t>(gameplay);
    return index < GAMEPLAY_NAMES.size() ? QString::fromLatin1(GAMEPLAY_NAMES[index]) : QString();
}

}  // namespace kovrat
