#pragma once

#include "match/hud/hud_stadium.h"

namespace kovrat {

class Stadium;

// The match stadium as the overlay reads it: its presented tick, scorer names, cinematic phase, shown
// positions, camera and rear view. The controller makes one beside each match's stadium and hands it to the
// HUD as its `stadium`.
class StadiumHudView : public HudStadium {
public:
    explicit StadiumHudView(Stadium *stadium) : target(stadium) {}

    double hit_presentation_tick() const override;
    QVariantMap scorer_names() const override;
    QString cinematic_phase() const override;
    Vec2 visual_position(const QString &actor) const override;
    Vec2 visual_ball() const override;
    bool overview() const override;
    std::optional<QPointF> project(Vec2 field_point, double height, QSizeF view) const override;
    QString arena_label() const override;
    void set_rear_visible(bool visible) override;
    QImage rear_image() const override;

private:
    Stadium *target;
};

}  // namespace kovrat
