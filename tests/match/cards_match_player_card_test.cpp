/*
 * Configures player cards and inspects the child widgets they build, without ever showing them.
 * Children are looked up by object name, so those names are part of what the tests hold fixed. The
 * cases cover cleaning of player names, colours by team, the fallbacks for unknown frames and
 * avatars, and the two compact sizes.
 */
#include "match/cards/match_player_card.h"

#include "core/catalog/remote_market.h"
#include "kit/ui/box_style.h"
#include "kit/ui/product_art.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/widget_look.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

namespace kovrat {
namespace {

// Returns null when no child has both this object name and the type T. Several callers use the
// result unchecked, so renaming a child in the card would crash those tests.
template <typename T>
T *part(const MatchPlayerCard &card, const char *name) {
    return card.findChild<T *>(QString::fromLatin1(name));
}

TEST(MatchPlayerCardTest, ShowsTeamStatusAndACleanOneLineName) {
    const RemoteMarket market;
    struct Case {
        const char *name;
        qint64 team;
        bool local;
        const char *shown;
        const char *team_text;
        const char *status;
        QColor side;
    };
    // The first name is trimmed and its line break becomes a space. The second is cut to 24
    // characters: 12 letters, the space and 11 more. The third loses its right-to-left override
    // character, and its team 7 is treated like team 1. The fourth keeps its tags as literal text.
    const Case cases[] = {
        {"  Ayşe\nYılmaz  ", 0, true, "Ayşe Yılmaz", "KIRMIZI TAKIM", "SEN  ·  HAZIR", MatchPlayerCard::RED_SIDE},
        {"abcdefghijkl\nmnopqrstuvwxyz1234", 1, false, "abcdefghijkl mnopqrstuvw", "MAVİ TAKIM", "HAZIR  •",
         MatchPlayerCard::BLUE_SIDE},
        {"x\u202eevil", 7, false, "xevil", "MAVİ TAKIM", "HAZIR  •", MatchPlayerCard::BLUE_SIDE},
        {"<b>bold</b>", 1, false, "<b>bold</b>", "MAVİ TAKIM", "HAZIR  •", MatchPlayerCard::BLUE_SIDE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        MatchPlayerCard card(market);
        card.configure(QString::fromUtf8(c.name), QStringLiteral("plain"), c.team, c.local);
        card.resize(400, 260);
        QLabel *name = part<QLabel>(card, "RosterName");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->toolTip(), QString::fromUtf8(c.shown));
        // A QLabel guesses the format by default and would render the tags of the last case as
        // bold text.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_EQ(part<QLabel>(card, "RosterTeam")->text(), QString::fromUtf8(c.team_text));
        EXPECT_EQ(part<QLabel>(card, "RosterStatus")->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(card.preview()->disk_color, c.side);
        // The local player's card is told apart by its border, while the disc above still has the
        // team's colour.
        EXPECT_EQ(BoxStyle::of(&card, QStringLiteral("panel")).border, c.local ? QColor(0xdd, 0xbf, 0x82) : c.side);
    }
}

TEST(MatchPlayerCardTest, PortraitOnlyForAKnownFrameAndAvatarOnlyWhenValid) {
    const RemoteMarket market;
    // value(0) gives an empty string for an empty list, so the assertion below stops the test
    // before it could pass without a real frame.
    const QString frame = ProfilePortrait::FRAME_IDS.value(0);
    ASSERT_FALSE(frame.isEmpty());
    MatchPlayerCard unknown(market);
    unknown.configure(QStringLiteral("a"), QStringLiteral("plain"), 0, false, QStringLiteral("no_such_frame"));
    EXPECT_NE(dynamic_cast<ProductArt *>(unknown.preview()), nullptr);

    MatchPlayerCard framed(market);
    framed.configure(QStringLiteral("a"), QStringLiteral("not_an_avatar"), 0, false, frame);
    auto *portrait = dynamic_cast<ProfilePortrait *>(framed.preview());
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->frame_id(), frame);
    EXPECT_EQ(portrait->disk_skin, QStringLiteral("plain"));  // the normalised disc skin instead
}

TEST(MatchPlayerCardTest, CompactAndDenseCards) {
    const RemoteMarket market;
    for (bool dense : {false, true}) {
        SCOPED_TRACE(dense);
        MatchPlayerCard card(market);
        card.configure(QStringLiteral("a"), QStringLiteral("plain"), 1);
        card.set_compact(dense);
        EXPECT_EQ(card.minimumHeight(), dense ? 108 : 140);
        EXPECT_EQ(card.preview()->minimumHeight(), dense ? 49 : 65);
        // The name keeps its size in both modes; space is saved on the heights, the margins and
        // the team label.
        EXPECT_EQ(WidgetLook::text_size(part<QLabel>(card, "RosterName")), 18);
        // isHidden reports an explicit hide. isVisible would be false in both modes here, because
        // the card itself is never shown.
        EXPECT_EQ(part<QLabel>(card, "RosterTeam")->isHidden(), dense);
        EXPECT_EQ(BoxStyle::of(&card, QStringLiteral("panel")).content_margins.top(), dense ? 5 : 10);
    }
}

}  // namespace
}  // namespace kovrat
