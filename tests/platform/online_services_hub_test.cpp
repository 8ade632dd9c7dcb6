/*
 * Connects three devices to one OnlineServicesHub inside the process and checks the rules for
 * meshes and lobbies without a network. A Device makes MeshPeer and OnlineLobby objects; what one
 * device does shows up on the others' objects through the hub, as changed state or as signals.
 * Results are read directly after a call, with no event loop or waiting in between. The hub also
 * has switches for trouble: losing packets, failing searches and dropping members.
 */
#include "platform/mesh_peer.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace kovrat {
namespace {

using Result = OnlineServicesBinding::Result;

// One device of the hub, logged in under a fixed product user id.
class Device : public OnlineServicesBinding {
public:
    // Sets the state of a logged-in device by hand, with no login step, and then joins the hub.
    Device(OnlineServicesHub *hub, const QString &id) {
        user = id;
        platform_up = true;
        attach_hub(hub);
    }
};

const QString A = QString(32, QLatin1Char('a'));
const QString B = QString(32, QLatin1Char('b'));
const QString C = QString(32, QLatin1Char('c'));

// The hub is declared before the devices, so it exists when they attach to it and is destroyed
// after them.
class HubTest : public ::testing::Test {
protected:
    // The lobbies share one bucket unless a test changes it, so a search can leave one out only
    // for another reason, such as invite_only.
    LobbySettings settings(int members = 4, bool invite_only = false) {
        LobbySettings value;
        value.bucket = QStringLiteral("bucket-1");
        value.max_members = members;
        value.invite_only = invite_only;
        return value;
    }

    OnlineServicesHub hub;
    Device a{&hub, A};
    Device b{&hub, B};
    Device c{&hub, C};
};

TEST_F(HubTest, MeshConnectsOnlyWhenAcceptedAndCarriesPacketsInOrder) {
    std::unique_ptr<MeshPeer> pa = a.create_mesh_peer();
    std::unique_ptr<MeshPeer> pb = b.create_mesh_peer();
    ASSERT_TRUE(pa && pb);
    // Without automatic acceptance a request stays in pending_requests() until accept() or deny(),
    // which makes the state in between visible.
    pb->set_auto_accept(false);
    EXPECT_EQ(pa->create_mesh(QStringLiteral("KVroom")), Result::SUCCESS);
    EXPECT_EQ(pb->create_mesh(QStringLiteral("KVroom")), Result::SUCCESS);
    EXPECT_EQ(pa->create_mesh(QStringLiteral("KVroom")), Result::DUPLICATE_NOT_ALLOWED);
    QSignalSpy established(pb.get(), &MeshPeer::connection_established);

    // SUCCESS here means that the request was made, not that a connection exists. Until B accepts,
    // has_connection() is false and packets are turned away with NO_CONNECTION.
    EXPECT_EQ(pa->connect_peer(B), Result::SUCCESS);
    EXPECT_FALSE(pa->has_connection(B));
    EXPECT_EQ(pb->pending_requests(), QStringList{A});
    EXPECT_EQ(pa->put_packet(B, 0, true, "x"), Result::NO_CONNECTION);
    EXPECT_EQ(pb->deny(A), Result::SUCCESS);
    EXPECT_TRUE(pb->pending_requests().isEmpty());
    // A denial ends that one request and does not bar the peer, so A can ask again.
    pa->connect_peer(B);
    EXPECT_EQ(pb->accept(A), Result::SUCCESS);
    EXPECT_TRUE(pa->has_connection(B) && pb->has_connection(A));
    ASSERT_EQ(established.size(), 1);
    EXPECT_EQ(established[0][0].toString(), A);

    EXPECT_EQ(pa->put_packet(B, 0, true, "one"), Result::SUCCESS);
    EXPECT_EQ(pa->put_packet(B, 1, false, "two"), Result::SUCCESS);
    // One byte above the limit. The packet is rejected and not cut short, which is why only two
    // packets are waiting afterwards.
    EXPECT_EQ(pa->put_packet(B, 1, false, QByteArray(MeshPeer::MAX_PACKET + 1, 'x')), Result::INVALID_PARAMETERS);
    EXPECT_EQ(pb->available_packet_count(), 2);
    EXPECT_EQ(pb->next_packet_sender(), A);
    const MeshPeer::Packet first = pb->take_packet();
    EXPECT_EQ(first.bytes, "one");
    EXPECT_EQ(first.channel, 0);
    EXPECT_EQ(pb->take_packet().bytes, "two");
    // Taking from an empty queue gives a packet without a sender, and that is how the end is
    // recognised.
    EXPECT_TRUE(pb->take_packet().sender.isEmpty());

    // Lost unreliable packets still report success; reliable ones always arrive.
    hub.lose_unreliable = [](const QString &, const QString &) { return true; };
    EXPECT_EQ(pa->put_packet(B, 1, false, "lost"), Result::SUCCESS);
    EXPECT_EQ(pa->put_packet(B, 0, true, "kept"), Result::SUCCESS);
    // The first packet out is "kept", so the lost one never entered the queue although its sender
    // was told SUCCESS.
    EXPECT_EQ(pb->take_packet().bytes, "kept");

    // Another room's socket is another mesh; a forced disconnect ends both sides; closing ends everything.
    std::unique_ptr<MeshPeer> pc = c.create_mesh_peer();
    // C opens a mesh under another name, so A's request to C leads to no connection.
    pc->create_mesh(QStringLiteral("KVother"));
    pa->connect_peer(C);
    EXPECT_FALSE(pa->has_connection(C));
    pb->disconnect_peer(A);
    EXPECT_FALSE(pa->has_connection(B));
    pa->connect_peer(B);
    pb->accept(A);
    pa->close();
    EXPECT_FALSE(pb->has_connection(A));
    // NOT_CONFIGURED and not NO_CONNECTION: after close() the peer has no mesh at all, and not
    // merely no link to B.
    EXPECT_EQ(pa->put_packet(B, 0, true, "x"), Result::NOT_CONFIGURED);
}

TEST_F(HubTest, LobbiesAreFoundByBucketAndJoinedWithinTheirRules) {
    // Two places, one of them taken by the owner. That leaves the one free place found by the
    // search, and the lobby is full once B has joined.
    std::unique_ptr<OnlineLobby> owned = a.create_lobby(settings(2));
    ASSERT_TRUE(owned);
    EXPECT_FALSE(a.create_lobby(settings(OnlineServicesHub::MAX_LOBBY_MEMBERS + 1)));
    EXPECT_EQ(owned->update_attributes({{"name", "Oda"}, {"size", 1}}), Result::SUCCESS);
    std::unique_ptr<OnlineLobby> hidden = c.create_lobby(settings(4, true));

    // The optional separates two outcomes: no value means that the search failed, an empty list
    // that it worked and matched nothing.
    const std::optional<QList<LobbyDetails>> found = b.search_lobbies(QStringLiteral("bucket-1"));
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1) << "an invite-only lobby is not advertised";
    EXPECT_EQ(found->first().attributes.value("name").toString(), QStringLiteral("Oda"));
    EXPECT_EQ(found->first().free_places, 1);
    EXPECT_TRUE(b.search_lobbies(QStringLiteral("other"))->isEmpty());
    hub.fail_search = true;
    EXPECT_FALSE(b.search_lobbies(QStringLiteral("bucket-1")).has_value());
    hub.fail_search = false;

    QSignalSpy updated(owned.get(), &OnlineLobby::updated);
    std::unique_ptr<OnlineLobby> joined = b.join_lobby(owned->id());
    ASSERT_TRUE(joined);
    // The spy was attached after the attributes were published, so the one update it counts comes
    // from B joining.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(owned->member_ids(), (QStringList{A, B}));
    EXPECT_EQ(joined->update_attributes({{"name", "x"}}), Result::INVALID_USER) << "the owner alone publishes";
    EXPECT_FALSE(c.join_lobby(owned->id())) << "full";
    // join_lobby() returns just a null pointer on failure; the reason has to be asked for
    // afterwards.
    EXPECT_EQ(c.last_join_result(), Result::LIMIT_EXCEEDED);

    EXPECT_FALSE(b.join_lobby(hidden->id())) << "invite-only without an invitation";
    EXPECT_EQ(hidden->send_invite(B), Result::SUCCESS);
    const std::optional<QList<LobbyInvitation>> invitations = b.received_invitations();
    ASSERT_EQ(invitations->size(), 1);
    EXPECT_EQ(invitations->first().lobby.id, hidden->id());
    // The lobby object is dropped at once, as only the success of the join and the used-up
    // invitation matter here.
    EXPECT_TRUE(b.join_lobby(hidden->id()));
    EXPECT_TRUE(b.received_invitations()->isEmpty()) << "a used invitation is gone";
}

TEST_F(HubTest, KicksDropsAndOwnerMigration) {
    std::unique_ptr<OnlineLobby> la = a.create_lobby(settings(4));
    std::unique_ptr<OnlineLobby> lb = b.join_lobby(la->id());
    std::unique_ptr<OnlineLobby> lc = c.join_lobby(la->id());
    QSignalSpy removed_c(lc.get(), &OnlineLobby::local_member_removed);
    QSignalSpy status_a(la.get(), &OnlineLobby::member_status_changed);

    EXPECT_EQ(lb->kick(C), Result::INVALID_USER) << "only the owner kicks";
    // The owner is not allowed to kick itself; leave() is the way out.
    EXPECT_EQ(la->kick(A), Result::INVALID_USER);
    EXPECT_EQ(la->kick(C), Result::SUCCESS);
    ASSERT_EQ(removed_c.size(), 1);
    EXPECT_EQ(lc->local_status(), OnlineLobby::KICKED);
    ASSERT_EQ(status_a.size(), 1);
    EXPECT_EQ(status_a[0][1].toInt(), int(OnlineLobby::KICKED));

    // Being kicked does not stop C from joining again. The assignment replaces the old lobby
    // object, so the spy on it is of no more use and a new one is needed.
    lc = c.join_lobby(la->id());
    QSignalSpy removed_again(lc.get(), &OnlineLobby::local_member_removed);
    // Stands for a member whose connection is lost. C is told through the same signal as for a
    // kick, and the status tells the two cases apart.
    hub.drop_member(la->id(), C);
    EXPECT_EQ(removed_again.size(), 1);
    EXPECT_EQ(lc->local_status(), OnlineLobby::DISCONNECTED);
    EXPECT_EQ(lc->member_ids(), (QStringList{A, B})) << "the last view stays readable";

    QSignalSpy owner(lb.get(), &OnlineLobby::owner_changed);
    // With C gone, B is the one member left and becomes the owner. The lobby lives on until B
    // leaves as well.
    EXPECT_EQ(la->leave(), Result::SUCCESS);
    ASSERT_EQ(owner.size(), 1);
    EXPECT_EQ(owner[0][0].toString(), B);
    EXPECT_EQ(lb->owner(), B);
    EXPECT_EQ(lb->leave(), Result::SUCCESS);
    EXPECT_FALSE(hub.lobby(la->id()).has_value()) << "the last member's leaving closes the lobby";
}

}  // namespace
}  // namespace kovrat
