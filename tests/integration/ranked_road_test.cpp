/*
 * Plays one ranked match between two full controllers on a real server process. The fixture starts
 * the server, readies both accounts and brings both controllers to the ranked page; the test then
 * drives them mostly by clicking the pages' own buttons. Results arrive over later frames, so
 * server-dependent steps wait through until(), which turns both frame loops, before widgets or
 * clients are read.
 */
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "menu/match_found.h"
#include "menu/match_search.h"
#include "menu/matchmaking_shell.h"
#include "pages/result_page.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "services/ranked_client.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/ranked_account.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The ranked road through the program: the ranked page's search, the offer overlay in its ranked form, the
// match intro and the server's match, and the result page whose league line follows the standing the match
// moved; with one queue at a time on the way.

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One player's side of the test. Members are destroyed in reverse order, so the controller goes
// first, while the loop and market it was started with still exist, and the temporary folder goes
// last.
struct Device {
    Device() {
        // The key file is made before the controller gets the same path, so token() and the
        // controller work from one device key.
        key.load_or_create(folder.filePath("device.key"));
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"));
    }
    QString token() const { return ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()); }
    QTemporaryDir folder;
    DeviceKey key;
    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
    // Needs a road to exist already; SetUp() calls online_from_menu() before anything uses this.
    RankedClient &ranked() const { return controller->existing_road()->ranked; }
    // Searches only the page shown now: the result is null when that page has no such button, so
    // look it up again after a page change.
    QPushButton *button(const char *name) const { return controller->pages().page()->findChild<QPushButton *>(name); }
};

class RankedRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The short intro and match keep the run inside the waits below: 600 ms against the
        // default 10 s, and 3 s against 20 s.
        ASSERT_TRUE(server.start({"--google-stand-in", "--queue-intro-ms", "600", "--queue-match-seconds", "3",
                                  "--ranked-offer-ms", "8000"}))
            << server.output().toStdString();
        // Ranked play counts an account linked to Google (the server's stand-in issuer) with a username.
        ASSERT_TRUE(kovrat::testing::make_ranked_ready(server.origin(), ana.token(), "Ana_lig"));
        ASSERT_TRUE(kovrat::testing::make_ranked_ready(server.origin(), bora.token(), "Bora_lig"));
        for (Device *d : {&ana, &bora}) {
            d->controller->set_server_url(server.origin());
            d->controller->online_from_menu(QStringLiteral("ranked"));
        }
        // Being on the page is not enough: the client must be available and hold a standing on
        // both devices, or the search could be clicked too early. A fatal failure here keeps the
        // test body from running.
        ASSERT_TRUE(until([&] {
            for (Device *d : {&ana, &bora}) {
                if (d->controller->screen() != Screen::RANKED || !d->controller->existing_road()->ranked.available() ||
                    d->ranked().standing().isEmpty()) {
                    return false;
                }
            }
            return true;
        })) << screen_name(ana.controller->screen()).toStdString();
    }
    // Both loops run in every wait, even when the condition concerns one device, so the other side
    // keeps answering. Returns false once limit_ms passes.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 10000) {
        return kovrat::testing::frames_until({&ana.loop, &bora.loop}, done, limit_ms);
    }

    ServerProcess server;
    Device ana;
    Device bora;
};

TEST_F(RankedRoadTest, ARankedSearchHoldsTheQueueAndItsResultShowsTheLeagueLine) {
    QPushButton *search = ana.button("RankedSearch");
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->isEnabled());
    search->click();
    ASSERT_TRUE(until([&] { return ana.ranked().phase() == u"searching"; }));
    MatchmakingShell &shell = *ana.controller->matchmaking_shell();
    EXPECT_FALSE(shell.search->isHidden()) << "the ranked page shows the search overlay";

    // One queue at a time: the quick match page and its search give way to the running ranked search.
    ana.controller->quick_match_page();
    EXPECT_EQ(ana.controller->screen(), Screen::RANKED);
    EXPECT_FALSE(ana.controller->quick_search(1));
    EXPECT_EQ(ana.controller->pages().status()->text(), QString::fromUtf8(MainController::CANCEL_SEARCH));
    // The refused quick search must leave nothing queued behind the ranked one.
    EXPECT_FALSE(ana.controller->existing_road()->queue.active());
    // Nor does an offline match start meanwhile; the bar keeps the search in view on that page.
    ana.controller->bot_selection_page();
    EXPECT_FALSE(shell.bar->isHidden());
    ana.button("StartBotMatch")->click();
    EXPECT_FALSE(ana.controller->is_playing());
    EXPECT_EQ(ana.controller->pages().status()->text(), QString::fromUtf8(MainController::CANCEL_SEARCH));
    shell.return_button->click();
    EXPECT_EQ(ana.controller->screen(), Screen::RANKED) << "the bar leads back to the running search's page";

    // Bora joins only now: with a second searcher earlier, an offer could have interrupted the
    // checks on Ana's lone search.
    bora.button("RankedSearch")->click();
    ASSERT_TRUE(until([&] { return ana.controller->offer_shown() && bora.controller->offer_shown(); }))
        << ana.ranked().description().toStdString();
    EXPECT_EQ(shell.found->mode_caption->text(), QStringLiteral("DERECELİ  ·  1v1"));
    // Read before either device accepts, hence 0 of 2.
    EXPECT_EQ(shell.found->count_label->text(), QStringLiteral("0 / 2 OYUNCU HAZIR"));
    for (Device *d : {&ana, &bora}) d->controller->matchmaking_shell()->found->accept_button->click();
    // The intro is brief and the devices may enter it at different moments, so each sighting
    // counts by itself instead of requiring both at once.
    ASSERT_TRUE(until(kovrat::testing::each_seen({[&] { return ana.controller->screen() == Screen::MATCH_INTRO; },
                                                  [&] { return bora.controller->screen() == Screen::MATCH_INTRO; }})));
    ASSERT_TRUE(until([&] { return ana.controller->is_playing() && bora.controller->is_playing(); }));
    EXPECT_TRUE(ana.controller->is_ranked_match());
    ASSERT_TRUE(until([&] { return ana.controller->screen() == Screen::MATCH_RESULT && bora.controller->screen() == Screen::MATCH_RESULT; },
                      20000));
    for (Device *d : {&ana, &bora}) {
        auto *page = d->controller->pages().page()->findChild<ResultPage *>();
        ASSERT_TRUE(page);
        // Checked fatally because the wait below dereferences the line.
        ASSERT_TRUE(page->ranked_line()) << "a ranked result has its league line";
        // The line follows the ranked client until the server has counted the match.
        EXPECT_TRUE(until([&] { return page->ranked_line()->text() == QStringLiteral("YERLEŞTİRME  1 / 5"); }))
            << page->ranked_line()->text().toStdString();
        // Read after the wait, once the first of five placement matches is counted, for winner and
        // loser alike.
        EXPECT_TRUE(page->hero_lines().contains(QStringLiteral("YERLEŞTİRME  1 / 5")));
        EXPECT_FALSE(page->coin_line()) << "ranked matches earn no quick match coins";
    }
    ana.controller->close_result();
    EXPECT_EQ(ana.controller->screen(), Screen::RANKED) << "a ranked result goes back to the ranked page";
}

}  // namespace
}  // namespace kovrat
