/*
 * Paints a framed profile picture in layers, back to front, with sizes given as fractions of one
 * ring radius r so the picture scales with the widget. A frame id becomes a level, and the level
 * selects the metal colour, the number of wing feathers and the gem size. draw() works out r, the
 * level and the metal once and passes them to the mount, ring and avatar steps. The static helpers
 * share the same level lookup, so a name and a drawn frame for one id agree.
 */
#include "kit/ui/profile_portrait.h"

#include "engine/canvas/canvas.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/profile_avatars.h"

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

constexpr double PI = std::numbers::pi;

QPointF polar(QPointF c, double radius, double angle) {
    return c + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

}  // namespace

// These three lists run in parallel: an id's index is its level and picks the name and the metal
// too. A new frame must go into all three at the same position, since the lookups do no further
// bounds check.
const QStringList ProfilePortrait::FRAME_IDS{"starter", "first_win", "rising", "regular", "master", "legend"};
const QStringList ProfilePortrait::FRAME_NAMES{"Çelik", "Bakır", "Zümrüt", "Safir", "Ametist", "Altın"};
const QList<QColor> ProfilePortrait::FRAME_METALS{QColor(0xab, 0xcb, 0xd8), QColor(0xe2, 0x9d, 0x6f),
                                                  QColor(0x62, 0xd4, 0xae), QColor(0x79, 0xba, 0xfa),
                                                  QColor(0xc4, 0xa4, 0xef), QColor(0xf1, 0xcf, 0x83)};

ProfilePortrait::ProfilePortrait(const RemoteMarket &market, QWidget *parent) : SkinPreview(market, parent) {
    setObjectName(QStringLiteral("ProfilePortrait"));
}

void ProfilePortrait::_enter() {
    // A portrait never animates and never shows a banner.
}

// The id is stored unchecked, so frame_id() returns an unknown id as given, while draw() shows it
// as level 0.
void ProfilePortrait::set_frame_id(const QString &id) {
    frame = id;
    update();
}

int ProfilePortrait::frame_level(const QString &id) {
    // indexOf gives -1 for an unknown id, which the max turns into 0; "regular" gives 3. The
    // result is therefore a usable index into the names and metals.
    return std::max(0, static_cast<int>(FRAME_IDS.indexOf(id)));
}

QString ProfilePortrait::frame_name(const QString &id) {
    return FRAME_NAMES[frame_level(id)];
}

QString ProfilePortrait::equipped_frame(const QVariantMap &card) {
    QString value = QStringLiteral("starter");
    // "frame" wins over "title" by mere presence: a card with an unknown "frame" and a valid
    // "title" still ends as "starter", because the title is then not looked at.
    if (card.contains(QStringLiteral("frame"))) {
        value = card.value(QStringLiteral("frame")).toString();
    } else if (card.contains(QStringLiteral("title"))) {
        value = card.value(QStringLiteral("title")).toString();
    }
    return FRAME_IDS.contains(value) ? value : QStringLiteral("starter");
}

void ProfilePortrait::_draw_mount(Canvas &canvas, QPointF c, double r, const QColor &m, int level) const {
    // Four faint discs shrink from 1.65r to 1.20r. Their alpha adds up where they overlap, so the
    // glow is strongest near the ring and fades outward.
    for (int i = 4; i >= 1; --i) {
        canvas.fill_circle(c, r * (1.05 + 0.15 * i), ColorShade::with_alpha(m, 0.035));
    }
    // Shield corners in units of r around the centre, with y pointing down, so -1.27 is the top
    // tip.
    static const QPointF SHIELD[] = {{0, -1.27},   {0.76, -1.0},  {1.24, -0.42}, {1.22, 0.55},  {0.72, 0.97},
                                     {0, 1.26},    {-0.72, 0.97}, {-1.22, 0.55}, {-1.24, -0.42}, {-0.76, -1.0}};
    QList<QPointF> plate;
    for (const QPointF &corner : SHIELD) {
        plate.append(c + corner * r);
    }
    canvas.fill_polygon(plate, QColor(0x09, 0x15, 0x1d, 0xcc));
    canvas.stroke_polyline(plate, ColorShade::with_alpha(m, 0.8), std::max(1.0, 0.023 * r), true);
    // Integer division gives one feather per side at levels 0 and 1, two at 2 and 3, three at 4
    // and 5.
    const int lanes = 1 + level / 2;
    // The sign s mirrors the x offsets, so one set of numbers serves the left and right wings.
    for (const double s : {-1.0, 1.0}) {
        for (int k = 0; k < lanes; ++k) {
            const QPointF inner = c + QPointF(0.88 * s, 0.31 - 0.3 * k) * r;
            const QPointF outer = c + QPointF((1.32 + 0.095 * k) * s, 0.1 - 0.31 * k) * r;
            canvas.fill_polygon({inner, outer, outer + QPointF(0.07 * s * r, 0.08 * r), inner + QPointF(0, 0.15 * r)},
                                ColorShade::darkened(m, 0.28 + 0.09 * k));
            canvas.draw_line(inner, outer, ColorShade::lightened(m, 0.23), std::max(1.0, 0.02 * r));
        }
    }
    // The gem's half height grows with the level, from 0.085r at level 0 to 0.135r at level 5.
    const double g = r * (0.085 + 0.01 * level);
    const QPointF gem = c + QPointF(0, 1.085 * r);
    canvas.fill_polygon({gem + QPointF(0, -g), gem + QPointF(0.75 * g, 0), gem + QPointF(0, g), gem + QPointF(-0.75 * g, 0)},
                        ColorShade::lightened(m, 0.42));
}

void ProfilePortrait::_draw_ring(Canvas &canvas, QPointF c, double r, const QColor &m) const {
    // Each disc covers the middle of the one before, so the order matters: what stays visible is a
    // dark rim from r to 0.945r, the metal band down to 0.875r, then two dark inner tones. The
    // first disc sits 0.09r lower and shows as a shadow.
    canvas.fill_circle(c + QPointF(0, 0.09 * r), 1.03 * r, QColor(0x02, 0x05, 0x0a, 0xc0));
    canvas.fill_circle(c, r, ColorShade::darkened(m, 0.52));
    canvas.fill_circle(c, 0.945 * r, m);
    canvas.fill_circle(c, 0.875 * r, QColor(0x10, 0x23, 0x2d));
    canvas.fill_circle(c, 0.835 * r, QColor(0x05, 0x0c, 0x15));
}

void ProfilePortrait::_draw_avatar(Canvas &canvas, QPointF c, double r, const QColor &m) const {
    // The avatar stays inside the 0.835r well left by _draw_ring, so a narrow dark gap separates
    // it from the metal.
    const double inner = 0.79 * r;
    const QImage image = ProfileAvatars::texture_for(_market, disk_skin);
    // With no picture for the id, a plain ring in the frame's metal stands in.
    if (image.isNull()) {
        canvas.stroke_ring(c, 0.73 * inner, 64, m, std::max(1.0, 0.05 * inner));
        return;
    }
    QList<QPointF> points;
    QList<QPointF> uvs;
    // A 64-sided polygon approximates the circle. The texture coordinates follow the same angles
    // around (0.5, 0.5), so the picture's inscribed circle is shown and its corners are cut off;
    // angle 0 maps to (1, 0.5).
    for (int i = 0; i < 64; ++i) {
        const double angle = i * 2.0 * PI / 64;
        points.append(polar(c, inner, angle));
        uvs.append(QPointF(0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)));
    }
    canvas.fill_textured_polygon(points, uvs, image);
}

void ProfilePortrait::draw(Canvas &canvas) const {
    const QPointF c(width() / 2.0, height() / 2.0);
    // The factors leave room for the mount: the widest feather tip reaches 1.58r, which is 0.49 of
    // the width when the width limits r.
    const double r = std::min(0.31 * width(), 0.35 * height());
    if (r < 2.0) {
        return;
    }
    const int level = frame_level(frame);
    const QColor m = FRAME_METALS[level];
    if (!integrated) {
        canvas.fill_rect(QRectF(0, 0, width(), height()), BACKING);
    }
    // A 100 by 100 widget gives r = 31 and gets the mount; a 60 by 60 one gives 18.6 and does not.
    if (r >= MOUNT_MIN_RADIUS) {
        _draw_mount(canvas, c, r, m, level);
    }
    _draw_ring(canvas, c, r, m);
    _draw_avatar(canvas, c, r, m);
    // The light and the dark arc lie on the metal band and span 0.72π each, leaving gaps of 0.28π
    // at the left and right.
    canvas.stroke_arc(c, 0.918 * r, -0.86 * PI, -0.14 * PI, 40, ColorShade::lightened(m, 0.55), std::max(1.0, 0.022 * r));
    canvas.stroke_arc(c, 0.918 * r, 0.14 * PI, 0.86 * PI, 40, ColorShade::darkened(m, 0.28), std::max(1.0, 0.022 * r));
}

}  // namespace kovrat
