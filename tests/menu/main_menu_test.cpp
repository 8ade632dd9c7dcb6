/*
 * Drives the main menu through its setters and checks what its labels, buttons and layout show.
 * The fixture shows a 1280x720 window with a menu for one named player, and settle runs the event
 * loop so that layout work is done before sizes are read. The tests feed in account, balance,
 * profile or release data, then read public members or named children; clicks are watched through
 * signal spies. Several tests apply their cases in order to one menu, so a case also checks what
 * the one before it left behind.
 */
#include "menu/main_menu.h"

#include "core/catalog/remote_market.h"
#include "kit/ui/product_art.h"
#include "kit/ui/profile_portrait.h"
#include "menu/featured_disc.h"
#include "services/release_check.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// A release check as the shell hands it over: a state and its text.
struct FakeReleaseCheck {
    // This struct shares no base with ReleaseCheck, yet show_release takes both, so the members
    // here have to match the ones that call reads.
    enum class State { IDLE, CHECKING, CURRENT, AVAILABLE, REQUIRED, FAILED };
    State current = State::IDLE;
    QString text;
    State state() const { return current; }
    QString status_text() const { return text; }
};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 720);
        menu = new MainMenu(market, &window);
        menu->configure(QStringLiteral("Deniz"), 2, 1);
        menu->set_account({}, QStringLiteral("plain"));
        // isVisible() is true only while the parents are shown as well, so the window is shown
        // before any test asks for it.
        window.show();
        settle();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    template <class T = QWidget>
    T *node(const char *name) {
        return menu->findChild<T *>(QString::fromUtf8(name));
    }

    RemoteMarket market;
    QWidget window;
    MainMenu *menu = nullptr;
};

TEST_F(MainMenuTest, EveryNamedControlIsBuiltAndEmitsItsSignal) {
    for (const char *name : {"HomeLayout", "HomeHeader", "UpdateBanner", "NicknameGuide", "ContentAnnouncement",
                             "HomeDock", "HomeFooter", "ProfileLevelBadge", "HomeProfileAvatar", "FeaturedSkin",
                             "HomeStudioLogo", "PurifiedDiscBalance", "HeartBalance"}) {
        EXPECT_NE(node(name), nullptr) << name;
    }
    struct Case {
        const char *node;
        void (MainMenu::*signal)();
    };
    const QList<Case> cases{
        {"HomePlay", &MainMenu::online_requested},
        {"HomeSettings", &MainMenu::settings_requested},
        {"HomeNavCollection", &MainMenu::collection_requested},
        {"HomeInventory", &MainMenu::inventory_requested},
        {"HomeNavMarket", &MainMenu::market_requested},
        {"HomeDiskWallet", &MainMenu::disk_wallet_requested},
        {"HomeHeartWallet", &MainMenu::heart_wallet_requested},
        {"HomeMissions", &MainMenu::missions_requested},
        {"HomeNavFriends", &MainMenu::friends_requested},
        {"HomeNavClubs", &MainMenu::clubs_requested},
        {"HomeNavProfile", &MainMenu::profile_requested},
        {"ChooseNickname", &MainMenu::nickname_requested},
        {"HomeParty", &MainMenu::party_requested},
        {"HomeNotifications", &MainMenu::notifications_requested},
        {"HomeAccount", &MainMenu::access_requested},
        {"OpenUpdates", &MainMenu::updates_requested},
        {"DownloadUpdate", &MainMenu::download_requested},
    };
    for (const Case &c : cases) {
        auto *button = node<QPushButton>(c.node);
        ASSERT_NE(button, nullptr) << c.node;
        QSignalSpy spy(menu, c.signal);
        // click() works on a hidden button too, as long as it is enabled. A count of exactly 1
        // also catches a signal connected twice.
        button->click();
        EXPECT_EQ(spy.count(), 1) << c.node;
    }
    // The avatar button opens the profile too; the name button is the shell's to connect.
    QSignalSpy profile(menu, &MainMenu::profile_requested);
    menu->profile_avatar_button->click();
    EXPECT_EQ(profile.count(), 1);
    EXPECT_EQ(menu->name_button->objectName(), QStringLiteral("HomeProfileName"));
}

TEST_F(MainMenuTest, StartsFromItsPlaceholders) {
    EXPECT_EQ(menu->coin_label->text(), QStringLiteral("—"));
    EXPECT_EQ(menu->heart_label->text(), QStringLiteral("—"));
    EXPECT_FALSE(menu->profile_level->isVisible());
    EXPECT_FALSE(menu->profile_progress->isVisible());
    EXPECT_FALSE(menu->update_banner->isVisible());
    EXPECT_FALSE(menu->nickname_guide->isVisible());
    EXPECT_FALSE(menu->status_label->isVisible());
    EXPECT_FALSE(menu->profile_avatar->isVisible());
    EXPECT_TRUE(menu->online_button->isEnabled());
    EXPECT_EQ(menu->name_field->text(), QStringLiteral("Deniz"));
    EXPECT_TRUE(menu->name_field->isReadOnly());
    EXPECT_EQ(menu->name_field->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(menu->featured->skin(), QStringLiteral("plain"));
    // Lines that show text from the shell, the server or the content channel never read it as markup.
    for (QLabel *line : {menu->status_label, menu->update_text, node<QLabel>("ContentAnnouncement")}) {
        // QLabel's default format guesses whether a text is rich text, so plain text has to be set
        // on each of these lines.
        EXPECT_EQ(line->textFormat(), Qt::PlainText) << line->objectName().toStdString();
    }
}

TEST_F(MainMenuTest, NotificationsAndPartyCaptions) {
    struct Case {
        int count;
        const char *caption;
        const char *tip;
    };
    // The caption stops at 99+ while the tooltip keeps the true number, so 1500 reads 99+ on the
    // button and 1500 in the tip. At 0 the caption carries no number.
    for (const Case &c : {Case{0, "BİLDİRİMLER", "Bildirimler · 0 okunmamış"},
                          Case{99, "BİLDİRİMLER  99", "Bildirimler · 99 okunmamış"},
                          Case{100, "BİLDİRİMLER  99+", "Bildirimler · 100 okunmamış"},
                          Case{1500, "BİLDİRİMLER  99+", "Bildirimler · 1500 okunmamış"}}) {
        menu->set_notifications(c.count);
        EXPECT_EQ(menu->notification_button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(menu->notification_button->toolTip(), QString::fromUtf8(c.tip));
    }
    menu->set_party(0);
    EXPECT_EQ(menu->party_button->text(), QStringLiteral("GRUP KUR"));
    menu->set_party(2);
    EXPECT_EQ(menu->party_button->text(), QStringLiteral("GRUBUM · 2"));
}

TEST_F(MainMenuTest, BalancesShowWholeAmountsOrDashes) {
    // One known amount is enough for real figures: the missing hearts read 0, whereas the empty
    // map at the end brings both dashes back.
    menu->set_balance({{"coins", 0}});
    EXPECT_EQ(menu->coin_label->text(), QStringLiteral("0"));
    EXPECT_EQ(menu->heart_label->text(), QStringLiteral("0"));
    menu->set_balance({{"coins", 1250}, {"hearts", 7.0}});
    EXPECT_EQ(menu->coin_label->text(), QStringLiteral("1250"));
    EXPECT_EQ(menu->heart_label->text(), QStringLiteral("7"));
    // Text in place of a number and a negative amount both fall back to 0.
    menu->set_balance({{"coins", QStringLiteral("<b>9</b>")}, {"hearts", -4}});
    EXPECT_EQ(menu->coin_label->text(), QStringLiteral("0"));
    EXPECT_EQ(menu->heart_label->text(), QStringLiteral("0"));
    menu->set_balance({});
    EXPECT_EQ(menu->coin_label->text(), QStringLiteral("—"));
    EXPECT_EQ(menu->heart_label->text(), QStringLiteral("—"));
}

TEST_F(MainMenuTest, AccountStateSetsTheButtonTheGuideAndTheName) {
    struct Case {
        QVariantMap account;
        const char *caption;
        const char *tip;
        bool guide;
        const char *name;
    };
    // The order matters, because the name field keeps its last accepted name: it starts as Deniz,
    // takes Kaptan from the fifth case, and stays there when later cases bring a name that is
    // refused or an account that is not linked.
    const QList<Case> cases{
        {{}, "GİRİŞ YAP", "Hesabına giriş yap veya kaydol", false, "Deniz"},
        {{{"linked", false}, {"username", ""}}, "GİRİŞ YAP", "Hesabına giriş yap veya kaydol", false, "Deniz"},
        {{{"linked", true}, {"provider", "google"}}, "HESABIM", "Google hesabı bağlı", true, "Deniz"},
        {{{"linked", true}, {"provider", "email"}, {"username", ""}}, "HESABIM", "E-posta hesabı bağlı", true, "Deniz"},
        {{{"linked", true}, {"provider", "email"}, {"username", "Kaptan"}},
         "HESABIM",
         "E-posta hesabı bağlı",
         false,
         "Kaptan"},
        // A username that fails the display-name check never reaches the name field.
        {{{"linked", true}, {"username", QStringLiteral("Kap\u202Etan")}},
         "HESABIM",
         "E-posta hesabı bağlı",
         false,
         "Kaptan"},
        {{{"linked", "yes"}, {"username", QStringLiteral("x")}},
         "GİRİŞ YAP",
         "Hesabına giriş yap veya kaydol",
         false,
         "Kaptan"},
    };
    for (const Case &c : cases) {
        // The text "yes" for linked has to count as not linked, although QVariant::toBool() would
        // turn it into true.
        menu->set_account(c.account, QStringLiteral("plain"));
        EXPECT_EQ(menu->account_button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(menu->account_button->toolTip(), QString::fromUtf8(c.tip));
        // The guide shows for a linked account without a username. The refused name still counts
        // as one, so the guide stays away there.
        EXPECT_EQ(menu->nickname_guide->isVisible(), c.guide) << c.caption;
        EXPECT_EQ(menu->name_field->text(), QString::fromUtf8(c.name));
    }
}

TEST_F(MainMenuTest, ExperienceShowsTheMedallionAndTheBar) {
    menu->set_account({{"experience", QVariantMap{{"level", 7}, {"xp", 40}, {"next_xp", 100}}}}, QString());
    EXPECT_TRUE(menu->profile_level->isVisible());
    EXPECT_EQ(menu->profile_level->text(), QStringLiteral("7"));
    EXPECT_EQ(menu->profile_level->toolTip(), QStringLiteral("Seviye 7"));
    EXPECT_TRUE(menu->profile_progress->isVisible());
    EXPECT_NE(menu->profile_progress->findChild<QLabel *>(), nullptr);
    EXPECT_EQ(menu->profile_progress->findChild<QLabel *>()->text(), QStringLiteral("40 / 100 XP"));
    // An experience map without a level hides both again, which a test on a fresh menu could not
    // show.
    menu->set_account({{"experience", QVariantMap()}}, QString());
    EXPECT_FALSE(menu->profile_level->isVisible());
    EXPECT_FALSE(menu->profile_progress->isVisible());
}

TEST_F(MainMenuTest, AProfileCardShowsAKnownAvatarOnly) {
    menu->set_profile_card({{"avatar", "avatar_wolf"}, {"frame", "legend"}});
    EXPECT_TRUE(menu->profile_avatar->isVisible());
    EXPECT_TRUE(menu->profile_avatar_button->icon().isNull());
    EXPECT_EQ(menu->profile_avatar->frame_id(), QStringLiteral("legend"));
    EXPECT_EQ(menu->profile_avatar->disk_skin, QStringLiteral("avatar_wolf"));
    menu->set_profile_card({{"avatar", "avatar_dragon"}});
    EXPECT_FALSE(menu->profile_avatar->isVisible());
    menu->set_profile_card({{"avatar", "avatar_lion"}, {"title", "nonsense"}});
    // No frame is given this time; the starter frame shows that legend from the first card was not
    // kept.
    EXPECT_EQ(menu->profile_avatar->frame_id(), QStringLiteral("starter"));
}

TEST_F(MainMenuTest, TheReleaseStateDrivesTheBannerAndPlay) {
    struct Case {
        FakeReleaseCheck::State state;
        bool banner;
        bool play;
    };
    FakeReleaseCheck check;
    check.text = QStringLiteral("Yeni sürüm hazır.");
    // A required update blocks play, an available one only shows the banner. REQUIRED comes twice
    // so that leaving it is checked towards AVAILABLE as well as towards FAILED, where play has to
    // be allowed again.
    for (const Case &c :
         {Case{FakeReleaseCheck::State::REQUIRED, true, false}, Case{FakeReleaseCheck::State::AVAILABLE, true, true},
          Case{FakeReleaseCheck::State::CURRENT, false, true}, Case{FakeReleaseCheck::State::REQUIRED, true, false},
          Case{FakeReleaseCheck::State::FAILED, false, true}}) {
        check.current = c.state;
        menu->show_release(check);
        EXPECT_EQ(menu->update_banner->isVisible(), c.banner);
        EXPECT_EQ(menu->online_button->isEnabled(), c.play);
        EXPECT_EQ(menu->update_text->text(), check.text);
    }
}

TEST_F(MainMenuTest, TakesTheShellsReleaseCheck) {
    // Puts the menu into the update state first; on a fresh menu the banner and play checks below
    // would pass without show_release doing anything.
    menu->show_release_state(true, true, QStringLiteral("Güncelleme gerekli."));
    ReleaseCheck check;  // never asked yet: no update known
    menu->show_release(check);
    EXPECT_FALSE(menu->update_banner->isVisible());
    EXPECT_TRUE(menu->online_button->isEnabled());
    EXPECT_EQ(menu->update_text->text(), check.status_text());
}

TEST_F(MainMenuTest, TheLayoutShrinksAsAWholeAndNeverGrows) {
    EXPECT_DOUBLE_EQ(menu->layout_scale(), 1.0);
    window.resize(800, 480);
    // The window has no layout here, so the menu is resized by hand to match it.
    menu->resize(800, 480);
    settle();
    const double small = menu->layout_scale();
    EXPECT_LT(small, 1.0);
    EXPECT_GT(small, 0.3);
    // Every control still lies inside the screen.
    const QRect screen = menu->rect();
    for (const char *name : {"HomeSettings", "HomePlay", "OpenUpdates", "HomeNavMarket"}) {
        QWidget *control = node(name);
        const QRect box(control->mapTo(menu, QPoint(0, 0)), control->size());
        // Scaling can round positions, so the screen is widened by 2 pixels on each side for the
        // test.
        EXPECT_TRUE(screen.adjusted(-2, -2, 2, 2).contains(box)) << name;
    }
    // Showing the banner raises the minimum height and shrinks the layout further.
    menu->show_release_state(true, false, QStringLiteral("Güncelleme var."));
    settle();
    EXPECT_LT(menu->layout_scale(), small);
    window.resize(1920, 1080);
    menu->resize(1920, 1080);
    settle();
    // The banner is still up here; even so the scale returns to 1 and stops there on a larger
    // screen.
    EXPECT_DOUBLE_EQ(menu->layout_scale(), 1.0);
    EXPECT_EQ(menu->layout_margin->size(), menu->size());
}

TEST_F(MainMenuTest, ANameFailingTheCheckIsNotShown) {
    // Each name breaks the check in its own way: one letter, a control character, 30 letters.
    // Every name gets a new menu, so its field cannot hold a name from the round before.
    for (const QString &bad : {QStringLiteral("A"), QStringLiteral("Ada\u0007"), QString(30, QLatin1Char('x'))}) {
        QWidget holder;
        holder.resize(1280, 720);
        auto *other = new MainMenu(market, &holder);
        other->configure(bad);
        EXPECT_TRUE(other->name_field->text().isEmpty()) << bad.toStdString();
    }
}

TEST_F(MainMenuTest, HeadlessTheDrawnDiscSitsOnThePlatform) {
    ASSERT_TRUE(FeaturedDisc::headless());
    EXPECT_EQ(menu->featured->featured_view, nullptr);
    QWidget *preview = node("FeaturedSkin");
    ASSERT_TRUE(preview->isVisible());
    // The three shapes exercise the scale in different ways: 2400x600 is scaled by its width,
    // 600x1000 by its height, and 1280x720 fits exactly.
    for (QSize size : {QSize(1280, 720), QSize(2400, 600), QSize(600, 1000)}) {
        window.resize(size);
        menu->resize(size);
        settle();
        // The backdrop covers the screen, so its scale is the larger ratio and the platform lies at its point.
        const double s = std::max(size.width() / 1920.0, size.height() / 1080.0);
        // The overflow of the covering backdrop is split evenly. For 2400x600 the scale is
        // max(1.25, 0.556) = 1.25, the backdrop is 1350 high, and the origin lies at y = (600 -
        // 1350) / 2 = -375.
        const QPointF origin((size.width() - 1920 * s) / 2.0, (size.height() - 1080 * s) / 2.0);
        const QPointF platform = origin + MainMenu::PLATFORM_SURFACE * s;
        const QRect box = preview->geometry();
        // The disc is 490 backdrop units wide, 612.5 pixels at a scale of 1.25; the tolerance of 1
        // covers whole-pixel rounding.
        EXPECT_NEAR(box.width(), 490 * s, 1.0);
        EXPECT_NEAR(box.x() + box.width() / 2.0, platform.x(), 1.0);
        // The platform point lies 87 % of the way down the picture, not at its lower edge.
        EXPECT_NEAR(box.y() + box.height() * 0.87, platform.y(), 1.0);
    }
    // An unknown skin falls back to plain, and set_skin returns the skin in use.
    EXPECT_EQ(menu->featured->set_skin(QStringLiteral("no-such-skin")), QStringLiteral("plain"));
}

}  // namespace
}  // namespace kovrat
