/*
 * Plays back a recorded goal by mapping elapsed time to a fractional tick and blending the two
 * recorded frames around it. The frame loop calls `advance`, which adds to `elapsed` and requests
 * a repaint; `paintEvent` then hands a canvas to `draw`, which derives everything from `clip`,
 * `elapsed` and the given size. Drawing changes no state, so the same values give the same picture
 * at whatever size is asked for. The pitch is painted first, then discs, ball and progress bar on
 * top.
 */
#include "match/replay/moment_replay.h"

#include "core/sim/game_config.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/loop/frame_loop.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

const QColor BACKGROUND(0x08, 0x17, 0x22);
const QColor SURROUND(0x12, 0x2d, 0x3c);
const QColor STRIPE_EVEN(0x28, 0x65, 0x59);
const QColor STRIPE_ODD(0x24, 0x59, 0x4f);
const QColor LINE(0xb3, 0xdb, 0xd3);
const QColor GOAL_FILL(0x1b, 0x39, 0x47);
const QColor NET(0x5f, 0x83, 0x8e);
const QColor RED_DISC(0xfc, 0x72, 0x77);
const QColor BLUE_DISC(0x66, 0xcf, 0xff);
const QColor SHADOW(0x07, 0x19, 0x27, 0xc0);
const QColor SCORER_RING(0xff, 0xdc, 0x8e);
const QColor BALL_OUTLINE(0x07, 0x19, 0x27);
const QColor BALL(0xff, 0xf4, 0xd8);
const QColor BALL_DOT(0x18, 0x31, 0x45);
const QColor TRACK(0x2a, 0x49, 0x56);
const QColor PLAYED(0xef, 0xc4, 0x73);
// Totals for both sides together, in pixels. A height margin of 34 leaves at least 17 below the
// pitch, enough for the progress bar, which lies 9 to 11 pixels under it.
constexpr double MARGIN_X = 36.0;
constexpr double MARGIN_Y = 34.0;

QColor darkened(const QColor &color, double f) {
    return QColor::fromRgbF(float(color.redF() * (1 - f)), float(color.greenF() * (1 - f)),
                            float(color.blueF() * (1 - f)), color.alphaF());
}

Vec2 field_of(const GoalClip &clip) { return clip.field; }
// A clip without a positive goal width falls back to the game's standard one.
double goal_width_of(const GoalClip &clip) { return clip.goal_width > 0.0 ? clip.goal_width : GameConfig::GOAL_WIDTH; }
QString gameplay_of(const GoalClip &clip) {
    return clip.gameplay.isEmpty() ? QStringLiteral("classic") : clip.gameplay;
}

}  // namespace

MomentReplay::MomentReplay(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(100);
    setMaximumHeight(330);
}

// The registered callback captures `this`, so it has to leave the loop before the widget is gone.
MomentReplay::~MomentReplay() {
    if (frame_loop && frame_id > 0 && frame_loop->contains(frame_id)) {
        frame_loop->remove(frame_id);
    }
}

void MomentReplay::select(const GoalClip &value) {
    clip = value;
    elapsed = 0.0;
    active = true;
    update();
}

void MomentReplay::advance(double dt) {
    if (!active || clip.frames.empty()) {
        return;
    }
    // The clamp keeps a stall from skipping part of the goal: a 0.7 s hitch moves playback by 0.1
    // s, and a negative step by nothing.
    elapsed += std::min(std::max(dt, 0.0), MAX_FRAME_SECONDS);
    update();
}

void MomentReplay::set_processing(bool enabled, FrameLoop *loop) {
    processing = enabled;
    // The first call that finds a loop registers the callback, even when `enabled` is false; later
    // calls just switch it and ignore `loop`. With no loop available `frame_id` stays 0, so
    // `is_processing` reports false and the next call tries again.
    if (frame_id == 0) {
        frame_loop = loop ? loop : FrameLoop::instance();
        if (!frame_loop) {
            return;
        }
        frame_id = frame_loop->add_frame_callback(this, 0, [this](const FrameInfo &frame) { advance(frame.delta); });
    }
    frame_loop->set_enabled(frame_id, enabled);
}

QPointF MomentReplay::point(Vec2 value, Vec2 field, const QRectF &area) {
    return QPointF(area.x() + (value.x / field.x + 0.5) * area.width(),
                   area.y() + (value.y / field.y + 0.5) * area.height());
}

// Needs at least one frame. The result may lie between ticks, and during the hold it runs past the
// last one. For a 3 s clip the cycle is 4 s: `elapsed` 9.5 lands 1.5 s into the clip, while 3.5 is
// in the hold.
double MomentReplay::_target_tick() const {
    const qint64 first = clip.frames.front().tick;
    const double duration = std::max(GameConfig::DT, double(clip.frames.back().tick - first) * GameConfig::DT);
    return double(first) + std::fmod(elapsed, duration + HOLD_SECONDS) / GameConfig::DT;
}

void MomentReplay::draw(Canvas &canvas, QSizeF size) const {
    const Vec2 field = field_of(clip);
    if (clip.frames.empty() || field.x <= 0.0f || field.y <= 0.0f) {
        return;
    }
    // Both goals stick out beyond the field, so the width has to fit two goal depths as well.
    // Taking the smaller ratio keeps the pitch's proportions.
    const double scale = std::min((size.width() - MARGIN_X) / (field.x + 2.0 * GameConfig::GOAL_DEPTH),
                                  (size.height() - MARGIN_Y) / field.y);
    // Negative when the control is smaller than the margins; written this way round, the test also
    // rejects NaN.
    if (!(scale > 0.0)) {
        return;
    }
    const QSizeF pitch(field.x * scale, field.y * scale);
    const QRectF area(QPointF((size.width() - pitch.width()) / 2.0, (size.height() - pitch.height()) / 2.0), pitch);
    _draw_pitch(canvas, area, scale, size);

    const std::vector<ClipFrame> &frames = clip.frames;
    const qint64 first = frames.front().tick;
    const double duration = std::max(GameConfig::DT, double(frames.back().tick - first) * GameConfig::DT);
    const double target = _target_tick();
    // `left` becomes the last frame at or before the target and `right` the first at or after it.
    // With frames at ticks 100 and 104, target 101 gives weight 0.25. In the hold no frame reaches
    // the target, so both are the last frame and the picture stands still. The divisor of at least
    // 1 covers the case where both are the same frame.
    const ClipFrame *left = &frames.front();
    for (const ClipFrame &frame : frames) {
        if (double(frame.tick) <= target) left = &frame;
    }
    const ClipFrame *right = &frames.back();
    for (const ClipFrame &frame : frames) {
        if (double(frame.tick) >= target) {
            right = &frame;
            break;
        }
    }
    const double weight =
        std::clamp((target - double(left->tick)) / std::max(1.0, double(right->tick - left->tick)), 0.0, 1.0);

    const double radius = std::max(3.0, GameConfig::PLAYER_RADIUS * scale);
    for (const ClipActor &actor : left->actors) {
        Vec2 at = actor.position;
        // An actor missing from the right-hand frame stays at its left-hand position instead of
        // being blended.
        if (const ClipActor *next = right->find(actor.id)) {
            at = at.lerp(next->position, weight);
        }
        const QPointF c = point(at, field, area);
        const QColor tint = actor.team == 0 ? RED_DISC : BLUE_DISC;
        canvas.fill_circle(c + QPointF(1, 2), radius + 1.0, SHADOW);
        canvas.fill_circle(c, radius, tint);
        canvas.fill_circle(c, radius * 0.72, darkened(tint, 0.44));
        if (!clip.scorer.isEmpty() && actor.id == clip.scorer) {
            canvas.stroke_ring(c, radius + 3.0, 28, SCORER_RING, 1.5);
        }
    }
    const QPointF ball = point(left->ball.lerp(right->ball, weight), field, area);
    const double ball_radius = std::max(2.5, GameConfig::BALL_RADIUS * scale);
    canvas.fill_circle(ball, ball_radius + 1.5, BALL_OUTLINE);
    canvas.fill_circle(ball, ball_radius, BALL);
    canvas.fill_circle(ball, ball_radius * 0.32, BALL_DOT);

    const QRectF track(area.left(), area.bottom() + 9.0, area.width(), 2.0);
    canvas.fill_rect(track, TRACK);
    // The clamp keeps the bar full during the hold, when the target is past the last tick.
    const double played = std::clamp((target - double(first)) * GameConfig::DT / duration, 0.0, 1.0);
    canvas.fill_rect(QRectF(track.topLeft(), QSizeF(track.width() * played, track.height())), PLAYED);
}

void MomentReplay::_draw_pitch(Canvas &canvas, const QRectF &area, double scale, QSizeF size) const {
    canvas.fill_rect(QRectF(QPointF(0, 0), size), BACKGROUND);
    canvas.fill_rect(area.adjusted(-5, -5, 5, 5), SURROUND);
    const double stripe = area.width() / 10.0;
    for (int i = 0; i < 10; ++i) {
        // The extra half pixel makes neighbouring stripes overlap, so no gap shows at fractional
        // widths.
        canvas.fill_rect(QRectF(area.left() + i * stripe, area.top(), stripe + 0.5, area.height()),
                         i % 2 == 0 ? STRIPE_EVEN : STRIPE_ODD);
    }
    canvas.stroke_rect(area, LINE, 1.4);
    canvas.draw_line(QPointF(area.center().x(), area.top()), QPointF(area.center().x(), area.bottom()), LINE, 1.3);
    canvas.stroke_ring(area.center(), GameConfig::CENTER_RADIUS * scale, 40, LINE, 1.3);
    canvas.fill_circle(area.center(), 2.0, LINE);
    _draw_goal_end(canvas, area, scale, -1);
    _draw_goal_end(canvas, area, scale, 1);
}

// `side` is -1 for the left end and 1 for the right. The penalty box extends from the goal line
// into the pitch, the goal away from it. A mode may have several goals per end, so each centre
// gets its own lane width.
void MomentReplay::_draw_goal_end(Canvas &canvas, const QRectF &area, double scale, int side) const {
    const Vec2 field = field_of(clip);
    const double goal_width = goal_width_of(clip);
    const QString gameplay = gameplay_of(clip);
    const double depth = GameConfig::penalty_depth(field) * scale;
    const double half = GameConfig::penalty_half_width(field, goal_width) * scale;
    const double line_x = side < 0 ? area.left() : area.right();
    const double box_x = side < 0 ? line_x : line_x - depth;
    canvas.stroke_rect(QRectF(box_x, area.center().y() - half, depth, 2.0 * half), LINE, 1.2);
    const double goal_depth = GameConfig::GOAL_DEPTH * scale;
    const double goal_x = side < 0 ? line_x - goal_depth : line_x;
    for (double centre : GameConfig::goal_centers(gameplay, field)) {
        const double lane = GameConfig::goal_lane_width(gameplay, goal_width, centre) * scale;
        const double y = area.y() + (centre / field.y + 0.5) * area.height();
        const QRectF goal(goal_x, y - lane / 2.0, goal_depth, lane);
        canvas.fill_rect(goal, GOAL_FILL);
        for (int k = 1; k <= 4; ++k) {
            const double net_y = goal.top() + goal.height() * k / 5.0;
            canvas.draw_line(QPointF(goal.left(), net_y), QPointF(goal.right(), net_y), NET, 1.0);
        }
        canvas.stroke_rect(goal, LINE, 1.3);
    }
}

void MomentReplay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()));
}

}  // namespace kovrat
