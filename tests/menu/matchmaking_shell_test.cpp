/*
 * Checks the matchmaking overlays by feeding server messages into a real QuickMatchClient and
 * asking the shell to redraw from it. arrive hands a queue message to the transport's signal, the
 * client bound to that transport takes it up, and refresh then decides from the client, the page
 * name and the playing flag which piece is shown. The tests call refresh after a message or a
 * clock step before they read the widgets. Time comes from a manual clock, so countdowns move only
 * when a test advances it.
 */
#include "menu/match_found.h"
#include "menu/match_search.h"
#include "menu/matchmaking_shell.h"
#include "menu/ready_ring.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "kit/ui/ui_motion.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "services/quick_match_client.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

// The matchmaking overlays as the controller drives them: which piece shows for each page and queue situation,
// their texts and buttons, and the offer announced once per id.

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString OFFER = QStringLiteral("00112233445566778899aabbccddeeff");

QVariantMap queue(const QString &phase, QVariantMap changes = {}) {
    const bool offer = phase == u"offer";
    QVariantMap state{{"type", "queue"}, {"schema", 1}, {"phase", phase},
                      {"size", phase == u"idle" ? 0 : 2}, {"remaining_ms", offer ? 15000 : 0}, {"wait_ms", 0},
                      {"accepted_count", 0}, {"total", offer ? 4 : 0}, {"cooldown_ms", 0}, {"accepted", false},
                      {"offer", offer ? OFFER : QString()}, {"reason", ""}};
    // insert replaces a default of the same key, so a test names only what differs. The size and
    // total defaults do not follow each other: a size of 3 alone would leave an offer's total at
    // 4, so the 3v3 offers pass a total of 6 as well.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) state.insert(it.key(), it.value());
    return state;
}

// The members are public because the set-up functions in the table below reach them through a
// MatchmakingShellTest reference. A TEST_F body belongs to a derived class, which may not use
// protected members of a base object that way.
class MatchmakingShellTest : public ::testing::Test {
public:
    void SetUp() override {
        UiMotion::reduced = true;
        window.resize(1280, 720);
        shell = new MatchmakingShell(&window);
        shell->setGeometry(window.rect());
        // A failed ASSERT inside a helper only leaves the helper; the wrapper stops SetUp as well.
        // The session is opened with quick_match set before the client is bound to it.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"quick_match", true}}));
        client.bind(&transport);
        ASSERT_TRUE(client.available());
    }
    void TearDown() override { UiMotion::reduced = false; }
    // Emits the transport's signal directly, so a message does not have to pass through the fake
    // socket.
    void arrive(const QVariantMap &message) { emit transport.packet_received("@server", message); }
    // The window is never shown, so isVisible() would be false for everything. isVisibleTo tells
    // whether the piece would show if the window did.
    bool shown(QWidget *piece) { return piece->isVisibleTo(&window); }

    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    QuickMatchClient client;
    QWidget window;
    MatchmakingShell *shell = nullptr;
};

TEST_F(MatchmakingShellTest, WhichPieceShowsByPageAndSituation) {
    using Setup = std::function<void(MatchmakingShellTest &)>;
    const Setup idle = [](MatchmakingShellTest &) {};
    const Setup starting = [](MatchmakingShellTest &t) { t.client.join(2, "Oyuncu", "plain"); };
    const Setup searching = [](MatchmakingShellTest &t) {
        t.client.join(2, "Oyuncu", "plain");
        t.arrive(queue("searching"));
    };
    const Setup offer = [](MatchmakingShellTest &t) {
        t.client.join(2, "Oyuncu", "plain");
        t.arrive(queue("offer"));
    };
    const Setup cancelling = [](MatchmakingShellTest &t) {
        t.client.join(2, "Oyuncu", "plain");
        t.arrive(queue("searching"));
        // The server has not answered the cancel yet, so the queue page still shows the search,
        // now with its cancelling title.
        t.client.cancel();
    };
    const Setup declining = [](MatchmakingShellTest &t) {
        t.client.join(2, "Oyuncu", "plain");
        t.arrive(queue("offer"));
        t.client.cancel();
    };
    const Setup matched = [](MatchmakingShellTest &t) {
        t.client.join(2, "Oyuncu", "plain");
        t.arrive(queue("matched"));
    };
    // On the queue pages the search or the offer fills the page and the bar stays away; at home
    // the bar stands in, and an offer is the one situation that shows two pieces there. The match
    // intro, the game, the result page and the playing flag hide all of them.
    const struct {
        const char *name;
        Setup setup;
        const char *screen;
        bool playing;
        bool search, found, bar;
        const char *title;
    } cases[] = {
        {"idle on the queue page", idle, "quick-match", false, false, false, false, ""},
        {"idle at home", idle, "menu", false, false, false, false, ""},
        {"starting on the queue page", starting, "quick-match", false, true, false, false, "ARAMA BAŞLATILIYOR"},
        {"starting at home", starting, "menu", false, false, false, true, ""},
        {"searching on the ranked page", searching, "ranked", false, true, false, false, "MAÇ ARANIYOR"},
        {"searching at home", searching, "menu", false, false, false, true, ""},
        {"offer on the queue page", offer, "quick-match", false, false, true, false, ""},
        {"offer at home", offer, "menu", false, false, true, true, ""},
        {"cancelling on the queue page", cancelling, "quick-match", false, true, false, false, "ARAMA İPTAL EDİLİYOR"},
        {"cancelling at home", cancelling, "menu", false, false, false, true, ""},
        {"declining on the queue page", declining, "quick-match", false, true, false, false, "ARAMA İPTAL EDİLİYOR"},
        {"matched on the queue page", matched, "quick-match", false, true, false, false, "MAÇ HAZIRLANIYOR"},
        {"matched at home", matched, "menu", false, false, false, true, ""},
        {"matched on the match intro", matched, "match-intro", false, false, false, false, ""},
        {"offer in the game", offer, "game", false, false, false, false, ""},
        {"offer on the result page", offer, "match-result", false, false, false, false, ""},
        {"offer while playing", offer, "menu", true, false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unbinding first gives a client without the queue state of the previous case; join would
        // otherwise start from it.
        client.bind(nullptr);
        client.bind(&transport);
        c.setup(*this);
        const bool bar = shell->refresh(client, c.screen, c.playing);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(shown(shell->search), c.search);
        EXPECT_EQ(shown(shell->found), c.found);
        EXPECT_EQ(shown(shell->bar), c.bar);
        if (c.search) {
            EXPECT_EQ(shell->search->title->text(), QString::fromUtf8(c.title));
        }
        // Touches reach the page wherever no piece shows.
        EXPECT_EQ(shell->isHidden(), !c.search && !c.found && !c.bar);
    }
}

TEST_F(MatchmakingShellTest, TheBarCarriesTheFirstLineAndItsCancelRule) {
    client.join(2, "Oyuncu", "plain");
    arrive(queue("searching"));
    ASSERT_TRUE(shell->refresh(client, "menu", false));
    EXPECT_EQ(shell->caption->toolTip(), QStringLiteral("Oyuncular aranıyor · 2v2"));
    EXPECT_TRUE(shell->cancel_button->isEnabled());
    QSignalSpy cancelled(shell, &MatchmakingShell::cancelled), returned(shell, &MatchmakingShell::returned);
    shell->cancel_button->click();
    shell->return_button->click();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(returned.size(), 1);
    arrive(queue("matched"));
    ASSERT_TRUE(shell->refresh(client, "menu", false));
    EXPECT_FALSE(shell->cancel_button->isEnabled()) << "waiting for the room";
    const QRect bar = shell->bar->geometry();
    EXPECT_EQ(bar.height(), MatchmakingShell::BAR_HEIGHT);
    EXPECT_EQ(bar.left(), 24);
    // bottom() is the last row inside the rectangle, so + 1 gives the edge: 708, which leaves 12
    // below the bar in a window 720 high.
    EXPECT_EQ(bar.bottom() + 1, 720 - 12);
}

TEST_F(MatchmakingShellTest, ReservedHeightFollowsTheBottomInset) {
    // Both results are the bottom inset plus 76: 30 + 76 = 106 and 12 + 76 = 88. The client is
    // idle, so the height is set even when no bar shows.
    for (const auto &[inset, reserved] : {std::pair{30.0, 106}, {12.0, 88}}) {
        shell->insets = QMarginsF(12, 12, 12, inset);
        shell->refresh(client, "menu", false);
        EXPECT_EQ(shell->reserved_height, reserved) << inset;
    }
}

TEST_F(MatchmakingShellTest, SearchClocksAndTheMatchedButtons) {
    client.join(2, "Oyuncu", "plain");
    // Remaining time is rounded up to whole seconds: 29001 ms reads 30, not 29, so the display
    // does not reach 0 early.
    arrive(queue("penalty", {{"remaining_ms", 29001}}));
    shell->refresh(client, "quick-match", false);
    EXPECT_EQ(shell->search->title->text(), QStringLiteral("ARAMA BEKLEMEDE"));
    EXPECT_EQ(shell->search->elapsed->text(), QStringLiteral("30 sn"));
    arrive(queue("searching", {{"wait_ms", 75000}}));
    clock.advance(0);
    shell->refresh(client, "quick-match", false);
    EXPECT_EQ(shell->search->mode_caption->text(), QStringLiteral("EŞLEŞME  ·  2v2"));
    arrive(queue("matched"));
    shell->refresh(client, "quick-match", false);
    EXPECT_FALSE(shell->search->actions->isVisibleTo(shell->search)) << "no buttons while the match is prepared";
    EXPECT_FALSE(shell->search->elapsed->isVisibleTo(shell->search));
}

TEST_F(MatchmakingShellTest, AnOfferIsAnnouncedOnceAndItsButtonsFollowTheClock) {
    QSignalSpy appeared(shell, &MatchmakingShell::appeared);
    client.join(3, "Oyuncu", "plain");
    arrive(queue("offer", {{"size", 3}, {"total", 6}, {"remaining_ms", 1200}}));
    shell->refresh(client, "menu", false);
    shell->refresh(client, "menu", false);
    EXPECT_EQ(appeared.size(), 1) << "one announcement per offer";
    EXPECT_EQ(shell->found->ring->total, 6) << "a 3v3 offer shows six slots";
    EXPECT_EQ(shell->found->count_label->text(), QStringLiteral("0 / 6 OYUNCU HAZIR"));
    EXPECT_EQ(shell->found->timer_label->text(), QStringLiteral("Kalan süre  2 sn"));
    EXPECT_TRUE(shell->found->accept_button->isEnabled());
    // The client counts the 1200 ms down from the clock without a new message; at 0 accepting is
    // closed, while declining stays possible.
    clock.advance(1200);
    shell->refresh(client, "menu", false);
    EXPECT_FALSE(shell->found->accept_button->isEnabled()) << "the time ran out";
    EXPECT_TRUE(shell->found->decline_button->isEnabled());

    arrive(queue("offer", {{"size", 3}, {"total", 6}, {"accepted", true}, {"accepted_count", 1}}));
    // On the game page the overlay is hidden, yet its texts and ring are still brought up to date,
    // as the checks below read them.
    shell->refresh(client, "game", false);
    EXPECT_FALSE(shell->found->isVisibleTo(&window));
    EXPECT_EQ(appeared.size(), 1) << "the same id again";
    EXPECT_EQ(shell->found->accept_button->text(), QStringLiteral("KABUL EDİLDİ"));
    EXPECT_EQ(shell->found->timer_label->text(), QStringLiteral("Kabul ettin. Diğer oyuncular bekleniyor."));
    EXPECT_DOUBLE_EQ(shell->found->ring->strength(0), 1.0) << "reduced motion fills at once";
    EXPECT_DOUBLE_EQ(shell->found->ring->strength(1), 0.0);

    arrive(queue("searching"));
    shell->refresh(client, "menu", false);
    // This offer carries the same id as before, so the second announcement shows that an id is not
    // remembered for good.
    arrive(queue("offer", {{"size", 3}, {"total", 6}}));
    shell->refresh(client, "menu", false);
    EXPECT_EQ(appeared.size(), 2) << "after the overlay was hidden in between";

    QSignalSpy accepted(shell, &MatchmakingShell::accepted), declined(shell, &MatchmakingShell::declined);
    // click() does nothing on a disabled button, so this also shows that accepting is open again
    // after the new offer.
    shell->found->accept_button->click();
    shell->found->decline_button->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(declined.size(), 1);
}

}  // namespace
