/*
 * Checks canvas drawing in two ways: by the list of commands a recording canvas keeps, and by the
 * pixels an offscreen render produces. The recording test replays one sample drawing and compares
 * geometry, transform and opacity for each kind of call. The render tests pass a drawing callback,
 * then probe pixels well inside or outside each shape, so that edge smoothing cannot decide the
 * result. The last test sends a rendered card through PNG and back.
 */
#include "engine/canvas/offscreen_canvas.h"
#include "engine/canvas/recording_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

using Op = CanvasCommand::Op;
constexpr double PI = 3.141592653589793;

// Points on arcs come from sines and cosines, so they are compared with a tolerance instead of
// exactly.
bool near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// A small HUD-like drawing: a backdrop, a shot button with its ring, a cooldown arc from the top, a label and
// a transformed, faded minimap dot.
void draw_sample(Canvas &canvas) {
    canvas.fill_rect(QRectF(0, 0, 200, 100), QColor(0x08, 0x18, 0x21));
    canvas.fill_circle(QPointF(150, 50), 30, QColor(0x10, 0x1e, 0x2c, 0xed));
    canvas.stroke_ring(QPointF(150, 50), 35, 64, QColor(0x76, 0xe5, 0xaf), 3);
    // The angle runs from -PI/2 to 0. With y pointing down that is from the top (150, 50 - 36) to
    // the right (150 + 36, 50).
    canvas.stroke_arc(QPointF(150, 50), 36, -PI / 2, -PI / 2 + 0.25 * Canvas::FULL_TURN, 16, Qt::white, 4);
    canvas.draw_text_centered(150, 57, QStringLiteral("PAS / ŞUT"), Canvas::font(18), QColor(0xf9, 0xe8, 0xb6));
    canvas.save();
    // The later scale applies to points before this translation: the dot centre (5, 5) becomes
    // (10, 10), then (20, 30). In the opposite order it would land at (30, 50).
    canvas.translate(QPointF(10, 20));
    canvas.scale(2, 2);
    canvas.set_opacity(0.5);
    canvas.fill_circle(QPointF(5, 5), 3.7, QColor(0xff, 0x72, 0x7e));
    canvas.restore();
    canvas.stroke_polyline({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, Qt::yellow, 1.5, true);
}

TEST(RecordingCanvasTest, KeepsEveryCallWithItsGeometryTransformAndOpacity) {
    RecordingCanvas canvas;
    draw_sample(canvas);
    const std::vector<CanvasCommand> &commands = canvas.commands();
    // Seven drawing calls are recorded; save, translate, scale, set_opacity and restore add no
    // command and show up only in the state stored with the dot. The fixed indices below rely on
    // this count, hence ASSERT.
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].describe(), QStringLiteral("fill_rect [0,0 200x100] #081821"));
    // The colour is printed with alpha first when it is not opaque: ed is the alpha given last to
    // QColor.
    EXPECT_EQ(commands[1].describe(), QStringLiteral("fill_circle (150,50) r=30 #ed101e2c"));

    const CanvasCommand &ring = commands[2];
    // A ring is recorded as a full-turn arc. 64 segments need 65 points, and the first lies at
    // angle 0: 150 + 35 = 185.
    EXPECT_EQ(ring.op, Op::StrokeArc);
    EXPECT_EQ(ring.segments, 64);
    ASSERT_EQ(ring.points.size(), 65);
    EXPECT_TRUE(near(ring.points.front(), QPointF(185, 50)));

    // From the top, clockwise on screen: a quarter turn ends at the right.
    const CanvasCommand &arc = commands[3];
    ASSERT_EQ(arc.points.size(), 17);
    EXPECT_TRUE(near(arc.points.front(), QPointF(150, 14)));
    EXPECT_TRUE(near(arc.points.back(), QPointF(186, 50)));
    // Point 8 of 16 segments is halfway, at about (175.5, 24.5). Checking it as well as the ends
    // proves that the arc takes the short way through the upper right.
    EXPECT_GT(arc.points[8].x(), 150);
    EXPECT_LT(arc.points[8].y(), 50);

    const CanvasCommand &label = commands[4];
    EXPECT_EQ(label.text, QStringLiteral("PAS / ŞUT"));
    EXPECT_EQ(label.font.pixelSize(), 18);
    const double width = canvas.text_width(label.text, label.font);
    EXPECT_GT(width, 20);
    // For text, `center` holds the left end of the line, so centring on x = 150 moves it back by
    // half the measured width. The width depends on the font found, so it is measured rather than
    // fixed.
    EXPECT_NEAR(label.center.x(), 150 - width / 2, 1e-9);
    EXPECT_EQ(canvas.texts(), QStringList{QStringLiteral("PAS / ŞUT")});

    const CanvasCommand &dot = commands[5];
    EXPECT_DOUBLE_EQ(dot.opacity, 0.5);
    EXPECT_EQ(dot.transform.map(dot.center), QPointF(20, 30));  // scaled first, then moved
    // The polyline comes after restore(), so neither the dot's transform nor its opacity may leak
    // into it.
    EXPECT_TRUE(commands[6].transform.isIdentity());
    EXPECT_DOUBLE_EQ(commands[6].opacity, 1.0);
    EXPECT_TRUE(commands[6].closed);
    EXPECT_EQ(canvas.commands_of(Op::FillCircle).size(), 2u);
}

QRgb pixel(const QImage &image, int x, int y) {
    // Drops the alpha byte, so that expected colours can be written as plain 0xRRGGBB.
    return image.pixel(x, y) & 0xffffff;
}

TEST(PainterCanvasTest, ShapesLandWhereTheyAreDrawn) {
    const QImage image = OffscreenCanvas::render(QSize(120, 80), [](Canvas &canvas) {
        canvas.fill_rect(QRectF(0, 0, 120, 80), QColor(255, 0, 0));
        canvas.fill_circle(QPointF(20, 20), 10, QColor(0, 0, 255));
        // A concave L: its notch stays red.
        canvas.fill_polygon({QPointF(60, 0), QPointF(100, 0), QPointF(100, 40), QPointF(90, 40), QPointF(90, 10),
                             QPointF(60, 10)},
                            QColor(0, 255, 0));
        canvas.stroke_ring(QPointF(30, 60), 12, 48, Qt::white, 3);
        canvas.save();
        canvas.translate(QPointF(100, 60));
        // Drawn at the origin but moved by the translation, this square covers x 100 to 110 and y
        // 60 to 70, which the probe at (105, 65) hits.
        canvas.fill_rect(QRectF(0, 0, 10, 10), QColor(0, 0, 0));
        canvas.restore();
    });
    ASSERT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(pixel(image, 20, 20), 0x0000ffu);
    EXPECT_EQ(pixel(image, 5, 5), 0xff0000u);
    EXPECT_EQ(pixel(image, 65, 5), 0x00ff00u);
    EXPECT_EQ(pixel(image, 95, 30), 0x00ff00u);
    EXPECT_EQ(pixel(image, 70, 30), 0xff0000u);  // inside the notch
    // The stroke is centred on radius 12 and 3 wide, so it covers radii 10.5 to 13.5; x = 42 is 12
    // from the centre at 30.
    EXPECT_EQ(pixel(image, 42, 60), 0xffffffu);  // on the ring
    EXPECT_EQ(pixel(image, 30, 60), 0xff0000u);  // its hollow centre
    EXPECT_EQ(pixel(image, 105, 65), 0x000000u);
}

TEST(PainterCanvasTest, GradientsImagesTexturesAndText) {
    // Quadrants of 4 x 4 texels: red, green / blue, white.
    QImage checker(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QRgb colors[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
            // The index is row * 2 + column of the quadrant: x = 5, y = 2 gives 0 * 2 + 1, green.
            checker.setPixel(x, y, colors[(y / 4) * 2 + x / 4]);
        }
    }
    const QFont font = Canvas::font(24);
    double drawn_width = 0;

    const QImage image = OffscreenCanvas::render(QSize(200, 100), [&](Canvas &canvas) {
        canvas.fill_rect(QRectF(0, 0, 100, 20),
                         CanvasPaint::linear(QPointF(0, 0), QPointF(100, 0), {{0.0, Qt::black}, {1.0, Qt::white}}));
        // Only the right half of the checker, stretched over 20 x 20.
        canvas.draw_image(QRectF(100, 0, 20, 20), checker, QRectF(4, 0, 4, 8));
        // The checker mapped onto a 40 x 40 square through texture coordinates.
        canvas.fill_textured_polygon({QPointF(140, 0), QPointF(180, 0), QPointF(180, 40), QPointF(140, 40)},
                                     {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)}, checker);
        canvas.draw_text(QPointF(10, 80), QStringLiteral("GOL!"), font, Qt::white);
        drawn_width = canvas.text_width(QStringLiteral("GOL!"), font);
    }, Qt::black);

    // The ramp is about 27 of 255 at x = 10 and 231 at x = 90; the loose limits leave room for
    // rounding.
    EXPECT_LT(qGray(image.pixel(10, 10)), 60);
    EXPECT_GT(qGray(image.pixel(90, 10)), 200);
    EXPECT_EQ(pixel(image, 110, 4), 0x00ff00u);
    EXPECT_EQ(pixel(image, 110, 16), 0xffffffu);
    // Each quadrant covers 20 x 20 pixels from (140, 0), and the four probes sit at their centres,
    // away from filtered edges.
    EXPECT_GT(qRed(image.pixel(150, 10)), 200);
    EXPECT_GT(qGreen(image.pixel(170, 10)), 200);
    EXPECT_GT(qBlue(image.pixel(150, 30)), 200);
    EXPECT_GT(qGray(image.pixel(170, 30)), 200);

    // Text: lit pixels above the baseline, within the measured width.
    RecordingCanvas recording;
    // Layout done with a recording canvas must fit what is really painted, so both widths have to
    // agree within a pixel.
    EXPECT_NEAR(recording.text_width(QStringLiteral("GOL!"), font), drawn_width, 1.0);
    int lit = 0;
    int rightmost = 0;
    // The rows start below the gradient and textures, which end at y = 40, so bright pixels here
    // can only be text.
    for (int y = 55; y < 82; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qGray(image.pixel(x, y)) > 128) {
                ++lit;
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GT(lit, 30);
    EXPECT_LE(rightmost, 10 + static_cast<int>(drawn_width) + 1);
}

TEST(OffscreenCanvasTest, PngRoundTripKeepsEveryPixel) {
    const QImage card = OffscreenCanvas::render(QSize(1080, 600), [](Canvas &canvas) {
        canvas.fill_rect(QRectF(0, 0, 1080, 600), QColor(0x07, 0x17, 0x25));
        canvas.stroke_rect(QRectF(20, 20, 1040, 560), QColor(0x24, 0x42, 0x50), 2);
        canvas.fill_circle(QPointF(232, 315), 40, QColor(0xee, 0x59, 0x67));
        canvas.fill_circle(QPointF(848, 315), 40, QColor(0x54, 0xaa, 0xf1, 0x80));
        canvas.draw_text(QPointF(76, 91), QStringLiteral("KOVRAT"), Canvas::font(48), QColor(0xf4, 0xea, 0xd5));
    });
    const QByteArray png = OffscreenCanvas::to_png(card);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(1080, 600));
    // QImage equality also compares the pixel format, and decoding may choose another one, so both
    // sides are converted first.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), card.convertToFormat(QImage::Format_ARGB32));
    // A null image yields an empty array instead of a PNG.
    EXPECT_TRUE(OffscreenCanvas::to_png(QImage()).isEmpty());
}

}  // namespace
}  // namespace kovrat
