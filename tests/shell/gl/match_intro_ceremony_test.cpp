/*
 * Hands a controller hand-made online room views and checks which page the match intro puts up for
 * each. Every view goes through open(), and ceremony() then looks at the current page, so the
 * order of rooms in the test matters: each call meets the page the previous one left.
 */
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "match/cards/match_player_card.h"
#include "match/ceremony/cup_ceremony.h"
#include "shell/main_controller.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// The match intro of a cup room that opens with the ceremony: the ceremony is the page, kept through the
// room's updates and replaced only for another room; any other ceremony length gives the lineup of cards.

namespace kovrat {
namespace {

class MatchIntroCeremonyTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        controller = std::make_unique<MainController>(market, &loop);
        controller->set_quit_handler([] {});
        controller->start_up({QStringLiteral("kovrat")});
    }
    void TearDown() override {
        // The controller goes before the data folder is torn down and while the market and loop it
        // was built with still exist.
        controller.reset();
        TempDataDir::TearDown();
    }
    // Calls differ only in room id and ceremony length: the remaining time stays 11000, and the
    // two members are always on opposite teams.
    void open(const QString &room, qint64 ceremony_ms) {
        controller->set_online_view_for_test({
            {"id", room},
            {"size", 1},
            {"matchmaking", true},
            {"cup", QVariantMap{{"ceremony_ms", ceremony_ms}, {"ceremony_remaining_ms", 11000}}},
            {"members", QVariantMap{{"a", QVariantMap{{"name", "Ana"}, {"team", 0}}}, {"b", QVariantMap{{"name", "Bora"}, {"team", 1}}}}}});
        controller->match_intro_page();
        // Widgets given to deleteLater are deleted here, as the test runs no event loop of its own
        // to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when the current page is of another type, which is how the test recognises the lineup.
    CupCeremony *ceremony() const { return dynamic_cast<CupCeremony *>(controller->pages().page()); }

    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
};

TEST_F(MatchIntroCeremonyTest, TheCeremonyRunsOncePerRoom) {
    open("r1", 12000);
    EXPECT_EQ(controller->screen(), Screen::MATCH_INTRO);
    CupCeremony *first = ceremony();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->room_id, "r1");
    open("r1", 12000);
    // Compares addresses, so a ceremony rebuilt for the same room would fail even with equal
    // contents.
    EXPECT_EQ(ceremony(), first) << "an update of the same room keeps the show running";
    open("r2", 12000);
    ASSERT_TRUE(ceremony());
    EXPECT_EQ(ceremony()->room_id, "r2");
    open("r3", 9000);
    EXPECT_FALSE(ceremony()) << "another length opens the lineup";
    EXPECT_EQ(controller->screen(), Screen::MATCH_INTRO);
    EXPECT_EQ(controller->pages().page()->findChildren<MatchPlayerCard *>().size(), 2);
}

}  // namespace
}  // namespace kovrat
