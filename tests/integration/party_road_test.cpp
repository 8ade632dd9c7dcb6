// The party road against the real kovrat-server on loopback: the home menu's party tile leads through the
// account's name to the party page, a party is founded there, and a quick match search while grouped goes back
// to the party page instead of searching alone; with friends on phones of their own, the open page follows who
// is online and offers its invitation only to friends outside the party.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "online/server/dedicated_lobby_service.h"
#include "services/party_client.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::NamedPhone;
using kovrat::testing::ServerProcess;

struct Device : kovrat::testing::ShellPhone {
    QPushButton *button(const QString &name) const {
        for (QPushButton *found : controller->findChildren<QPushButton *>(name)) {
            if (!found->isHidden()) return found;
        }
        return nullptr;
    }
};

class PartyRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::wait_until(done, limit_ms);
    }
    ServerProcess server;
};

TEST_F(PartyRoadTest, ThePartyTileFoundsAPartyAndAGroupedSearchStaysWithIt) {
    Device device;
    ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(*device.controller, server.origin(), QStringLiteral("party"),
                                                                QStringLiteral("Grup_Lideri"),
                                                                [&](const auto &done) { return until(done); }));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PARTY && device.button("PartyCreate"); }))
        << "the name saved, the party page opens";

    device.button("PartyCreate")->click();
    ASSERT_TRUE(until([&] { return device.button("PartyMode2") != nullptr; })) << "the server's party state arrived";
    PartyClient *client = device.controller->party_client();
    EXPECT_TRUE(client->grouped());
    EXPECT_EQ(client->state().value("leader").toString(), device.controller->existing_road()->actor());
    EXPECT_FALSE(device.button("PartySearch")->isEnabled()) << "alone, even when ready";

    device.controller->quick_match_page();
    ASSERT_EQ(device.controller->screen(), Screen::QUICK_MATCH);
    EXPECT_FALSE(device.controller->quick_search(2));
    EXPECT_EQ(device.controller->screen(), Screen::PARTY) << "a grouped player searches with the party";
    EXPECT_FALSE(device.controller->existing_road()->queue.requesting());

    EXPECT_EQ(device.controller->party_size(), 1) << "the home menu's party count";
    device.button("PartyLeave")->click();
    ASSERT_TRUE(until([&] { return device.button("PartyCreate") != nullptr; }));
    EXPECT_FALSE(client->grouped());
}

// Ana and her two friends, Bora and Cem, each on a phone of their own, all online.
class PartyFriendsRoadTest : public kovrat::testing::TempDataDir {
protected:
    // The social pages ask for the social view every 5 s: a change of a friend's state shows within this.
    static constexpr qint64 REFRESHED_MS = 15000;
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ana = std::make_unique<NamedPhone>(QStringLiteral("Ana"), QStringLiteral("Ana_41"), landscape);
        bora = std::make_unique<NamedPhone>(QStringLiteral("Bora"), QStringLiteral("Bora_41"), landscape);
        cem = std::make_unique<NamedPhone>(QStringLiteral("Cem"), QStringLiteral("Cem_41"), landscape);
        for (NamedPhone *phone : phones()) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(phone->c(), server.origin(), QStringLiteral("friends"),
                                                                        phone->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return phone->c().screen() == Screen::FRIENDS; }));
            // The players go by their short names, not their usernames.
            phone->c().set_display_name_for_test(phone->nickname);
            phone->lobby().display_name = phone->nickname;
            ASSERT_TRUE(until([&] { return !code_of(*phone).isEmpty(); }));
        }
        for (NamedPhone *other : {bora.get(), cem.get()}) {
            ana->lobby().social_action(QStringLiteral("request"), code_of(*other));
            ASSERT_TRUE(until([&] { return !other->lobby().social_view.value("requests").toList().isEmpty(); }));
            other->lobby().social_action(QStringLiteral("accept"), code_of(*ana));
            ASSERT_TRUE(until([&] { return friend_row(*ana, code_of(*other)).value("online").toBool(); }));
        }
    }
    static void landscape(MainController &c) { c.resize(1280, 720); }
    QList<NamedPhone *> phones() const { return {ana.get(), bora.get(), cem.get()}; }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::frames_until([&] {
            for (NamedPhone *phone : phones()) phone->loop.run_frame();
        }, done, limit_ms);
    }
    static QString code_of(const NamedPhone &phone) { return phone.lobby().social_view.value("code").toString(); }
    static QVariantMap friend_row(const NamedPhone &phone, const QString &account) {
        for (const QVariant &row : phone.lobby().social_view.value("friends").toList()) {
            if (row.toMap().value("account") == account) return row.toMap();
        }
        return {};
    }
    // The texts of the named labels on Ana's page as it is now, sorted.
    QStringList ana_texts(const QString &name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        if (!ana->c().pages().page()) return texts;
        for (QLabel *label : ana->c().pages().page()->findChildren<QLabel *>(name)) texts.append(label->text());
        texts.sort();
        return texts;
    }
    QList<QPushButton *> ana_invites() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *page = ana->c().pages().page();
        return page ? page->findChildren<QPushButton *>("PartyInvite") : QList<QPushButton *>{};
    }
    static QVariantList invitations(const NamedPhone &phone) { return phone.lobby().social_view.value("party_invites").toList(); }
    static bool invited(const NamedPhone &phone) { return !invitations(phone).isEmpty(); }

    ServerProcess server;
    std::unique_ptr<NamedPhone> ana;
    std::unique_ptr<NamedPhone> bora;
    std::unique_ptr<NamedPhone> cem;
};

TEST_F(PartyFriendsRoadTest, TheOpenPageFollowsWhoIsOnlineAndInvitesOnlyFriendsOutsideTheParty) {
    const QString bora_code = code_of(*bora);
    PartyClient *party = ana->c().party_client();
    ASSERT_TRUE(party->action(QStringLiteral("create"), {{QStringLiteral("skin"), QStringLiteral("plain")}}));
    ASSERT_TRUE(until([&] { return party->grouped(); }));
    ana->c().party_page();
    ASSERT_EQ(ana->c().screen(), Screen::PARTY);
    ASSERT_TRUE(until([&] { return ana_texts("PartyFriendName") == QStringList{"Bora", "Cem"}; }));
    EXPECT_EQ(ana_invites().size(), 2);

    // Bora's phone goes while Ana's page is open: the page, whose social view is asked for again every few
    // seconds while it shows, comes to list Cem only.
    const QString key_file = bora->folder.filePath("device.key");
    bora->controller.reset();
    ASSERT_TRUE(until([&] { return ana_texts("PartyFriendName") == QStringList{"Cem"}; }, REFRESHED_MS))
        << "the page kept an offline friend";
    EXPECT_FALSE(friend_row(*ana, bora_code).value("online").toBool());
    EXPECT_TRUE(friend_row(*ana, code_of(*cem)).value("online").toBool());
    EXPECT_EQ(ana_invites().size(), 1);

    // The same device starts again and comes online: the page, still open, lists Bora again.
    bora->controller = kovrat::testing::start_controller(bora->market, bora->loop, key_file, landscape);
    bora->controller->set_server_url(server.origin());
    bora->c().online_from_menu(QStringLiteral("friends"));
    ASSERT_TRUE(until([&] { return bora->c().existing_road() && bora->lobby().available() && !code_of(*bora).isEmpty(); }));
    bora->lobby().display_name = bora->nickname;
    ASSERT_EQ(ana->c().screen(), Screen::PARTY);
    ASSERT_TRUE(until([&] { return ana_texts("PartyFriendName") == QStringList{"Bora", "Cem"}; }, REFRESHED_MS))
        << "a friend who came online shows only when the page is opened again";
    EXPECT_TRUE(friend_row(*ana, bora_code).value("online").toBool());
    EXPECT_EQ(ana_invites().size(), 2);

    // Invited and in: the roster holds Bora, who is still listed among the online friends but offered no
    // invitation; Cem, outside, keeps his.
    ASSERT_TRUE(party->action(QStringLiteral("invite"), {{QStringLiteral("target"), bora_code}}));
    ASSERT_TRUE(until([&] { return invited(*bora); }));
    const QString token = invitations(*bora).first().toMap().value("token").toString();
    ASSERT_TRUE(bora->c().party_client()->action(QStringLiteral("accept"),
                                                 {{QStringLiteral("token"), token}, {QStringLiteral("skin"), QStringLiteral("plain")}}));
    ASSERT_TRUE(until([&] { return ana_texts("PartyMemberName").size() == 2 && ana_invites().size() == 1; }))
        << "a member is offered an invitation into the party it is in";
    EXPECT_EQ(ana_texts("PartyFriendName"), (QStringList{"Bora", "Cem"})) << "both friends are online";
    EXPECT_TRUE(friend_row(*ana, bora_code).value("online").toBool());
    QPushButton *invite = ana_invites().first();
    EXPECT_TRUE(invite->isEnabled());
    invite->click();
    ASSERT_TRUE(until([&] { return invited(*cem); })) << "the button left is Cem's";

    // Asked all the same (by a page drawn before Bora joined), the server refuses to invite a member: it
    // names Bora's account, whose device is in the party.
    QStringList refusals;
    QObject::connect(party, &PartyClient::failed, [&](const QString &text) { refusals.append(text); });
    ASSERT_TRUE(party->action(QStringLiteral("invite"), {{QStringLiteral("target"), bora_code}}));
    ASSERT_TRUE(until([&] { return !refusals.isEmpty(); }));
    EXPECT_EQ(refusals, QStringList{QStringLiteral("Zaten bir gruptasın.")});
    // Bora's view, asked for after the refusal, holds no invitation.
    QSignalSpy viewed(&bora->lobby(), &DedicatedLobbyService::social_changed);
    bora->lobby().social_action(QStringLiteral("get"));
    ASSERT_TRUE(until([&] { return !viewed.isEmpty(); }));
    EXPECT_FALSE(invited(*bora)) << "no invitation for a member";
}

}  // namespace
}  // namespace kovrat
