#include "server/socket_players.h"

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// One search at a time over the real sockets: a player searching the quick match is told to cancel it before a
// ranked search, and searches on untouched.
TEST_F(SocketPlayersTest, AQuickMatchSearchRefusesARankedOneUntilCancelled) {
    auto ana = connect("ana.pem");
    ana->send({{"type", "queue_join"}, {"size", 3}, {"name", "Ana"}, {"disk_skin", "plain"}});
    ASSERT_EQ(ana->next("queue").value("phase"), "searching");
    ana->send({{"type", "ranked_join"}, {"disk_skin", "plain"}});
    const QVariantMap refused = ana->next("ranked_state");
    EXPECT_EQ(refused.value("state"), "idle");
    EXPECT_EQ(refused.value("code"), "CANCEL_FIRST");
    ana->send({{"type", "queue_poll"}});
    EXPECT_EQ(ana->next("queue").value("phase"), "searching") << "the quick match search goes on";
    ana->send({{"type", "queue_cancel"}});
    ASSERT_EQ(ana->next("queue").value("phase"), "idle");
    ana->send({{"type", "ranked_join"}, {"disk_skin", "plain"}});
    EXPECT_NE(ana->next("ranked_state").value("code"), "CANCEL_FIRST") << "once cancelled, the ranked queue decides";
}

}  // namespace
}  // namespace kovrat::server
