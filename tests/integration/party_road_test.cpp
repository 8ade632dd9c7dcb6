// The party road against the real kovrat-server on loopback: the home menu's party tile leads through the
// account's name to the party page, a party is founded there, and a quick match search while grouped goes back
// to the party page instead of searching alone.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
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
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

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

}  // namespace
}  // namespace kovrat
