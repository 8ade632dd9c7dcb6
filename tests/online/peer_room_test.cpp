// Peer-hosted rooms through the in-process online-services hub: three devices, each with its binding, identity,
// mesh transport, lobby service and (in a match) host authority, driven frame by frame on one fake clock.
#include "core/catalog/remote_market.h"
#include "core/sim/input_command.h"
#include "online/identity/eos_identity.h"
#include "online/peer/eos_lobby_service.h"
#include "online/peer/eos_transport.h"
#include "online/peer/host_authority.h"
#include "online/voice/eos_voice_service.h"
#include "platform/online_lobby.h"
#include "platform/rtc_audio.h"
#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"
#include "protocol/message_keys.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace kovrat {
namespace {

// The ids differ in one repeated letter and sort as A, B, C. devices is built in the same order,
// so devices[0] is A, the device that creates the room in these tests, and the tests expect B to
// become host once A leaves.
const QString A = QString(32, QLatin1Char('a'));
const QString B = QString(32, QLatin1Char('b'));
const QString C = QString(32, QLatin1Char('c'));

// The id and platform_up are set before attach_hub, so the hub never meets a binding without its
// user.
class Binding : public OnlineServicesBinding {
public:
    Binding(OnlineServicesHub *hub, const QString &id) {
        user = id;
        platform_up = true;
        attach_hub(hub);
    }
};

// Members are built in declaration order: binding comes first because identity and transport take
// its address. They are destroyed in reverse, so the authority goes before the service it was set
// up with, and the binding goes last.
struct Device {
    Device(OnlineServicesHub *hub, const QString &id, const RemoteMarket &market, const qint64 *now)
        : binding(hub, id), identity(nullptr, &binding), transport(&binding), service(market) {
        identity.actor_id = id;
        // The lambda copies the pointer, not the time, so each later change of the fixture's now
        // is seen by the transport and the service at once.
        transport.clock = [now] { return *now; };
        service.clock = [now] { return *now; };
        service.identity = &identity;
        service.transport = &transport;
        // The first letter of the id makes the visible name: an id of 32 times "b" gives "Oyuncu
        // B", the prefix the chat test looks for.
        service.display_name = QStringLiteral("Oyuncu ") + id.left(1).toUpper();
    }
    Binding binding;
    EOSIdentity identity;
    EOSTransport transport;
    EOSLobbyService service;
    std::unique_ptr<HostAuthority> authority;
};

class PeerRoomTest : public ::testing::Test {
protected:
    Device &host() { return *devices[0]; }
    // Index 1 is B and index 2 is C; index 0 would be the host.
    Device &guest(int index) { return *devices[index]; }

    // One frame of every device: mesh delivery, the lobby's per-frame work and the match's fixed-rate step.
    void frame(qint64 ms = 16) {
        // The clock moves once, before any device runs, so all three see the same time within a
        // frame.
        now += ms;
        for (auto &device : devices) {
            // The transport goes first, so packets it hands over are already in when the service
            // and the authority do their work for the frame.
            device->transport.update();
            device->service.update();
            // The authority is null until start_authorities and again after a reset, so the same
            // frame loop serves the lobby phase, the match and a host whose match has ended.
            if (device->authority) device->authority->update();
        }
    }
    // Both numbers matter: frames(5, 400) passes 2000 ms in five updates, while one frame of 2000
    // ms would give each device a single chance to receive and reply.
    void frames(int count, qint64 ms = 16) {
        for (int i = 0; i < count; ++i) frame(ms);
    }

    // The host role is expected straight after the call, with no frame in between. The default
    // room is open and has no password.
    void create(const QVariantMap &options = {{"name", "Akşam maçı"}, {"size", 2}}) {
        host().service.create(options);
        ASSERT_TRUE(host().service.is_host());
    }
    void join(Device &device, const QString &password = QString()) {
        // The guest lists the rooms before it joins. The id comes from the host's view, so create
        // has to run first.
        device.service.refresh();
        device.service.join(host().service.view.value(MessageKeys::ID).toString(), password);
    }
    // Needs all three devices in the room. The host places A and C on team 0 and B on team 1, each
    // device then reports itself ready, and the host starts. The frames between the steps carry
    // each change to the others before the next step builds on it.
    void set_teams_and_start() {
        host().service.action(QStringLiteral("team"), {{"actor", A}, {"team", 0}});
        host().service.action(QStringLiteral("team"), {{"actor", B}, {"team", 1}});
        host().service.action(QStringLiteral("team"), {{"actor", C}, {"team", 0}});
        frames(2);
        for (auto &device : devices) device->service.action(QStringLiteral("ready"));
        frames(2);
        host().service.action(QStringLiteral("start"));
        frames(2);
    }
    void start_authorities() {
        for (auto &device : devices) {
            device->authority = std::make_unique<HostAuthority>();
            // The clock is set before setup, so the authority runs on the fake time from the
            // start.
            device->authority->clock = [this] { return now; };
            device->authority->setup(&device->service);
        }
    }

    qint64 now = 10000;
    const RemoteMarket market{};
    OnlineServicesHub hub;
    // The initializer reads hub, market and now, so those must stay declared above it. That order
    // also keeps them alive until the last device is destroyed.
    std::vector<std::unique_ptr<Device>> devices = [this] {
        std::vector<std::unique_ptr<Device>> made;
        for (const QString &id : {A, B, C}) made.push_back(std::make_unique<Device>(&hub, id, market, &now));
        return made;
    }();
};

TEST_F(PeerRoomTest, GuestsAreAdmittedOnceAndSeeOneRoom) {
    create();
    // The spy is attached before the join, so no admission can slip by uncounted. It watches B
    // alone; C's own admission does not add to it.
    QSignalSpy admitted(&guest(1).service, &ILobbyService::admitted);
    join(guest(1));
    join(guest(2));
    frames(5, 400);
    EXPECT_EQ(admitted.size(), 1);
    // The host is part of the loop: it too has to count as accepted in its own room and hold the
    // same view as its guests.
    for (auto &device : devices) {
        SCOPED_TRACE(device->identity.actor_id.left(1).toStdString());
        EXPECT_TRUE(device->service.accepted);
        // A QVariantMap returns its keys sorted, so the comparison does not depend on who joined
        // first.
        EXPECT_EQ(device->service.view.value(MessageKeys::MEMBERS).toMap().keys(), (QStringList{A, B, C}));
        EXPECT_EQ(device->service.view.value(MessageKeys::HOST).toString(), A);
    }
    frames(5, 400);
    EXPECT_EQ(admitted.size(), 1) << "later room views do not admit again";

    // The room list shows the lobby with the room's attributes, sized by the room's clamped size.
    guest(1).service.refresh();
    // The spy starts after the first refresh and so counts the second one alone. No frame runs
    // before the check, so the list has to be reported within the call.
    QSignalSpy rows(&guest(1).service, &ILobbyService::rooms_changed);
    guest(1).service.refresh();
    ASSERT_EQ(rows.size(), 1);
    // The first index picks the emission and the second its argument. value(0) on an empty list
    // gives an empty map, so a missing room fails the expectations below instead of reading past
    // the end.
    const QVariantMap row = rows[0][0].toList().value(0).toMap();
    EXPECT_EQ(row.value("name").toString(), QStringLiteral("Akşam maçı"));
    // Twice the requested size of 2 would be 4; the expected 6 shows that the row is built from
    // the clamped size and not from the option.
    EXPECT_EQ(row.value("capacity").toInt(), 6);
    EXPECT_EQ(row.value("count").toInt(), 3);
}

// The voice service takes the peer lobby's voice room from the lobby the peer lobby service holds: the lobby
// opens it muted with the service's local options, and the service waits for it to connect (no relay here). A
// password room's lobby has no voice room.
TEST_F(PeerRoomTest, ThePeerLobbysVoiceRoomOpensMutedAndIsTheVoiceSource) {
    RtcAudio host_rtc, guest_rtc;
    host().binding.set_rtc(&host_rtc);
    guest(1).binding.set_rtc(&guest_rtc);
    EOSVoiceService voice(&host_rtc);
    voice.service = &host().service;
    // The service is updated before any room exists, which pins down its status for having no
    // room.
    voice.update();
    EXPECT_EQ(voice.status, EOSVoiceService::NO_ROOM_STATUS);
    create();
    join(guest(1));
    frames(5, 400);
    for (Device *device : {&host(), &guest(1)}) {
        // The assert on the held lobby comes first because the next line dereferences it.
        ASSERT_TRUE(device->service.held_lobby());
        const std::optional<RtcLocalOptions> local = device->service.held_lobby()->rtc_local_options();
        ASSERT_TRUE(local) << "the lobby's voice room opened with the voice service's local options";
        EXPECT_TRUE(local->local_audio_input_muted);
    }
    voice.update();
    EXPECT_EQ(voice.status, QStringLiteral("Ses sunucusu bağlantısı bekleniyor"));
    // An open voice room is not enough: the service names no room of its own while it still waits
    // for the connection.
    EXPECT_TRUE(voice.room.isEmpty());

    // The open room is left first and given two frames, so the password room starts from a host
    // that holds no lobby.
    host().service.leave();
    frames(2, 400);
    create({{"name", "Şifreli"}, {"size", 2}, {"visibility", "password"}, {"password", "gizli"}});
    voice.update();
    EXPECT_EQ(voice.status, QStringLiteral("Bu odada ses kapalı"));
    // The optional itself is empty here, which is different from options that are present and
    // muted.
    EXPECT_FALSE(host().service.held_lobby()->rtc_local_options());
}

TEST_F(PeerRoomTest, AdmissionRefusalsEndTheJoinWithTheirReason) {
    create({{"name", "Şifreli"}, {"size", 2}, {"visibility", "password"}, {"password", "gizli"}});
    // The refusal reaches the guest as a failed signal whose text ends in the host's reason code.
    QSignalSpy failed(&guest(1).service, &ILobbyService::failed);
    join(guest(1), QStringLiteral("yanlis"));
    frames(3, 400);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.last()[0].toString(), QStringLiteral("Katılım reddedildi: PASSWORD_INVALID"));
    EXPECT_FALSE(guest(1).service.holds_lobby()) << "a wrong password ends the join at once";

    // The right password after the wait is admitted; the guest's copy of the room holds no password secret.
    now += 2000;
    join(guest(1), QStringLiteral("gizli"));
    frames(3, 400);
    ASSERT_TRUE(guest(1).service.accepted);
    const QVariantMap record = guest(1).service.migration_record();
    ASSERT_FALSE(record.isEmpty());
    // A missing key and an empty value both read as an empty string here, so the check accepts a
    // record that leaves the secret out as well as one that blanks it. The record as a whole must
    // not be empty, or this would prove nothing.
    EXPECT_EQ(record.value("salt").toString(), QString());
    EXPECT_EQ(record.value("password_hash").toString(), QString());

    // Another protocol number is refused whatever else the admit holds.
    QSignalSpy received(&guest(2).transport, &ITransport::packet_received);
    // C joins with the right password, which brings up its connection to the host. The packet
    // below can then be sent by hand, past C's own lobby service.
    join(guest(2), QStringLiteral("gizli"));
    frames(3, 400);  // the mesh connection comes up with the transports' next synchronisation
    // The password in this message is correct, so the protocol number is what the host has to
    // object to. The reason checked below tells the two refusals apart.
    const NetError sent = guest(2).transport.send_packet(A, {{"type", "admit"}, {"protocol", 30}, {"name", "x"}, {"disk_skin", "plain"},
                                       {"password", "gizli"}, {"resume", false}}, true);
    EXPECT_EQ(sent, NetError::OK);
    frames(1);
    bool version_refused = false;
    // Other messages may arrive around the refusal, so every received packet is searched rather
    // than the last one. The arguments are the sender, then the message.
    for (const QList<QVariant> &args : received) {
        const QVariantMap message = args[1].toMap();
        version_refused |= message.value("type") == QVariant("rejected") &&
                           message.value("reason") == QVariant("VERSION_MISMATCH");
    }
    EXPECT_TRUE(version_refused);
}

TEST_F(PeerRoomTest, AGuestWhoseHostNeverAnswersTimesOut) {
    create();
    // The host stops answering: its service never sees the admits.
    host().service.blockSignals(true);
    // A QObject with blocked signals emits nothing, so the host's transport still updates but what
    // it receives reaches no connected slot.
    host().transport.blockSignals(true);
    QSignalSpy failed(&guest(1).service, &ILobbyService::failed);
    join(guest(1));
    // The two steps bracket the 15 s limit: after 14 frames of 1000 ms there must be no failure
    // yet, and two more reach 16 s.
    frames(14, 1000);
    EXPECT_TRUE(failed.isEmpty());
    frames(2, 1000);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.last()[0].toString(),
              QStringLiteral("Host yanıtı zaman aşımı (15s). Ağ/relay ve host durumunu kontrol edin."));
}

TEST_F(PeerRoomTest, ChatRelayAndRoomActionRights) {
    create();
    join(guest(1));
    join(guest(2));
    frames(5, 400);
    QSignalSpy chat(&guest(2).service, &ILobbyService::chat_received);
    // The text tests three rules at once: the outer spaces go, the line break becomes a space, and
    // the 300 extra letters push the line over the limit.
    guest(1).service.action(QStringLiteral("chat"), {{"text", QStringLiteral("  merhaba\nherkese  ") + QString(300, 'x')}});
    frames(1);
    guest(1).service.action(QStringLiteral("chat"), {{"text", "çok erken"}});
    // This frame brings the time to 516 ms after the first line was sent, still inside the 750 ms
    // window. The line sent after the extra 800 ms falls 1316 ms after the first and passes.
    frames(1, 500);
    ASSERT_EQ(chat.size(), 1) << "a second line within 750 ms is dropped";
    const QString line = chat[0][0].toString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Oyuncu B: merhaba herkese"))) << line.toStdString();
    // The measured line includes the "Oyuncu B: " prefix, so the limit covers name and text
    // together.
    EXPECT_EQ(line.size(), EOSLobbyService::HOST_CHAT_LIMIT);
    now += 800;
    guest(1).service.action(QStringLiteral("chat"), {{"text", "şimdi"}});
    frames(1);
    EXPECT_EQ(chat.size(), 2);

    // A guest that is not admin may not kick: the refusal comes back to it alone.
    QSignalSpy refused(&guest(1).service, &ILobbyService::failed);
    guest(1).service.action(QStringLiteral("kick"), {{"actor", C}});
    // Two frames give the request time to reach the host and the refusal time to come back.
    frames(2);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0][0].toString().startsWith(QStringLiteral("İşlem reddedildi")));
    EXPECT_TRUE(host().service.view.value(MessageKeys::MEMBERS).toMap().contains(C));

    // The admin's kick removes the member from the room and from the lobby.
    host().service.action(QStringLiteral("kick"), {{"actor", C}});
    frames(2);
    EXPECT_FALSE(host().service.view.value(MessageKeys::MEMBERS).toMap().contains(C));
    // Room membership and lobby membership are separate lists; a kick that cleared only the first
    // would leave C connected to the lobby.
    EXPECT_FALSE(host().service.lobby_members().contains(C));
    EXPECT_FALSE(guest(2).service.holds_lobby());
}

// The match under the hub's loss of unreliable packets: none, and the simulated network's default 20 %.
class PeerMatchTest : public PeerRoomTest, public ::testing::WithParamInterface<double> {};

TEST_P(PeerMatchTest, ThreeDevicesPlayAndTheMatchSurvivesTheHostLeaving) {
    quint32 seed = 7;
    const double loss = GetParam();
    // Each call moves the generator one step, so a run loses the same packets every time. The top
    // 24 bits, divided by 2^24, give a value from 0 up to but not including 1. From seed 7 the
    // first step gives 3429651764, shifted 13397077, so about 0.799: delivered at a loss of 0.2.
    // With a loss of 0.0 the strict comparison is never true.
    hub.lose_unreliable = [&seed, loss](const QString &, const QString &) {
        seed = seed * 1103515245u + 12345u;
        return double(seed >> 8) / double(1u << 24) < loss;
    };
    create();
    join(guest(1));
    join(guest(2));
    frames(5, 400);
    set_teams_and_start();
    ASSERT_TRUE(host().service.view.value(MessageKeys::STARTED).toBool());
    // The starting epoch is kept because the takeover is later checked as exactly one above it.
    const qint64 epoch = host().service.view.value(MessageKeys::EPOCH).toLongLong();
    for (auto &device : devices) ASSERT_EQ(device->service.view.value(MessageKeys::EPOCH).toLongLong(), epoch);
    start_authorities();
    EXPECT_TRUE(host().authority->is_host());
    EXPECT_FALSE(guest(1).authority->is_host());

    // Two seconds of play: the guest on team 1 runs left, the host steps and sends snapshots.
    qint64 seq = 0;
    // 120 frames of 16 ms are 1920 ms, in which the host has to reach at least 120 ticks, so on
    // average no less than one step per frame.
    for (int i = 0; i < 120; ++i) {
        InputCommand input;
        input.move = Vec2{-1.0f, 0.0f};
        // Sequence numbers start at 1 and rise by one for each command.
        input.seq = ++seq;
        guest(1).authority->submit_input(B, input);
        frame(16);
    }
    // This reference, and the runner pointer taken through it, end when the host's authority is
    // reset below, so they may be read only before that.
    HostAuthority &first = *host().authority;
    EXPECT_GE(first.host_ticks(), 120);
    ASSERT_TRUE(guest(1).authority->snapshot_applied());
    ASSERT_TRUE(guest(2).authority->snapshot_applied());
    const PlayerState *runner = first.simulation->players.find(B);
    ASSERT_NE(runner, nullptr);
    EXPECT_LT(runner->velocity.x, 0.0f) << "the guest's commands reach the host's simulation";
    // The bound lies under the host's 120 ticks because a guest's simulation trails the host, more
    // so when snapshots are lost.
    EXPECT_GT(guest(2).authority->simulation->tick, 100);
    EXPECT_GT(guest(1).authority->host_hz, 0.0);

    // The host leaves: the lobby passes to B, which takes the match over under the next epoch.
    QSignalSpy changed(&guest(2).service, &EOSLobbyService::host_changed);
    const qint64 tick_before = guest(1).authority->simulation->tick;
    // The old host's authority goes before the leave, so it takes no part in the change of host
    // that the leave sets off.
    host().authority.reset();
    host().service.leave();
    frames(1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), B);
    EXPECT_EQ(changed[0][1].toLongLong(), epoch + 1);
    EXPECT_TRUE(guest(1).authority->is_host());
    EXPECT_TRUE(guest(1).service.is_host());
    // The departed player must be gone from the match that B took over, or the new host would go
    // on simulating A.
    EXPECT_FALSE(guest(1).authority->simulation->players.contains(A));
    // 60 frames of 16 ms are 960 ms; asking for more than 50 new ticks leaves some slack for the
    // takeover itself.
    frames(60);
    EXPECT_GT(guest(1).authority->simulation->tick, tick_before + 50) << "the new host steps the match on";
    EXPECT_EQ(guest(2).authority->simulation->epoch, epoch + 1);
    // C may trail the new host by at most 12 ticks. A guest still holding the old match would fall
    // much further behind over these 60 frames.
    EXPECT_GE(guest(2).authority->simulation->tick, guest(1).authority->simulation->tick - 12)
        << "the remaining guest follows the new host's snapshots";
    EXPECT_EQ(guest(2).authority->recovery_state(), NetworkRecovery::HEALTHY);
}

INSTANTIATE_TEST_SUITE_P(Loss, PeerMatchTest, ::testing::Values(0.0, 0.2));

TEST_F(PeerRoomTest, AGuestWithoutSnapshotsRecoversThenFails) {
    create();
    join(guest(1));
    join(guest(2));
    frames(5, 400);
    set_teams_and_start();
    start_authorities();
    // The guest must have applied a snapshot first, so that what follows is a stream that stops
    // and not one that never began.
    frames(10);
    ASSERT_TRUE(guest(1).authority->snapshot_applied());
    // The host stops stepping (its authority goes away) but stays in the lobby.
    host().authority.reset();
    QSignalSpy failed(&guest(1).service, &ILobbyService::failed);
    QSignalSpy recovery(guest(1).authority.get(), &IGameAuthority::recovery_changed);
    // One long frame makes a silence of at least 1600 ms, enough for recovery to begin but far
    // from the 30 s limit.
    frames(1, 1600);
    EXPECT_TRUE(guest(1).authority->recovering());
    EXPECT_FALSE(guest(1).authority->submit_input(B, InputCommand{})) << "no input while recovering";
    ASSERT_FALSE(recovery.isEmpty());
    EXPECT_EQ(recovery.last()[0].toInt(), int(NetworkRecovery::RECOVERING));
    // With the 1600 ms before, the silence now exceeds 31 s and so passes the 30 s limit.
    frames(30, 1000);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.last()[0].toString(),
              QStringLiteral("30 saniyedir maç verisi alınamadı. Tekrar bağlanı seçin veya odadan çıkın."));
    EXPECT_TRUE(guest(1).authority->timed_out);

    // The host cannot retry its own connection.
    HostAuthority hosted;
    // The host's own authority was reset above, so a new one is set up on the same service. The
    // refusal shows twice: as the false result and as a failed signal on the host's service.
    hosted.setup(&host().service);
    QSignalSpy host_failed(&host().service, &ILobbyService::failed);
    EXPECT_FALSE(hosted.retry_connection());
    ASSERT_EQ(host_failed.size(), 1);
    EXPECT_EQ(host_failed[0][0].toString(), QStringLiteral("Oda üyeliği sona erdi. Listeden yeniden katılın."));
}

TEST_F(PeerRoomTest, AMigrationWithoutAnyRecordStopsTheRoom) {
    create();
    // C joins the lobby but the host never admits it: it has no transfer record when the host leaves.
    host().service.blockSignals(true);
    // The signals are blocked before C joins, so C's requests never get through to the host's
    // service.
    host().transport.blockSignals(true);
    join(guest(2));
    // One 16 ms frame stays far below the 15 s join timeout, so the failure seen later comes from
    // the host leaving.
    frames(1);
    QSignalSpy failed(&guest(2).service, &ILobbyService::failed);
    // B never joined, so C is the only one left. Lacking a verified room state, it has to stop the
    // room rather than become its host.
    host().service.leave();
    frames(1);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.last()[0].toString(),
              QStringLiteral("Host devri için doğrulanmış oda durumu yok. Oda durduruldu; yeniden katılın."));
}

TEST_F(PeerRoomTest, ADroppedGuestRejoinsIntoItsReservedPlace) {
    create();
    join(guest(1));
    frames(5, 400);
    // The room id is read while everything is still connected, since the drop is ordered by lobby
    // id.
    const QString room = host().service.view.value(MessageKeys::ID).toString();
    QSignalSpy resumed(&guest(1).service, &ILobbyService::resumed);
    QSignalSpy failed(&guest(1).service, &ILobbyService::failed);
    // No frame runs between the drop and the checks below: the guest's notice and the host's move
    // of B from members to reservations have to happen within this call.
    hub.drop_member(room, B);
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.last()[0].toString(),
              QStringLiteral("EOS oda bağlantısı koptu · aynı kimlikle yeniden katılım deneniyor…"));
    // The failed signal carries a notice here and does not end the attempt: resuming stays true
    // until the guest is admitted again.
    EXPECT_TRUE(guest(1).service.resuming);
    EXPECT_FALSE(host().service.room()->members.contains(B));
    EXPECT_TRUE(host().service.room()->reservations.contains(B));
    // Ten frames of 500 ms give the guest 5 s to rejoin. It must report this as resumed, exactly
    // once.
    frames(10, 500);
    EXPECT_EQ(resumed.size(), 1);
    EXPECT_TRUE(guest(1).service.accepted);
    EXPECT_FALSE(guest(1).service.resuming);
    EXPECT_TRUE(host().service.room()->members.contains(B));
}

}  // namespace
}  // namespace kovrat
