/*
 * Draws the touch controls, the markers around them and the minimap for one frame, straight from a
 * HudControls state. The paint method sets the order, and later calls cover earlier ones: backing
 * plates and note first, then the stick and shot controls, the split button, the feedback markers,
 * and last the parts that need a simulation. The minimap is built the same way, from its frame up
 * through pitch lines, goals and pickups to players and ball. Positions on it go through
 * HudControls::map_point with the same field size and rectangle, which keeps its layers aligned.
 * The drawing leaves the state unchanged; the one thing kept between frames is a cache of ability
 * icons.
 */
#include "match/hud/hud_painter.h"

#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_pickup.h"
#include "core/sim/split_rules.h"
#include "engine/canvas/canvas.h"
#include "match/hud/hud_stadium.h"
#include "kit/ui/app_style.h"
#include "match/hud/hud_controls.h"
#include "match/stadium/split_visuals.h"
#include "core/catalog/match_palette.h"

#include <QFile>
#include <QHash>
#include <QIcon>

#include <array>
#include <cmath>

namespace kovrat {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TOP = -PI / 2.0;  // arcs start at the top and run clockwise

const QColor LINE(0xb8, 0xdb, 0xca);
const QColor HIGHLIGHT_GOLD = AppStyle::GOLD;

// Refers to the shared table instead of copying it. It has six entries, so a kind must lie in 0 to
// 5 before it is used as an index; the callers below clamp for that reason.
const std::array<QColor, 6> &ABILITY_COLORS = SplitVisuals::COLORS;

// Gives the picture for kinds 1 to 5 and a null image for other values, so callers test isNull
// before drawing. The cache key joins kind and size, for example kind 3 at size 32 gives 3032;
// sizes must stay below 1000 or two pairs could share a key.
QImage ability_icon(qint64 kind, int size) {
    static QHash<qint64, QImage> cache;
    if (kind <= 0 || kind >= 6) return {};
    const qint64 key = kind * 1000 + size;
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The ability pictures are packaged with the split visuals; without one the button shows no icon.
        const QString path = QStringLiteral(":/") + QString::fromLatin1(SplitVisuals::ICONS[static_cast<size_t>(kind)]);
        // A missing picture is cached too, as a null image, so the resource is looked up once per
        // key and not on each frame.
        it = cache.insert(key, QFile::exists(path) ? QIcon(path).pixmap(size, size).toImage() : QImage());
    }
    return *it;
}

QPointF pt(Vec2 v) { return {v.x, v.y}; }

// Traces a goal mouth from one post outward, across, and back to the other post, leaving the pitch
// side without an edge. The posts are mapped first and the offset added afterwards, so the depth
// is 4 pixels whatever the size of the map. `outward` is -1 or 1 and picks the side.
QList<QPointF> open_mouth(const QRectF &rect, Vec2 field, double end_x, double lane, double half, double outward) {
    const QPointF a = HudControls::map_point(Vec2(static_cast<float>(end_x), static_cast<float>(lane - half)), field, rect);
    const QPointF b = HudControls::map_point(Vec2(static_cast<float>(end_x), static_cast<float>(lane + half)), field, rect);
    const QPointF out(4.0 * outward, 0.0);
    return {a, a + out, b + out, b};
}

}  // namespace

void HudPainter::paint(Canvas &canvas, const HudControls &hud) {
    // A running cinematic hides everything drawn here, the minimap included.
    if (hud.stadium != nullptr && !hud.stadium->cinematic_phase().isEmpty()) return;
    if (hud.voice_area) {
        const QRectF area = hud.voice_area->adjusted(-12, -12, 12, 12);
        canvas.fill_rounded_rect(area, 10.0, QColor(0x07, 0x1b, 0x29, 0xf5));
        canvas.stroke_rounded_rect(area, 10.0, AppStyle::GOLD, 1.0);
    }
    if (hud.show_note) _note(canvas, hud);
    // With a simulation, the stick and shot controls appear only when the local player takes part;
    // without one they are drawn regardless.
    if (hud.sim == nullptr || hud.local_player_present) _controls(canvas, hud);
    _ability(canvas, hud);
    _markers(canvas, hud);
    // The minimap reads the simulation without a test of its own, so this return has to stay ahead
    // of it.
    if (hud.sim == nullptr) return;
    _tutorial(canvas, hud);
    if (hud.ball_arrow_visible) _ball_arrow(canvas, hud);
    paint_minimap(canvas, hud, hud.map_rect);
}

// The note line (practice, drill, bot-match and spectator texts) sits over the sky and the stands: a dark plate
// behind it, as behind the score plate, keeps it readable in a daylight stadium.
void HudPainter::_note(Canvas &canvas, const HudControls &hud) {
    if (hud.note.isEmpty()) return;
    const QFont font = Canvas::font(NOTE_SIZE);
    const QPointF baseline(25.0, 95.0);
    // The plate is built around the text baseline: 10 pixels of margin left and right, its top 6
    // above the font size, and its bottom 8 below the baseline (-6 + 14).
    const QRectF plate(baseline.x() - 10.0, baseline.y() - NOTE_SIZE - 6.0, canvas.text_width(hud.note, font) + 20.0,
                       NOTE_SIZE + 14.0);
    canvas.fill_rounded_rect(plate, 8.0, NOTE_PLATE);
    canvas.stroke_rounded_rect(plate, 8.0, NOTE_EDGE, 1.0);
    canvas.draw_text(baseline, hud.note, font, NOTE_TEXT);
}

void HudPainter::_controls(Canvas &canvas, const HudControls &hud) {
    // The last argument stays true while shot_feedback runs down, so the pressed look can outlast
    // the press itself.
    hud.layout.draw_controls(canvas, hud.view, pt(hud.input.move), hud.stick_center, hud.input.down || hud.input.shot_feedback > 0.0);
}

void HudPainter::_ability(Canvas &canvas, const HudControls &hud) {
    // Past this test the simulation is dereferenced directly, so a state with both flags set must
    // also carry one.
    if (!hud.split_gameplay || !hud.local_player_present) return;
    const MatchSimulation &sim = *hud.sim;
    const QPointF c = hud.split_center;
    const double r = hud.split_radius;
    const qint64 held = sim.event_state.held.value(hud.actor, 0);
    const EventState::KindTick *running = sim.event_state.active.find(hud.actor);
    const qint64 active_kind = running ? running->kind : 0;
    const qint64 end_tick = running ? running->tick : 0;
    // A running ability takes the button over from a held one: with 4 running and 2 held, k is 4
    // and the 2 moves to the small badge below. Zero means neither. The clamp keeps k a valid
    // index for the six-entry tables.
    const qint64 k = std::clamp<qint64>(active_kind != 0 ? active_kind : held, 0, 5);
    canvas.fill_circle(c, r, QColor(0x10, 0x1e, 0x2c, 0xed));
    canvas.stroke_ring(c, r, 48, k != 0 ? QColor(0xbd, 0xa0, 0x6d) : QColor(0x6d, 0x77, 0x6f), 2.5);
    if (k != 0) {
        const QImage icon = ability_icon(k, 32);
        if (!icon.isNull()) {
            // A held ability that can't be used yet is dimmed; a running one is shown at full
            // strength whatever split_available says.
            canvas.draw_image(QRectF(c - QPointF(16, 25), QSizeF(32, 32)), icon, QRectF(),
                              active_kind != 0 || hud.split_available ? 1.0 : 0.52);
        }
    }
    QString caption = QStringLiteral("YETENEK");
    if (active_kind != 0) {
        const qint64 remaining = std::max<qint64>(0, end_tick - sim.tick);
        const double duration = static_cast<double>(SplitRules::DURATIONS[static_cast<size_t>(k)]);
        // The arc shows the time left and shrinks back towards the top: 150 ticks left of 600 give
        // 0.25, a quarter turn. A zero duration gives an empty arc instead of a division by zero.
        const double fraction = duration > 0.0 ? std::clamp(static_cast<double>(remaining) / duration, 0.0, 1.0) : 0.0;
        canvas.stroke_arc(c, 40.0, TOP, TOP + fraction * Canvas::FULL_TURN, 48, ABILITY_COLORS[static_cast<size_t>(k)],
                          3.0);
        // Rounds up to whole seconds of 60 ticks: 61 ticks read 2, 60 and 1 both read 1, and 0 is
        // reached only when no tick remains.
        caption = QStringLiteral("%1 sn").arg((remaining + 59) / 60);
        if (held != 0) {
            const QPointF small = c + QPointF(0.74 * r, 0.72 * r);
            canvas.fill_circle(small, 14.0, QColor(0x10, 0x1e, 0x2c));
            const QImage icon = ability_icon(held, 20);
            if (!icon.isNull()) canvas.draw_image(QRectF(small - QPointF(10, 10), QSizeF(20, 20)), icon);
        }
    } else if (sim.event_state.pending.contains(hud.actor)) {
        // Reached only when nothing is running, so a countdown takes precedence over the waiting
        // text.
        caption = QStringLiteral("BEKLE");
    }
    // With an ability shown, the caption drops to 19 pixels below the centre to leave room for the
    // icon; on an empty button it sits near the middle.
    canvas.draw_text_centered(c.x(), c.y() + (k != 0 ? 19.0 : 4.0), caption, Canvas::font(13),
                              k != 0 ? ABILITY_COLORS[static_cast<size_t>(k)] : QColor(0xa3, 0xa2, 0x9d));
}

void HudPainter::_markers(Canvas &canvas, const HudControls &hud) {
    const QSizeF view = hud.view;
    const QPointF shot = hud.shot_center;
    const double radius = hud.layout.shot_radius();
    if (hud.shot_available) canvas.stroke_ring(shot, radius + 5.0, 64, QColor(0x76, 0xe5, 0xaf), 3.0);
    if (hud.impact_feedback > 0.0) {
        // The fill fades with the feedback: at half of impact_seconds its opacity is 0.15. The
        // ring after it keeps full strength until the feedback reaches zero.
        canvas.fill_circle(shot, 0.88 * radius,
                           QColor::fromRgbF(0.42f, 1.0f, 0.7f, static_cast<float>(0.3 * hud.impact_feedback / hud.impact_seconds)));
        canvas.stroke_ring(shot, radius + 9.0, 64, QColor(0xec, 0xff, 0xf4), 5.0);
    }
    double hint_y = view.height() - 235.0;
    // Keeps the hint at least 52 pixels above the split button's centre. In a view 720 high the
    // hint starts at 485; a button centred at 500 lifts it to 448.
    if (hud.split_gameplay) hint_y = std::min(hint_y, hud.split_center.y() - 37.0 - 15.0);
    const bool right = hud.layout.right_handed_stick;
    // The hint stands on the side away from the stick, where the camera drag happens. A mouse
    // camera changes the wording below but not the position.
    QString hint = right ? QStringLiteral("Solda sürükle: kamera") : QStringLiteral("Sağda sürükle: kamera");
    if (hud.mouse_camera) hint = QStringLiteral("Sağ tuşla sürükle: kamera");  // a desktop's mouse turns it
    canvas.draw_text(QPointF(right ? 30.0 : view.width() - 300.0, hint_y), hint, Canvas::font(16),
                     QColor(0xc9, 0xd8, 0xde));
    if (hud.sim != nullptr) {
        // The lookup gives null when the actor is not among the players, and then no cooldown is
        // drawn.
        if (const PlayerState *player = hud.sim->players.find(hud.actor); player != nullptr && player->charge.cooldown > 0.0) {
            // Unlike the ability arc, this one fills up as the wait passes: with a quarter of
            // COOLDOWN left, done is 0.75 and the arc covers three quarters of the ring.
            const double done = 1.0 - std::clamp(player->charge.cooldown / GameConfig::COOLDOWN, 0.0, 1.0);
            canvas.stroke_arc(shot, radius + 6.0, TOP, TOP + done * Canvas::FULL_TURN, 64, Qt::white, 4.0);
        }
    }
    // The centre dot is an aiming mark, so the overview camera goes without it.
    if (hud.stadium == nullptr || !hud.stadium->overview()) {
        canvas.fill_circle(QPointF(view.width() / 2.0, view.height() / 2.0), 3.0, QColor(255, 255, 255, 204));
    }
    if (hud.impact_feedback > 0.0) {
        if (const std::optional<QPointF> at = hud.impact_screen) {
            const double s = hud.impact_feedback / hud.impact_seconds;
            // As s falls from 1 to 0 the ring widens from 9 to 18 pixels and fades out; halfway it
            // has radius 13.5 and half opacity.
            canvas.stroke_ring(*at, 9.0 + (1.0 - s) * 9.0, 32, QColor::fromRgbF(1.0f, 0.85f, 0.43f, static_cast<float>(s)),
                               2.5);
        }
    }
}

void HudPainter::_tutorial(Canvas &canvas, const HudControls &hud) {
    // A negative stage means no tutorial. Stages 0 to 4 each have a highlight, and later ones fall
    // through to the default and draw nothing.
    if (hud.tutorial_stage < 0) return;
    const QSizeF view = hud.view;
    // The button rectangles are optional, so a stage whose button is absent simply has no frame.
    const auto around = [&](const std::optional<QRectF> &button) {
        if (!button) return;
        canvas.stroke_rect(button->adjusted(-5, -5, 5, 5), HIGHLIGHT_GOLD, 3.0);
    };
    switch (hud.tutorial_stage) {
    case 0:
        canvas.stroke_ring(hud.stick_center, hud.layout.stick_radius() + 9.0, 64, HIGHLIGHT_GOLD, 4.0);
        break;
    case 1:
        // Marks the camera drag area on the side opposite the stick. In a view 1000 wide it runs
        // from 20 to 320, or from 670 to 970.
        canvas.stroke_rect(QRectF(hud.layout.right_handed_stick ? 20.0 : 0.67 * view.width(), 0.42 * view.height(),
                                  0.3 * view.width(), 0.14 * view.height()),
                           HIGHLIGHT_GOLD, 3.0);
        break;
    case 2:
        canvas.stroke_ring(hud.shot_center, hud.layout.shot_radius() + 9.0, 64, HIGHLIGHT_GOLD, 4.0);
        break;
    case 3:
        around(hud.camera_button);
        break;
    case 4:
        around(hud.settings_button);
        break;
    default:
        break;
    }
}

// Points from the screen centre towards the ball, relative to where the player looks. It uses the
// stadium without a test, so ball_arrow_visible may be set only when there is one.
void HudPainter::_ball_arrow(Canvas &canvas, const HudControls &hud) {
    const Vec2 rel = hud.stadium->visual_ball() - hud.stadium->visual_position(hud.actor);
    // This close to the ball a direction means little, and a zero vector could not be normalized
    // into one.
    if (rel.length() <= 0.5f) return;
    const Vec2 forward = GameConfig::aim(hud.input.yaw);
    const Vec2 right(-forward.y, forward.x);
    // Turns the pitch offset into screen axes, with forward as up, hence the minus sign because
    // screen y grows downwards. Facing (1, 0), right is (0, 1): a ball at offset (0, 5) gives (1,
    // 0), an arrow to the right, and one straight ahead gives (0, -1).
    const QPointF direction = pt(Vec2(rel.dot(right), -rel.dot(forward)).normalized());
    const QSizeF view = hud.view;
    const QPointF anchor(view.width() / 2.0, view.height() / 2.0 - 38.0);
    const QPointF side(-direction.y(), direction.x());
    canvas.fill_polygon({anchor + direction * 26.0, anchor - direction * 9.0 + side * 9.0,
                         anchor - direction * 9.0 - side * 9.0},
                        QColor(0xff, 0xe4, 0xa4));
}

// Takes the target rectangle as an argument, so the map can be drawn elsewhere than map_rect.
// hud.sim must not be null; the stadium may be.
void HudPainter::paint_minimap(Canvas &canvas, const HudControls &hud, const QRectF &rect) {
    canvas.fill_rect(rect.adjusted(-8 + 4, -8 + 4, 8 + 4, 8 + 4), QColor(0x03, 0x07, 0x10, 0xaa));
    canvas.fill_rounded_rect(rect.adjusted(-8, -8, 8, 8), 9.0, QColor(0x08, 0x15, 0x1e, 0xf5));
    canvas.stroke_rounded_rect(rect.adjusted(-8, -8, 8, 8), 9.0, QColor(0x77, 0x92, 0x9b), 1.0);
    canvas.fill_rounded_rect(rect, 6.0, QColor(0x17, 0x3e, 0x36));
    // Splits the pitch into nine strips and lightens the odd ones: on a map 180 wide they start at
    // 20, 60, 100 and 140, each 20 wide.
    for (int band : {1, 3, 5, 7}) {
        canvas.fill_rect(QRectF(rect.x() + rect.width() * band / 9.0, rect.y() + 2.0, rect.width() / 9.0,
                                rect.height() - 4.0),
                         QColor(0x21, 0x4d, 0x41));
    }
    _pitch(canvas, hud, rect);
    _goals(canvas, hud, rect);
    _players(canvas, hud, rect);
}

void HudPainter::_pitch(Canvas &canvas, const HudControls &hud, const QRectF &rect) {
    const MatchSimulation &sim = *hud.sim;
    const Vec2 field = sim.field;
    const double hx = field.x / 2.0;
    const double hy = field.y / 2.0;
    const double cr = GameConfig::CORNER_RADIUS;
    QList<QPointF> outline;
    // Each pass adds a quarter circle of nine points, in steps of PI / 16. The signs of the
    // diagonal's cosine and sine choose the corner: for c = 1 it points to 135 degrees, so the
    // centre has negative x and positive y, and the arc runs from 90 to 180. The straight sides
    // come from joining one arc's end to the next one's start.
    for (int c = 0; c < 4; ++c) {
        const double theta = c * PI / 2.0;
        const double diagonal = theta + PI / 4.0;
        const double cx = (std::cos(diagonal) > 0 ? 1.0 : -1.0) * (hx - cr);
        const double cy = (std::sin(diagonal) > 0 ? 1.0 : -1.0) * (hy - cr);
        for (int i = 0; i <= 8; ++i) {
            const double a = theta + i * (PI / 16.0);
            outline.append(HudControls::map_point(
                Vec2(static_cast<float>(cx + cr * std::cos(a)), static_cast<float>(cy + cr * std::sin(a))), field, rect));
        }
    }
    canvas.stroke_polyline(outline, LINE, 1.25, true);
    canvas.draw_line(HudControls::map_point(Vec2(0, static_cast<float>(-hy)), field, rect),
                     HudControls::map_point(Vec2(0, static_cast<float>(hy)), field, rect), LINE, 1.15);
    const QPointF centre = HudControls::map_point(Vec2(), field, rect);
    // The radius is scaled by the horizontal ratio alone, so the ring stays round even if the
    // rectangle's proportions differ from the pitch's.
    canvas.stroke_ring(centre, GameConfig::CENTER_RADIUS * rect.width() / field.x, 48, LINE, 1.1);
    canvas.fill_circle(centre, 1.4, LINE);
    if (sim.gameplay == QLatin1String("sniper") || sim.gameplay == QLatin1String("dodgeball")) {
        for (const double x : {GameConfig::SNIPER_LINE, -GameConfig::SNIPER_LINE}) {
            canvas.draw_line(HudControls::map_point(Vec2(static_cast<float>(x), static_cast<float>(-hy)), field, rect),
                             HudControls::map_point(Vec2(static_cast<float>(x), static_cast<float>(hy)), field, rect),
                             x > 0 ? QColor(0xff, 0x87, 0x92) : QColor(0x8e, 0xda, 0xff), 1.4);
        }
    }
}

void HudPainter::_goals(Canvas &canvas, const HudControls &hud, const QRectF &rect) {
    const MatchSimulation &sim = *hud.sim;
    const QString &mode = sim.gameplay;
    if (mode == QLatin1String("dodgeball")) return;
    const Vec2 field = sim.field;
    const Vec2 ends = sim.goal_end_widths();
    for (const double end : {-1.0, 1.0}) {
        // Penalty mode draws just the goal at positive x.
        if (mode == QLatin1String("penalty") && end < 0) continue;
        const double x = end * field.x / 2.0;
        // Each end's own width, as the physics takes it (the split variant resizes the two goals apart).
        const double width = DiscPhysics::side_width(sim.goal_width, ends, x);
        if (mode != QLatin1String("sniper") && mode != QLatin1String("arena")) {
            const double depth = GameConfig::penalty_depth(field);
            const double half = GameConfig::penalty_half_width(field, sim.goal_width);
            // Subtracting end * depth moves towards the middle from either end. The box's points
            // start and finish on the goal line, leaving that side to the pitch outline.
            const double inner = x - end * depth;
            QList<QPointF> box;
            for (const Vec2 p : {Vec2(static_cast<float>(x), static_cast<float>(-half)),
                                 Vec2(static_cast<float>(inner), static_cast<float>(-half)),
                                 Vec2(static_cast<float>(inner), static_cast<float>(half)),
                                 Vec2(static_cast<float>(x), static_cast<float>(half))}) {
                box.append(HudControls::map_point(p, field, rect));
            }
            canvas.stroke_polyline(box, QColor(0x90, 0xb8, 0xa9), 1.05);
        }
        // A mode can have several goal lanes at one end; each gets a mouth of its own width,
        // worked out from this end's width.
        for (const double lane : GameConfig::goal_centers(mode, field)) {
            const double half = GameConfig::goal_lane_width(mode, width, lane) / 2.0;
            canvas.stroke_polyline(open_mouth(rect, field, x, lane, half, end), end < 0 ? QColor(0xff, 0x9d, 0xa4)
                                                                                         : QColor(0x9a, 0xda, 0xff),
                                   1.6);
        }
    }
    if (mode == QLatin1String("split")) {
        for (const SplitPickup &pickup : SplitRules::pickups(sim.event_state)) {
            const QPointF at = HudControls::map_point(pickup.position, field, rect);
            canvas.fill_circle(at, 3.7, QColor(0x11, 0x1c, 0x30));
            // The clamp guards the colour lookup against a kind outside the table.
            canvas.stroke_ring(at, 3.7, 16, ABILITY_COLORS[static_cast<size_t>(std::clamp<qint64>(pickup.kind, 0, 5))], 1.6);
        }
    }
}

void HudPainter::_players(Canvas &canvas, const HudControls &hud, const QRectF &rect) {
    const MatchSimulation &sim = *hud.sim;
    const Vec2 field = sim.field;
    const QStringList active = sim.active_players();
    const QVariantList slot_list = sim.event_state.value(QStringLiteral("slots")).toList();
    for (const QString &id : active) {
        // The result is used without a null test: an id from active_players must also be present
        // in players.
        const PlayerState *player = sim.players.find(id);
        // Prefers the stadium's visual position, so the map agrees with the view, and falls back
        // to the simulated one when there is no stadium. The ball below follows the same rule.
        const Vec2 position = hud.stadium != nullptr ? hud.stadium->visual_position(id) : player->position;
        const QPointF at = HudControls::map_point(position, field, rect);
        QColor color = player->team == 0 ? QColor(0xff, 0x72, 0x7e) : QColor(0x73, 0xca, 0xff);
        if (sim.gameplay == QLatin1String("arena")) {
            const qsizetype slot = slot_list.indexOf(QVariant(id));
            // An id missing from the slot list gives -1, which becomes 0, so that player gets the
            // first slot's colour.
            color = MatchPalette::arena_player_color(std::max<qsizetype>(0, slot));
        }
        if (id == hud.actor) {
            // The heading is used in pitch axes, unlike the ball arrow, because the map does not
            // turn with the player. The pointer spans 7 to 13 pixels from the centre, just clear
            // of the ring at 6.3.
            const Vec2 forward = GameConfig::aim(hud.input.yaw);
            const QPointF f(forward.x, forward.y);
            const QPointF side(-f.y(), f.x());
            canvas.fill_polygon({at + f * 13.0, at + f * 7.0 + side * 3.0, at + f * 7.0 - side * 3.0},
                                QColor(0xff, 0xdb, 0x83));
            canvas.stroke_ring(at, 6.3, 24, QColor(0xff, 0xdb, 0x83), 1.5);
        }
        canvas.fill_circle(at, 4.7, QColor(0x07, 0x15, 0x1e));
        canvas.fill_circle(at, 3.7, color);
    }
    // Drawn after the players so that it stays visible when one of them stands on it.
    const Vec2 ball = hud.stadium != nullptr ? hud.stadium->visual_ball() : sim.ball;
    const QPointF at = HudControls::map_point(ball, field, rect);
    canvas.fill_circle(at, 4.2, QColor(0x07, 0x15, 0x1e));
    canvas.fill_circle(at, 2.9, QColor(0xff, 0xf4, 0xd5));
}

}  // namespace kovrat
