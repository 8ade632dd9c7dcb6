/*
 * Drives the quick match page and its lobby kit through a real client and transport, with server
 * messages injected as if they had just arrived. Set-up opens a welcomed connection, binds the
 * client to it and builds a 1v1 page; a test then injects a queue message, refreshes the page from
 * the client and reads the widgets. The client keeps its state between messages, so the order of
 * steps within a test matters. Redraws may leave old widgets waiting for deletion, and these have
 * to be flushed before widgets are counted or looked up again.
 */
#include "pages/quick_match_page.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_transport.h"
#include "pages/page_parts.h"
#include "pages/queue_lobby.h"
#include "protocol/dedicated_wire.h"
#include "services/quick_match_client.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

// The quick match lobby and the queue lobby kit it shares with the ranked page, drawn from a real quick match
// client fed by a scripted server socket.

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");

// Builds a queue message whose defaults fit its phase: an offer gets an id, 15000 ms and a total
// of four, and an idle state has size 0 where the others have 2. The changes are applied last and
// override any default, as the cooldown case does.
QVariantMap queue(const QString &phase, QVariantMap changes = {}) {
    const bool offer = phase == u"offer";
    QVariantMap state{{"type", "queue"}, {"schema", 1}, {"phase", phase}, {"size", phase == u"idle" ? 0 : 2},
                      {"remaining_ms", offer ? 15000 : 0}, {"wait_ms", 0}, {"accepted_count", 0},
                      {"total", offer ? 4 : 0}, {"cooldown_ms", 0}, {"accepted", false},
                      {"offer", offer ? QStringLiteral("00112233445566778899aabbccddeeff") : QString()}, {"reason", ""}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) state.insert(it.key(), it.value());
    return state;
}

// The account is n in hexadecimal, padded with zeros to 32 digits. The same n gives the same
// account, so a test can call this again to get the id it expects.
QVariantMap person(int n, bool online) {
    return {{"account", QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'))}, {"name", QStringLiteral("Arkadas_%1").arg(n)},
            {"online", online}};
}

// Searches all QObjects and not just widgets, so named objects of other kinds are found as well.
// Objects without a name are left out.
QStringList names_under(QWidget *root) {
    QStringList names;
    for (QObject *child : root->findChildren<QObject *>()) {
        if (!child->objectName().isEmpty()) names.append(child->objectName());
    }
    return names;
}

// The transport is declared before the client bound to it and so outlives it. The widgets are
// deleted in TearDown, while the client, the market and the kit are still alive.
class QueuePagesTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal assertion inside a helper returns from that helper alone. This wrapper makes
        // set-up stop here as well, before the client is bound to a connection that did not open.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"quick_match", true}}));
        client.bind(&transport);
        ASSERT_TRUE(client.available());
        build(1);
    }
    // May be called again within a test to open the lobby with another size. It deletes the
    // earlier root and replaces page, so widget pointers taken before the call must be looked up
    // again.
    void build(int size, bool in_party = false) {
        delete frame.root;
        frame = kit.frame("EŞLEŞME LOBİSİ", QString(), [] {}, true);
        frame.root->resize(1280, 720);
        page = new QuickMatchPage(kit, frame, market, {QStringLiteral("Ana"), QStringLiteral("nova"), QString()}, size, in_party);
    }
    void TearDown() override { delete frame.root; }
    // Raises the transport's own signal in the server's name, so the client handles the message
    // without it passing through the scripted socket.
    void arrive(const QVariantMap &message) { emit transport.packet_received("@server", message); }
    // Frees what a redraw gave up, so that lookups see only the page as it stands.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Slots given up by a redraw would still be found and counted, hence the flush first.
    int invite_slots() const {
        settle();
        return int(frame.root->findChildren<QPushButton *>("QueueInviteSlot").size());
    }

    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    QuickMatchClient client;
    RemoteMarket market;
    PageKit kit;
    PageKit::Frame frame;
    QuickMatchPage *page = nullptr;
};

TEST_F(QueuePagesTest, ThePageCarriesTheLobbyKitByName) {
    const QStringList tree = names_under(frame.root);
    for (const char *name : {"QueueBench", "QueuePlayerBanner", "QueueFriends", "ModeLobbyDialog", "SearchLobbyDialog",
                             "GroupLobbyDialog", "PlayerSearchResults", "Body", "QueueSearchPlayers", "QueueInviteGroup",
                             "QueueChangeMode", "QuickMatchMode", "QuickMode1", "QuickMode2", "QuickMode3",
                             "QuickMatchStatus", "QuickMatchSearch", "QuickMatchCancel", "MatchLobbyFormat"}) {
        EXPECT_TRUE(tree.contains(QString::fromLatin1(name))) << name;
    }
    // The dialogs belong to the page root, start hidden and open from their tools.
    for (const char *name : {"ModeLobbyDialog", "SearchLobbyDialog", "GroupLobbyDialog"}) {
        // The root is not shown in this test, so the checks use isHidden(), which tells whether a
        // dialog itself was hidden or opened, whatever the state of its parents.
        auto *dialog = frame.root->findChild<QWidget *>(name);
        ASSERT_TRUE(dialog) << name;
        EXPECT_EQ(dialog->parentWidget(), frame.root) << name;
        EXPECT_TRUE(dialog->isHidden()) << name;
    }
    frame.root->findChild<QPushButton *>("QueueChangeMode")->click();
    EXPECT_FALSE(page->mode_dialog()->isHidden());
    EXPECT_EQ(page->mode_dialog()->size(), QSize(630, 255));
    auto *banner = frame.root->findChild<QWidget *>("QueuePlayerBanner");
    EXPECT_EQ(banner->findChild<QLabel *>("RosterStatus")->text(), "SEN");
    EXPECT_TRUE(banner->findChild<QLabel *>("RosterTeam")->isHidden());
    EXPECT_EQ(frame.root->findChild<QLabel *>("MatchLobbyFormat")->text(), "1v1");
}

// The search button, the cancel button and the mode cards by the client's situation.
TEST_F(QueuePagesTest, ControlsFollowTheQueueState) {
    // One row of the table: reach brings the client into the situation, and the remaining fields
    // say what the page must show after a refresh.
    struct Case {
        const char *what;
        std::function<void()> reach;
        bool party;
        const char *search_text;
        bool search_on;
        bool cancel_shown;
        bool cancel_on;
        bool cards_on;
    };
    // The rows share one client and one page, so each starts from the state the last one left;
    // moving a row changes what it tests. A cooldown blocks the search but not the choice of mode,
    // while a party blocks the cards and turns the search button into the way back to the group.
    // Cancelling is disabled just while a request is in flight; in the idle rows the button is
    // enabled but hidden.
    const Case cases[] = {
        {"idle", [] {}, false, "MAÇ BUL  ›", true, false, true, true},
        {"idle in a party", [] {}, true, "GRUBA DÖN  ›", true, false, true, false},
        {"cooldown", [this] { arrive(queue("idle", {{"cooldown_ms", 5000}})); }, false, "MAÇ BUL  ›", false, false, true, true},
        {"request in flight", [this] { ASSERT_TRUE(client.join(2, "Ana", "plain")); }, false, "MAÇ BUL  ›", false, true, false, false},
        {"searching", [this] { arrive(queue("searching")); }, false, "MAÇ BUL  ›", false, true, true, false},
        {"offer", [this] { arrive(queue("offer")); }, false, "MAÇ BUL  ›", false, true, true, false},
        {"matched", [this] { arrive(queue("matched")); }, false, "MAÇ BUL  ›", false, false, true, false},
    };
    for (const Case &c : cases) {
        c.reach();
        page->refresh(client, c.party);
        EXPECT_EQ(page->search_button()->text(), QString::fromUtf8(c.search_text)) << c.what;
        EXPECT_EQ(page->search_button()->isEnabled(), c.search_on) << c.what;
        EXPECT_EQ(!page->cancel_button()->isHidden(), c.cancel_shown) << c.what;
        EXPECT_EQ(page->cancel_button()->isEnabled(), c.cancel_on) << c.what;
        for (int size : {1, 2, 3}) EXPECT_EQ(page->mode_card(size)->isEnabled(), c.cards_on) << c.what << size;
        // The label is compared with the client's own description, so the page must not word the
        // state itself.
        EXPECT_EQ(page->status_label()->text(), client.description()) << c.what;
    }
    // Leaves the matched state first, so that the new button text can come from the lost
    // connection alone.
    arrive(queue("idle"));
    transport.disconnect_server();
    page->refresh(client, false);
    EXPECT_EQ(page->search_button()->text(), "YENİDEN BAĞLAN  ›") << "no connection";
    EXPECT_TRUE(page->search_button()->isEnabled());
}

TEST_F(QueuePagesTest, AModeCardChoosesTheSizeOnlyOutsideASearchOrAParty) {
    QSignalSpy chosen(page, &QuickMatchPage::size_chosen);
    frame.root->findChild<QPushButton *>("QueueChangeMode")->click();
    page->mode_card(3)->click();
    ASSERT_EQ(chosen.size(), 1);
    // takeFirst() also empties the spy, so the later isEmpty() check covers just the presses that
    // must be ignored.
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 3);
    EXPECT_EQ(page->size(), 3);
    EXPECT_EQ(page->size_list()->currentData().toInt(), 3);
    // The player fills one place of the team, so size 3 leaves two slots to invite to.
    EXPECT_EQ(invite_slots(), 2);
    EXPECT_EQ(frame.root->findChild<QLabel *>("MatchLobbyFormat")->text(), "3v3");
    EXPECT_TRUE(page->mode_dialog()->isHidden()) << "a choice closes the dialog";
    EXPECT_TRUE(page->mode_card(3)->isChecked());
    EXPECT_FALSE(page->mode_card(1)->isChecked());

    // While searching (cards disabled, but a press that gets through anyway) and in a party, nothing changes.
    arrive(queue("searching"));
    page->refresh(client, false);
    // click() does nothing on a disabled button. Enabling the card by hand lets the press reach
    // the page's handler, which has to refuse it on its own.
    page->mode_card(2)->setEnabled(true);
    page->mode_card(2)->click();
    arrive(queue("idle"));
    // Back to idle, but in a party: the refusal must now come from the party flag, as no search is
    // running.
    page->refresh(client, true);
    page->mode_card(1)->setEnabled(true);
    page->mode_card(1)->click();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(page->size(), 3);
    // Pressing a checkable card can move the check mark before the handler refuses the choice, so
    // the marks have to be back on size 3 as well.
    EXPECT_TRUE(page->mode_card(3)->isChecked());
    EXPECT_FALSE(page->mode_card(2)->isChecked());
    EXPECT_FALSE(page->mode_card(1)->isChecked());

    QSignalSpy searched(page, &QuickMatchPage::search_requested);
    // The page is still in the party state of the last refresh, and the button still emits its
    // request with the size kept from before.
    page->search_button()->click();
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched.first().at(0).toInt(), 3) << "the search asks for the chosen size";
}

TEST_F(QueuePagesTest, ALobbyOpenedDuringA2v2SearchShowsOneInviteSlot) {
    build(2);
    EXPECT_EQ(page->size(), 2);
    EXPECT_EQ(invite_slots(), 1);
    EXPECT_TRUE(page->mode_card(2)->isChecked());
    build(3);
    EXPECT_EQ(invite_slots(), 2);
    auto *slot = frame.root->findChild<QPushButton *>("QueueInviteSlot");
    slot->click();
    EXPECT_FALSE(frame.root->findChild<QWidget *>("GroupLobbyDialog")->isHidden()) << "a slot opens the group dialog";
}

TEST_F(QueuePagesTest, OnlineFriendsAreTheFirstFourInTheViewsOrder) {
    QueueLobby *lobby = page->lobby();
    EXPECT_TRUE(lobby->friend_names().isEmpty());
    EXPECT_TRUE(frame.root->findChild<QLabel *>("QueueFriendsEmpty"));
    // Person 2 is offline and is skipped without using up a place: of the seven online friends,
    // the first four are 1, 3, 4 and 5.
    QVariantList friends{person(1, true), person(2, false)};
    for (int n = 3; n <= 8; ++n) friends.append(person(n, true));
    lobby->render_friends({{"friends", friends}});
    settle();
    EXPECT_EQ(lobby->friend_names(), QStringList({"Arkadas_1", "Arkadas_3", "Arkadas_4", "Arkadas_5"}));
    EXPECT_FALSE(frame.root->findChild<QLabel *>("QueueFriendsEmpty"));
    QSignalSpy cards(lobby, &QueueLobby::card_requested);
    // Index 1 is the second card shown, not the second friend in the data, so it belongs to person
    // 3.
    frame.root->findChildren<QPushButton *>("QueueFriend").value(1)->click();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first().at(0).toString(), person(3, true).value("account").toString());
    EXPECT_EQ(cards.first().at(1).toString(), "Arkadas_3");
    // A list holding just offline friends must look the same as an empty one, with the notice back
    // in place.
    lobby->render_friends({{"friends", QVariantList{person(2, false)}}});
    settle();
    EXPECT_TRUE(lobby->friend_names().isEmpty());
    EXPECT_TRUE(frame.root->findChild<QLabel *>("QueueFriendsEmpty"));
}

TEST_F(QueuePagesTest, ThePlayerSearchSendsOnlyAValidUsernameAndListsTheAnswer) {
    QueueLobby *lobby = page->lobby();
    QSignalSpy searched(lobby, &QueueLobby::search_requested);
    auto *field = frame.root->findChild<QLineEdit *>("PlayerSearchName");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->maxLength(), 20);
    auto *go = frame.root->findChild<QPushButton *>("PlayerSearchButton");
    // Each entry breaks the name rule differently: nothing typed, too short, a space, a hyphen and
    // a letter outside ASCII. None of them may reach the signal.
    for (const char *bad : {"", "ab", "bad name", "ad-soyad", "şeker"}) {
        field->setText(QString::fromUtf8(bad));
        go->click();
    }
    EXPECT_TRUE(searched.isEmpty());
    field->setText("  Bora_10 ");
    emit field->returnPressed();
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched.first().at(0).toString(), "Bora_10");

    // The first result has the friend's account but another name, so the "already a friend" mark
    // can come only from comparing accounts.
    const QString friend_account = person(1, true).value("account").toString();
    lobby->render_search({QVariantMap{{"account", friend_account}, {"username", "<b>Bir</b>"}},
                          QVariantMap{{"account", person(2, true).value("account")}, {"username", "Iki"}}},
                         {{"friends", QVariantList{person(1, true)}}});
    const auto adds = frame.root->findChildren<QPushButton *>("PlayerSearchAdd");
    ASSERT_EQ(adds.size(), 2);
    EXPECT_EQ(adds[0]->text(), "ARKADAŞIN");
    EXPECT_FALSE(adds[0]->isEnabled());
    EXPECT_TRUE(adds[1]->isEnabled());
    // The entry field and the result label share this object name; the type given to findChild
    // picks the label.
    auto *name = frame.root->findChild<QLabel *>("PlayerSearchName");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    // An empty answer must clear the earlier results instead of leaving them on screen.
    lobby->render_search({}, {});
    settle();
    EXPECT_TRUE(frame.root->findChildren<QPushButton *>("PlayerSearchAdd").isEmpty());
}

// When an offer comes up, open pop-ups close: a dialog is hidden, a confirmation takes its cancel path.
TEST_F(QueuePagesTest, DismissingPopupsHidesDialogsAndCancelsConfirmations) {
    frame.root->show();
    frame.root->findChild<QPushButton *>("QueueChangeMode")->click();
    bool cancelled = false;
    bool confirmed = false;
    // Each callback sets its own flag, so the checks below can tell that dismissing ran the cancel
    // path and did not merely remove the question.
    QWidget *confirm = PageParts::confirm(frame.root, "Oyuncuyu engelle", "Emin misin?", "Engelle", "Vazgeç",
                                          [&] { confirmed = true; }, [&] { cancelled = true; });
    ASSERT_TRUE(confirm);
    QueueLobby::dismiss_popups(frame.root);
    EXPECT_TRUE(page->mode_dialog()->isHidden());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(PageParts::has_confirmation(frame.root));
    EXPECT_FALSE(frame.root->isHidden()) << "the page itself stays";
}

}  // namespace
