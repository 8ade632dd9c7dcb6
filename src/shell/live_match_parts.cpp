/*
 * Builds the 3D stage and the touch HUD of a match and passes sound requests to one GameAudio that
 * lives as long as this object. The stage comes first, because the HUD is tied to it and hangs on
 * its widget. The audio binding holds bare pointers to the simulation and the stage, so both must
 * outlive its use.
 */
#include "shell/live_match_parts.h"

#include "core/sim/match_simulation.h"
#include "match/audio/game_audio.h"
#include "match/hud/touch_hud.h"
#include "engine/render/scene_view.h"
#include "platform/phone_os.h"
#include "shell/stadium_stage.h"
#include "shell/match_stage.h"
#include "shell/shell_window.h"
#include "shell/touch_hud_adapter.h"

#include <QWidget>

namespace kovrat {

LiveMatchParts::LiveMatchParts(const RemoteMarket &market, VoiceBackend *backend, QWidget *host_widget)
    : audio(std::make_unique<GameAudio>(backend)), host(host_widget), _market(market) {}

// Defined here because the header only forward-declares GameAudio, and unique_ptr needs the full
// type to delete it.
LiveMatchParts::~LiveMatchParts() = default;

std::unique_ptr<MatchStage> LiveMatchParts::create_stage(const MatchSetup &setup) {
    // The first match draws in the view the program's window made with itself; every later one, and any
    // match of a controller shown as a window of its own, in one made for it.
    SceneView *view = ShellWindow::take_match_view(host);
    // The host is a guarded pointer: once it is gone, the new view is made without a parent.
    if (!view) view = new SceneView(host);
    view->hide();
    return std::make_unique<StadiumStage>(_market, view, setup, StadiumStage::View::OWNED);
}

MatchHud *LiveMatchParts::create_hud(const MatchSetup &setup, MatchStage *stage, QWidget *parent) {
    auto *hud = new TouchHUD;
    // A null stage, or one of another type, gives the HUD a null stadium.
    hud->set_stadium(dynamic_cast<StadiumStage *>(stage));
    if (stage && stage->widget()) {
        // The view replaces the caller's parent for both the HUD and its adapter; a stage without
        // a widget leaves that parent in use.
        parent = stage->widget();
    }
    hud->set_practice_mode(setup.practice_mode);
    hud->set_guided_training(setup.guided_training);
    hud->set_online_mode(setup.online);
    hud->set_sim(setup.sim);
    hud->set_actor(setup.actor);
    hud->set_sensitivity(setup.sensitivity);
    hud->set_show_ball_arrow(setup.show_ball_arrow);
    hud->set_rear_opacity(setup.rear_opacity);
    hud->set_yaw(setup.yaw);
    hud->set_kick_serial(setup.kick_serial);
    hud->load_layout(setup.touch_layout);
    hud->set_mouse_camera(!PhoneOs::android());
    hud->attach(parent);
    return new TouchHudAdapter(hud, parent);
}

void LiveMatchParts::play_cue(const QString &cue) { audio->play(cue); }

void LiveMatchParts::bind_match_audio(const MatchSimulation *sim, const MatchStage *stage, const QString &actor,
                                      std::function<bool()> can_move) {
    // The tick is read anew at every call, so cues can follow the tick on screen. Without a stage
    // the simulation's own tick serves, and then sim must not be null.
    audio->bind_match(sim, [sim, stage] { return stage ? stage->hit_presentation_tick() : double(sim->tick); }, actor,
                      std::move(can_move));
}

void LiveMatchParts::stop_match_audio() { audio->stop_match(); }

void LiveMatchParts::set_volumes(double effects, double crowd) {
    audio->volume = effects;
    audio->crowd_volume = crowd;
}

void LiveMatchParts::set_crowd_preview(double level) { audio->crowd_preview = level; }

void LiveMatchParts::shutdown_audio() { audio->shutdown(); }

}  // namespace kovrat
