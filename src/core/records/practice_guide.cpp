/*
 * Leads a player through moving, turning the camera and kicking, comparing each frame's readings
 * with a baseline taken when the step began. observe moves on by at most one stage per call and
 * keeps the position for the next call's distance; instruction picks its text from the same stage.
 */
#include "core/records/practice_guide.h"

#include <algorithm>

namespace kovrat {

void PracticeGuide::reset_position(Vec2 position) {
    previous = position;
    initialized = true;
}

void PracticeGuide::observe(Vec2 position, double manual_look, const QList<EffectEvent> &effects, qint64 sequence) {
    // The first call becomes its own reference point, so it adds no distance.
    if (!initialized) reset_position(position);
    if (stage == MOVE) {
        // Path length is summed, not displacement. With at most 0.5 per call, the goal of 3.0
        // takes at least six calls.
        distance += std::min(static_cast<double>(previous.distance_to(position)), MAX_FRAME_DISTANCE);
        if (distance >= DISTANCE_GOAL) {
            stage = LOOK;
            baseline_look = manual_look;
        }
    } else if (stage == LOOK) {
        if (manual_look - baseline_look >= LOOK_GOAL) {
            stage = KICK;
            // Kicks numbered up to this value happened before the step and must not complete it.
            baseline_effect = sequence;
        }
    } else if (stage == KICK) {
        const bool kicked = std::any_of(effects.cbegin(), effects.cend(), [this](const EffectEvent &event) {
            return event.kind == EffectKind::KICK && event.sequence > baseline_effect;
        });
        if (kicked) stage = DONE;
    }
    previous = position;
}

QString PracticeGuide::instruction(bool right_stick, bool mouse) const {
    switch (stage) {
    case MOVE:
        return QStringLiteral("Joystick ile sahada 3 metre ilerle.");
    case LOOK:
        if (mouse) return QStringLiteral("Farenin sağ tuşunu basılı tutup sürükleyerek kamerayı çevir.");
        return right_stick ? QStringLiteral("Sol boş alanda sürükleyerek kamerayı çevir.")
                           : QStringLiteral("Sağ boş alanda sürükleyerek kamerayı çevir.");
    case KICK:
        return QStringLiteral("Topa yaklaş, kamerayı hedefe çevir ve Pas / Şut'a bir kez dokun.");
    default:
        return QStringLiteral("Hazırsın. Topu sıfırla veya serbestçe oynamaya devam et.");
    }
}

}  // namespace kovrat
