// The profile screen's shell, tab selection, overview and row builders, read back by node names.
#include "core/catalog/remote_market.h"
#include "kit/ui/box_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/widget_look.h"
#include "market/profile_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

class ProfileScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_unique<ProfileScreen>(market);
        screen->configure(QStringLiteral("ignored"), QStringLiteral("ignored"), [this] { ++backs; });
        screen->resize(1280, 720);
    }
    template <typename T = QWidget> T *node(const char *name) const { return screen->findChild<T *>(QString::fromLatin1(name)); }
    QVariantMap model(bool registered, qint64 wins, qint64 next_required) const {
        return {{"registered", registered}, {"nickname", "Kaleci_1"},  {"avatar", "nova"},
                {"title", "Sahaya hazır"},  {"frame", "rising"},       {"bio", ""},
                {"matches", 4},             {"goals", 7},              {"assists", 2},
                {"wins", wins},             {"next_title", "Hedef"},   {"next_required", next_required},
                {"recent", QVariantList{}}, {"experience", QVariantMap{}}};
    }

    RemoteMarket market;
    std::unique_ptr<ProfileScreen> screen;
    int backs = 0;
};

// The shell's parts in order, the back button, and the rail's five tabs with their signal.
TEST_F(ProfileScreenTest, TheShellHoldsHeaderRailBodyStatusAndFooter) {
    ASSERT_TRUE(node("RoomBack") && node("EditPlayerProfile") && node("ProfileBodyScroll") && node("ProfileActions"));
    EXPECT_EQ(node<QLabel>("RoomHeading")->text(), u"OYUNCU PROFİLİ") << "the title passed in is ignored";
    node<QPushButton>("RoomBack")->click();
    EXPECT_EQ(backs, 1);
    QSignalSpy tabs(screen.get(), &ProfileScreen::tab_requested);
    const QStringList labels{"GENEL BAKIŞ", "MAÇ GEÇMİŞİ", "UNVANLAR", "ÇERÇEVELER", "HESAP"};
    for (qsizetype i = 0; i < ProfileScreen::TAB_IDS.size(); ++i) {
        auto *tab = screen->findChild<QPushButton *>(QStringLiteral("ProfileTab_") + ProfileScreen::TAB_IDS.at(i));
        ASSERT_TRUE(tab) << ProfileScreen::TAB_IDS.at(i).toStdString();
        EXPECT_EQ(tab->text(), labels.at(i));
        EXPECT_EQ(tab->height() == 56 || tab->minimumHeight() == 56, true);
        tab->click();
        EXPECT_EQ(tabs.last().at(0).toString(), ProfileScreen::TAB_IDS.at(i));
    }
    QSignalSpy edits(screen.get(), &ProfileScreen::edit_requested);
    node<QPushButton>("EditPlayerProfile")->click();
    EXPECT_EQ(edits.size(), 1);
}

// Selecting each tab: the heading, which rail button is highlighted, and whether the edit button shows.
TEST_F(ProfileScreenTest, SelectingATabSetsHeadingHighlightAndEditButton) {
    struct Case {
        const char *id;
        const char *heading;
        bool edit_visible;
    };
    const Case cases[] = {{"overview", "OYUNCU PROFİLİ", false}, {"history", "MAÇ GEÇMİŞİ", true},
                          {"titles", "UNVAN KOLEKSİYONU", true}, {"frames", "ÇERÇEVE KOLEKSİYONU", true},
                          {"account", "HESABIN", true},          {"edit", "PROFİLİ DÜZENLE", false},
                          {"elsewhere", "OYUNCU PROFİLİ", true}};
    screen->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        screen->select_tab(QString::fromLatin1(c.id));
        EXPECT_EQ(node<QLabel>("RoomHeading")->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(node("EditPlayerProfile")->isVisible(), c.edit_visible);
        for (const QString &id : ProfileScreen::TAB_IDS) {
            auto *tab = screen->findChild<QPushButton *>(QStringLiteral("ProfileTab_") + id);
            // The selected tab has the gold plate with the thicker left edge.
            const bool marked = BoxStyle::of(tab).border_width.left() == 3;
            EXPECT_EQ(marked, id == QString::fromLatin1(c.id)) << id.toStdString();
        }
    }
}

// A registered player's overview: the name is a button that asks for the rename, the main button edits, the
// figures and the title bar come from the model.
TEST_F(ProfileScreenTest, ARegisteredOverviewOffersTheRenameAndTheEditor) {
    QVariantMap registered = model(true, 3, 5);
    registered.insert("bio", "Merhaba");
    registered.insert("experience", QVariantMap{{"level", 4}, {"xp", 20}, {"next_xp", 200}});
    screen->overview(registered);
    auto *name = node<QPushButton>("ProfileNickname");
    ASSERT_TRUE(name) << "a pressable name";
    EXPECT_EQ(name->text(), u"Kaleci_1");
    QSignalSpy renames(screen.get(), &ProfileScreen::name_edit_requested), edits(screen.get(), &ProfileScreen::edit_requested);
    name->click();
    node<QPushButton>("EditProfileCard")->click();
    EXPECT_EQ(renames.size(), 1);
    EXPECT_EQ(edits.size(), 1);
    EXPECT_FALSE(node("FetchProfile"));
    EXPECT_EQ(node<QLabel>("ProfileVerifiedWins")->text(), u"3");
    EXPECT_EQ(node<QProgressBar>("ProfileTitleProgress")->maximum(), 5);
    EXPECT_EQ(node<QProgressBar>("ProfileTitleProgress")->value(), 3);
    EXPECT_EQ(node<QLabel>("ProfileStat_goals")->text(), u"7");
    EXPECT_EQ(node<QLabel>("ProfileFrameDisplay")->text(), ProfilePortrait::frame_name("rising") + " çerçeve");
    EXPECT_EQ(node<QLabel>("ProfileBioDisplay")->text(), u"Merhaba");
    EXPECT_EQ(node<ProfilePortrait>("ProfileEmblem")->frame_id(), "rising");
    EXPECT_EQ(node<QLabel>("ProfileLevelBadge")->toolTip(), u"Seviye 4");
}

// A guest without a record: the name cannot be pressed, the main button asks for "sync", no card shows "—"
// and an empty bar whose maximum is at least 1; the two links ask for their tabs.
TEST_F(ProfileScreenTest, AnUnregisteredOverviewAsksToOpenTheProfile) {
    screen->overview(model(false, -1, 0));
    EXPECT_FALSE(node<QPushButton>("ProfileNickname"));
    ASSERT_TRUE(node<QLabel>("ProfileNickname"));
    EXPECT_EQ(node<QLabel>("ProfileVerifiedWins")->text(), u"—");
    EXPECT_EQ(node<QProgressBar>("ProfileTitleProgress")->maximum(), 1);
    EXPECT_EQ(node<QProgressBar>("ProfileTitleProgress")->value(), 0);
    EXPECT_TRUE(node<QLabel>("ProfileNoMatches"));
    EXPECT_TRUE(node<QLabel>("ProfileBioDisplay")->isHidden());
    QSignalSpy tabs(screen.get(), &ProfileScreen::tab_requested);
    node<QPushButton>("FetchProfile")->click();
    node<QPushButton>("ProfileFriends")->click();
    node<QPushButton>("ProfileCollection")->click();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs.at(0).at(0), "sync");
    EXPECT_EQ(tabs.at(1).at(0), "friends");
    EXPECT_EQ(tabs.at(2).at(0), "collection");
}

// Match rows: the outcome as the history judges it (a forfeit won is a win whatever the score), its colour,
// the format and the score with two blanks around the dash.
TEST_F(ProfileScreenTest, MatchRowsShowFormatOutcomeAndScore) {
    struct Case {
        const char *what;
        QVariantMap entry;
        QString outcome;
        QColor color;
        QString score;
    };
    const QVariantMap base{{"id", "a"}, {"size", 2}, {"team", 0}, {"red", 1}, {"blue", 3}};
    QVariantMap forfeit = base;
    forfeit.insert("forfeit_winner", 0);
    QVariantMap won = base;
    won.insert("red", 4);
    QVariantMap drawn = base;
    drawn.insert("red", 3);
    const Case cases[] = {{"lost", base, "Mağlubiyet", ProfileScreen::LOSS_COLOR, "1  –  3"},
                          {"forfeit won", forfeit, "Galibiyet", ProfileScreen::WIN_COLOR, "1  –  3"},
                          {"won", won, "Galibiyet", ProfileScreen::WIN_COLOR, "4  –  3"},
                          {"drawn", drawn, "Beraberlik", ProfileScreen::DRAW_COLOR, "3  –  3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVBoxLayout column;
        QWidget *row = ProfileScreen::match_row(&column, c.entry);
        auto *outcome = row->findChild<QLabel *>("MatchRowOutcome");
        EXPECT_EQ(outcome->text(), c.outcome);
        EXPECT_EQ(WidgetLook::text_color(outcome), c.color);
        EXPECT_EQ(row->findChild<QLabel *>("MatchRowFormat")->text(), u"2v2");
        EXPECT_EQ(row->findChild<QLabel *>("MatchRowScore")->text(), c.score);
        delete row;
    }
}

}  // namespace
}  // namespace kovrat
