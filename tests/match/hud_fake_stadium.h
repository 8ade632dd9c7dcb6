/*
 * Stands in for the stadium in HUD tests by answering from a MatchSimulation it points to but does
 * not own, which must therefore outlive it. Tests steer the remaining answers through the public
 * fields, and set_rear_visible records the last request in one of them.
 */
#pragma once

#include "core/sim/match_simulation.h"
#include "match/hud/hud_stadium.h"

namespace kovrat::testing {

// A stadium that shows the simulation as it stands, with a settable presented tick and cinematic phase, and a
// top-down camera over the whole view.
class FakeStadium : public HudStadium {
public:
    explicit FakeStadium(const MatchSimulation *simulation) : sim(simulation) {}

    // A negative presented tick means follow the simulation; 0 is already a real setting.
    double hit_presentation_tick() const override { return presented >= 0 ? presented : static_cast<double>(sim->tick); }
    QVariantMap scorer_names() const override { return names; }
    QString cinematic_phase() const override { return phase; }
    Vec2 visual_position(const QString &actor) const override {
        const PlayerState *player = sim->players.find(actor);
        return player != nullptr ? player->position : Vec2();
    }
    Vec2 visual_ball() const override { return sim->ball; }
    bool overview() const override { return overview_shown; }
    std::optional<QPointF> project(Vec2 point, double, QSizeF view) const override {
        // The pitch has its origin in the middle: on a view 1280 wide, x = 0 maps to 640 and a
        // quarter of the field's width to 0.75 * 1280 = 960. Points on the border still count as
        // visible.
        const QPointF at((point.x / sim->field.x + 0.5) * view.width(), (point.y / sim->field.y + 0.5) * view.height());
        if (at.x() < 0 || at.y() < 0 || at.x() > view.width() || at.y() > view.height()) return std::nullopt;
        return at;
    }
    QString arena_label() const override { return label; }
    void set_rear_visible(bool visible) override { rear = visible; }
    QImage rear_image() const override { return {}; }

    const MatchSimulation *sim;
    double presented = -1.0;
    QString phase;
    QVariantMap names;
    bool overview_shown = false;
    QString label = QStringLiteral("Klasik Stadyum");
    bool rear = false;
};

}  // namespace kovrat::testing
