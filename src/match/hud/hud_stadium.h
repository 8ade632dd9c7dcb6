#pragma once

#include "core/sim/vec2.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// What the match overlay reads of the 3D stadium and asks of it. The stadium shows the simulation through
// its render buffer and prediction; the overlay only reads, apart from switching the rear view.
class HudStadium {
public:
    virtual ~HudStadium() = default;

    // The tick now on screen (kick feedback waits for it).
    virtual double hit_presentation_tick() const = 0;
    // Actor id -> display name for scorer lines.
    virtual QVariantMap scorer_names() const = 0;
    // "" when no goal cinematic runs; "replay" during the far-goal replay.
    virtual QString cinematic_phase() const = 0;
    // Shown positions of a disc and of the ball, on the field plane.
    virtual Vec2 visual_position(const QString &actor) const = 0;
    virtual Vec2 visual_ball() const = 0;
    // The overview camera is shown (else the player view).
    virtual bool overview() const = 0;
    // The screen point of the world point (field x, height, field y) in a view of the given size, none when
    // it lies outside the camera's view.
    virtual std::optional<QPointF> project(Vec2 field_point, double height, QSizeF view) const = 0;
    // Display label of the stadium's arena style ("Klasik Stadyum").
    virtual QString arena_label() const = 0;
    virtual void set_rear_visible(bool visible) = 0;
    // The rear view's last picture (null when none).
    virtual QImage rear_image() const = 0;
};

}  // namespace kovrat
