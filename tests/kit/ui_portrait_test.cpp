/*
 * Checks which avatars and frames a profile can use and how the portrait draws them. Ids are first
 * tested against the lookups for validity, label, picture and tier; then a portrait is set up,
 * drawn into a RecordingCanvas and judged by the number and kind of its commands. The sizes matter
 * because the radius is 0.31 of the square's side and decides which decorations appear. The last
 * test shows a real widget to see that a new frame causes a repaint.
 */
#include "core/catalog/remote_market.h"
#include "engine/canvas/recording_canvas.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/ui/profile_avatars.h"
#include "kit/ui/profile_portrait.h"

#include <QApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using Op = CanvasCommand::Op;

TEST(ProfileAvatarsTest, ChoicesValidityAndLabels) {
    RemoteMarket market;
    const QStringList choices = ProfileAvatars::choices();
    ASSERT_EQ(choices.size(), 17);
    EXPECT_EQ(choices.first(), QStringLiteral("avatar_lion"));
    EXPECT_EQ(choices[9], QStringLiteral("nova"));
    EXPECT_EQ(choices.last(), QStringLiteral("argentina"));
    struct Case {
        const char *id;
        bool valid;
        const char *label;
        bool image;
    };
    // Validity, label and picture are separate answers. An unknown id is not valid and has no
    // picture, yet it still gets the label Nova, so a label alone does not prove that an id
    // exists.
    const Case cases[] = {
        {"avatar_samurai", true, "Kızıl Samuray", true},
        {"germany", true, "Almanya", true},  // a disc face not offered as a choice
        {"plain", false, "Takım rengi", false},
        {"no-such-avatar", false, "Nova", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(ProfileAvatars::valid(id), c.valid);
        EXPECT_EQ(ProfileAvatars::label_for(market, id), QString::fromUtf8(c.label));
        EXPECT_EQ(!ProfileAvatars::texture_for(market, id).isNull(), c.image);
    }
    EXPECT_FALSE(choices.contains(QStringLiteral("germany")));
    // Valid ids are a wider set than the choices: every disc texture is accepted, including those
    // that are not offered.
    for (const QString &id : DiscCosmetics::TEXTURES) {
        EXPECT_TRUE(ProfileAvatars::valid(id)) << id.toStdString();
    }
}

TEST(ProfilePortraitTest, FrameTiers) {
    // The frame entry wins over the title, and the title is used only when there is no frame.
    // Whichever is used must be a known tier, otherwise the result is starter.
    const std::pair<QVariantMap, const char *> cards[] = {
        {{}, "starter"},
        {{{"frame", "legend"}}, "legend"},
        {{{"title", "master"}}, "master"},
        {{{"frame", "crown"}, {"title", "master"}}, "starter"},  // a bad frame is not rescued by the title
        {{{"title", "crown"}}, "starter"},
    };
    for (const auto &[card, expected] : cards) {
        EXPECT_EQ(ProfilePortrait::equipped_frame(card), QString::fromLatin1(expected));
    }
    EXPECT_EQ(ProfilePortrait::frame_name(QStringLiteral("legend")), QStringLiteral("Altın"));
    EXPECT_EQ(ProfilePortrait::frame_name(QString()), QStringLiteral("Çelik"));
    EXPECT_EQ(ProfilePortrait::frame_level(QStringLiteral("rising")), 2);
}

// Number of draw commands of each kind in one portrait, so a test can tell which parts were drawn
// without comparing pixels.
struct Drawing {
    int polygons = 0;  // shield plate, wings, gem
    int circles = 0;
    int textured = 0;
    int arcs = 0;
    int backing = 0;
};

// Draws directly into the recording canvas without showing the widget, so the counts come from
// exactly one pass.
Drawing draw(QSize size, const QString &avatar, const QString &frame, bool integrated = false) {
    RemoteMarket market;
    ProfilePortrait portrait(market);
    portrait.resize(size);
    portrait.disk_skin = avatar;
    portrait.set_frame_id(frame);
    portrait.integrated = integrated;
    RecordingCanvas canvas;
    portrait.draw(canvas);
    Drawing out;
    out.polygons = int(canvas.commands_of(Op::FillPolygon).size());
    out.circles = int(canvas.commands_of(Op::FillCircle).size());
    out.textured = int(canvas.commands_of(Op::FillTexturedPolygon).size());
    out.arcs = int(canvas.commands_of(Op::StrokeArc).size());
    out.backing = int(canvas.commands_of(Op::FillRect).size());
    return out;
}

TEST(ProfilePortraitTest, MountOnlyOnLargePortraits) {
    // 40 x 40: r = 12.4, no mount, no halo, no gem: the ring's five discs, the avatar and the two bevels.
    const Drawing small = draw(QSize(40, 40), QStringLiteral("avatar_lion"), QStringLiteral("legend"));
    EXPECT_EQ(small.polygons, 0);
    EXPECT_EQ(small.circles, 5);
    EXPECT_EQ(small.textured, 1);
    EXPECT_EQ(small.arcs, 2);
    EXPECT_EQ(small.backing, 1);
    // 200 x 200: r = 62; halo 4, ring 5; shield, 2 x lanes wings, gem.
    struct Case {
        const char *frame;
        int lanes;
    };
    // Each lane adds a wing on both sides, between one shield and one gem: 1 + 2 + 1 = 4 polygons
    // for one lane, 6 for two and 8 for three. The circles stay at 4 + 5 = 9 for every tier.
    for (const Case &c : {Case{"starter", 1}, Case{"first_win", 1}, Case{"regular", 2}, Case{"legend", 3}}) {
        const Drawing large = draw(QSize(200, 200), QStringLiteral("avatar_lion"), QString::fromLatin1(c.frame));
        EXPECT_EQ(large.circles, 9) << c.frame;
        EXPECT_EQ(large.polygons, 1 + 2 * c.lanes + 1) << c.frame;
    }
    // An integrated portrait leaves out the backing rectangle, the one FillRect counted above.
    EXPECT_EQ(draw(QSize(200, 200), QStringLiteral("avatar_lion"), QStringLiteral("starter"), true).backing, 0);
    // A side of 6 gives r = 0.31 * 6 = 1.86, just under the limit of 2.
    const Drawing none = draw(QSize(6, 6), QStringLiteral("avatar_lion"), QStringLiteral("starter"));
    EXPECT_EQ(none.circles + none.backing + none.arcs, 0);  // r < 2 draws nothing at all
}

TEST(ProfilePortraitTest, UnknownAvatarShowsAnEmptyRing) {
    RemoteMarket market;
    ProfilePortrait portrait(market);
    portrait.resize(100, 100);
    portrait.disk_skin = QStringLiteral("no-such-avatar");
    portrait.set_frame_id(QStringLiteral("rising"));
    RecordingCanvas canvas;
    portrait.draw(canvas);
    EXPECT_TRUE(canvas.commands_of(Op::FillTexturedPolygon).empty());
    const auto arcs = canvas.commands_of(Op::StrokeArc);
    ASSERT_EQ(arcs.size(), 3u);
    // A side of 100 gives r = 31. The first arc stands in for the missing picture, at about 17.9,
    // and takes its colour from the metal at index 2, the level of the rising frame.
    EXPECT_NEAR(arcs[0].radius, 0.73 * 0.79 * 31, 1e-9);
    EXPECT_EQ(arcs[0].color, ProfilePortrait::FRAME_METALS[2]);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false passes the event on, so the portrait still paints as usual while it is being
    // counted.
    bool eventFilter(QObject *, QEvent *event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(ProfilePortraitTest, ChangingTheFrameRedraws) {
    RemoteMarket market;
    ProfilePortrait portrait(market);
    portrait.resize(120, 120);
    PaintCounter counter;
    portrait.installEventFilter(&counter);
    portrait.show();
    // Lets the paints caused by show() finish first; otherwise they could be mistaken for the one
    // caused by the new frame.
    QApplication::processEvents();
    const int before = counter.paints;
    portrait.set_frame_id(QStringLiteral("master"));
    QApplication::processEvents();
    EXPECT_GT(counter.paints, before);
    // The repaint comes from the change itself and does not leave the portrait ticking.
    EXPECT_FALSE(portrait.ticking());
}

}  // namespace
}  // namespace kovrat
