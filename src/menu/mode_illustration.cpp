/*
 * Paints a small slanted pitch whose colours, goals, markings, discs and ball vary with a mode
 * string. The passes run in a fixed order, each painting over the one before, and share one bundle
 * of canvas, size, mode and accent. Positions are mostly pitch points from -1 to 1 on both axes,
 * mapped in one function, so the scene scales with the widget. Selecting a mode stores it and asks
 * for a repaint; drawing itself uses only its arguments, so it works on other canvases too. An
 * unknown mode gets the default colours and the plain scene.
 */
#include "menu/mode_illustration.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/painter_canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// The drawing, pass by pass. Every position is a pitch point mapped through field_point unless given in pixels.
struct Sketch {
    // Held by reference, so passes taking a const Sketch can still draw, and a sketch must not
    // outlive its canvas.
    Canvas &canvas;
    QSizeF size;
    QString mode;
    QColor accent;

    double W() const { return size.width(); }
    double H() const { return size.height(); }
    QPointF at(double x, double y) const { return ModeIllustration::field_point(QPointF(x, y), size); }
    // True when the mode equals one of the given names exactly, including case.
    bool is(std::initializer_list<const char *> modes) const {
        return std::any_of(modes.begin(), modes.end(), [this](const char *m) { return mode == QLatin1String(m); });
    }
};

QColor with_alpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Scales the colour channels towards black and keeps alpha: an amount of 0.48 leaves 52 percent,
// so 200 becomes about 104.
QColor darkened(const QColor &color, double amount) {
    return QColor::fromRgbF(float(color.redF() * (1 - amount)), float(color.greenF() * (1 - amount)),
                            float(color.blueF() * (1 - amount)), color.alphaF());
}

// Moves each colour channel the given part of its way to white and keeps alpha: 0.5 with an amount
// of 0.38 becomes 0.69.
QColor lightened(const QColor &color, double amount) {
    const auto up = [amount](float c) { return float(c + (1.0 - c) * amount); };
    return QColor::fromRgbF(up(color.redF()), up(color.greenF()), up(color.blueF()), color.alphaF());
}

// Blends linearly, alpha included: an amount of 0 gives the first colour and 1 the second.
QColor mixed(const QColor &from, const QColor &to, double amount) {
    const auto mix = [amount](float a, float b) { return float(a + (b - a) * amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// Builds a raised disc from the bottom up: a soft shadow shifted down, a darker copy that shows as
// the side, the face, then two rings. All but the thin light ring's line width scales with the
// radius.
void disc(Canvas &canvas, QPointF at, double r, const QColor &color, bool star) {
    canvas.fill_circle(at + QPointF(0, 0.38 * r), 1.12 * r, QColor(4, 8, 14, 143));
    canvas.fill_circle(at + QPointF(0, 0.17 * r), r, darkened(color, 0.48));
    canvas.fill_circle(at, r, color);
    canvas.stroke_ring(at, 0.86 * r, 40, lightened(color, 0.38), 2.0);
    canvas.stroke_ring(at, 0.7 * r, 40, QColor(0x06, 0x14, 0x28), 0.15 * r);
    if (!star) return;
    QList<QPointF> points;
    for (int i = 0; i < 8; ++i) {
        // Eight corners 45 degrees apart, starting straight up because y grows downwards. Even
        // ones lie at 0.53 r and odd ones at 0.17 r, which makes a star with four points.
        const double angle = -M_PI / 2.0 + i * M_PI / 4.0;
        const double radius = (i % 2 == 0 ? 0.53 : 0.17) * r;
        points.append(at + QPointF(std::cos(angle), std::sin(angle)) * radius);
    }
    canvas.fill_polygon(points, QColor(0xff, 0xe4, 0xa1));
}

void medallion_pass(const Sketch &s) {
    const QPointF centre(s.W() / 2.0, s.H() / 2.0);
    const double R = 0.46 * std::min(s.W(), s.H());
    s.canvas.fill_circle(centre, R + 4.0, with_alpha(s.accent, 0.17));
    s.canvas.fill_circle(centre, R, mixed(QColor(0x11, 0x27, 0x36), s.accent, 0.16));
    s.canvas.stroke_ring(centre, R, 96, s.accent, 1.5);
    // Shrinks everything drawn from here on to 76 percent around the centre: with the centre at x
    // 50, a point at 100 lands at 88. The plate above must be painted first or it would shrink
    // too. The transform stays in force for the later passes until draw restores the canvas.
    s.canvas.translate(centre);
    s.canvas.scale(0.76, 0.76);
    s.canvas.translate(-centre);
}

void glow_pass(const Sketch &s) {
    const QPointF centre(0.56 * s.W(), 0.5 * s.H());
    // Five faint circles with radii from 0.6 down to 0.28 of the height; they overlap in the
    // middle, so the glow grows stronger there.
    for (int k = 5; k >= 1; --k) {
        s.canvas.fill_circle(centre, (0.2 + 0.08 * k) * s.H(), with_alpha(s.accent, 0.012));
    }
    s.canvas.stroke_arc(centre, 0.49 * s.H(), -2.8, 0.7, 48, with_alpha(s.accent, 0.18), 1.5);
    s.canvas.stroke_arc(centre, 0.43 * s.H(), -2.8, 0.4, 48, with_alpha(s.accent, 0.10), 1.5);
}

void pitch_pass(const Sketch &s) {
    const QList<QPointF> corners{s.at(-1, -1), s.at(1, -1), s.at(1, 1), s.at(-1, 1)};
    QList<QPointF> shadow;
    for (const QPointF &p : corners) shadow.append(p + QPointF(0, 20));
    s.canvas.fill_polygon(shadow, QColor(2, 6, 10, 160));
    s.canvas.fill_polygon(corners, ModeIllustration::floor_of(s.mode));
    // The stripes start 0.08 of the width apart and are 0.04 thick, which leaves bands of bare
    // floor between them.
    for (int i = 0; i < 8; ++i) {
        const double x = -1.0 + 0.25 * i;
        s.canvas.draw_line(s.at(x, -1), s.at(x, 1), QColor(255, 255, 255, 10), 0.04 * s.W());
    }
    const QColor line(0xdc, 0xf5, 0xe4, 150);
    s.canvas.stroke_polyline(corners, line, 2.0, true);
    s.canvas.draw_line(s.at(0, -1), s.at(0, 1), line, 2.0);
    QList<QPointF> circle;
    // The 65th point falls on the first again, so the open polyline closes after 64 segments.
    for (int i = 0; i < 65; ++i) {
        const double angle = Canvas::FULL_TURN * i / 64.0;
        circle.append(s.at(0.23 * std::cos(angle), 0.35 * std::sin(angle)));
    }
    s.canvas.stroke_polyline(circle, line, 2.0);
}

void goals_pass(const Sketch &s) {
    QList<double> lanes{0.0};
    // Three goals at each end. The side ones are narrower, so their mouths span 0.46 to 0.68 from
    // the middle and stay clear of the central one, which ends at 0.24.
    if (s.is({"sniper"})) lanes = {-0.57, 0.0, 0.57};
    if (s.is({"arena"})) lanes = {-0.45, 0.45};
    const QPointF rise(0, -0.09 * s.H());
    for (double end : {-1.0, 1.0}) {
        for (double lane : lanes) {
            const double half = s.is({"sniper"}) && lane != 0.0 ? 0.11 : 0.24;
            const QPointF a = s.at(end, lane - half);
            const QPointF b = s.at(end, lane + half);
            s.canvas.stroke_polyline({a, a + rise, b + rise, b}, QColor(0xdb, 0xea, 0xf5), 3.0);
            // One faint diagonal across the mouth stands in for the net.
            s.canvas.draw_line(a + rise, b, QColor(0xdb, 0xea, 0xf5, 70), 1.0);
        }
    }
}

void extras_pass(const Sketch &s) {
    if (s.is({"spacebounce"})) {
        for (double x : {-0.4, 0.4}) {
            for (double y : {-0.4, 0.4}) s.canvas.fill_circle(s.at(x, y), 0.035 * s.H(), QColor(0xf5, 0xc1, 0x6f));
        }
    }
    if (s.is({"sniper", "dodgeball"})) {
        for (double x : {-0.09, 0.09}) s.canvas.draw_line(s.at(x, -1), s.at(x, 1), QColor(0xe1, 0xb9, 0x78), 2.0);
    }
}

void discs_pass(const Sketch &s) {
    // These modes show two large starred discs in place of the small ones, hence the early return.
    if (s.is({"quick", "bots", "rooms", "fun"})) {
        disc(s.canvas, s.at(-0.35, 0.2), 0.19 * s.H(), QColor(0xbc, 0x47, 0x5c), true);
        disc(s.canvas, s.at(0.48, -0.2), 0.13 * s.H(), QColor(0x40, 0x7c, 0xa4), true);
        return;
    }
    disc(s.canvas, s.at(-0.45, 0.12), 0.065 * s.H(), QColor(0xed, 0x65, 0x76), false);
    // Practice has no opponent disc.
    if (!s.is({"practice"})) disc(s.canvas, s.at(0.5, -0.3), 0.055 * s.H(), QColor(0x67, 0xc0, 0xeb), false);
}

void ball_pass(const Sketch &s) {
    const QPointF ball = s.at(0.04, -0.04);
    if (s.is({"turbo", "power", "sniper"})) {
        for (int i = 0; i < 4; ++i) {
            const double y = ball.y() - 8.0;
            // Each dash is 22 px long but the step is 18, so neighbours overlap by 4 px and read
            // as one tail fading from 0.55 to 0.25. The first runs from 18 to 40 px left of the
            // ball's centre. These are pixels and do not scale with the picture.
            s.canvas.draw_line(QPointF(ball.x() - (i + 1) * 18.0, y), QPointF(ball.x() - (i + 1) * 18.0 - 22.0, y),
                               with_alpha(s.accent, 0.55 - 0.1 * i), 2.0);
        }
    }
    s.canvas.fill_circle(ball, 0.035 * s.H(), QColor(0xef, 0xf4, 0xec));
    s.canvas.fill_circle(ball, 0.013 * s.H(), QColor(0x14, 0x2d, 0x42));
    if (s.is({"power", "fun"})) s.canvas.stroke_ring(ball, 0.06 * s.H(), 40, s.accent, 3.0);
    if (s.is({"penalty"})) {
        // Aims at the middle of the right-hand goal; the ring scales with the height, while the
        // cross keeps arms of 20 px.
        const QPointF target = s.at(0.95, 0);
        s.canvas.stroke_ring(target, 0.12 * s.H(), 48, s.accent, 2.0);
        s.canvas.draw_line(target + QPointF(0, -20), target + QPointF(0, 20), s.accent, 1.0);
        s.canvas.draw_line(target + QPointF(-20, 0), target + QPointF(20, 0), s.accent, 1.0);
    }
}

}  // namespace

ModeIllustration::ModeIllustration(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModeIllustration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModeIllustration::select(const QString &value) {
    mode = value;
    accent = accent_of(value);
    update();
}

QColor ModeIllustration::accent_of(const QString &mode) {
    if (mode == QLatin1String("ice") || mode == QLatin1String("practice") || mode == QLatin1String("bots")) {
        return QColor(0x76, 0xcd, 0xe0);
    }
    if (mode == QLatin1String("power") || mode == QLatin1String("fun") || mode == QLatin1String("turbo")) {
        return QColor(0xf8, 0xc5, 0x6c);
    }
    return QColor(0xd9, 0xbd, 0x83);
}

QColor ModeIllustration::floor_of(const QString &mode) {
    if (mode == QLatin1String("futsal")) return QColor(0x78, 0x58, 0x40);
    if (mode == QLatin1String("ice")) return QColor(0x39, 0x72, 0x8b);
    if (mode == QLatin1String("power") || mode == QLatin1String("fun")) return QColor(0x33, 0x2d, 0x55);
    return QColor(0x19, 0x43, 0x3e);
}

// A slanted parallel projection without foreshortening: x runs right and slightly up, y down and
// to the right. On a 200 x 100 area (0, 0) maps to (100, 58), (1, 0) to (164, 49) and (0, 1) to
// (128, 82).
QPointF ModeIllustration::field_point(QPointF at, QSizeF size) {
    const double W = size.width();
    const double H = size.height();
    return QPointF(0.5 * W + 0.32 * W * at.x() + 0.14 * W * at.y(), 0.58 * H + 0.24 * H * at.y() - 0.09 * H * at.x());
}

void ModeIllustration::draw(Canvas &canvas, QSizeF size, const QString &mode, bool medallion) {
    if (size.width() < 1.0 || size.height() < 1.0) return;
    const Sketch sketch{canvas, size, mode, accent_of(mode)};
    // Paired with the restore at the end, so the medallion's scaling does not leak into what the
    // caller draws next.
    canvas.save();
    if (medallion) medallion_pass(sketch);
    glow_pass(sketch);
    pitch_pass(sketch);
    goals_pass(sketch);
    extras_pass(sketch);
    discs_pass(sketch);
    ball_pass(sketch);
    canvas.restore();
}

void ModeIllustration::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()), mode, medallion);
}

}  // namespace kovrat
