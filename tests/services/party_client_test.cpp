/*
 * Checks a party client against packets given to it as if the transport had received them, and
 * against the messages it leaves in a fake socket. The transport is opened and welcomed before the
 * client is bound, since the client needs a connection to be available. A valid party state from
 * the server replaces the held one and fires changed; error packets become texts on the failed
 * signal. Actions travel the other way and are decoded from the socket's record.
 */
#include "services/party_client.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");
// Holds hex letters, so toUpper() really gives a different id for the upper-case case.
const QString PARTY = QStringLiteral("00112233445566778899aabbccddeeff");

QVariantMap member(const QString &actor, bool ready = false) {
    return {{"actor", actor}, {"name", "Oyuncu"}, {"skin", "plain"}, {"ready", ready}};
}

// Seven keys, with "a" as leader and mode 2, so a valid list needs a member "a" and at most two
// members unless the changes say otherwise.
QVariantMap party(QVariantList members, QVariantMap changes = {}) {
    QVariantMap state{{"type", "party"},   {"schema", 1}, {"id", PARTY},      {"leader", "a"},
                      {"locked", false},   {"mode", 2},   {"members", members}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) state.insert(it.key(), it.value());
    return state;
}

// Takes the map by value, so the shared NO_PARTY stays as it is.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value) {
    map.insert(key, value);
    return map;
}

// Being in no party is still a full seven-key state: id, leader and members are empty, and the
// mode has to be a permitted one.
const QVariantMap NO_PARTY{{"type", "party"}, {"schema", 1}, {"id", ""}, {"leader", ""},
                           {"locked", false}, {"mode", 2},   {"members", QVariantList{}}};

class PartyClientTest : public ::testing::Test {
public:
    void SetUp() override {
        // A failed ASSERT inside a helper returns from that helper only; this wrapper stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"quick_match", true}}));
        client.bind(&transport);
        ASSERT_TRUE(client.available());
        // Drops what connecting and binding produced, so the tests count from zero.
        script->take_sent();
        changed.clear();
    }
    void arrive(const QVariantMap &message, const QString &sender = QStringLiteral("@server")) {
        emit transport.packet_received(sender, message);
    }

    // Order matters here: the catalog takes the market, the client takes the catalog and the spies
    // watch the client. Destruction runs the other way round.
    RemoteMarket market;
    CosmeticCatalog catalog{market};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    PartyClient client{catalog};
    QSignalSpy changed{&client, &PartyClient::changed};
    QSignalSpy failed{&client, &PartyClient::failed};
};

TEST_F(PartyClientTest, PartyStateCheck) {
    // A member has four keys, so this makes five; the party below gets its eighth key in the same
    // way.
    QVariantMap five = member("b");
    five.insert("extra", 1);
    QVariantMap skinless = member("b");
    skinless.insert("skin", "no-such-skin");
    QVariantMap extra = party({member("a")});
    extra.insert("extra", 1);
    const struct {
        const char *name;
        QVariantMap state;
        bool valid;
    } cases[] = {
        {"no party", NO_PARTY, true},
        {"no party but locked", with(NO_PARTY, "locked", true), false},
        {"no party of mode 4", with(NO_PARTY, "mode", 4), false},
        {"two of two", party({member("a"), member("b", true)}), true},
        {"three in mode 2", party({member("a"), member("b"), member("c")}), false},
        {"three in mode 3", party({member("a"), member("b"), member("c")}, {{"mode", 3}}), true},
        {"the same actor twice", party({member("a"), member("a")}), false},
        {"a member of five keys", party({member("a"), five}), false},
        {"an unknown skin", party({member("a"), skinless}), false},
        {"a leader outside", party({member("b")}), false},
        {"an empty party with an id", party({}), false},
        {"upper-case id", party({member("a")}, {{"id", PARTY.toUpper()}}), false},
        {"schema 2", party({member("a")}, {{"schema", 2}}), false},
        {"an eighth key", extra, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PartyClient::valid(c.state, catalog), c.valid) << c.name;
    }
}

TEST_F(PartyClientTest, StatesErrorsAndInvitationsArrive) {
    arrive(NO_PARTY);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(client.grouped());
    arrive(party({member("a"), member("b")}));
    EXPECT_TRUE(client.grouped());
    // The same actor twice makes the packet invalid. It is dropped whole and the earlier party
    // stays, so changed remains at the two good arrivals.
    arrive(party({member("a"), member("a")}));
    EXPECT_EQ(changed.size(), 2) << "a bad state is dropped";
    EXPECT_EQ(client.state().value("members").toList().size(), 2);
    arrive(NO_PARTY, "someone");
    EXPECT_TRUE(client.grouped()) << "only the server speaks";

    QSignalSpy invited{&client, &PartyClient::invited};
    // The unknown key does no harm: an invitation is passed on without the strict key check that
    // states get.
    arrive({{"type", "party_invite"}, {"anything", 1}});
    EXPECT_EQ(invited.size(), 1);
    const struct {
        QVariant code;
        QString text;
    } errors[] = {
        {"LEADER_REQUIRED", QStringLiteral("Bu işlemi grup lideri yapabilir.")},
        {"INVALID_MODE", QStringLiteral("Grubuna uygun2v2 veya3v3 seç.")},
        {"ALREADY_GROUPED", QStringLiteral("Zaten bir gruptasın.")},
        {"SOMETHING", PartyClient::GENERIC_ERROR},
        {QVariant(), PartyClient::GENERIC_ERROR},
    };
    for (const auto &e : errors) {
        failed.clear();
        QVariantMap message{{"type", "party_error"}};
        // The last row has no valid code, so its message goes out without the key and must give
        // the same text as an unknown code.
        if (e.code.isValid()) message.insert("code", e.code);
        arrive(message);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.first().first().toString(), e.text);
    }

    // Losing the connection leaves an empty map, not the seven-key state of being in no party.
    emit transport.connection_lost("SOCKET_CLOSED");
    EXPECT_TRUE(client.state().isEmpty());
}

TEST_F(PartyClientTest, ActionsGoToTheServerAsTheyAre) {
    ASSERT_TRUE(client.action("ready", {{"ready", true}, {"skin", "plain"}}));
    const QList<QByteArray> sent = script->take_sent();
    ASSERT_EQ(sent.size(), 1);
    const QVariantMap message = DedicatedWire::decode(sent.first());
    EXPECT_EQ(message, (QVariantMap{{"ready", true}, {"skin", "plain"}, {"type", "party_ready"}}));
    // The caller's own type must not turn a party action into a queue message; it is overwritten
    // with "party_" and the kind.
    ASSERT_TRUE(client.action("get", {{"type", "queue_join"}}));
    EXPECT_EQ(DedicatedWire::decode(script->take_sent().first()).value("type"), "party_get") << "the kind wins";

    client.bind(nullptr);
    EXPECT_FALSE(client.available());
    EXPECT_FALSE(client.action("leave"));
}

}  // namespace
