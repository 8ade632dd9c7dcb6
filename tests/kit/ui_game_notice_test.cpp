#include "core/base/monotonic_clock.h"
#include "engine/canvas/recording_canvas.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/connection_signal.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/game_notice.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/widget_look.h"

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
    void SetUp() override {
        host.resize(1280, 720);
        beneath = new QPushButton(QStringLiteral("Alttaki"), &host);
        beneath->setGeometry(10, 10, 200, 60);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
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
    EXPECT_EQ(notice.heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice.body->textFormat(), Qt::PlainText);
    EXPECT_FALSE(notice.icon->isVisible());
    EXPECT_TRUE(notice.action->hasFocus() || QApplication::focusWidget() == notice.action ||
                notice.action->focusPolicy() != Qt::NoFocus);
    EXPECT_EQ(WidgetLook::text_size(notice.heading), 32);
    EXPECT_EQ(WidgetLook::text_size(notice.body), 22);
    EXPECT_EQ(notice.action->minimumSize(), QSize(220, 60));
    notice.present(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    EXPECT_TRUE(notice.icon->isVisible());
}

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
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 0);
    notice.hide();
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GameNoticeTest, HigherLayerIsOnTopAndTakesInput) {
    GameNotice connection(&host);
    GameNotice level(&host);
    level.set_layer(109);
    connection.present(QStringLiteral("Bağlantı"), QStringLiteral("a"), QStringLiteral("TEKRAR"));
    level.present(QStringLiteral("Seviye"), QStringLiteral("b"), QStringLiteral("TAMAM"));  // shown later, lower layer
    const QPoint centre = connection.action->mapTo(&host, connection.action->rect().center());
    QWidget *top = host.childAt(centre);
    ASSERT_NE(top, nullptr);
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
    const double radii[] = {26, 47, 68};
    for (size_t i = 0; i < arcs.size(); ++i) {
        EXPECT_EQ(arcs[i].center, QPointF(75, 74));
        EXPECT_DOUBLE_EQ(arcs[i].radius, radii[i]);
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
    void TearDown() override { UiMotion::reduced = false; }
    ManualClock clock{1000};
    FrameLoop loop;
};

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
    RecordingCanvas canvas;
    backdrop.draw(canvas, QSizeF(1000, 500));
    const auto beams = canvas.commands_of(CanvasCommand::Op::FillPolygon);
    ASSERT_EQ(beams.size(), 10u);
    // Layer 0 of each beam: feet at 0.24 w and 0.76 w, spread 0.018 w.
    EXPECT_NEAR((beams[0].points[1].x() + beams[0].points[2].x()) / 2, 240, 1e-9);
    EXPECT_NEAR(beams[0].points[2].x() - beams[0].points[1].x(), 36, 1e-9);
    EXPECT_NEAR((beams[5].points[1].x() + beams[5].points[2].x()) / 2, 760, 1e-9);
    EXPECT_EQ(beams[0].points[0], QPointF(80, -50));
    EXPECT_NEAR(beams[4].paint.color.alphaF(), 0.012, 0.002);
    const auto shade = canvas.commands_of(CanvasCommand::Op::FillRect);
    ASSERT_EQ(shade.size(), 1u);
    EXPECT_EQ(shade[0].paint.color, MatchmakingBackdrop::DEFAULT_SHADE);
}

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
    EXPECT_EQ(tall, QRectF(460, 0, 360, 720));
    const QRectF wide = CoverArt::cover_source(QSizeF(1280, 720), QSizeF(1280, 360));
    EXPECT_EQ(wide, QRectF(0, 180, 1280, 360));
}

}  // namespace
}  // namespace kovrat
