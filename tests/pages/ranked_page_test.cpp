/*
 * Drives the ranked page from server messages through to its widgets. The fixture opens a fake
 * connection, binds a client to it and builds the page in a kit frame. A message handed to
 * arrive() changes the client alone; the page shows it after the next refresh(), so the tests call
 * the two in that order. Expected texts are the Turkish strings the player reads.
 */
#include "pages/ranked_page.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "services/ranked_client.h"
#include "core/catalog/remote_market.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

// Placements count down from five and stop at zero: 3 games leave 2, 7 games leave 0 rather than
// -2. Tier and division stay invalid variants unless given, as for a player still in placement.
QVariantMap standing(qint64 games, qint64 marks, QVariant tier = {}, QVariant division = {}) {
    return {{"size", 1},         {"season", "2027-01"}, {"marks", marks}, {"games", games}, {"wins", 1},
            {"placements_left", std::max<qint64>(5 - games, 0)}, {"tier", tier}, {"division", division}};
}

class RankedPageTest : public ::testing::Test {
public:
    // The transport must be welcomed with ranked_available before the client is bound to it. A
    // fatal failure in the helper ends SetUp here, and the test body is then skipped, so page is
    // not used while null.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, QString(32, QLatin1Char('a')), {{"ranked_available", true}}));
        client.bind(&transport);
        frame = kit.frame("DERECELİ LOBİSİ", QString());
        page = new RankedPage(kit, frame, market, {}, true);
    }
    // Emits the transport's own signal, so a message reaches the client without passing through
    // the fake socket.
    void arrive(const QVariantMap &message) { emit transport.packet_received("@server", message); }

    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    // Declared before the client that is bound to it, so it is destroyed after that client.
    DedicatedTransport transport;
    RankedClient client;
    RemoteMarket market;
    PageKit kit;
    PageKit::Frame frame;
    RankedPage *page = nullptr;
};

TEST_F(RankedPageTest, StandingTextAndTheSearchButton) {
    page->refresh(client, false);
    EXPECT_EQ(page->standing_label()->text(), "Lig kaydın yükleniyor…");
    EXPECT_FALSE(page->search_button()->isEnabled()) << "no standing known yet";
    struct Case {
        QVariantMap standing;
        const char *progress;
        const char *title;
    };
    // The two top-tier rows fix where its count starts: 84 marks show 0 and 90 show 90 - 84 = 6.
    // The Bronz row shows 2 of 3 for 17 marks.
    const Case cases[] = {
        {standing(3, 9), "2 yerleştirme maçı kaldı", "YERLEŞTİRME  3 / 5"},
        {standing(7, 17, "Bronz", "II"), "2 / 3 işaret", "BRONZ II"},
        {standing(7, 90, "Ustalık"), "6 ustalık işareti", "USTALIK"},
        {standing(7, 84, "Ustalık"), "0 ustalık işareti", "USTALIK"},
    };
    for (const Case &c : cases) {
        arrive({{"type", "ranked_state"}, {"state", "idle"}, {"standing", c.standing}});
        page->refresh(client, false);
        const QStringList lines = page->standing_label()->text().split(u'\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "2027-01 SEZONU");
        EXPECT_EQ(lines[2], QString::fromUtf8(c.progress));
        EXPECT_EQ(page->tier_label()->text(), QString::fromUtf8(c.title));
        EXPECT_TRUE(page->search_button()->isEnabled());
    }
    page->refresh(client, true);
    EXPECT_FALSE(page->search_button()->isEnabled()) << "in a party";
    // This message carries a code and no standing; its note replaces the three lines shown before.
    arrive({{"type", "ranked_state"}, {"state", "idle"}, {"code", "RANKED_CLOSED"}});
    page->refresh(client, false);
    EXPECT_EQ(page->standing_label()->text(), "Dereceli maçlar şu anda açık değil.") << "the client's note wins";
    ASSERT_TRUE(client.join(1, "", ""));
    arrive({{"type", "ranked_state"}, {"state", "searching"}, {"wait_ms", 0}});
    page->refresh(client, false);
    EXPECT_FALSE(page->search_button()->isEnabled()) << "a search runs";
    // standing_text() is static and reads the client directly, so the unbound case needs no
    // refresh.
    client.bind(nullptr);
    EXPECT_EQ(RankedPage::standing_text(client), "Dereceli maçlar bu test sunucusunda henüz açık değil.");
}

// The ranked lobby shares the queue lobby: the own card alone on the bench, the crest drawn, the way to the
// unranked queues inside the mode dialog.
TEST_F(RankedPageTest, TheLobbyKitAndTheCrest) {
    QStringList names;
    for (QObject *child : frame.root->findChildren<QObject *>()) names << child->objectName();
    for (const char *name : {"QueueBench", "QueuePlayerBanner", "QueueFriends", "ModeLobbyDialog", "SearchLobbyDialog",
                             "GroupLobbyDialog", "QueueSearchPlayers", "QueueInviteGroup", "QueueChangeMode", "RankedTier",
                             "RankedStanding", "RankedSearch", "RankedCrest"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    }
    EXPECT_FALSE(names.contains("QueueInviteSlot")) << "ranked is played alone";
    EXPECT_FALSE(names.contains("RankedRetry")) << "ranked is served here";
    auto *modes = page->mode_dialog();
    auto *unranked = frame.root->findChild<QPushButton *>("RankedUnranked");
    ASSERT_TRUE(unranked);
    EXPECT_TRUE(modes->isAncestorOf(unranked));
    QSignalSpy asked(page, &RankedPage::unranked_requested);
    // The unranked button sits inside the mode dialog, so the dialog is opened first. Choosing it
    // must both emit the request once and close the dialog.
    frame.root->findChild<QPushButton *>("QueueChangeMode")->click();
    unranked->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(modes->isHidden());
    const QImage crest = frame.root->findChild<QLabel *>("RankedCrest")->pixmap().toImage();
    EXPECT_GT(qAlpha(crest.pixel(34, 34)), 0) << "the crest is drawn";
}

}  // namespace
