/*
 * Draws a scaled top view of a room's pitch from settings that are fetched through callables at
 * each paint. draw() reads them once into a Frame, with the scale and the centred pitch rectangle,
 * and the helper steps use that Frame, so one paint cannot mix two states of the settings. Field
 * lengths are multiplied by frame.scale, while line widths and the surround are plain pixels. The
 * steps paint over one another, from artwork and turf to markings and goals.
 */
#include "kit/ui/room_field_preview.h"

#include "core/catalog/color_hex.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "engine/canvas/painter_canvas.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_tree.h"
#include "core/catalog/match_palette.h"

#include <QPainter>

namespace kovrat {
namespace {

QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

constexpr double MARKING_WIDTH = 1.5;
constexpr int STRIPES = 10;

}  // namespace

// The callables are moved in and run during later paints, so whatever they capture must stay alive
// as long as this widget can be painted. Arena, gameplay and goal width may be left empty; without
// dimensions nothing is drawn.
RoomFieldPreview::RoomFieldPreview(const RemoteMarket &market, Dimensions dimensions_source, Text arena_source,
                                   Text gameplay_source, Number goal_width_source, QWidget *parent)
    : QWidget(parent),
      dimensions(std::move(dimensions_source)),
      arena(std::move(arena_source)),
      gameplay(std::move(gameplay_source)),
      goal_width(std::move(goal_width_source)),
      _market(market) {
    setObjectName(QStringLiteral("RoomFieldPreview"));
    setMinimumSize(264, 182);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    UiTree::ignore_pointer(this);
}

void RoomFieldPreview::_background(Canvas &canvas, QSizeF size) const {
    const QRectF all(QPointF(0, 0), size);
    // The artwork goes first and the tint over it, so the pitch stands out from the picture.
    CoverArt::draw_cover(canvas, PackagedImage::load(QString::fromLatin1(RoomScreen::STADIUM_ART)), all);
    canvas.fill_rect(all, hex("051a289e"));
    canvas.stroke_rect(all, hex("517986"), 1.0);
}

void RoomFieldPreview::_turf(Canvas &canvas, const Frame &frame) const {
    // Calling an empty std::function throws, so a missing source must be replaced by a default
    // here.
    const QString arena_id = arena ? arena() : QStringLiteral("classic");
    const QList<QColor> palette =
        MatchPalette::gameplay_palette(CosmeticCatalog(_market).arena_palette(arena_id, true), frame.mode);
    // value() falls back when the palette is too short: an empty one gives a built-in green, and a
    // single colour serves for both, which makes the stripes vanish into a plain pitch.
    const QColor c0 = palette.value(0, hex("2f7a46"));
    const QColor c1 = palette.value(1, c0);
    const QRectF &pitch = frame.pitch;
    // The surround reaches 11 pixels beyond the pitch at any scale, within the 21 and 17 pixels
    // that draw() keeps free at the sides and at top and bottom.
    canvas.fill_rect(pitch.adjusted(-11, -11, 11, 11), hex("020a13d9"));
    canvas.stroke_rect(pitch.adjusted(-8, -8, 8, 8), hex("8c9f985f"), 1.0);
    canvas.fill_rect(pitch, c0);
    const double stripe = pitch.width() / STRIPES;
    // The pitch already has the first colour, so painting every second band is enough. On a 300
    // pixel pitch the bands are 30 wide and start at 0, 60, 120, 180 and 240.
    for (int i = 0; i < STRIPES; i += 2) {
        canvas.fill_rect(QRectF(pitch.left() + i * stripe, pitch.top(), stripe, pitch.height()), c1);
    }
}

void RoomFieldPreview::_markings(Canvas &canvas, const Frame &frame) const {
    const QRectF &pitch = frame.pitch;
    const QPointF centre = pitch.center();
    // The corner radius is a field length and must be scaled before it meets the pixel rectangle.
    canvas.stroke_polyline(RoomScreen::pitch_edge(pitch, GameConfig::CORNER_RADIUS * frame.scale), MARKING,
                           MARKING_WIDTH);
    canvas.draw_line(QPointF(centre.x(), pitch.top()), QPointF(centre.x(), pitch.bottom()), MARKING, MARKING_WIDTH);
    canvas.stroke_ring(centre, GameConfig::CENTER_RADIUS * frame.scale, 48, MARKING, MARKING_WIDTH);
    canvas.fill_circle(centre, 2.0, MARKING);
}

void RoomFieldPreview::_variant_marks(Canvas &canvas, const Frame &frame, Vec2 field) const {
    const QRectF &pitch = frame.pitch;
    const QPointF centre = pitch.center();
    if (frame.mode == QLatin1String("sniper") || frame.mode == QLatin1String("dodgeball")) {
        // Both lines lie at the same distance from the halfway line, one on either side.
        const double offset = GameConfig::SNIPER_LINE * frame.scale;
        canvas.draw_line(QPointF(centre.x() - offset, pitch.top()), QPointF(centre.x() - offset, pitch.bottom()), BLUE,
                         2.0);
        canvas.draw_line(QPointF(centre.x() + offset, pitch.top()), QPointF(centre.x() + offset, pitch.bottom()), RED,
                         2.0);
    }
    if (frame.mode == QLatin1String("spacebounce")) {
        for (const Vec2 bumper : GameConfig::bumper_centers(field)) {
            // Bumper positions are relative to the middle of the field: (2, -1) at scale 20 lands
            // 40 pixels right of the centre and 20 above it.
            canvas.fill_circle(centre + QPointF(bumper.x, bumper.y) * frame.scale,
                               GameConfig::BUMPER_RADIUS * frame.scale, hex("b970ef"));
        }
    }
}

void RoomFieldPreview::_goals(Canvas &canvas, const Frame &frame, Vec2 field) const {
    if (frame.mode == QLatin1String("dodgeball")) {
        return;
    }
    const QRectF &pitch = frame.pitch;
    const double centre_y = pitch.center().y();
    const bool boxes = frame.mode != QLatin1String("sniper") && frame.mode != QLatin1String("arena");
    const double depth = GameConfig::penalty_depth(field) * frame.scale;
    const double half = GameConfig::penalty_half_width(field, frame.goal_width) * frame.scale;
    // Side 0 is the left goal and side 1 the right. Penalty starts at 1, so it gets just the right
    // goal and its box.
    const int first_side = frame.mode == QLatin1String("penalty") ? 1 : 0;
    for (int side = first_side; side < 2; ++side) {
        const double x = side == 0 ? pitch.left() : pitch.right();
        // This sign points from the goal line into the pitch and lets both sides share the
        // formulas. With the right line at x = 300 and a depth of 40, the box reaches 260 and the
        // goal's back lies at 306.
        const double inward = side == 0 ? 1.0 : -1.0;
        if (boxes) {
            canvas.stroke_polyline({QPointF(x, centre_y - half), QPointF(x + inward * depth, centre_y - half),
                                    QPointF(x + inward * depth, centre_y + half), QPointF(x, centre_y + half)},
                                   MARKING, MARKING_WIDTH);
        }
        const QColor colour = side == 0 ? RED : BLUE;
        // A mode may have several goals on a side. Each lane is an offset from the middle of the
        // goal line in field units and has its own width.
        for (const double lane : GameConfig::goal_centers(frame.mode, field)) {
            const double height = GameConfig::goal_lane_width(frame.mode, frame.goal_width, lane) * frame.scale;
            const double mid = centre_y + lane * frame.scale;
            // The goal is 6 pixels deep whatever the scale, so it stays visible on a small preview
            // and inside the 8 pixel frame line.
            const double outer = x - inward * 6.0;
            canvas.stroke_polyline({QPointF(x, mid - height / 2.0), QPointF(outer, mid - height / 2.0),
                                    QPointF(outer, mid + height / 2.0), QPointF(x, mid + height / 2.0)},
                                   colour, 2.5);
        }
    }
}

void RoomFieldPreview::draw(Canvas &canvas, QSizeF size) const {
    if (!dimensions) {
        return;
    }
    const Vec2 field = dimensions();
    Frame frame;
    frame.mode = gameplay ? gameplay() : QStringLiteral("classic");
    // The 42 by 34 pixels are held back for the surround and the goals, which lie outside the
    // pitch.
    const QSizeF area = size - QSizeF(42, 34);
    // These checks run before any division or painting, so an unusable field or a tiny widget
    // leaves the canvas untouched.
    if (field.x <= 0 || field.y <= 0 || area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // The smaller ratio keeps the proportions and fits both ways. A 264 by 182 widget leaves 222
    // by 148; a 30 by 15 field then gets min(7.4, 9.87) = 7.4 and a pitch of 222 by 111 at (21,
    // 35.5).
    frame.scale = std::min(area.width() / field.x, area.height() / field.y);
    if (frame.scale <= 0) {
        return;
    }
    // The fallback width depends on the mode, so the mode has to be set before this.
    frame.goal_width = goal_width ? goal_width() : RoomScreen::preview_goal_width(frame.mode);
    const QSizeF pitch_size(field.x * frame.scale, field.y * frame.scale);
    frame.pitch = QRectF(QPointF((size.width() - pitch_size.width()) / 2.0, (size.height() - pitch_size.height()) / 2.0),
                         pitch_size);
    _background(canvas, size);
    _turf(canvas, frame);
    _markings(canvas, frame);
    _variant_marks(canvas, frame, field);
    _goals(canvas, frame, field);
}

void RoomFieldPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()));
}

}  // namespace kovrat
