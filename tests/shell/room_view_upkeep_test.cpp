// The market update the shell starts by itself: a room that plays with a newer market than the device holds
// starts it, one updater for the run and one fetch at a time; the first sign-in of a run starts it once,
// unless the boot screen already did.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "services/market_update.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The market's fetch goes to a loopback port nobody listens on: it starts, fails at once and ends silently.
class LoopbackMarketUpdate : public MarketUpdate {
public:
    using MarketUpdate::MarketUpdate;
    QUrl endpoint() const override { return QUrl(QStringLiteral("http://127.0.0.1:9/market")); }
};

class UpdatingController : public MainController {
public:
    using MainController::MainController;
    MarketUpdate *create_market_update() override {
        ++made;
        return new LoopbackMarketUpdate(market, this);
    }
    int made = 0;
};

class RoomViewUpkeepTest : public testing::TempDataDir {};

TEST_F(RoomViewUpkeepTest, ANewerMarketRevisionStartsOneMarketUpdateAtATime) {
    RemoteMarket market;
    FrameLoop loop;
    UpdatingController controller(market, &loop);
    controller.set_quit_handler([] {});
    controller.start_up({QStringLiteral("kovrat")});
    controller.set_server_url({});  // no server: the road is made but never signs in
    QuickMatchRoad *road = controller.online_road();
    const qint64 held = market.revision();
    const auto view = [](qint64 revision) {
        return QVariantMap{{"id", QStringLiteral("0123456789abcdef01234567")}, {"market_revision", revision}};
    };

    emit road->lobby.room_changed(view(held));
    EXPECT_EQ(controller.made, 0) << "the market in use is as new as the room's";
    emit road->lobby.room_changed(view(held + 1));
    ASSERT_EQ(controller.made, 1);
    ASSERT_NE(controller.market_updater(), nullptr);
    EXPECT_EQ(controller.market_updater()->generation(), 1u);
    emit road->lobby.room_changed(view(held + 1));
    if (controller.market_updater()->busy()) {
        EXPECT_EQ(controller.market_updater()->generation(), 1u) << "one fetch at a time";
    }
    ASSERT_TRUE(testing::wait_until([&] { return !controller.market_updater()->busy(); }, 5000));
    EXPECT_EQ(market.revision(), held) << "a failed fetch keeps the market as it was";
    emit road->lobby.room_changed(view(held + 2));
    EXPECT_EQ(controller.made, 1) << "the updater is made once";
    EXPECT_GE(controller.market_updater()->generation(), 2u);
}

TEST_F(RoomViewUpkeepTest, TheFirstSignInOfARunChecksTheMarketOnceUnlessTheBootDid) {
    for (const bool booted : {false, true}) {
        SCOPED_TRACE(booted ? "after the boot screen" : "started directly");
        RemoteMarket market;
        FrameLoop loop;
        UpdatingController controller(market, &loop);
        controller.set_quit_handler([] {});
        controller.adopt_boot(booted, true);
        controller.start_up({QStringLiteral("kovrat")});
        // No server at this address: the routing runs on the set-up device, nothing signs in.
        ASSERT_TRUE(testing::store_online_configuration());
        controller.set_server_url(QStringLiteral("http://127.0.0.1:1"));
        controller.online_from_menu(QStringLiteral("rooms"));
        controller.online_from_menu(QStringLiteral("quick"));
        EXPECT_EQ(controller.made, booted ? 0 : 1);
        if (!booted) {
            ASSERT_NE(controller.market_updater(), nullptr);
            EXPECT_EQ(controller.market_updater()->generation(), 1u) << "a second sign-in does not check again";
        }
    }
}

}  // namespace
}  // namespace kovrat
