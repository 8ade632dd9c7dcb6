/*
 * Checks the full-screen notice, the connection icon, the matchmaking backdrop and the crop used
 * for cover artwork. The notice tests run in a real exposed window, so stacking, focus and clicks
 * go through Qt's own handling. Drawing is mostly checked by replaying it into a RecordingCanvas
 * and reading back the commands, with a few rendered pixels where blending matters. The backdrop
 * tests move time by hand, advancing the clock and then running a frame.
 */
#include "core/base/monotonic_clock.h"
#include "engine/canvas/offscreen_canvas.h"
#include "engine/canvas/recording_canvas.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/connection_signal.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/game_notice.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/widget_look.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

namespace kovrat {
namespace {

class GameNoticeTest : public ::testing::Test {
protected:
    // The window has to be exposed before clicks can be delivered to it, and active before
    // focusWidget() reports the focused button. The host is a fixture member, so it outlives the
    // notices that each test creates on the stack as its children.
    void SetUp() override {
        host.resize(1280, 720);
        beneath = new QPushButton(QStringLiteral("Alttaki"), &host);
        beneath->setGeometry(10, 10, 200, 60);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
    }

    QWidget host;
    QPushButton *beneath = nullptr;
};

TEST_F(GameNoticeTest, PresentFillsTheCardAndShowsTheIconByRequest) {
    GameNotice notice(&host);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(notice.layer(), 110);
    notice.present(QStringLiteral("Bağlantı yok"), QStringLiteral("İnternet gerekli."), QStringLiteral("TEKRAR DENE"),
                   false);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.geometry(), host.rect());
    EXPECT_EQ(notice.heading->text(), QStringLiteral("Bağlantı yok"));
    EXPECT_EQ(notice.body->text(), QStringLiteral("İnternet gerekli."));
    EXPECT_EQ(notice.action->text(), QStringLiteral("TEKRAR DENE"));
    // Plain text keeps any markup in a message from being interpreted; it appears as typed.
    EXPECT_EQ(notice.heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice.body->textFormat(), Qt::PlainText);
    EXPECT_FALSE(notice.icon->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), notice.action);
    EXPECT_EQ(WidgetLook::text_size(notice.heading), 32);
    EXPECT_EQ(WidgetLook::text_size(notice.body), 22);
    EXPECT_EQ(notice.action->minimumSize(), QSize(220, 60));
    // The same notice can be presented again without being hidden first. Leaving out the last
    // argument brings the icon back.
    notice.present(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    EXPECT_TRUE(notice.icon->isVisible());
}

// A press only reports the request. The notice stays up, and each further press is reported too,
// until its owner hides it.
TEST_F(GameNoticeTest, ActionEmitsEveryPressAndNeverHides) {
    GameNotice notice(&host);
    QSignalSpy requested(&notice, &GameNotice::action_requested);
    notice.present(QStringLiteral("Seviye atladın"), QStringLiteral("Yeni seviye: 5"), QStringLiteral("TAMAM"));
    notice.action->click();
    notice.action->click();
    EXPECT_EQ(requested.count(), 2);
    EXPECT_TRUE(notice.isVisible());
}

TEST_F(GameNoticeTest, ShadeBlocksEverythingBeneath) {
    GameNotice notice(&host);
    notice.present(QStringLiteral("Başlık"), QStringLiteral("Metin"), QStringLiteral("TAMAM"));
    QSignalSpy clicked(beneath, &QPushButton::clicked);
    // The click goes to the window rather than to a widget, so Qt picks the receiver by position.
    // Sent straight to the button, it would bypass the shade.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 0);
    notice.hide();
    // The same click again, now with the notice hidden, proves that the point (50, 30) really lies
    // on the button and that the first count was 0 because of the shade.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GameNoticeTest, HigherLayerIsOnTopAndTakesInput) {
    GameNotice connection(&host);
    GameNotice level(&host);
    // One below the default layer of 110, so presenting this notice last must not bring it to the
    // front.
    level.set_layer(109);
    connection.present(QStringLiteral("Bağlantı"), QStringLiteral("a"), QStringLiteral("TEKRAR"));
    level.present(QStringLiteral("Seviye"), QStringLiteral("b"), QStringLiteral("TAMAM"));  // shown later, lower layer
    const QPoint centre = connection.action->mapTo(&host, connection.action->rect().center());
    QWidget *top = host.childAt(centre);
    ASSERT_NE(top, nullptr);
    // childAt returns the deepest visible child, normally something inside the notice, so being an
    // ancestor counts as well as being the notice itself.
    EXPECT_TRUE(connection.isAncestorOf(top) || top == &connection);
    QSignalSpy upper(&connection, &GameNotice::action_requested);
    QSignalSpy lower(&level, &GameNotice::action_requested);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(upper.count(), 1);
    EXPECT_EQ(lower.count(), 0);
    // A page added to the host afterwards still stays beneath the notices.
    auto *page = new QWidget(&host);
    page->setGeometry(host.rect());
    page->show();
    // Lets pending events run before the stacking order is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(connection.isAncestorOf(host.childAt(centre)));
}

TEST(ConnectionSignalTest, ThreeArcsOverADot) {
    ConnectionSignal icon;
    EXPECT_EQ(icon.minimumSize(), QSize(150, 86));
    RecordingCanvas canvas;
    icon.draw(canvas, QSizeF(150, 86));
    const auto arcs = canvas.commands_of(CanvasCommand::Op::StrokeArc);
    ASSERT_EQ(arcs.size(), 3u);
    // The arcs grow in steps of 21 around (75, 74). The outermost reaches up to 74 - 68 - 2 = 4
    // with half its line width, just inside the 86 high icon.
    const double radii[] = {26, 47, 68};
    for (size_t i = 0; i < arcs.size(); ++i) {
        EXPECT_EQ(arcs[i].center, QPointF(75, 74));
        EXPECT_DOUBLE_EQ(arcs[i].radius, radii[i]);
        // The angles lie evenly around 1.5 pi, which points straight up when y grows downward, so
        // the arcs open like a fan above the dot.
        EXPECT_NEAR(arcs[i].start_angle, 1.18 * std::numbers::pi, 1e-12);
        EXPECT_NEAR(arcs[i].end_angle, 1.82 * std::numbers::pi, 1e-12);
        EXPECT_EQ(arcs[i].segments, 48);
        EXPECT_DOUBLE_EQ(arcs[i].width, 4.0);
    }
    const auto dots = canvas.commands_of(CanvasCommand::Op::FillCircle);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_DOUBLE_EQ(dots[0].radius, 5.0);
}

class BackdropTest : public ::testing::Test {
protected:
    // The flag is static and shared by all tests in the process; left on, it would freeze the
    // backdrop in later ones.
    void TearDown() override { UiMotion::reduced = false; }
    ManualClock clock{1000};
    FrameLoop loop;
};

// The phase grows by 0.22 per second of shown time. The second spent hidden must not be caught up
// after show(): the next 500 ms add only 0.11, giving 0.33.
TEST_F(BackdropTest, SwingsOnlyWhileShownAnimatedAndMotionAllowed) {
    MatchmakingBackdrop backdrop;
    backdrop.resize(640, 360);
    backdrop.show();
    loop.run_frame();
    clock.advance(1000);
    loop.run_frame();
    EXPECT_NEAR(backdrop.phase, 0.22, 1e-9);
    backdrop.hide();
    clock.advance(1000);
    loop.run_frame();
    EXPECT_NEAR(backdrop.phase, 0.22, 1e-9);  // no work while hidden
    backdrop.show();
    clock.advance(500);
    loop.run_frame();
    EXPECT_NEAR(backdrop.phase, 0.33, 1e-9);  // resumes from its phase
    // The setting is changed while the backdrop is running and has to take effect by the next
    // frame, without a hide and show.
    UiMotion::reduced = true;
    clock.advance(1000);
    loop.run_frame();
    EXPECT_NEAR(backdrop.phase, 0.33, 1e-9);
    EXPECT_FALSE(backdrop.moving());
}

TEST_F(BackdropTest, ReducedMotionBeamsStandAtPhaseZero) {
    UiMotion::reduced = true;
    MatchmakingBackdrop backdrop;
    backdrop.show();
    EXPECT_FALSE(backdrop.moving());
    EXPECT_DOUBLE_EQ(backdrop.phase, 0.0);
    // Layers of each beam: feet at 0.24 w and 0.76 w, spreads 0.018 w to 0.09 w, apex above the top.
    const QSizeF size(1000, 500);
    // Each layer is a triangle with the apex at index 0 and the two foot corners at 1 and 2. On a
    // width of 1000 the red foot is centred on 240; the narrowest layer reaches 18 to each side,
    // 36 across, and the widest 90, 180 across.
    const auto red = MatchmakingBackdrop::beam_layers(size, 0.0, 0);
    const auto blue = MatchmakingBackdrop::beam_layers(size, 0.0, 1);
    ASSERT_EQ(red.size(), 5);
    EXPECT_EQ(red[0][0], QPointF(80, -50));
    EXPECT_NEAR((red[0][1].x() + red[0][2].x()) / 2, 240, 1e-9);
    EXPECT_NEAR(red[0][2].x() - red[0][1].x(), 36, 1e-9);
    EXPECT_NEAR(red[4][2].x() - red[4][1].x(), 180, 1e-9);
    EXPECT_NEAR((blue[0][1].x() + blue[0][2].x()) / 2, 760, 1e-9);
    // A quarter swing later the feet have moved 0.09 w, in opposite directions.
    const auto swung = MatchmakingBackdrop::beam_layers(size, std::numbers::pi / 2, 0);
    EXPECT_NEAR((swung[0][1].x() + swung[0][2].x()) / 2, 330, 1e-9);
    EXPECT_NEAR((MatchmakingBackdrop::beam_layers(size, std::numbers::pi / 2, 1)[0][1].x() +
                 MatchmakingBackdrop::beam_layers(size, std::numbers::pi / 2, 1)[0][2].x()) / 2, 670, 1e-9);

    RecordingCanvas canvas;
    backdrop.draw(canvas, size);
    const auto pictures = canvas.commands_of(CanvasCommand::Op::DrawImage);
    ASSERT_EQ(pictures.size(), 3u);  // the still layer, then the two beams
    EXPECT_EQ(pictures[0].rect, QRectF(0, 0, 1000, 500));
    EXPECT_TRUE(pictures[1].transform.isIdentity());
    // Drawn for real, the red beam's core reddens the still layer where its foot is, and only there.
    const QImage base = backdrop.still_layer(QSize(1000, 500));
    // Samples a row just above the bottom edge, where the beams are widest, and subtracts the
    // still layer so that only the red added by a beam is left.
    const auto redder = [&base](const QImage &frame, int x) {
        return frame.pixelColor(x, 495).red() - base.pixelColor(x, 495).red();
    };
    const QImage frame = OffscreenCanvas::render(QSize(1000, 500), [&](Canvas &c) { backdrop.draw(c, size); });
    EXPECT_GE(redder(frame, 240), 8);
    // The middle lies between the widest layers, which end at 240 + 90 = 330 and begin at 760 - 90
    // = 670.
    EXPECT_LE(redder(frame, 500), 1);
    // The phase is set directly, without the clock. The red foot is now centred on 330 and covers
    // about 240 to 420, so 120 lies outside it.
    backdrop.phase = std::numbers::pi / 2;
    const QImage moved = OffscreenCanvas::render(QSize(1000, 500), [&](Canvas &c) { backdrop.draw(c, size); });
    EXPECT_GE(redder(moved, 330), 8);
    EXPECT_LE(redder(moved, 120), 1);
    RecordingCanvas sheared;
    backdrop.draw(sheared, size);
    // The swing is drawn by shearing the beam picture instead of making a new one. The foot moves
    // 90 across while the apex 50 above the top stays put, over a height of 500 + 50 = 550.
    EXPECT_NEAR(sheared.commands_of(CanvasCommand::Op::DrawImage)[1].transform.m21(), 90.0 / 550.0, 1e-9);

    // Beneath the beams, the artwork under the shade, composed once.
    const QImage still = backdrop.still_layer(QSize(1000, 500));
    // An equal cache key means that both calls returned the same image data, so nothing was
    // composed a second time.
    EXPECT_EQ(backdrop.still_layer(QSize(1000, 500)).cacheKey(), still.cacheKey());
    // The shade lies over the artwork: half a red veil reddens the dark night art, an opaque one hides it.
    const QImage art = PackagedImage::load(QString::fromLatin1(MatchmakingBackdrop::ARTWORK));
    backdrop.shade = QColor(0xff, 0, 0, 0x80);
    // The size is unchanged, so the stored layer has to be renewed because of the new shade. Half
    // red over a pixel of red r gives about 128 + r / 2, which beats r + 60 as long as r is below
    // about 135.
    EXPECT_GT(backdrop.still_layer(QSize(1000, 500)).pixelColor(500, 250).red(), art.pixelColor(640, 360).red() + 60);
    backdrop.shade = QColor(0xff, 0, 0);
    EXPECT_EQ(backdrop.still_layer(QSize(1000, 500)).pixelColor(10, 10), QColor(0xff, 0, 0));
}

// A ranked match reads 1v1 whatever size the state holds. Otherwise the size is added only when it
// is in range: 2 and 5.0 are shown as 2v2 and 5v5, while 0, 6 and a missing size leave the bare
// caption.
TEST(BackdropFormatTest, CaptionNamesTheQueue) {
    const std::tuple<QVariantMap, bool, QString> cases[] = {
        {{}, true, QStringLiteral("DERECELİ  ·  1v1")},
        {{{"size", 3}}, true, QStringLiteral("DERECELİ  ·  1v1")},
        {{{"size", 2}}, false, QStringLiteral("EŞLEŞME  ·  2v2")},
        {{{"size", 5.0}}, false, QStringLiteral("EŞLEŞME  ·  5v5")},
        {{}, false, QStringLiteral("EŞLEŞME")},
        {{{"size", 6}}, false, QStringLiteral("EŞLEŞME")},
        {{{"size", 0}}, false, QStringLiteral("EŞLEŞME")},
    };
    for (const auto &[state, ranked, expected] : cases) {
        EXPECT_EQ(MatchmakingBackdrop::match_format(state, ranked), expected);
    }
}

TEST(CoverArtTest, CropsTheOverflowEvenly) {
    // A 1280 x 720 artwork: a tall narrow control loses the sides, a wide one the top and bottom.
    const QRectF tall = CoverArt::cover_source(QSizeF(1280, 720), QSizeF(360, 720));
    // The scale is the larger of 360 / 1280 and 720 / 720, so 1. The full height is kept and (1280
    // - 360) / 2 = 460 is cut from each side; the wide case cuts (720 - 360) / 2 = 180 from the
    // top and the bottom.
    EXPECT_EQ(tall, QRectF(460, 0, 360, 720));
    const QRectF wide = CoverArt::cover_source(QSizeF(1280, 720), QSizeF(1280, 360));
    EXPECT_EQ(wide, QRectF(0, 180, 1280, 360));
}

}  // namespace
}  // namespace kovrat
