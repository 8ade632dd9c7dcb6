/*
 * Checks the mode illustrations by recording the canvas calls and counting shapes by operation,
 * colour, line width and number of points, without comparing pixels. draw() renders one mode and
 * sums up its commands in a Drawn, which is held against a table of fifteen modes. The other tests
 * cover the medallion form, areas too small to draw in, and the widget that shows a drawing when a
 * mode has no packaged portrait.
 */
#include "menu/play_mode_art.h"

#include "engine/canvas/recording_canvas.h"
#include "menu/mode_illustration.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using Op = CanvasCommand::Op;

// What one drawing of a mode holds, counted from the recorded calls by their colours.
struct Drawn {
    QColor floor;
    int goal_frames = 0;
    int stars = 0;
    int bumpers = 0;
    int boundaries = 0;
    int rings_round_ball = 0;
    int target_rings = 0;
    int streaks = 0;
    int discs = 0;
};

// The shapes are recognised by literal colours and widths, so a changed shade in the illustration
// appears here as a count of 0.
Drawn draw(const QString &mode, QSizeF size = QSizeF(400, 240)) {
    RecordingCanvas canvas;
    ModeIllustration::draw(canvas, size, mode, false);
    Drawn out;
    const QColor accent = ModeIllustration::accent_of(mode);
    int polygons = 0;
    for (const CanvasCommand &c : canvas.commands()) {
        // Fills keep their colour in the paint, the other calls in the command itself.
        const QColor rgb = c.op == Op::FillPolygon || c.op == Op::FillCircle ? c.paint.color : c.color;
        const auto is = [&rgb](int r, int g, int b) { return rgb.red() == r && rgb.green() == g && rgb.blue() == b; };
        // The floor is the second filled polygon. The && keeps other operations from raising the
        // counter.
        if (c.op == Op::FillPolygon && ++polygons == 2) out.floor = rgb;
        // One frame per goal: a mode with one goal at each end gives 2, sniper with three at each
        // end gives 6.
        if (c.op == Op::StrokePolyline && c.points.size() == 4 && c.width == 3.0 && is(0xdb, 0xea, 0xf5)) {
            ++out.goal_frames;
        }
        if (c.op == Op::FillPolygon && c.points.size() == 8 && is(0xff, 0xe4, 0xa1)) ++out.stars;
        if (c.op == Op::FillCircle && is(0xf5, 0xc1, 0x6f)) ++out.bumpers;
        if (c.op == Op::StrokePolyline && c.points.size() == 2 && is(0xe1, 0xb9, 0x78)) ++out.boundaries;
        if (c.op == Op::StrokeArc && c.width == 3.0 && rgb == accent) ++out.rings_round_ball;
        // The ring round the ball is an arc in the same accent colour. A target differs by its
        // width of 2 and its radius of 0.12 of the height, 28.8 at the default 240; the tolerance
        // takes up floating-point rounding.
        if (c.op == Op::StrokeArc && c.width == 2.0 && rgb == accent &&
            std::abs(c.radius - 0.12 * size.height()) < 1e-9) {
            ++out.target_rings;
        }
        // Only exactly level lines count as streaks. rgb() ignores alpha, so a faded streak still
        // matches, while the rings above are compared with alpha included.
        if (c.op == Op::StrokePolyline && c.points.size() == 2 && c.width == 2.0 && rgb.rgb() == accent.rgb() &&
            c.points[0].y() == c.points[1].y()) {
            ++out.streaks;
        }
        if (c.op == Op::FillCircle && c.paint.color.rgb() == QColor(0x06, 0x14, 0x28).rgb()) ++out.discs;
    }
    // Each disc draws one dark inner ring as an arc, not a fill: count its top instead.
    out.discs = 0;
    for (const CanvasCommand &c : canvas.commands()) {
        if (c.op == Op::StrokeArc && c.color.rgb() == QColor(0x06, 0x14, 0x28).rgb()) ++out.discs;
    }
    return out;
}

TEST(ModeIllustrationTest, EachModeDrawsItsPitch) {
    struct Case {
        const char *mode;
        QColor accent;
        QColor floor;
        // For one end of the pitch; the check doubles it.
        int goals_per_end;
        int stars;
        int discs;
        int bumpers;
        int boundaries;
        int ball_ring;
        int target;
        int streaks;
    };
    const QColor gold(0xd9, 0xbd, 0x83), cyan(0x76, 0xcd, 0xe0), amber(0xf8, 0xc5, 0x6c);
    const QColor grass(0x19, 0x43, 0x3e), ice(0x39, 0x72, 0x8b), violet(0x33, 0x2d, 0x55), wood(0x78, 0x58, 0x40);
    const QList<Case> cases{
        {"quick", gold, grass, 1, 2, 2, 0, 0, 0, 0, 0},      {"rooms", gold, grass, 1, 2, 2, 0, 0, 0, 0, 0},
        {"bots", cyan, grass, 1, 2, 2, 0, 0, 0, 0, 0},       {"fun", amber, violet, 1, 2, 2, 0, 0, 1, 0, 0},
        {"practice", cyan, grass, 1, 0, 1, 0, 0, 0, 0, 0},   {"ice", cyan, ice, 1, 0, 2, 0, 0, 0, 0, 0},
        {"turbo", amber, grass, 1, 0, 2, 0, 0, 0, 0, 4},     {"power", amber, violet, 1, 0, 2, 0, 0, 1, 0, 4},
        {"sniper", gold, grass, 3, 0, 2, 0, 2, 0, 0, 4},     {"dodgeball", gold, grass, 1, 0, 2, 0, 2, 0, 0, 0},
        {"spacebounce", gold, grass, 1, 0, 2, 4, 0, 0, 0, 0}, {"penalty", gold, grass, 1, 0, 2, 0, 0, 0, 1, 0},
        {"arena", gold, grass, 2, 0, 2, 0, 0, 0, 0, 0},      {"futsal", gold, wood, 1, 0, 2, 0, 0, 0, 0, 0},
        {"event", gold, grass, 1, 0, 2, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString mode = QString::fromUtf8(c.mode);
        EXPECT_EQ(ModeIllustration::accent_of(mode), c.accent);
        const Drawn drawn = draw(mode);
        EXPECT_EQ(drawn.floor.rgb(), c.floor.rgb());
        EXPECT_EQ(drawn.goal_frames, 2 * c.goals_per_end);
        EXPECT_EQ(drawn.stars, c.stars);
        EXPECT_EQ(drawn.discs, c.discs);
        EXPECT_EQ(drawn.bumpers, c.bumpers);
        EXPECT_EQ(drawn.boundaries, c.boundaries);
        EXPECT_EQ(drawn.rings_round_ball, c.ball_ring);
        EXPECT_EQ(drawn.target_rings, c.target);
        EXPECT_EQ(drawn.streaks, c.streaks);
    }
}

TEST(ModeIllustrationTest, AMedallionDrawsItsBadgeFirstAndATinyAreaNothing) {
    RecordingCanvas canvas;
    ModeIllustration::draw(canvas, QSizeF(200, 100), QStringLiteral("ice"), true);
    const std::vector<CanvasCommand> circles = canvas.commands_of(Op::FillCircle);
    ASSERT_FALSE(circles.empty());
    // 0.46 of the height plus 4 makes 50 here. As the first filled circle, the badge lies beneath
    // the circles that follow.
    EXPECT_DOUBLE_EQ(circles[0].radius, 0.46 * 100 + 4);
    EXPECT_EQ(circles[0].center, QPointF(100, 50));
    RecordingCanvas tiny;
    // One side below a pixel is enough to draw nothing, whether it is the width or the height, and
    // with or without a badge. Both calls share a canvas that must stay empty.
    ModeIllustration::draw(tiny, QSizeF(0.5, 100), QStringLiteral("quick"), false);
    ModeIllustration::draw(tiny, QSizeF(100, 0.9), QStringLiteral("quick"), true);
    EXPECT_TRUE(tiny.commands().empty());
    // The pitch is seen obliquely: its length runs right and a little up.
    const QPointF right_end = ModeIllustration::field_point(QPointF(1, 0), QSizeF(100, 50));
    // For a 100 x 50 area the point lies at y = 29 - 4.5 = 24.5; y grows downwards, so subtracting
    // moves it up.
    EXPECT_DOUBLE_EQ(right_end.x(), 82.0);
    EXPECT_DOUBLE_EQ(right_end.y(), 0.58 * 50 - 0.09 * 50);
}

TEST(PlayModeArtTest, WithoutAPackagedPortraitTheGivenModeIsDrawn) {
    // Folder and file format depend on the mode: ranked leads to an SVG, ice to a WebP in another
    // folder.
    EXPECT_EQ(PlayModeArt::portrait_path(QStringLiteral("ranked")), QStringLiteral(":/assets/ui/boutique/ranked.svg"));
    EXPECT_EQ(PlayModeArt::portrait_path(QStringLiteral("ice")), QStringLiteral(":/assets/ui/modes/ice.webp"));
    PlayModeArt art;
    art.resize(100, 50);
    art.show();
    art.select(QStringLiteral("event"));
    EXPECT_EQ(art.mode, QStringLiteral("event"));
    EXPECT_TRUE(art.portrait->isHidden());
    EXPECT_FALSE(art.fallback->isHidden());
    EXPECT_EQ(art.fallback->mode, QStringLiteral("event"));  // the id itself, not the mapped "quick"
    // Highlighting changes the look of the portrait but must not bring a hidden one back.
    art.highlight(true);
    EXPECT_TRUE(art.portrait->isHidden());
    // Accepts 48 or 49 px, so the square is fitted to the height of 50 and not to the width of
    // 100.
    EXPECT_NEAR(art.portrait->width(), 48.5, 0.5);
    EXPECT_EQ(art.portrait->width(), art.portrait->height());
    EXPECT_EQ(art.portrait->geometry().center(), art.rect().center());
    // The second argument turns on the medallion form, which is passed on to the fallback drawing.
    // The portrait gets its size without select() or highlight() being called.
    PlayModeArt medallion(nullptr, true);
    medallion.resize(100, 50);
    medallion.show();
    EXPECT_EQ(medallion.portrait->width(), 49);
    EXPECT_TRUE(medallion.fallback->medallion);
}

}  // namespace
}  // namespace kovrat
