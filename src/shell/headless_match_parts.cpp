/*
 * Builds the stage and HUD of a match from its MatchSetup with plain members only, and notes the
 * audio binding instead of playing sound. The stage borrows the simulation by bare pointer and
 * reads its tick on demand, so the simulation has to stay alive while the stage is asked for it.
 */
#include "shell/headless_match_parts.h"

#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "shell/headless_hud.h"

#include <QWidget>

#include <cmath>

namespace kovrat {

Vec2 PlainStage::command_move(Vec2 stick, double aim_yaw) const {
    if (!overview_shown) {
        return stick;
    }
    // The overview looks along -y of the pitch; the player's frame turns by its yaw.
    const double c = MatchMath::cos(aim_yaw);
    const double s = MatchMath::sin(aim_yaw);
    // A quarter turn (c = 0, s = 1) takes stick (1, 0) to (0, 1).
    Vec2 turned(float(stick.x * c - stick.y * s), float(stick.x * s + stick.y * c));
    const double length = std::sqrt(double(turned.x) * turned.x + double(turned.y) * turned.y);
    // Only a push longer than 1 is cut: (1, 1) becomes about (0.71, 0.71), while a half push stays
    // half and a still stick is never divided by zero.
    if (length > 1.0) {
        turned = Vec2(float(turned.x / length), float(turned.y / length));
    }
    return turned;
}

// Without a picture the tick on screen is the simulation's own.
double PlainStage::hit_presentation_tick() const { return sim ? double(sim->tick) : 0.0; }

std::unique_ptr<MatchStage> HeadlessMatchParts::create_stage(const MatchSetup &setup) {
    auto stage = std::make_unique<PlainStage>();
    stage->sim = setup.sim;
    stage->overview_shown = setup.overview;
    stage->angle = setup.overview_angle;
    stage->yaw = setup.yaw;
    return stage;
}

MatchHud *HeadlessMatchParts::create_hud(const MatchSetup &setup, MatchStage *, QWidget *parent) {
    auto *hud = new HeadlessHud(setup.actor, static_cast<QObject *>(parent));
    hud->set_yaw(setup.yaw);
    hud->set_kick_serial(setup.kick_serial);
    return hud;
}

void HeadlessMatchParts::bind_match_audio(const MatchSimulation *, const MatchStage *, const QString &,
                                          std::function<bool()> permission) {
    audio_bound = true;
    can_move = std::move(permission);
}

}  // namespace kovrat
