#pragma once

#include "shell/match_parts.h"
#include "shell/match_stage.h"

#include <QStringList>

namespace kovrat {

// A stadium without a picture: it keeps the camera's facing and view, and turns the stick into the player's
// frame in the overview the way the stadium does.
class PlainStage : public MatchStage {
public:
    Vec2 command_move(Vec2 stick, double yaw) const override;
    void set_yaw(double value) override { yaw = value; }
    bool overview() const override { return overview_shown; }
    void set_overview(bool value) override { overview_shown = value; }
    void set_overview_angle(double degrees) override { angle = degrees; }
    double hit_presentation_tick() const override;
    void set_drill_markers(const QList<Vec2> &gate_list, int shown, std::optional<Vec2> at) override {
        gates = gate_list;
        visible_gate = shown;
        ghost = at;
    }
    // No discs to name: the members are kept as the last view gave them.
    void set_roster_names(const QVariantMap &members) override { roster = members; }
    void set_active(bool value) override { active = value; }
    QWidget *widget() override { return nullptr; }

    const MatchSimulation *sim = nullptr;
    double yaw = 0.0;
    bool overview_shown = false;
    double angle = 0.0;
    bool active = true;
    QList<Vec2> gates;
    int visible_gate = -1;
    std::optional<Vec2> ghost;
    QVariantMap roster;
};

// Match parts for a run without a display, and for tests: plain stages, headless HUDs, and sound cues noted in
// a list instead of played.
class HeadlessMatchParts : public MatchParts {
public:
    std::unique_ptr<MatchStage> create_stage(const MatchSetup &setup) override;
    MatchHud *create_hud(const MatchSetup &setup, MatchStage *stage, QWidget *parent) override;
    void play_cue(const QString &cue) override { cues.append(cue); }
    void bind_match_audio(const MatchSimulation *sim, const MatchStage *stage, const QString &actor,
                          std::function<bool()> can_move) override;
    void stop_match_audio() override { audio_bound = false; }
    void set_volumes(double effects, double crowd_level) override {
        effects_volume = effects;
        crowd = crowd_level;
    }
    void set_crowd_preview(double level) override { crowd_preview = level; }
    void shutdown_audio() override { audio_shut_down = true; }

    QStringList cues;
    bool audio_bound = false;
    double effects_volume = 0.65;
    double crowd = 0.55;
    double crowd_preview = -1.0;
    bool audio_shut_down = false;
    std::function<bool()> can_move;
};

}  // namespace kovrat
