#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "market/notification_screen.h"
#include "pages/friends_page.h"
#include "pages/player_card_page.h"
#include "pages/room_create_page.h"
#include "services/party_client.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

struct Device : kovrat::testing::NamedPhone {
    Device(const QString &nickname, const QString &username)
        : NamedPhone(nickname, username, [](MainController &c) { c.resize(1280, 720); }) {}
    QString code() const { return lobby().social_view.value("code").toString(); }
    bool friends_with(const QString &account) const {
        for (const QVariant &row : lobby().social_view.value("friends").toList()) {
            if (row.toMap().value("account") == account) return true;
        }
        return false;
    }
};

// Two players who meet by name: a friend request from the search, its toast and notification on the other
// side, marked read and accepted from the notifications page; in a room together, a block from the player
// card hides the blocked one's chat, and a report goes once.
class SocialRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ana = std::make_unique<Device>(QStringLiteral("Ana"), QStringLiteral("Ana_30"));
        bora = std::make_unique<Device>(QStringLiteral("Bora"), QStringLiteral("Bora_30"));
        for (Device *d : {ana.get(), bora.get()}) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(d->c(), server.origin(), QStringLiteral("friends"),
                                                                        d->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return d->c().screen() == Screen::FRIENDS || d->c().screen() == Screen::ROOMS; }));
            ASSERT_TRUE(until([&] { return d->lobby().available(); }));
            // The players go by their short names, not their usernames, here as in the rooms.
            d->c().set_display_name_for_test(d->nickname);
            d->lobby().display_name = d->nickname;
            d->c().friends_page();
            ASSERT_TRUE(until([&] { return !d->code().isEmpty(); }));
        }
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::frames_until({&ana->loop, &bora->loop}, done, limit_ms);
    }

    ServerProcess server;
    std::unique_ptr<Device> ana;
    std::unique_ptr<Device> bora;
};

TEST_F(SocialRoadTest, RequestToastReadAcceptBlockHidesChatAndReportOnce) {
    // Ana finds Bora by name and asks.
    ana->named<QLineEdit>("PlayerSearch")->setText(QStringLiteral("Bora_30"));
    ana->named<QPushButton>("PlayerSearchButton")->click();
    ASSERT_TRUE(until([&] { return ana->named<QPushButton>("PlayerSearchAdd") != nullptr; }));
    ana->named<QPushButton>("PlayerSearchAdd")->click();

    // Bora sees a toast for it, with the asker's name.
    ASSERT_TRUE(until([&] { return bora->c().shown_toast() != nullptr; })) << "the request pops up as a toast";
    EXPECT_EQ(bora->named<QLabel>("NotificationToastText")->text(), QStringLiteral("Arkadaşlık isteği · Ana"));
    EXPECT_EQ(bora->c().notifications().unread(), 1);
    ASSERT_TRUE(until([&] { return bora->named<QLabel>("FriendRequestName") != nullptr; }));

    // Opening the notifications page marks it read on the server; accepting it makes them friends.
    bora->c().notifications_page();
    ASSERT_EQ(bora->c().screen(), Screen::NOTIFICATIONS);
    ASSERT_TRUE(until([&] { return bora->c().notifications().unread() == 0; })) << "read on opening";
    ASSERT_TRUE(until([&] { return bora->named<QPushButton>("NotificationAccept") != nullptr; }));
    bora->named<QPushButton>("NotificationAccept")->click();
    ASSERT_TRUE(until([&] { return ana->friends_with(bora->code()) && bora->friends_with(ana->code()); }));
    ASSERT_TRUE(until([&] { return ana->c().shown_toast() != nullptr; })) << "the acceptance pops up on the asker's side";
    for (const QVariant &row : ana->lobby().social_view.value("friends").toList()) {
        EXPECT_TRUE(row.toMap().value("online").toBool()) << "a connected friend shows online";
    }

    // The quick match page lists the online friend; the name opens the friend's card.
    ana->c().quick_match_page();
    ASSERT_EQ(ana->c().screen(), Screen::QUICK_MATCH);
    ASSERT_TRUE(until([&] { return ana->named<QPushButton>("QueueFriend") != nullptr; }));
    ana->named<QPushButton>("QueueFriend")->click();
    ASSERT_TRUE(until([&] { return ana->c().screen() == Screen::PLAYER_CARD; }));
    EXPECT_EQ(ana->c().inspected_player_account(), bora->code());

    // Both in one room.
    ana->c().create_page();
    ana->c().room_create_page()->name()->setText(QStringLiteral("Sohbet"));
    ana->named<QPushButton>("RoomCreate")->click();
    ASSERT_TRUE(until([&] { return ana->c().screen() == Screen::LOBBY; }));
    bora->c().dedicated_invite_page();
    bora->named<QLineEdit>("RoomJoinCode")->setText(ana->lobby().view.value("id").toString());
    bora->named<QPushButton>("RoomJoinSubmit")->click();
    ASSERT_TRUE(until([&] { return bora->c().screen() == Screen::LOBBY; }));

    // Bora opens Ana's card from the room and blocks her after the confirmation.
    bora->c().inspect_player(ana->c().existing_road()->actor());
    ASSERT_TRUE(until([&] { return bora->c().screen() == Screen::PLAYER_CARD; })) ;
    EXPECT_EQ(bora->c().inspected_player_account(), ana->code());
    bora->named<QPushButton>("PlayerBlock")->click();
    bora->named<QPushButton>("PageConfirmationYes")->click();
    ASSERT_TRUE(until([&] { return bora->named<QPushButton>("PlayerFriend") &&
                                   bora->named<QPushButton>("PlayerFriend")->text() == u"ENGELLENDİ"; }));
    EXPECT_FALSE(bora->friends_with(ana->code())) << "a block ends the friendship";

    // One report, then the button stays off for her.
    bora->named<QPushButton>("PlayerReport")->click();
    EXPECT_FALSE(bora->named<QPushButton>("PlayerReport")->isEnabled());
    bora->c().open_player_card(ana->code(), QStringLiteral("Ana"));
    EXPECT_FALSE(bora->named<QPushButton>("PlayerReport")->isEnabled());
    // The mark outlives the run: the next start of the program reads it back from the settings file.
    {
        RemoteMarket market;
        FrameLoop loop;
        MainController restarted(market, &loop);
        restarted.set_quit_handler([] {});
        restarted.start_up({QStringLiteral("kovrat")});
        EXPECT_EQ(restarted.report_marks(), bora->c().report_marks());
        EXPECT_EQ(restarted.report_marks().size(), 1);
    }
    bora->c().close_player_card();
    ASSERT_EQ(bora->c().screen(), Screen::LOBBY);

    // Ana's chat reaches her own log but not the one who blocked her; Bora's line still reaches nobody blocked.
    ana->named<QLineEdit>("LobbyChatInput")->setText(QStringLiteral("gizli"));
    ana->named<QPushButton>("LobbyChatSend")->click();
    ASSERT_TRUE(until([&] { return ana->named<QPlainTextEdit>("LobbyChatLog")->toPlainText().contains(u"Ana: gizli"); }));
    until([] { return false; }, 300);
    EXPECT_FALSE(bora->named<QPlainTextEdit>("LobbyChatLog")->toPlainText().contains(u"gizli"));
}

// A friend's party invite waits on the notifications page: the page asks the server to mark notifications
// read, never the invite, which stays unread until it is answered, so the page does not ask on every view
// until the server throttles the device; the invite's "KATIL" joins the party.
TEST_F(SocialRoadTest, APartyInviteOnTheNotificationsPageIsNotAskedReadAndJoinsTheParty) {
    ana->named<QLineEdit>("PlayerSearch")->setText(QStringLiteral("Bora_30"));
    ana->named<QPushButton>("PlayerSearchButton")->click();
    ASSERT_TRUE(until([&] { return ana->named<QPushButton>("PlayerSearchAdd") != nullptr; }));
    ana->named<QPushButton>("PlayerSearchAdd")->click();
    ASSERT_TRUE(until([&] { return bora->c().notifications().unread() == 1; }));
    bora->c().notifications_page();
    ASSERT_TRUE(until([&] { return bora->named<QPushButton>("NotificationAccept") != nullptr; }));
    bora->named<QPushButton>("NotificationAccept")->click();
    ASSERT_TRUE(until([&] { return ana->friends_with(bora->code()) && bora->friends_with(ana->code()); }));
    bora->c().menu();

    PartyClient *party = ana->c().party_client();
    ASSERT_TRUE(party->action(QStringLiteral("create")));
    ASSERT_TRUE(until([&] { return party->grouped(); }));
    ASSERT_TRUE(party->action(QStringLiteral("invite"), {{QStringLiteral("target"), bora->code()}}));
    ASSERT_TRUE(until([&] {
        for (const QVariant &row : bora->c().notifications().rows) {
            if (row.toMap().value("kind") == "party") return true;
        }
        return false;
    }));
    bora->c().notifications_page();
    ASSERT_EQ(bora->c().screen(), Screen::NOTIFICATIONS);
    const QString throttled = QStringLiteral("Çok sık denedin; biraz bekleyip yeniden dene.");
    // A few seconds on the page, as a player reads it.
    until([&] { return bora->c().pages().status() && bora->c().pages().status()->text() == throttled; }, 3000);
    ASSERT_NE(bora->c().pages().status(), nullptr);
    EXPECT_NE(bora->c().pages().status()->text(), throttled);
    QPushButton *join = bora->named<QPushButton>("NotificationJoin");
    ASSERT_TRUE(join) << "the invite waits with its join button";
    // The invite names the friend's account, as the friends list does; its device joins with it.
    QStringList refusals;
    QObject::connect(bora->c().party_client(), &PartyClient::failed, [&](const QString &text) { refusals.append(text); });
    join->click();
    ASSERT_TRUE(until([&] { return bora->c().party_client()->grouped(); })) << refusals.join(" | ").toStdString();
    EXPECT_EQ(party->state().value("members").toList().size(), 2);
}

}  // namespace
}  // namespace kovrat
