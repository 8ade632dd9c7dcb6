/*
 * Drives the friends page and the player card with hand-written social data and checks what they
 * show and which requests they send. A shared fixture builds a frame for each page and finds
 * widgets by object name, so those names are part of what is tested. Clicks go in through the
 * buttons and come out as signals caught by spies. Removing a friend and blocking a player pass
 * through a confirmation first, and nothing may be sent until it is accepted. Friend states such
 * as sent, friend or blocked come from lists in the social data, matched by account.
 */
#include "core/catalog/remote_market.h"
#include "pages/friends_page.h"
#include "pages/page_parts.h"
#include "pages/player_card_page.h"
#include "shell/page_kit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

const QString ME = QString(32, QLatin1Char('a'));
const QString ANA = QString(32, QLatin1Char('b'));
const QString BORA = QString(32, QLatin1Char('c'));
const QString CAN = QString(32, QLatin1Char('d'));

QVariantMap contact(const QString &account, const QString &name) { return {{"account", account}, {"name", name}}; }

// The root is declared after the market and the kit, so it is destroyed before them and no widget
// outlives what it was built with. A test has to call frame() before any lookup, since the root is
// null until then.
struct Social : ::testing::Test {
    RemoteMarket market;
    PageKit kit;
    std::unique_ptr<QWidget> root;
    PageKit::Frame frame() {
        PageKit::Frame made = kit.frame(QStringLiteral("SAYFA"), QString(), [] {});
        // Taking the new root deletes the one before it with all its widgets. Lookups then see
        // only the newest page, and widget pointers from an earlier frame must not be used again.
        root.reset(made.root);
        root->resize(1280, 720);
        return made;
    }
    template <typename T>
    QList<T *> all(const QString &name) const {
        // A widget handed to deleteLater() remains a child until its event is handled, and no
        // event loop runs here. Without this line a lookup after a second render could return old
        // widgets along with the new ones. It also means that pointers kept from before a render
        // may be dead after the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root->findChildren<T *>(name);
    }
    template <typename T>
    T *named(const QString &name) const {
        // With several matches the first one counts, so FriendRemove means the button of the first
        // friend in the list. Null means that there is none.
        const QList<T *> found = all<T>(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList texts() const {
        QStringList out;
        // A null name makes findChildren match labels whatever they are called, so texts without
        // an object name can be found too.
        for (const QLabel *label : all<QLabel>(QString())) out << label->text();
        return out;
    }
};

using FriendsPageTest = Social;

TEST_F(FriendsPageTest, RequestsFriendsAndTheirButtons) {
    FriendsPage::Inputs inputs;
    inputs.in_room = true;
    inputs.room_admin = false;
    auto *page = new FriendsPage(inputs, market, kit, frame());
    QSignalSpy actions(page, &FriendsPage::social_action);
    // The name contains markup, so the label must be plain text or a player could style it. The
    // other friend has no online key at all, which has to read as offline.
    const QVariantMap friend_online{{"account", ANA}, {"name", "<b>Ana</b>"}, {"online", true}};
    page->render({{"code", ME}, {"requests", QVariantList{contact(BORA, "Bora")}},
                  {"friends", QVariantList{friend_online, contact(CAN, "Can")}}});
    EXPECT_EQ(named<QLabel>("FriendRequestName")->text(), QStringLiteral("Bora · arkadaşlık isteği"));
    EXPECT_EQ(named<QLabel>("FriendName")->textFormat(), Qt::PlainText);
    const QStringList online = [&] {
        QStringList out;
        for (QLabel *label : all<QLabel>("FriendOnline")) out << label->text();
        return out;
    }();
    EXPECT_EQ(online, QStringList({"● Çevrimiçi", "○ Çevrimdışı"}));
    for (QPushButton *invite : all<QPushButton>("FriendInvite")) {
        EXPECT_FALSE(invite->isEnabled()) << "someone else administers the room";
    }
    EXPECT_FALSE(named<QPushButton>("ShareRoomInvite")->isEnabled());
    named<QPushButton>("FriendRequestAccept")->click();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), "accept");
    EXPECT_EQ(actions[0][1].toString(), BORA);
    // Removing a friend asks first; only the confirmation sends it.
    named<QPushButton>("FriendRemove")->click();
    // Still 1, from the accepted request: the click on remove has only opened the question.
    EXPECT_EQ(actions.size(), 1);
    ASSERT_TRUE(PageParts::has_confirmation(root.get()));
    named<QPushButton>("PageConfirmationYes")->click();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1][0].toString(), "remove");
    EXPECT_EQ(actions[1][1].toString(), ANA);
    // Lists missing from the data count as empty, so the friends drawn before have to disappear.
    page->render({{"code", ME}});
    EXPECT_TRUE(texts().contains(QStringLiteral("Arkadaş listen boş.")));
}

TEST_F(FriendsPageTest, SearchChecksTheNameAndMarksKnownPlayers) {
    FriendsPage::Inputs inputs;
    inputs.in_room = true;
    inputs.room_admin = true;
    auto *page = new FriendsPage(inputs, market, kit, frame());
    QSignalSpy searches(page, &FriendsPage::search_requested);
    QSignalSpy status(page, &FriendsPage::status);
    QSignalSpy actions(page, &FriendsPage::social_action);
    EXPECT_TRUE(named<QPushButton>("ShareRoomInvite")->isEnabled());
    // Three ways to fail: too short, spaces inside, and a letter outside ASCII. None may start a
    // search, and the hint goes out through the status signal.
    for (const char *bad : {"ab", "a b c", "ç_ok"}) {
        named<QLineEdit>("PlayerSearch")->setText(bad);
        page->search();
    }
    EXPECT_EQ(searches.size(), 0);
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("En az 3 harf, rakam veya alt çizgi yaz."));
    // Spaces around the name are no mistake: they are trimmed, and the signal carries the bare
    // name.
    named<QLineEdit>("PlayerSearch")->setText("  Ana_1 ");
    page->search();
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0][0].toString(), "Ana_1");

    // The social data comes first, because the search answer is compared with it: code tells which
    // account is one's own.
    page->render({{"code", ME}, {"friends", QVariantList{contact(ANA, "Ana")}}, {"sent", QVariantList{contact(BORA, "Bora")}}});
    page->render_search({QVariantMap{{"account", ME}, {"username", "Ben"}}});
    EXPECT_TRUE(all<QLabel>("PlayerSearchName").isEmpty()) << "one's own account is left out";
    // The answer did hold a match, so the page must not claim that no such player exists, although
    // it shows no row.
    EXPECT_FALSE(texts().contains(QStringLiteral("Bu nick ile kayıtlı oyuncu bulunamadı.")));
    page->render_search({QVariantMap{{"account", ANA}, {"username", "Ana"}}, QVariantMap{{"account", BORA}, {"username", "Bora"}},
                         QVariantMap{{"account", CAN}, {"username", "Can"}}});
    QList<QPushButton *> adds = all<QPushButton>("PlayerSearchAdd");
    ASSERT_EQ(adds.size(), 3);
    EXPECT_EQ(adds[0]->text(), QStringLiteral("ARKADAŞIN"));
    EXPECT_EQ(adds[1]->text(), QStringLiteral("İSTEK GÖNDERİLDİ"));
    // The button locks itself at once, before any answer arrives, so a second click cannot send
    // the same request again.
    adds[2]->click();
    EXPECT_EQ(adds[2]->text(), QStringLiteral("GÖNDERİLİYOR…"));
    EXPECT_FALSE(adds[2]->isEnabled());
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), "request");
    // A new social view keeps the answer and updates its buttons.
    page->render({{"code", ME}, {"sent", QVariantList{contact(CAN, "Can")}}});
    // Fetched again, since the render may have replaced the buttons. The new data has no friends
    // list, so the first player can be added again, while the third has moved from sending to
    // sent.
    adds = all<QPushButton>("PlayerSearchAdd");
    ASSERT_EQ(adds.size(), 3);
    EXPECT_EQ(adds[0]->text(), QStringLiteral("ARKADAŞ EKLE"));
    EXPECT_EQ(adds[2]->text(), QStringLiteral("İSTEK GÖNDERİLDİ"));
    page->render_search({});
    EXPECT_TRUE(texts().contains(QStringLiteral("Bu nick ile kayıtlı oyuncu bulunamadı.")));
}

using PlayerCardTest = Social;

TEST_F(PlayerCardTest, FriendCaptionFollowsTheSocialState) {
    struct Case {
        QVariantMap social;
        const char *caption;
        bool enabled;
    } cases[] = {
        {{{"blocked", QVariantList{contact(ANA, "Ana")}}, {"friends", QVariantList{contact(ANA, "Ana")}}}, "ENGELLENDİ", false},
        {{{"friends", QVariantList{contact(ANA, "Ana")}}}, "ARKADAŞIN", false},
        {{{"sent", QVariantList{contact(ANA, "Ana")}}}, "İSTEK GÖNDERİLDİ", false},
        {{{"requests", QVariantList{contact(ANA, "Ana")}}}, "KABUL ET", true},
        {{}, "ARKADAŞ EKLE", true},
    };
    for (const Case &c : cases) {
        PlayerCardPage::Inputs inputs;
        inputs.account = ANA;
        inputs.name = "Ana";
        inputs.social = c.social;
        auto *page = new PlayerCardPage(inputs, market, kit, frame());
        EXPECT_EQ(page->friend_caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(named<QPushButton>("PlayerFriend")->isEnabled(), c.enabled) << c.caption;
    }
    EXPECT_EQ(named<QPushButton>("PlayerBlock")->text(), QStringLiteral("ENGELLE"));
}

TEST_F(PlayerCardTest, BlockAsksAndReportGoesOnce) {
    PlayerCardPage::Inputs inputs;
    inputs.account = ANA;
    inputs.name = "Ana";
    // The card's own username wins over the name passed in. The title is stored as an id and
    // looked up in titles, so rookie has to appear as its label, and the frame id is shown as a
    // readable name too.
    inputs.card = {{"account", ANA}, {"username", "Ana_1"}, {"wins", 7}, {"bio", "<b>selam</b>"}, {"title", "rookie"},
                   {"titles", QVariantList{QVariantMap{{"id", "rookie"}, {"label", "Çaylak"}}}}, {"frame", "legend"}};
    auto *page = new PlayerCardPage(inputs, market, kit, frame());
    QSignalSpy actions(page, &PlayerCardPage::social_action);
    QSignalSpy reports(page, &PlayerCardPage::report_requested);
    EXPECT_EQ(named<QLabel>("PublicProfileName")->text(), "Ana_1");
    EXPECT_EQ(named<QLabel>("PublicProfileWins")->text(), QStringLiteral("7 EŞLEŞME GALİBİYETİ"));
    EXPECT_EQ(named<QLabel>("PublicProfileBio")->textFormat(), Qt::PlainText);
    EXPECT_EQ(named<QLabel>("PublicProfileTitle")->text(), QStringLiteral("Çaylak"));
    EXPECT_TRUE(texts().contains(QStringLiteral("Altın çerçeve")));
    named<QPushButton>("PlayerBlock")->click();
    EXPECT_TRUE(page->has_confirmation());
    // The question is open, but nothing has been sent yet.
    EXPECT_EQ(actions.size(), 0);
    named<QPushButton>("PageConfirmationYes")->click();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), "block");
    named<QComboBox>("PlayerReportReason")->setCurrentIndex(1);
    // Two clicks must give one report: the first has to stop the second without waiting for an
    // answer.
    named<QPushButton>("PlayerReport")->click();
    named<QPushButton>("PlayerReport")->click();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][1].toString(), "cheating");

    // A page built anew knows of the earlier report only through this input. The emptied card
    // stands for a profile that has not loaded, so the page offers a reload and says so.
    inputs.reported = true;
    inputs.card.clear();
    new PlayerCardPage(inputs, market, kit, frame());
    EXPECT_FALSE(named<QPushButton>("PlayerReport")->isEnabled()) << "a player already reported stays reported";
    EXPECT_TRUE(named<QPushButton>("PublicProfileReload"));
    EXPECT_TRUE(texts().contains(QStringLiteral("Profil bilgileri henüz yüklenmedi.")));
}

}  // namespace
}  // namespace kovrat
