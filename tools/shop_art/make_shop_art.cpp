// Draws the shop's item and mission pictures into a folder: inventory/ (chest, disk, victory, ranked,
// hearts_starter as WebP, rename-card as PNG) and missions/ (daily-chest, goal, assist, win as WebP). Plain
// vector shapes on a transparent ground, so every build writes the same files.
//
//   kovrat_make_shop_art <output folder>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Side of the square canvas in pixels. The shapes below use literal coordinates laid out for 256,
// so a new value here would not scale them.
constexpr int SIZE = 256;

// The stops sit in the painter's current coordinates, so a moved or scaled shape carries its
// shading along. Beyond top and bottom the end colours simply continue.
QLinearGradient vertical(double top, double bottom, const QColor &light, const QColor &dark) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    return gradient;
}

// Painted back to front: body, lid, then the band and its lock plate over both. The lid reaches
// down to 118, past the body's top edge at 112, so no gap shows between them.
void chest(QPainter &p, const QColor &body, const QColor &band) {
    p.setPen(QPen(QColor(0x2a, 0x1a, 0x0c), 6));
    p.setBrush(vertical(110, 220, body.lighter(120), body.darker(140)));
    p.drawRoundedRect(QRectF(40, 112, 176, 104), 10, 10);
    p.setBrush(vertical(50, 120, body.lighter(140), body));
    QPainterPath lid;
    lid.moveTo(40, 118);
    lid.lineTo(40, 86);
    // The control points at y 40 are not touched: the curve peaks at (86 + 3*40 + 3*40 + 86) / 8 =
    // 51.5, which is why the band can start at 52.
    lid.cubicTo(40, 40, 216, 40, 216, 86);
    lid.lineTo(216, 118);
    lid.closeSubpath();
    p.drawPath(lid);
    p.setBrush(band);
    p.drawRect(QRectF(112, 52, 32, 164));
    p.drawRoundedRect(QRectF(104, 104, 48, 40), 6, 6);
}

// Sets its own pens and brushes, so it can be drawn over another picture, as goal() does. The
// glow's centre lies 18 above the disk's, which lights the upper part; the lowest rim, 114 away,
// is past the radius of 110 and gets the darkest colour.
void disk(QPainter &p, const QColor &color) {
    QRadialGradient glow(128, 110, 110);
    glow.setColorAt(0, color.lighter(150));
    glow.setColorAt(1, color.darker(160));
    p.setPen(QPen(color.darker(220), 8));
    p.setBrush(glow);
    p.drawEllipse(QPointF(128, 128), 96, 96);
    p.setPen(QPen(QColor(255, 255, 255, 170), 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 58, 58);
}

void trophy(QPainter &p, const QColor &color) {
    p.setPen(QPen(color.darker(220), 6));
    p.setBrush(vertical(40, 170, color.lighter(140), color.darker(130)));
    QPainterPath cup;
    cup.moveTo(68, 44);
    cup.lineTo(188, 44);
    // The two curves mirror each other and meet at (128, 164), exactly where the stem begins.
    cup.cubicTo(188, 130, 160, 160, 128, 164);
    cup.cubicTo(96, 160, 68, 130, 68, 44);
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
    // handle runs from the top round the left side to the bottom; the next starts at the bottom
    // and bulges right.
    p.drawArc(QRectF(32, 56, 52, 60), 90 * 16, 180 * 16);
    p.drawArc(QRectF(172, 56, 52, 60), -90 * 16, 180 * 16);
    p.setBrush(color.darker(120));
    p.drawRect(QRectF(116, 164, 24, 34));
    p.drawRoundedRect(QRectF(78, 196, 100, 24), 6, 6);
}

void chevrons(QPainter &p, const QColor &color) {
    p.setPen(QPen(color.darker(220), 6));
    for (int i = 0; i < 3; ++i) {
        // The tops fall at 48, 100 and 152, so the last mark ends at 210. Each mark is 28 thick
        // with a gap of 24 below it, and lower marks get a lighter upper shade.
        const double top = 48 + i * 52;
        QPainterPath mark;
        mark.moveTo(48, top + 30);
        mark.lineTo(128, top);
        mark.lineTo(208, top + 30);
        mark.lineTo(208, top + 58);
        mark.lineTo(128, top + 28);
        mark.lineTo(48, top + 58);
        mark.closeSubpath();
        p.setBrush(vertical(top, top + 58, color.lighter(130 + i * 10), color.darker(120)));
        p.drawPath(mark);
    }
}

// The outline is built around its own origin, and `at` says where that origin lands. With the
// defaults the lower point is at y 132 + 70 = 202. Scaling also thins the outline: at 0.8 the pen
// of 6 becomes 4.8.
void heart(QPainter &p, const QColor &color, double scale = 1.0, QPointF at = {128, 132}) {
    QPainterPath shape;
    shape.moveTo(0, 70);
    shape.cubicTo(-110, -10, -50, -90, 0, -36);
    shape.cubicTo(50, -90, 110, -10, 0, 70);
    // Save and restore keep the shift and scale from piling up when two hearts are drawn with one
    // painter.
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setPen(QPen(color.darker(220), 6));
    p.setBrush(vertical(-80, 70, color.lighter(130), color.darker(130)));
    p.drawPath(shape);
    p.restore();
}

void rename_card(QPainter &p) {
    p.setPen(QPen(QColor(0x3b, 0x2c, 0x10), 6));
    p.setBrush(vertical(48, 208, QColor(0xf4, 0xdc, 0x9c), QColor(0xb8, 0x92, 0x4a)));
    p.drawRoundedRect(QRectF(28, 56, 200, 144), 16, 16);
    // Two lines of "text" and a pencil across them: the name that changes.
    p.setPen(QPen(QColor(0x5a, 0x44, 0x1c), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(56, 104), QPointF(170, 104));
    p.drawLine(QPointF(56, 146), QPointF(130, 146));
    p.save();
    // The pencil is drawn upright around this point and then turned, so its point at local (0, 34)
    // ends up near (200, 174), at the lower right. The shift must come before the turn, or the
    // offset itself would be rotated.
    p.translate(176, 150);
    p.rotate(-45);
    p.setPen(QPen(QColor(0x23, 0x2a, 0x33), 4));
    p.setBrush(QColor(0x87, 0xd5, 0xdf));
    p.drawRect(QRectF(-12, -70, 24, 80));
    p.setBrush(QColor(0xf1, 0xee, 0xe4));
    QPainterPath tip;
    tip.moveTo(-12, 10);
    tip.lineTo(12, 10);
    tip.lineTo(0, 34);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void goal(QPainter &p) {
    p.setPen(QPen(QColor(0xf1, 0xee, 0xe4), 10));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(36, 64, 184, 128));
    p.setPen(QPen(QColor(0xf1, 0xee, 0xe4, 120), 3));
    // Net lines stand at 60, 84 and so on up to 204, inside the frame that ends at 220. They come
    // before the disk so that it covers them.
    for (int x = 60; x < 220; x += 24) p.drawLine(QPointF(x, 64), QPointF(x, 192));
    for (int y = 88; y < 192; y += 24) p.drawLine(QPointF(36, y), QPointF(220, y));
    disk(p, QColor(0xd7, 0xbc, 0x83));
}

void assist(QPainter &p) {
    p.setPen(QPen(QColor(0x87, 0xd5, 0xdf), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath pass;
    pass.moveTo(48, 196);
    pass.cubicTo(80, 60, 170, 60, 200, 110);
    p.drawPath(pass);
    p.setBrush(QColor(0x87, 0xd5, 0xdf));
    QPainterPath head;
    // The curve's end at (200, 110) lies inside this triangle, which hides the round line cap.
    head.moveTo(216, 136);
    head.lineTo(176, 120);
    head.lineTo(214, 84);
    head.closeSubpath();
    p.drawPath(head);
    p.setPen(QPen(QColor(0x1d, 0x3a, 0x44), 6));
    p.setBrush(QColor(0xf1, 0xee, 0xe4));
    // Drawn last, centred on the curve's start, so the line seems to leave from the circle's edge.
    p.drawEllipse(QPointF(48, 196), 28, 28);
}

bool write(const QString &path, const std::function<void(QPainter &)> &draw) {
    QImage image(SIZE, SIZE, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill the ground would be garbage
    // instead of transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved, so all drawing is finished
        // by then.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    // Lossless, so the pictures stay exact from build to build.
    const bool saved = image.save(path, nullptr, path.endsWith(QLatin1String(".webp")) ? 100 : -1);
    if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return saved;
}

}  // namespace

// Exit code 2 means wrong usage, 1 a folder or picture that could not be written, 0 success.
int main(int argc, char **argv) {
    // Created before any saving, since Qt adds the program's own folder to its plugin search paths
    // only once an application object exists.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kovrat_make_shop_art <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parents, including the output folder itself, and succeeds when
    // the folder is already there.
    if (!out.mkpath(QStringLiteral("inventory")) || !out.mkpath(QStringLiteral("missions"))) return 1;
    const QColor gold(0xe2, 0xbc, 0x79);
    bool ok = true;
    // `&=` does not short-circuit, so one failed picture still lets the others be tried and
    // reported.
    ok &= write(out.filePath("inventory/chest.webp"), [&](QPainter &p) { chest(p, QColor(0x8a, 0x5a, 0x2c), gold); });
    ok &= write(out.filePath("inventory/disk.webp"), [](QPainter &p) { disk(p, QColor(0x70, 0xdc, 0xe8)); });
    ok &= write(out.filePath("inventory/victory.webp"), [](QPainter &p) { trophy(p, QColor(0xed, 0xbd, 0x74)); });
    ok &= write(out.filePath("inventory/ranked.webp"), [](QPainter &p) { chevrons(p, QColor(0xc5, 0xa1, 0xf8)); });
    ok &= write(out.filePath("inventory/hearts_starter.webp"), [](QPainter &p) {
        heart(p, QColor(0xe7, 0xa8, 0xbc), 0.8, {92, 140});
        heart(p, QColor(0xe7, 0x88, 0xa4), 0.9, {160, 120});
    });
    ok &= write(out.filePath("inventory/rename-card.png"), rename_card);
    ok &= write(out.filePath("missions/daily-chest.webp"),
                [](QPainter &p) { chest(p, QColor(0x2c, 0x6a, 0x8a), QColor(0x8e, 0xe1, 0xff)); });
    ok &= write(out.filePath("missions/goal.webp"), goal);
    ok &= write(out.filePath("missions/assist.webp"), assist);
    ok &= write(out.filePath("missions/win.webp"), [](QPainter &p) { trophy(p, QColor(0xd7, 0xbc, 0x83)); });
    return ok ? 0 : 1;
}
