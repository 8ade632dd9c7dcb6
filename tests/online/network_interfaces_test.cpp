/*
 * Checks the default behaviour of the networking interfaces by creating them directly, with no
 * backend behind them. What they return and signal here is what a subclass gets for each method it
 * does not override. Signal spies also show which calls stay silent and which report a failure.
 */
#include "online/net/i_game_authority.h"
#include "online/net/i_identity_provider.h"
#include "online/net/i_lobby_service.h"
#include "online/net/i_transport.h"
#include "online/net/i_voice_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(NetworkInterfacesTest, BareTransportRefusesAndReportsNoLink) {
    ITransport transport;
    EXPECT_EQ(transport.send_packet(QStringLiteral("@server"), {{QStringLiteral("type"), QStringLiteral("ping")}},
                                    true),
              NetError::UNAVAILABLE);
    // The exact map matters: -1 stands for no measurement, while 0 samples is a real count.
    const QVariantMap expected{{QStringLiteral("rtt_ms"), -1},
                               {QStringLiteral("variation_ms"), -1},
                               {QStringLiteral("samples"), 0}};
    EXPECT_EQ(transport.get_link_metrics(QStringLiteral("@server")), expected);
}

// A transport that measures only pings still reports them through the base's link metrics.
TEST(NetworkInterfacesTest, LinkMetricsFollowAnOverriddenPing) {
    // Overrides get_ping alone. The base's get_link_metrics must therefore call it virtually,
    // passing the target on, since "@server" gives 42 and another name gives -1.
    class PingOnly : public ITransport {
    public:
        int get_ping(const QString &target) override { return target == QLatin1String("@server") ? 42 : -1; }
    } transport;
    EXPECT_EQ(transport.get_link_metrics(QStringLiteral("@server")).value(QStringLiteral("rtt_ms")).toInt(), 42);
    EXPECT_EQ(transport.get_link_metrics(QStringLiteral("peer")).value(QStringLiteral("rtt_ms")).toInt(), -1);
}

TEST(NetworkInterfacesTest, VoiceAcceptsOnlyOff) {
    struct Case {
        const char *value;
        NetError result;
    };
    for (const Case &c : {Case{"nearby", NetError::UNAVAILABLE}, Case{"team", NetError::UNAVAILABLE},
                          Case{"off", NetError::OK}}) {
        // A new object for each case, so the scope "off" after a refusal is the untouched default
        // and not left over from an earlier case.
        IVoiceService voice;
        EXPECT_EQ(voice.set_scope(QString::fromLatin1(c.value)), c.result) << c.value;
        EXPECT_EQ(voice.scope, QStringLiteral("off"));
        EXPECT_FALSE(voice.supported);
    }
}

TEST(NetworkInterfacesTest, AuthorityRecoversExactlyWhileTimedOutAndBuffersWithContinuation) {
    IGameAuthority authority;
    EXPECT_TRUE(authority.render_buffer.continue_motion);
    EXPECT_TRUE(authority.render_buffer.enabled);
    // Compared with the configuration constant, so tuning the delay there does not break this
    // test.
    EXPECT_EQ(authority.render_buffer.delay_ticks, GameConfig::RENDER_DELAY_TICKS);
    EXPECT_FALSE(authority.prediction.initialized);
    EXPECT_EQ(authority.simulation, nullptr);
    EXPECT_EQ(authority.last_snapshot_ms, 0);
    EXPECT_FALSE(authority.recovering());
    // Setting this one flag is enough to make recovering() true; no simulation or snapshot is
    // needed.
    authority.timed_out = true;
    EXPECT_TRUE(authority.recovering());
    EXPECT_FALSE(authority.submit_input(QStringLiteral("local"), {}));
    EXPECT_FALSE(authority.is_host());
    EXPECT_FALSE(authority.retry_connection());
}

TEST(NetworkInterfacesTest, BareIdentityLoginAlwaysFails) {
    IIdentityProvider identity;
    QSignalSpy failed(&identity, &IIdentityProvider::failed);
    QSignalSpy authenticated(&identity, &IIdentityProvider::authenticated);
    // A given name and an empty one fail alike, and the failure is signalled before login()
    // returns, as no event loop runs here.
    for (const QString &name : {QStringLiteral("Ayşe"), QString()}) {
        identity.login(name);
    }
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Identity provider unavailable"));
    EXPECT_EQ(authenticated.count(), 0);
    EXPECT_TRUE(identity.actor_id.isEmpty());
}

TEST(NetworkInterfacesTest, BareLobbyIsUnavailableAndPointsInvitesToTheCode) {
    ILobbyService lobby;
    QSignalSpy failed(&lobby, &ILobbyService::failed);
    QSignalSpy changed(&lobby, &ILobbyService::room_changed);
    EXPECT_FALSE(lobby.available());
    lobby.refresh();
    lobby.join(QStringLiteral("0123456789abcdef01234567"));
    lobby.action(QStringLiteral("ready"));
    lobby.leave();
    // The four calls above have no effect and no signal: a caller learns that the lobby is
    // unusable from available(), not from a failure. Only receive_invite() reports one, with a
    // text that sends the player to the invite code.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    lobby.receive_invite();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Bu bağlantıda davet kodunu kullanın."));
    EXPECT_EQ(lobby.display_name, QStringLiteral("Oyuncu"));
    EXPECT_EQ(lobby.disk_skin, QStringLiteral("plain"));
}

}  // namespace
}  // namespace kovrat
