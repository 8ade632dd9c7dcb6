/*
 * Tests the widgets that show a player's level, experience and sale prices. Experience records are
 * built as variant maps and handed to ProfileProgress and its level badge, whose labels,
 * visibility and bar range are then read back. The bar's painted track is checked separately on a
 * RecordingCanvas, and the sale label by turning its rich text back into plain text.
 */
#include "engine/canvas/recording_canvas.h"
#include "kit/ui/level_badge.h"
#include "kit/ui/profile_progress.h"
#include "kit/ui/progress_surface.h"
#include "kit/ui/sale_price.h"
#include "kit/ui/widget_look.h"

#include <QProgressBar>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Takes variants so that a test can pass a whole number or a double, such as the level 7.0 below.
// The remaining fields are fixed, as no test here looks at them.
QVariantMap experience(QVariant level, QVariant xp, QVariant next) {
    return {{"level", level}, {"xp", xp}, {"next_xp", next}, {"total_xp", 0}, {"earned", 0}, {"match", ""}};
}

TEST(ProfileProgressTest, EmptyRecordHidesAndALaterOneShows) {
    ProfileProgress progress;
    // The badge is created without a parent, so the test owns it and deletes it at the end.
    QLabel *badge = ProfileProgress::badge(36);
    EXPECT_TRUE(progress.isHidden());  // hidden until it shows a record
    progress.show_experience({});
    ProfileProgress::set_level(badge, {});
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(badge->isHidden());
    progress.show_experience(experience(7.0, 120, 400));
    ProfileProgress::set_level(badge, experience(7.0, 120, 400));
    // The widget has no parent and the test never calls show(), so show_experience itself must
    // have made it visible.
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(progress.value_label->text(), QStringLiteral("120 / 400 XP"));
    // The level arrived as the double 7.0 and must be printed without a decimal part.
    EXPECT_EQ(badge->text(), QStringLiteral("7"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Seviye 7"));
    // Back to an empty record: hiding has to work after a record was shown, not just at the start.
    progress.show_experience({});
    EXPECT_FALSE(progress.isVisible());
    delete badge;
}

TEST(ProfileProgressTest, FillRatioOfTheTrack) {
    struct Case {
        QVariant xp;
        QVariant next;
        double ratio;
        int maximum;
    };
    // In range the ratio is plain division, 399 / 400 = 0.9975. Outside it the value is clamped,
    // so 500 of 400 gives 1 and -5 of 100 gives 0.
    const Case cases[] = {
        {0, 400, 0.0, 400},
        {399, 400, 399.0 / 400.0, 400},
        {500, 400, 1.0, 400},  // above the maximum counts as full
        {50, 0, 0.0, 1},       // no next level: an empty bar, no division by zero, no busy bar
        {-5, 100, 0.0, 100},
    };
    for (const Case &c : cases) {
        ProfileProgress progress;
        progress.show_experience(experience(3, c.xp, c.next));
        EXPECT_NEAR(progress.meter_finish->fill_ratio(), c.ratio, 1e-12) << c.xp.toInt() << "/" << c.next.toInt();
        // A QProgressBar with the range 0 to 0 turns into a busy indicator, so a next_xp of 0 must
        // still give a maximum of 1.
        EXPECT_EQ(progress.meter->maximum(), c.maximum);
        EXPECT_FALSE(progress.meter->isTextVisible());
    }
    // A fresh instance with no record: names, height and text look must be in place from
    // construction.
    ProfileProgress progress;
    EXPECT_EQ(progress.meter->objectName(), QStringLiteral("ProfileExperienceBar"));
    EXPECT_EQ(progress.meter->minimumHeight(), 9);
    EXPECT_EQ(progress.meter_finish->objectName(), QStringLiteral("ExperienceTrack"));
    EXPECT_EQ(WidgetLook::text_size(progress.value_label), 15);
    EXPECT_EQ(WidgetLook::text_color(progress.value_label), ProfileProgress::VALUE_COLOR);
}

TEST(ProfileProgressTest, TrackDrawsItsFill) {
    RecordingCanvas canvas;
    ProgressSurface::draw_track(canvas, QSizeF(200, 9), 0.25);
    const auto fills = canvas.commands_of(CanvasCommand::Op::FillRoundedRect);
    ASSERT_EQ(fills.size(), 2u);
    // The first rectangle is the track and the second the fill, 200 * 0.25 = 50 wide.
    EXPECT_DOUBLE_EQ(fills[1].rect.width(), 50.0);
    RecordingCanvas empty;
    ProgressSurface::draw_track(empty, QSizeF(200, 9), 0.0);
    // At ratio 0 the fill is left out altogether, not drawn with zero width, which rounded ends
    // could make visible.
    EXPECT_EQ(empty.commands_of(CanvasCommand::Op::FillRoundedRect).size(), 1u);
}

TEST(ProfileProgressTest, MedallionFontFollowsTheDiameter) {
    for (const auto &[diameter, size] : {std::pair{36, 20}, std::pair{42, 23}}) {
        QLabel *badge = ProfileProgress::badge(diameter);
        EXPECT_EQ(badge->objectName(), QStringLiteral("ProfileLevelBadge"));
        EXPECT_EQ(badge->minimumSize(), QSize(diameter, diameter));
        // badge() returns a plain QLabel pointer, so this cast depends on the object really being
        // a LevelBadge.
        EXPECT_EQ(static_cast<LevelBadge *>(badge)->font_size(), size);
        EXPECT_EQ(badge->font().pixelSize(), size);
        EXPECT_TRUE(badge->isHidden());
        delete badge;
    }
}

TEST(SalePriceTest, ShowsOnlyARealDiscount) {
    SalePrice price;
    // Renders the label's current HTML and returns what a reader would see: real tags vanish,
    // escaped ones reappear as characters.
    const auto plain = [&price] {
        QTextDocument document;
        document.setHtml(price.text());
        return document.toPlainText();
    };
    // Both parts are needed, a percentage above zero and a non-empty old price; each of the first
    // three rows lacks one of them.
    const std::tuple<int, QString, bool> cases[] = {
        {0, QStringLiteral("300"), false}, {20, QString(), false}, {-5, QStringLiteral("300"), false},
        {20, QStringLiteral("300"), true}};
    for (const auto &[percent, old, shown] : cases) {
        price.display(percent, old);
        EXPECT_EQ(!price.isHidden(), shown) << percent << " " << old.toStdString();
        // The text is emptied along with hiding, so no old discount stays behind in a hidden
        // label.
        EXPECT_EQ(price.text().isEmpty(), !shown);
    }
    price.display(20, QStringLiteral("300"));
    EXPECT_EQ(plain(), QStringLiteral("−%20   300"));
    EXPECT_TRUE(price.text().contains(QStringLiteral("<s>")));
    EXPECT_TRUE(price.text().contains(QStringLiteral("#f0cb7d")));
    EXPECT_TRUE(price.text().contains(QStringLiteral("#b9c5cd")));
    // Old prices are text: markup in them is shown, not obeyed.
    price.display(15, QStringLiteral("<img src=x>300  /  <b>9</b>"));
    // The tags survive toPlainText() only if they were escaped first; as real markup the bold tags
    // would vanish and the image tag would not appear as text.
    EXPECT_EQ(plain(), QStringLiteral("−%15   <img src=x>300  /  <b>9</b>"));
    price.display(0, QStringLiteral("300"));
    EXPECT_TRUE(price.isHidden());
    EXPECT_TRUE(price.text().isEmpty());
    EXPECT_EQ(price.objectName(), QStringLiteral("SalePrice"));
    // Clicks on the label pass through to the widget beneath it.
    EXPECT_TRUE(price.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace kovrat
