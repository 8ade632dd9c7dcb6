/*
 * Tests the shared screen frame of the room pages and the small pitch drawing shown on them. The
 * RoomScreen tests call configure(), which takes the texts and the back action, then look up the
 * parts by object name and check their order, spacing and colours. Its static builders for
 * sections, texts and foldouts are tried on bare parent widgets. The pitch tests draw
 * RoomFieldPreview into a RecordingCanvas and recognise goals, lines and bumpers by stroke width,
 * point count or colour, so a changed pen in the drawing also changes what is counted.
 */
#include "core/catalog/color_hex.h"
#include "core/catalog/remote_market.h"
#include "core/sim/game_config.h"
#include "engine/canvas/recording_canvas.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/room_field_preview.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/widget_look.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

// Lists the object names in layout order, which findChild cannot show. Spacers and nested layouts
// have no widget and are skipped, while a widget without a name gives an empty string. The widget
// must already have a layout.
QStringList layout_names(const QWidget *widget) {
    QStringList names;
    for (int i = 0; i < widget->layout()->count(); ++i) {
        if (QWidget *item = widget->layout()->itemAt(i)->widget()) {
            names << item->objectName();
        }
    }
    return names;
}

TEST(RoomScreenTest, ShellTreeInOrder) {
    QWidget window;
    window.resize(1280, 720);
    // The window is the parent and deletes the screen, so the raw pointer is enough.
    auto *screen = new RoomScreen(&window);
    int backs = 0;
    screen->configure(QStringLiteral("ODALAR"), QStringLiteral("Açık odalar"), [&backs] { ++backs; });
    window.show();

    // An ASSERT, because the lines below dereference the shell.
    ASSERT_NE(screen->shell, nullptr);
    EXPECT_EQ(layout_names(screen->shell),
              (QStringList{"RoomHeader", "RoomSubtitle", "RoomDivider", "RoomBodyScroll", "RoomStatus", "RoomActions"}));
    // The screen fills its parent although the test never sizes it.
    EXPECT_EQ(screen->geometry(), window.rect());
    auto *scroll = screen->findChild<TouchScroll *>(QStringLiteral("RoomBodyScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), screen->page);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(screen->page->layout()->spacing(), 14);
    EXPECT_EQ(screen->footer->objectName(), QStringLiteral("RoomActions"));
    EXPECT_EQ(screen->footer->layout()->spacing(), 12);
    EXPECT_EQ(screen->header->layout()->spacing(), 18);
    EXPECT_EQ(layout_names(screen->header), (QStringList{"RoomBack", "RoomTitles", "BrandPlate"}));
    EXPECT_EQ(screen->margin->margins(), QMargins(24, 24, 24, 24));
    EXPECT_EQ(screen->margin->keyboard_scroll.data(), scroll);
    EXPECT_NE(UiTheme::own(screen), nullptr);
    // The class is compared through its meta-object name, which includes the namespace. Without
    // match_presentation the backdrop is the cover art.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("BoutiqueBackdrop"))->metaObject()->className(),
              QStringLiteral("kovrat::CoverArt"));

    auto *back = screen->findChild<QPushButton *>(QStringLiteral("RoomBack"));
    EXPECT_EQ(back->text(), QStringLiteral("‹  GERİ"));
    EXPECT_EQ(back->minimumSize(), QSize(100, 52));
    // click() runs the connected action before it returns, so the counter can be read at once.
    back->click();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("RoomBrand"))->text(),
              QStringLiteral("K O V R A T   /   K U L Ü P"));
    EXPECT_EQ(WidgetLook::text_size(screen->heading), 32);
    EXPECT_EQ(WidgetLook::text_color(screen->status), hex("f4bd83"));
    EXPECT_TRUE(screen->status->text().isEmpty());
    // Plain text format means that a status message containing markup is shown as written.
    EXPECT_EQ(screen->status->textFormat(), Qt::PlainText);
}

TEST(RoomScreenTest, EmptySubtitleHidesOnlyTheSubtitle) {
    RoomScreen screen;
    screen.resize(800, 600);
    screen.configure(QStringLiteral("PROFİL"), QString(), {});
    // isVisible() is false for any child of a hidden window, so the screen has to be shown first.
    // The divider check then proves that only the subtitle is hidden.
    screen.show();
    EXPECT_FALSE(screen.subtitle_label->isVisible());
    EXPECT_TRUE(screen.findChild<QWidget *>(QStringLiteral("RoomDivider"))->isVisible());
}

TEST(RoomScreenTest, MatchLookNeverAnimates) {
    // Motion is allowed here on purpose, so a still backdrop must come from the match look and not
    // from the reduced-motion setting.
    UiMotion::reduced = false;
    RoomScreen screen;
    // Set before configure(), so that it is known by the time the screen is set up; it replaces
    // the cover art with a MatchmakingBackdrop and shortens the brand text.
    screen.match_presentation = true;
    screen.resize(800, 600);
    screen.configure(QStringLiteral("HIZLI MAÇ"), QString(), {});
    screen.show();
    auto *backdrop = screen.findChild<MatchmakingBackdrop *>(QStringLiteral("BoutiqueBackdrop"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->animated());
    EXPECT_FALSE(backdrop->moving());
    EXPECT_EQ(backdrop->shade, hex("050c17db"));
    EXPECT_EQ(screen.findChild<QLabel *>(QStringLiteral("RoomBrand"))->text(), QStringLiteral("KOVRAT"));
}

TEST(RoomScreenTest, MatchFormatBadgeIsMadeOnceBeforeTheLogo) {
    RoomScreen screen;
    screen.configure(QStringLiteral("LOBİ"), QString(), {});
    screen.set_match_format(2);
    // Repeating the same value must not insert a second badge into the header, which the exact
    // name list below would reveal.
    screen.set_match_format(2);
    EXPECT_EQ(layout_names(screen.header), (QStringList{"RoomBack", "RoomTitles", "MatchLobbyFormatBadge", "BrandPlate"}));
    ASSERT_NE(screen.format_label, nullptr);
    EXPECT_EQ(screen.format_label->objectName(), QStringLiteral("MatchLobbyFormat"));
    EXPECT_EQ(screen.format_label->text(), QStringLiteral("2v2"));
    // A new value rewrites the existing label; the count at the end shows that no other was made.
    screen.set_match_format(3);
    EXPECT_EQ(screen.format_label->text(), QStringLiteral("3v3"));
    EXPECT_EQ(screen.findChildren<QLabel *>(QStringLiteral("MatchLobbyFormat")).size(), 1);
}

TEST(RoomScreenTest, SectionTitleColourByAccent) {
    // The first two accents give a gold title, while any other accent, here the third, colours the
    // title itself.
    const std::pair<QColor, QColor> cases[] = {{RoomScreen::SECTION_ACCENT, BoutiqueStyle::GOLD},
                                               {hex("38505c"), BoutiqueStyle::GOLD},
                                               {hex("c65156"), hex("c65156")}};
    for (const auto &[accent, title] : cases) {
        QWidget parent;
        new QVBoxLayout(&parent);
        QWidget *column = RoomScreen::section(&parent, QStringLiteral("Kurallar"), accent);
        auto *label = column->findChild<QLabel *>(QStringLiteral("RoomSectionTitle"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(WidgetLook::text_color(label), title) << accent.name().toStdString();
        EXPECT_EQ(WidgetLook::text_size(label), 20);
        // The border takes the given accent in all three cases, even where the title turns gold.
        // section() returns the inner column, so the panel is its parent.
        EXPECT_EQ(BoxStyle::of(column->parentWidget(), QStringLiteral("panel")).border, accent);
        EXPECT_EQ(column->layout()->spacing(), 12);
        EXPECT_EQ(layout_names(column), (QStringList{"RoomSectionTitle", "BoutiqueRule"}));
    }
}

TEST(RoomScreenTest, TextUsesTheDisplayFontFrom24) {
    QWidget parent;
    // 23 and 24 lie on either side of the limit: the smaller text has no font path of its own, the
    // larger gets the display font.
    QLabel *small = RoomScreen::text(QStringLiteral("a"), &parent, 23);
    QLabel *large = RoomScreen::text(QStringLiteral("b"), &parent, 24);
    EXPECT_TRUE(WidgetLook::text_font_path(small).isEmpty());
    EXPECT_EQ(WidgetLook::text_font_path(large), QString::fromLatin1(AppStyle::FONT));
    EXPECT_EQ(WidgetLook::text_color(small), hex("deebf2"));
    EXPECT_TRUE(small->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(RoomScreenTest, FoldoutFlipsItsColumnAndCaption) {
    QWidget parent;
    new QVBoxLayout(&parent);
    // The returned widget is the folding column, to be filled by the caller. The toggle button is
    // a separate child and has to be found by name.
    QWidget *content = RoomScreen::foldout(&parent, QStringLiteral("Gelişmiş"));
    // Needed before the visibility checks, since the column can only count as visible inside a
    // shown parent.
    parent.show();
    auto *toggle = parent.findChild<QPushButton *>(QStringLiteral("RoomFoldoutToggle"));
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Gelişmiş   +"));
    toggle->click();
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Gelişmiş   −"));
    toggle->click();
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(toggle->minimumHeight(), 48);
    EXPECT_EQ(content->layout()->spacing(), 10);
}

TEST(RoomScreenTest, PitchEdgeIsAClosedRoundedOutline) {
    const QRectF rect(10, 20, 100, 60);
    const QList<QPointF> edge = RoomScreen::pitch_edge(rect, 5);
    // Four corners of nine points each make 36, and the repeated first point closes the outline at
    // 37.
    ASSERT_EQ(edge.size(), 37);
    EXPECT_EQ(edge.first(), edge.last());
    // Starts straight above the top-right corner centre and turns clockwise on screen.
    EXPECT_NEAR(edge[0].x(), 105, 1e-9);
    EXPECT_NEAR(edge[0].y(), 20, 1e-9);
    // The top-right corner centre is (105, 25) with radius 5. Point 0 is above it at (105, 20),
    // and point 8, a quarter turn later, is to its right at (110, 25).
    EXPECT_NEAR(edge[8].x(), 110, 1e-9);
    EXPECT_NEAR(edge[8].y(), 25, 1e-9);
    for (const QPointF &point : edge) {
        // The tiny margin absorbs rounding in the arc points, which may otherwise land just
        // outside the rectangle.
        EXPECT_TRUE(rect.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(point));
    }
}

TEST(RoomScreenTest, PreviewGoalWidths) {
    // Widths are in field units; the preview multiplies them by its scale, as the per-variant test
    // below checks for sniper and arena.
    EXPECT_DOUBLE_EQ(RoomScreen::preview_goal_width(QStringLiteral("sniper")), 5.0);
    EXPECT_DOUBLE_EQ(RoomScreen::preview_goal_width(QStringLiteral("futsal")), 4.5);
    EXPECT_DOUBLE_EQ(RoomScreen::preview_goal_width(QStringLiteral("arena")), 4.0);
    EXPECT_DOUBLE_EQ(RoomScreen::preview_goal_width(QStringLiteral("classic")), 7.0);
}

// Goal mouths are the 2.5 px strokes, limit lines the 2 px ones, penalty boxes the open 4-point marking lines.
struct PreviewCount {
    int mouths_left = 0;
    int mouths_right = 0;
    int limit_lines = 0;
    int penalty_boxes = 0;
    int bumpers = 0;
    // Heights are in canvas pixels, with both sides of the pitch in one list.
    QList<double> mouth_heights;
};

// Draws a 32 x 20 field in the given mode and sorts the strokes by their pen. Width is tested
// before the point count, so a goal mouth made of four points is not taken for a penalty box.
PreviewCount count_preview(const QString &mode, QSizeF size = QSizeF(420, 300)) {
    RemoteMarket market;
    RoomFieldPreview preview(market, [] { return Vec2(32.0f, 20.0f); }, {}, [mode] { return mode; });
    RecordingCanvas canvas;
    preview.draw(canvas, size);
    PreviewCount count;
    for (const CanvasCommand &command : canvas.commands_of(CanvasCommand::Op::StrokePolyline)) {
        // Comparing doubles exactly is sound here because 2.5 and 2.0 have exact binary forms.
        if (command.width == 2.5) {
            (command.points.first().x() < size.width() / 2 ? count.mouths_left : count.mouths_right)++;
            // The second and third points are the two ends of the mouth, so their vertical
            // distance is its width at preview scale.
            count.mouth_heights << std::abs(command.points[2].y() - command.points[1].y());
        } else if (command.width == 2.0) {
            ++count.limit_lines;
        } else if (command.points.size() == 4) {
            ++count.penalty_boxes;
        }
    }
    for (const CanvasCommand &command : canvas.commands_of(CanvasCommand::Op::FillCircle)) {
        // Bumpers are known by their colour alone, as other filled circles may be drawn too.
        count.bumpers += command.paint.color == hex("b970ef") ? 1 : 0;
    }
    return count;
}

TEST(RoomScreenTest, PitchPreviewPerVariant) {
    struct Case {
        const char *mode;
        int left, right, limits, boxes, bumpers;
    };
    // Penalty has a goal and a box on the right side only, and spacebounce matches classic except
    // for its four bumpers.
    const Case cases[] = {
        {"classic", 1, 1, 0, 2, 0},  {"penalty", 0, 1, 0, 1, 0}, {"dodgeball", 0, 0, 2, 0, 0},
        {"sniper", 3, 3, 2, 0, 0},   {"arena", 2, 2, 0, 0, 0},   {"spacebounce", 1, 1, 0, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const PreviewCount count = count_preview(QString::fromLatin1(c.mode));
        EXPECT_EQ(count.mouths_left, c.left);
        EXPECT_EQ(count.mouths_right, c.right);
        EXPECT_EQ(count.limit_lines, c.limits);
        EXPECT_EQ(count.penalty_boxes, c.boxes);
        EXPECT_EQ(count.bumpers, c.bumpers);
    }
    // Scale: min((420 - 42) / 32, (300 - 34) / 20) = 11.8125. Sniper's middle mouth is 5.0 wide, the sides
    // SNIPER_SIDE_GOAL_WIDTH; arena's two are 4.0.
    const double scale = 378.0 / 32.0;
    const PreviewCount sniper = count_preview(QStringLiteral("sniper"));
    // Looks for any match, because sniper's list mixes the middle and side mouths. The middle one
    // is 5.0 * 11.8125 = 59.0625 pixels.
    const auto has_height = [&](double height) {
        return std::any_of(sniper.mouth_heights.begin(), sniper.mouth_heights.end(),
                           [&](double h) { return std::abs(h - height) < 1e-6; });
    };
    EXPECT_TRUE(has_height(5.0 * scale));
    EXPECT_TRUE(has_height(GameConfig::SNIPER_SIDE_GOAL_WIDTH * scale));
    // The loop's reference keeps the whole temporary PreviewCount alive until the loop ends. Each
    // height should be 4.0 * 11.8125 = 47.25.
    for (double height : count_preview(QStringLiteral("arena")).mouth_heights) {
        EXPECT_NEAR(height, 4.0 * scale, 1e-6);
    }
}

TEST(RoomScreenTest, TinyPreviewDrawsNothing) {
    RemoteMarket market;
    // 42 and 34 are the margins taken off the width and height, so these sizes leave no room for a
    // pitch in at least one direction.
    for (const QSizeF size : {QSizeF(42, 300), QSizeF(300, 34), QSizeF(0, 0)}) {
        RoomFieldPreview preview(market, [] { return Vec2(32.0f, 20.0f); });
        RecordingCanvas canvas;
        preview.draw(canvas, size);
        EXPECT_TRUE(canvas.commands().empty()) << size.width() << "x" << size.height();
    }
    RoomFieldPreview preview(market, [] { return Vec2(32.0f, 20.0f); });
    RecordingCanvas canvas;
    // One pixel more each way leaves a 1 x 1 area and a scale of min(1 / 32, 1 / 20) = 0.03125,
    // which is tiny but still drawn.
    preview.draw(canvas, QSizeF(43, 35));
    EXPECT_FALSE(canvas.commands().empty());
}

TEST(RoomScreenTest, PreviewReadsItsCallablesAtEveryRedraw) {
    RemoteMarket market;
    // Captured by reference below, so it is declared before the parent and outlives the preview's
    // callable.
    Vec2 field(32.0f, 20.0f);
    QWidget parent;
    RoomFieldPreview *preview = RoomScreen::field_preview(market, &parent, [&field] { return field; });
    EXPECT_EQ(preview->objectName(), QStringLiteral("RoomFieldPreview"));
    EXPECT_EQ(preview->minimumSize(), QSize(264, 182));
    auto pitch_width = [&] {
        RecordingCanvas canvas;
        preview->draw(canvas, QSizeF(420, 300));
        // The turf is the filled rectangle after the shade and the surround.
        return canvas.commands_of(CanvasCommand::Op::FillRect)[2].rect.width();
    };
    // At 32 x 20 the width limits the scale: 378 / 32 = 11.8125 against 266 / 20 = 13.3.
    const double wide = pitch_width();
    field = Vec2(16.0f, 20.0f);
    // At 16 x 20 the height becomes the limit, so the pitch is about 16 * 13.3 = 212.8 wide where
    // it was 378. A preview that had stored the first size would not shrink.
    EXPECT_LT(pitch_width(), wide);
}

}  // namespace
}  // namespace kovrat
