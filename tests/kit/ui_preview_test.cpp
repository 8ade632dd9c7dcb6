/*
 * Checks the cosmetic preview widgets by the drawing commands they issue. Nearly every test sets
 * public fields on a SkinPreview or ProductArt, draws it into a RecordingCanvas through the
 * helpers or directly, and compares counts, colours and geometry with values worked out for a
 * fixed control size. Nothing is kept between draws by the helpers, so a test can change a field
 * and simply ask again. Some state is static and outlives a test: the UiMotion::reduced flag,
 * which the fixture resets, and the finish and picture counters, which are therefore compared as
 * differences. The last test paints through the widget itself to exercise the picture cache.
 */
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "engine/canvas/recording_canvas.h"
#include "engine/loop/frame_loop.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/ui/arena_preview_painter.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/product_art.h"
#include "kit/ui/skin_preview.h"
#include "kit/ui/tifo_card.h"
#include "kit/ui/ui_motion.h"
#include "stadium_test_support.h"

#include <QVBoxLayout>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using Op = CanvasCommand::Op;

// Gives the whole drawing as text, one entry per command, so two previews can be compared in full
// or checked for drawing nothing at all.
QStringList record(const SkinPreview &preview) {
    RecordingCanvas canvas;
    preview.draw(canvas);
    return canvas.describe();
}

// Draws afresh on a new canvas and keeps one kind of command in drawing order. An index into the
// result therefore counts only commands of that kind: circles[1] is the second filled circle,
// whatever was stroked in between.
std::vector<CanvasCommand> commands(const SkinPreview &preview, Op op) {
    RecordingCanvas canvas;
    preview.draw(canvas);
    return canvas.commands_of(op);
}

class PreviewTest : public ::testing::Test {
protected:
    // The flag is static, so a value left at true would still the animated previews of later
    // tests. TearDown also runs after a failed ASSERT, which a reset at the end of a test body
    // would not.
    void TearDown() override { UiMotion::reduced = false; }
};

// A 200 x 200 preview: centre (100, 104), r = 64.
TEST_F(PreviewTest, BadgeColourAndDotsByRank) {
    // Declared before the previews that are built on it, so it is destroyed after them.
    RemoteMarket market;
    struct Case {
        const char *id;
        QColor color;
        int dots;
    };
    // The unknown id in the last row expects the same colour and dot count as starter, which pins
    // the fallback.
    const Case cases[] = {{"starter", QColor(0x82, 0xa5, 0xb8), 1},
                          {"victor", QColor(0xdd, 0xbf, 0x82), 3},
                          {"champion", QColor(0xfb, 0x94, 0x67), 5},
                          {"no-such-badge", QColor(0x82, 0xa5, 0xb8), 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        SkinPreview preview(market);
        preview.resize(200, 200);
        preview.style_category = QStringLiteral("badge");
        preview.style_id = QString::fromLatin1(c.id);
        const auto circles = commands(preview, Op::FillCircle);
        // For champion this is 1 + 5 = 6 circles. It has to be an ASSERT because circles[1] is
        // read next.
        ASSERT_EQ(int(circles.size()), 1 + c.dots);  // the plate, then the dots
        EXPECT_EQ(circles[1].paint.color, c.color);
        EXPECT_NEAR(circles[1].center.x(), 100, 1e-9);  // the first dot straight up
        // The dots sit at half the radius, 64 / 2 = 32. Y grows downwards, so straight up is 104 -
        // 32 = 72.
        EXPECT_NEAR(circles[1].center.y(), 104 - 32, 1e-9);
        EXPECT_EQ(commands(preview, Op::StrokeArc)[0].color, c.color);
    }
}

TEST_F(PreviewTest, TifoBannerOnlyForARealTifo) {
    RemoteMarket market;
    SkinPreview preview(market);
    preview.resize(200, 200);
    preview.style_category = QStringLiteral("tifo");
    preview.style_id = QStringLiteral("none");
    // Assigning the fields does not touch the child card; this call brings its visibility and
    // geometry in line with them, so it follows each change of category or id.
    preview.update_banner();
    // The preview is never shown here, so isVisible() would be false for any card. isVisibleTo()
    // asks whether the card would appear if its parent did.
    EXPECT_FALSE(preview.tifo_card->isVisibleTo(&preview));
    const auto rings = commands(preview, Op::StrokeArc);
    ASSERT_EQ(rings.size(), 1u);
    // 0.65 * 64 = 41.6, a smaller ring than the 0.75 r one that the effect categories draw for
    // none.
    EXPECT_DOUBLE_EQ(rings[0].radius, 0.65 * 64);
    EXPECT_EQ(rings[0].color, QColor(0x63, 0x81, 0x8c));

    // The test relies on entry 1 of the list being a real tifo and not the none entry.
    preview.style_id = CosmeticCatalog::TIFOS.value(1);
    preview.update_banner();
    EXPECT_TRUE(preview.tifo_card->isVisibleTo(&preview));
    // The left edge is 100 - 80 = 20 and the top 104 - 40.96 = 63.04. The size is 160 x 81.92, and
    // the geometry is in whole pixels, hence 63 and 82.
    EXPECT_EQ(preview.tifo_card->geometry(), QRect(20, 63, 160, 82));  // c - (1.25 r, 0.64 r), 2.5 r x 1.28 r
    EXPECT_TRUE(record(preview).isEmpty());  // only the banner shows

    // style_id still names the tifo, so this shows that the category alone is enough to hide the
    // card again.
    preview.style_category.clear();
    preview.update_banner();
    EXPECT_FALSE(preview.tifo_card->isVisibleTo(&preview));
}

TEST_F(PreviewTest, DiscFaceFromTheSkinTexture) {
    RemoteMarket market;
    SkinPreview plain(market);
    plain.resize(200, 200);
    const auto plain_circles = commands(plain, Op::FillCircle);
    // Shadow, body, then the plain darker face at 0.76 r.
    ASSERT_EQ(plain_circles.size(), 3u);
    EXPECT_DOUBLE_EQ(plain_circles[2].radius, 64 * 0.76);
    // The face colour is derived from the default disc colour, since this preview has neither a
    // skin nor a colour set.
    EXPECT_EQ(plain_circles[2].paint.color, ColorShade::darkened(SkinPreview::DEFAULT_DISK_COLOR, 0.22));
    EXPECT_TRUE(commands(plain, Op::FillTexturedPolygon).empty());

    SkinPreview nova(market);
    nova.resize(200, 200);
    nova.disk_skin = QStringLiteral("nova");
    const auto faces = commands(nova, Op::FillTexturedPolygon);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].points.size(), 64);
    // Only the shadow and the body remain as circles: the textured polygon takes the place of the
    // plain face, it is not laid over it.
    EXPECT_EQ(commands(nova, Op::FillCircle).size(), 2u);
    // Two rings and 32 ticks.
    EXPECT_EQ(commands(nova, Op::StrokeArc).size(), 2u);
    EXPECT_EQ(commands(nova, Op::StrokePolyline).size(), 32u);
}

TEST_F(PreviewTest, BallDrawsPanelsAndRim) {
    RemoteMarket market;
    SkinPreview ball(market);
    ball.resize(200, 200);
    ball.is_ball = true;
    // No ball skin is set on the preview, and the expected colours come from the classic palette:
    // entry 1 for the body, entry 0 for the pentagon.
    const QList<QColor> palette = CosmeticCatalog(market).palette(QStringLiteral("classic"));
    const auto circles = commands(ball, Op::FillCircle);
    ASSERT_EQ(circles.size(), 7u);  // shadow, ball, five dots
    EXPECT_EQ(circles[1].paint.color, palette[1]);
    const auto pentagon = commands(ball, Op::FillPolygon);
    ASSERT_EQ(pentagon.size(), 1u);
    EXPECT_EQ(pentagon[0].points.size(), 5);
    EXPECT_EQ(pentagon[0].paint.color, palette[0]);
}

TEST_F(PreviewTest, EffectClockStillAnimatedAndReduced) {
    RemoteMarket market;
    // Trail particle 0 sits at x = c + (0.7 - a) 2 r with a = ((3 t) mod 2.4) / 2.4.
    const auto first_x = [](const SkinPreview &preview) { return commands(preview, Op::FillCircle)[0].center.x(); };
    SkinPreview still(market);
    still.resize(200, 200);
    still.style_category = QStringLiteral("trail");
    still.style_id = CosmeticCatalog::TRAILS.value(1);
    // A preview that is not animated is drawn at the fixed time 0.65, as 3 * 0.65 = 1.95. Then a =
    // 1.95 / 2.4 = 0.8125 and x = 100 - 0.1125 * 128 = 85.6.
    EXPECT_NEAR(first_x(still), 100 + (0.7 - std::fmod(1.95, 2.4) / 2.4) * 128, 1e-6);

    // The clock moves only through advance(), in milliseconds, so the time between two frames is
    // exact and the test needs no sleeping.
    ManualClock clock{1000};
    FrameLoop loop;
    // Set before the preview is made and shown, so that reduced motion holds from its first frame.
    UiMotion::reduced = true;
    SkinPreview reduced(market);
    reduced.resize(200, 200);
    reduced.animated = true;
    reduced.style_category = QStringLiteral("trail");
    reduced.style_id = still.style_id;
    reduced.show();
    // A frame is run before the clock moves, so the 500 ms fall between two frames; a ticking
    // preview would have to pick them up.
    loop.run_frame();
    clock.advance(500);
    loop.run_frame();
    EXPECT_FALSE(reduced.ticking());
    EXPECT_DOUBLE_EQ(reduced.preview_time, 0.0);
    // At time 0 the particle has a = 0, so x = 100 + 89.6 = 189.6. Reduced motion thus gives a
    // different picture from the still preview, which stands at 85.6.
    EXPECT_NEAR(first_x(reduced), 100 + 0.7 * 128, 1e-6);

    UiMotion::reduced = false;
    SkinPreview moving(market);
    moving.animated = true;
    moving.show();
    // The first frame adds no time of its own; the next one adds the 250 ms since then, which
    // gives 0.25 s. Showing the preview beforehand matters, as a hidden one does not advance.
    loop.run_frame();
    clock.advance(250);
    loop.run_frame();
    EXPECT_TRUE(moving.ticking());
    EXPECT_NEAR(moving.preview_time, 0.25, 1e-9);
    moving.hide();
    clock.advance(250);
    loop.run_frame();
    EXPECT_NEAR(moving.preview_time, 0.25, 1e-9);  // no work while hidden
}

TEST_F(PreviewTest, NoneEffectIsAGreyRing) {
    RemoteMarket market;
    for (const char *category : {"trail", "impact", "goal", "celebration"}) {
        SkinPreview preview(market);
        preview.resize(200, 200);
        preview.style_category = QString::fromLatin1(category);
        preview.style_id = QStringLiteral("none");
        // Exactly one command means that the ring is the entire drawing and no particle is left
        // over from the effect.
        const QStringList drawn = record(preview);
        ASSERT_EQ(drawn.size(), 1) << category;
        const auto ring = commands(preview, Op::StrokeArc);
        EXPECT_DOUBLE_EQ(ring[0].radius, 0.75 * 64);
    }
}

TEST_F(PreviewTest, BurstsAndCelebration) {
    RemoteMarket market;
    SkinPreview impact(market);
    impact.resize(200, 200);
    impact.style_category = QStringLiteral("impact");
    // Entry 1 is taken as a real effect; with none the drawing would be a single ring and the
    // counts below would not hold.
    impact.style_id = CosmeticCatalog::IMPACTS.value(1);
    SkinPreview goal(market);
    goal.resize(200, 200);
    goal.style_category = QStringLiteral("goal");
    goal.style_id = CosmeticCatalog::GOALS.value(1);
    const int impact_shapes = int(record(impact).size());
    const int goal_shapes = int(record(goal).size());
    EXPECT_EQ(impact_shapes, 8);
    EXPECT_EQ(goal_shapes, 17);  // 16 particles and the ring
    SkinPreview celebration(market);
    celebration.resize(200, 200);
    celebration.style_category = QStringLiteral("celebration");
    celebration.style_id = QStringLiteral("pulse");
    EXPECT_EQ(commands(celebration, Op::FillCircle).size(), 1u);
    EXPECT_EQ(commands(celebration, Op::StrokeArc)[0].radius, 0.88 * 64);
}

TEST_F(PreviewTest, MarketCelebrationIsDrawnMovingLikeItsTemplate) {
    testing::MarketProducts market;
    // Both products use the tornado template and differ only in speed, so any difference in
    // position between them comes from speed.
    market.add(QStringLiteral("celebration"), QStringLiteral("golden_spin"),
               {{QStringLiteral("template"), QStringLiteral("tornado")}, {QStringLiteral("speed"), 1.0}});
    market.add(QStringLiteral("celebration"), QStringLiteral("rapid_spin"),
               {{QStringLiteral("template"), QStringLiteral("tornado")}, {QStringLiteral("speed"), 2.0}});
    // None of these previews is animated, so all are drawn at the same fixed time and the first
    // circle's centre depends on the style alone. The market is captured by reference and must
    // outlive the lambda.
    const auto scorer_at = [&market](const char *style) {
        SkinPreview preview(market);
        preview.resize(200, 200);
        preview.style_category = QStringLiteral("celebration");
        preview.style_id = QString::fromLatin1(style);
        return commands(preview, Op::FillCircle)[0].center;
    };
    EXPECT_EQ(scorer_at("golden_spin"), scorer_at("tornado"));
    // At the same moment a doubled speed has carried the motion further along, so the position
    // must differ from the template's.
    EXPECT_NE(scorer_at("rapid_spin"), scorer_at("tornado"));
    // A control: a different built-in motion gives another centre, so the equality above is not
    // just every style standing in one place.
    EXPECT_NE(scorer_at("pulse"), scorer_at("tornado"));
}

TEST_F(PreviewTest, BodyFinishesAreMadeOncePerColour) {
    const QImage first = SkinPreview::body_finish(QColor(0x12, 0x34, 0x56));
    // The count is read after the first call, so finishes made by earlier tests do not matter;
    // only growth caused by the second call would show.
    const int count = SkinPreview::finish_count();
    const QImage again = SkinPreview::body_finish(QColor(0x12, 0x34, 0x56));
    // Copies of a QImage that share their data have the same cacheKey, whereas an image built
    // again with equal pixels would get a new one. Comparing the images themselves would not tell
    // these apart.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(SkinPreview::finish_count(), count);
    EXPECT_EQ(first.size(), QSize(256, 256));
    // Bright bevel near the rim, transparent at the edge.
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    // The image centre is (128, 128), so this compares a pixel 118 from the centre, at y = 10,
    // with one 80 from it, at y = 48.
    EXPECT_GT(first.pixelColor(128, 128 - 118).lightness(), first.pixelColor(128, 128 - 80).lightness());
}

TEST_F(PreviewTest, ProductArtPictureAndPlaceholder) {
    RemoteMarket market;
    ProductArt art(market);
    art.resize(200, 160);
    art.render_art = QImage(400, 200, QImage::Format_RGB32);
    art.style_category = QStringLiteral("badge");
    art.hero = true;
    RecordingCanvas canvas;
    art.draw(canvas);
    ASSERT_EQ(canvas.commands().size(), 1u);  // the picture, nothing else
    EXPECT_EQ(canvas.commands()[0].op, Op::DrawImage);
    // The picture fills the 200 x 160 control without distortion. Its height fits at 200 / 160 =
    // 1.25 source pixels per pixel, so 200 * 1.25 = 250 columns are used, and (400 - 250) / 2 = 75
    // are cut from each side.
    EXPECT_EQ(canvas.commands()[0].source, QRectF(75, 0, 250, 200));

    // A null picture together with waiting_for_art selects the placeholder, which is two commands
    // and no badge.
    art.render_art = QImage();
    art.waiting_for_art = true;
    const QStringList waiting = record(art);
    ASSERT_EQ(waiting.size(), 2);
    // 160 is the height, the shorter side here, so the radius is 32.
    EXPECT_EQ(commands(art, Op::StrokeArc)[0].radius, 0.2 * 160);
    art.style_category.clear();  // a disc waiting for its picture is drawn meanwhile
    EXPECT_GT(record(art).size(), 2);
}

TEST_F(PreviewTest, FlagDiscsGetNoGlowNorPedestal) {
    RemoteMarket market;
    for (const QString &flag : {QStringLiteral("turkey"), QStringLiteral("italy")}) {
        // Guards the test's own premise: if the id were not a flag, the comparison below would be
        // checking an ordinary disc.
        ASSERT_TRUE(CosmeticCatalog::is_flag_disk(flag));
        ProductArt art(market);
        art.resize(200, 200);
        art.disk_skin = flag;
        SkinPreview plain(market);
        plain.resize(200, 200);
        plain.disk_skin = flag;
        // Comparing the full command lists covers glow, pedestal and tilt at once: a flag drawn as
        // product art must match the bare preview command for command.
        EXPECT_EQ(record(art), record(plain)) << flag.toStdString();
        // Read after the drawing above, so a null image means that drawing did not create a glow
        // either.
        EXPECT_TRUE(art.glow().isNull());
    }
}

TEST_F(PreviewTest, FramedProductsGlowAndStand) {
    RemoteMarket market;
    ProductArt art(market);
    art.resize(200, 200);
    art.disk_skin = QStringLiteral("nova");
    RecordingCanvas canvas;
    art.draw(canvas);
    const auto images = canvas.commands_of(Op::DrawImage);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].rect, QRectF(0, 0, 200, 200));  // the glow over the whole control
    EXPECT_EQ(art.glow_color(), ProductArt::DEFAULT_ACCENT);
    // The key identifies the image data, so an equal key after the next draw proves the glow was
    // reused, not rebuilt with the same look.
    const qint64 glow = art.glow().cacheKey();
    // update() merely requests a repaint and changes no field, so it must not cost a new glow.
    art.update();
    art.draw(canvas);
    EXPECT_EQ(art.glow().cacheKey(), glow);  // kept while the accent stays
    // The pedestal is squashed to 0.22 under the disc; the tilted disc to 0.8.
    const auto circles = canvas.commands_of(Op::FillCircle);
    // m22 is the vertical scale of the transform. The pedestal comes first because it is painted
    // beneath the disc.
    EXPECT_NEAR(circles[0].transform.m22(), 0.22, 1e-9);
    EXPECT_NEAR(circles[1].transform.m22(), 0.8, 1e-9);
    EXPECT_EQ(circles[1].paint.color, QColor(0x6c, 0x3b, 0x48));

    art.on_platform = true;
    RecordingCanvas platform;
    art.draw(platform);
    // On a platform the pedestal is flatter still, 0.1 where it was 0.22.
    EXPECT_NEAR(platform.commands_of(Op::FillCircle)[0].transform.m22(), 0.1, 1e-9);

    art.style_category = QStringLiteral("goal");
    art.style_id = CosmeticCatalog::GOALS.value(1);
    EXPECT_EQ(art.accent(), QColor(0xbb, 0x9c, 0xde));
    // style_id keeps its value, so the change of accent here is due to the category alone.
    art.style_category = QStringLiteral("trail");
    EXPECT_EQ(art.accent(), QColor(0x7c, 0xcc, 0xb2));
    RecordingCanvas trail;
    art.draw(trail);
    EXPECT_NE(art.glow().cacheKey(), glow);  // a new accent: a new glow
    EXPECT_EQ(art.glow_color(), QColor(0x7c, 0xcc, 0xb2));
    // With no category the accent returns to the default, although style_id is still filled in.
    art.style_category.clear();
    art.is_ball = true;
    EXPECT_EQ(art.accent(), ProductArt::DEFAULT_ACCENT);
}

TEST_F(PreviewTest, ArenaMiniatureHairlinesOnlyOnFinishedPitches) {
    RemoteMarket market;
    // Covers the full list of arenas, so a newly added theme is tested without a change here.
    for (const QString &theme : CosmeticCatalog::ARENAS) {
        RecordingCanvas canvas;
        ArenaPreviewPainter::paint(market, canvas, QPointF(100, 100), 50, theme);
        const auto rects = canvas.commands_of(Op::FillRect);
        EXPECT_EQ(rects.size(), 13u) << theme.toStdString();  // surround and twelve stripes
        // For a radius of 50 the pitch is 2.8 r by 1.75 r, or 140 x 87.5, centred on (100, 100):
        // left 100 - 70 = 30, top 100 - 43.75 = 56.25. The surround adds 7 on each side.
        EXPECT_EQ(rects[0].rect, QRectF(30 - 7, 56.25 - 7, 140 + 14, 87.5 + 14));
        int hairlines = 0;
        for (const CanvasCommand &line : canvas.commands_of(Op::StrokePolyline)) {
            // Hairlines are told from the other polylines, the pitch markings among them, only by
            // being almost transparent.
            hairlines += line.color.alpha() < 20 ? 1 : 0;
        }
        const int finish = ArenaPresentation::finish(market, theme, QStringLiteral("classic"));
        // Finishes 2 to 6 expect twelve hairlines, the same number as there are stripes; any other
        // finish expects none.
        EXPECT_EQ(hairlines, finish >= 2 && finish <= 6 ? 12 : 0) << theme.toStdString();
        EXPECT_EQ(canvas.commands_of(Op::StrokeRect)[0].color, ArenaPresentation::accent(market, theme));
    }
}

TEST_F(PreviewTest, PersonPreviewFallsBackToThePlainDisc) {
    RemoteMarket market;
    QWidget parent;
    // Passing the widget to the constructor installs the layout and makes the widget its owner, so
    // there is nothing to delete.
    new QVBoxLayout(&parent);
    ProductArt *art = BoutiqueStyle::person_preview(market, &parent, QStringLiteral("no-such-skin"));
    EXPECT_EQ(art->objectName(), QStringLiteral("PlayerDiskArt"));
    EXPECT_EQ(art->disk_skin, QStringLiteral("plain"));
    EXPECT_EQ(art->disk_color, BoutiqueStyle::GOLD);
    EXPECT_EQ(art->minimumSize(), QSize(64, 64));
    // A known skin keeps its id when a colour is passed along with it.
    EXPECT_EQ(BoutiqueStyle::person_preview(market, &parent, QStringLiteral("nova"), Qt::red)->disk_skin,
              QStringLiteral("nova"));
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// Painted pictures come from the cache only while every field the drawing reads is unchanged.
TEST(ProductArtCacheTest, AStillPictureIsDrawnOnceAndAgainForEveryChangedField) {
    RemoteMarket market;
    ProductArt art(market);
    art.resize(180, 120);
    // grab() renders the widget through its paint event, unlike the direct draw() calls in the
    // tests above, so the cache takes part.
    const auto paint = [&art] { return art.grab().toImage(); };
    const QImage first = paint();
    // Taken after the first paint. The counter is static and may already be above zero, so only
    // its change is meaningful.
    const int drawn = ProductArt::pictures_drawn();
    EXPECT_EQ(paint(), first);
    EXPECT_EQ(ProductArt::pictures_drawn(), drawn) << "a repaint of the same picture draws nothing";

    // The changes pile up on one widget, so each step is compared with the one before. The
    // rendered picture comes after the skin, colour and hero steps because it covers the disc and
    // would hide their effect.
    const std::vector<std::function<void()>> changes = {
        [&] { art.disk_skin = QStringLiteral("aurora"); },
        [&] { art.disk_color = QColor(0x20, 0x80, 0xff); },
        [&] { art.hero = true; },
        [&] {
            QImage rendered(40, 30, QImage::Format_RGB32);
            rendered.fill(QColor(0x10, 0xe0, 0x30));
            art.render_art = rendered;
        },
        [&] { art.resize(200, 120); },
    };
    QImage previous = first;
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        // Read after the change and before the paint, so the one new picture is known to come from
        // painting.
        const int before = ProductArt::pictures_drawn();
        const QImage now = paint();
        EXPECT_EQ(ProductArt::pictures_drawn(), before + 1) << "change " << i;
        EXPECT_NE(now, previous) << "change " << i;
        previous = now;
    }
    // (100, 60) is the middle of the resized 200 x 120 control. The picture is one flat colour, so
    // scaling or cropping cannot alter the sample.
    EXPECT_EQ(previous.pixelColor(100, 60), QColor(0x10, 0xe0, 0x30)) << "the rendered picture is shown";
    // An animated preview is never served from the cache.
    ProductArt moving(market);
    moving.resize(180, 120);
    moving.style_category = QStringLiteral("trail");
    moving.style_id = QStringLiteral("comet");
    moving.animated = true;
    const int before = ProductArt::pictures_drawn();
    moving.grab();
    // The counter staying still shows that an animated preview is painted without making a cached
    // picture.
    EXPECT_EQ(ProductArt::pictures_drawn(), before);
}

}  // namespace
}  // namespace kovrat
