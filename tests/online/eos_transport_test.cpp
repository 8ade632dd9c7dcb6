/*
 * Puts two transports and one hand-driven mesh peer on a shared hub and checks what the receiving
 * side reports. D speaks through the raw peer with its own codec, so a test can send junk, repeats
 * or more than the limits allow. Both transports read the fixture's now through their clock, so
 * assigning it is all a test does to open a new window or make a sample stale. What was sent to B
 * shows up only after tb.update(), and membership changes take effect inside sync_members.
 */
#include "online/peer/eos_transport.h"
#include "online/peer/packet_codec.h"
#include "platform/mesh_peer.h"
#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSignalSpy>

namespace kovrat {
namespace {

class Device : public OnlineServicesBinding {
public:
    Device(OnlineServicesHub *hub, const QString &id) {
        // The id and platform flag are set before attach_hub, so the hub is handed a device whose
        // identity is already in place.
        user = id;
        platform_up = true;
        attach_hub(hub);
    }
};

const QString ROOM = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString A = QString(32, QLatin1Char('a'));
const QString B = QString(32, QLatin1Char('b'));
const QString D = QString(32, QLatin1Char('d'));

// Bytes that do not compress, so that a message of them is fragmented.
QByteArray noise(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes on each
        // run. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    return bytes;
}

QVariantMap message(const QString &type, std::initializer_list<std::pair<QString, QVariant>> extra = {}) {
    QVariantMap value{{QStringLiteral("type"), type}};
    // Insert replaces an existing key, so an extra named "type" would override the first argument.
    for (const auto &[key, item] : extra) value.insert(key, item);
    return value;
}

// Two transports on one hub (A and B) and a raw mesh peer for D, a member that sends whatever a test needs.
class EOSTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now at each call and keeps no copy, so a later assignment in a test
        // reaches both transports at once.
        for (EOSTransport *transport : {&ta, &tb}) transport->clock = [this] { return now; };
        ASSERT_EQ(ta.open(ROOM), OnlineServicesBinding::SUCCESS);
        ASSERT_EQ(tb.open(ROOM), OnlineServicesBinding::SUCCESS);
        raw = dd.create_mesh_peer();
        // With automatic acceptance off, requests to D stay in pending_requests until a test
        // accepts or denies them, or D connects itself.
        raw->set_auto_accept(false);
        raw->create_mesh(EOSTransport::mesh_socket_id(ROOM));
        const QStringList members{A, B, D};
        // The repeated rounds let each side see the other's request: A and B link through theirs,
        // and B's last round takes D's. D never connects to A here, which leaves A with one member
        // that is not yet reachable.
        ta.sync_members(members);
        tb.sync_members(members);
        ta.sync_members(members);
        raw->connect_peer(B);
        tb.sync_members(members);
    }

    // Sends one message from D to B as the codec frames it.
    void from_d(const QVariantMap &data, bool reliable = true) {
        for (const QByteArray &packet : writer.encode(data)) raw->put_packet(B, reliable ? 0 : 1, reliable, packet);
    }

    // Drains D's queue and returns the complete messages; an empty result from receive adds
    // nothing to the list. The reader lives for one call, so the fragments of a message must all
    // be queued before it. Calling it for no result just empties the queue.
    QList<QVariantMap> to_d() {
        QList<QVariantMap> out;
        PacketCodec reader;
        while (raw->available_packet_count() > 0) {
            const QVariantMap got = reader.receive(B, raw->take_packet().bytes, now);
            if (!got.isEmpty()) out.append(got);
        }
        return out;
    }

    qint64 now = 5000;
    // The devices and transports take addresses of members declared above them. Members are
    // destroyed in reverse order, so the raw peer and transports go first, then the devices, then
    // the hub; keep this order when adding one.
    OnlineServicesHub hub;
    Device da{&hub, A};
    Device db{&hub, B};
    Device dd{&hub, D};
    EOSTransport ta{&da};
    EOSTransport tb{&db};
    std::unique_ptr<MeshPeer> raw;
    PacketCodec writer;
};

TEST_F(EOSTransportTest, EveryMemberDerivesTheSameSocketName) {
    const QString name = EOSTransport::mesh_socket_id(ROOM);
    // Two prefix characters and 24 hexadecimal digits, the first 12 bytes of the SHA-256 digest,
    // make 26.
    EXPECT_EQ(name.size(), 26);
    EXPECT_TRUE(name.startsWith(QStringLiteral("KV")));
    EXPECT_EQ(name.mid(2), QString::fromLatin1(QCryptographicHash::hash(ROOM.toUtf8(), QCryptographicHash::Sha256)
                                                   .toHex()
                                                   .left(24)));
    EXPECT_NE(EOSTransport::mesh_socket_id(QStringLiteral("other")), name);
}

TEST_F(EOSTransportTest, MembersConnectAndOthersAreDenied) {
    QSignalSpy received(&tb, &ITransport::packet_received);
    EXPECT_EQ(ta.send_packet(B, message("hello"), true), NetError::OK);
    EXPECT_EQ(ta.send_packet(B, message("bulk", {{"data", QByteArray(5000, 'x') + QByteArray::number(7)}})),
              NetError::OK);
    tb.update();
    // One update delivers both messages, each as a single signal with the sender's id first and
    // the decoded map second.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0][0].toString(), A);
    EXPECT_EQ(received[0][1].toMap(), message("hello"));

    EXPECT_EQ(ta.send_packet(QString(32, QLatin1Char('e')), message("x")), NetError::UNAVAILABLE) << "not a member";
    EXPECT_EQ(ta.send_packet(D, message("x")), NetError::UNAVAILABLE) << "a member not connected yet";

    // A stranger's request is denied at the next synchronisation; a member's is accepted.
    Device de{&hub, QString(32, QLatin1Char('e'))};
    std::unique_ptr<MeshPeer> stranger = de.create_mesh_peer();
    stranger->create_mesh(EOSTransport::mesh_socket_id(ROOM));
    stranger->connect_peer(A);
    // A's outstanding request is refused first, so the link made next rests on D's own request,
    // which ta handles inside sync_members.
    raw->deny(A);
    raw->connect_peer(A);
    ta.sync_members(ta.member_ids());
    EXPECT_FALSE(stranger->has_connection(A));
    EXPECT_TRUE(raw->has_connection(A));
    EXPECT_EQ(ta.send_packet(D, message("x")), NetError::OK);

    // Dropping a member from the list disconnects it at once.
    ta.sync_members({A, B});
    EXPECT_FALSE(raw->has_connection(A));
}

TEST_F(EOSTransportTest, AnOversizeMessageIsRefusedWithoutLosingTheConnection) {
    QSignalSpy too_large(&ta, &EOSTransport::message_too_large);
    QSignalSpy lost(&ta, &ITransport::connection_lost);
    QVariantMap keys = message("many");
    // With "type", k0 to k23 make a map of 25 entries, which send_packet refuses as a whole,
    // raising the signal once.
    for (int i = 0; i < 24; ++i) keys.insert(QStringLiteral("k%1").arg(i), i);
    EXPECT_EQ(ta.send_packet(B, keys, true), NetError::INVALID_PARAMETER);
    ASSERT_EQ(too_large.size(), 1);
    EXPECT_EQ(too_large[0][0].toString(), QStringLiteral("Ağ mesajı güvenli boyut sınırını aşıyor (32 KiB)."));
    EXPECT_TRUE(lost.isEmpty());
    EXPECT_EQ(ta.send_packet(B, message("after"), true), NetError::OK);
}

TEST_F(EOSTransportTest, PerSenderCapsHoldWithinAPingPeriod) {
    QSignalSpy received(&tb, &ITransport::packet_received);
    tb.update();  // opens the window at 5000
    // Junk never decodes to a message, yet each packet uses up the sender's allowance of 256. The
    // well-formed message behind it is number 257.
    for (int i = 0; i < EOSTransport::MAX_PACKETS_PER_WINDOW; ++i) raw->put_packet(B, 0, true, "junk");
    from_d(message("late"));
    // At 64 packets a frame, 257 packets need five frames, so six are enough to show the message
    // was dropped and is not merely waiting.
    for (int frame = 0; frame < 6; ++frame) tb.update();
    EXPECT_TRUE(received.isEmpty()) << "the 257th packet of the window is dropped before decoding";

    now += EOSTransport::PING_PERIOD_MS;
    for (int i = 0; i < EOSTransport::MAX_MESSAGES_PER_WINDOW + 1; ++i) from_d(message("m", {{"n", i}}));
    tb.update();
    EXPECT_EQ(received.size(), EOSTransport::MAX_PACKETS_PER_FRAME) << "64 packets a frame";
    // Of 101 one-packet messages the first frame takes 64. The second takes the other 37 and lets
    // 36 through, which makes 100.
    tb.update();
    EXPECT_EQ(received.size(), EOSTransport::MAX_MESSAGES_PER_WINDOW) << "the 101st message is dropped";
    now += EOSTransport::PING_PERIOD_MS;
    from_d(message("next"));
    tb.update();
    EXPECT_EQ(received.size(), EOSTransport::MAX_MESSAGES_PER_WINDOW + 1) << "a new window counts afresh";
}

TEST_F(EOSTransportTest, PongsYieldSamplesOnlyWhenFreshAndProbesAreEchoed) {
    EXPECT_EQ(tb.get_ping(D), -1);
    EXPECT_EQ(tb.get_link_metrics(D),
              (QVariantMap{{"rtt_ms", -1}, {"variation_ms", -1}, {"samples", 0}}));
    struct Case {
        qint64 now;
        QVariant time;
        int samples;
        const char *why;
    };
    // The rows run in order on one transport, and each depends on the time last accepted: 4900 is
    // taken first, so 4900 again and 4800 are refused. In the row at 16000, 5990 is 10010 ms old,
    // just past the limit.
    const std::vector<Case> cases = {
        {5000, qint64(4900), 1, "a fresh pong"},
        {5100, qint64(4900), 1, "a repeated pong"},
        {5200, qint64(4800), 1, "an older pong"},
        {5300, qint64(6000), 1, "a time in the future"},
        {5400, QStringLiteral("5350"), 1, "a time that is no number"},
        {5400, qint64(5350), 2, "the next fresh pong"},
        {16000, qint64(5990), 0, "more than 10000 ms old (the older samples have gone stale)"},
        {16000, qint64(15950), 1, "fresh again"},
    };
    QSignalSpy echoes(&tb, &EOSTransport::probe_echo_received);
    for (const Case &c : cases) {
        now = c.now;
        from_d(message("pong", {{"time", c.time}}), false);
        tb.update();
        EXPECT_EQ(tb.get_link_metrics(D).value("samples").toInt(), c.samples) << c.why;
    }
    // The last accepted pong gives 16000 - 15950 = 50.
    EXPECT_EQ(tb.get_ping(D), 50);
    EXPECT_TRUE(echoes.isEmpty());

    const QString digest(64, QLatin1Char('f'));
    // The time 1 is far too old to count as a sample, yet the echo is still reported: the two uses
    // of a pong are judged apart. The second hash does not have 64 digits and raises nothing.
    from_d(message("pong", {{"time", qint64(1)}, {"probe_hash", digest}}));
    from_d(message("pong", {{"time", qint64(1)}, {"probe_hash", QStringLiteral("short")}}));
    tb.update();
    ASSERT_EQ(echoes.size(), 1);
    EXPECT_EQ(echoes[0][1].toString(), digest);

    // A ping is answered with its time, and with the hash of a probe's hexadecimal text.
    to_d();
    // The explicit length sets the probe to exactly two bytes. The answer hashes their text
    // "01ff", four characters, not the bytes themselves.
    from_d(message("ping", {{"time", qint64(777)}, {"probe", QByteArray("\x01\xff", 2)}}), false);
    from_d(message("ping"), false);
    tb.update();
    const QList<QVariantMap> answers = to_d();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].value("time").toLongLong(), 777);
    EXPECT_EQ(answers[0].value("probe_hash").toString(),
              QString::fromLatin1(QCryptographicHash::hash("01ff", QCryptographicHash::Sha256).toHex()));
    // Comparing whole maps shows that a ping without a time is answered with 0 and that no
    // probe_hash is added.
    EXPECT_EQ(answers[1], message("pong", {{"time", qint64(0)}}));
}

TEST_F(EOSTransportTest, AForcedReconnectForgetsThePeerAndWaitsASecond) {
    // A's own request is refused so that the exact comparison with pending_requests further down
    // sees B alone.
    raw->deny(A);
    QSignalSpy received(&tb, &ITransport::packet_received);
    from_d(message("pong", {{"time", qint64(4990)}}));
    const QList<QByteArray> fragments = writer.encode(message("big", {{"data", noise(3000)}}));
    ASSERT_GE(fragments.size(), 2);
    for (const QByteArray &packet : fragments) raw->put_packet(B, 0, true, packet);
    // The same encoded packets go out again; encoding the message anew would not test the memory
    // of its serial.
    for (const QByteArray &packet : fragments) raw->put_packet(B, 0, true, packet);
    tb.update();
    EXPECT_EQ(received.size(), 1) << "a repeated serial is dropped while remembered";
    ASSERT_EQ(tb.get_link_metrics(D).value("samples").toInt(), 1);
    EXPECT_EQ(tb.retry_connection(QString(32, QLatin1Char('e')), true), NetError::UNAVAILABLE);
    // Forcing a retry cuts the link at once and discards the samples and remembered serials for D.
    // The new attempt is left to a later sync_members.
    EXPECT_EQ(tb.retry_connection(D, true), NetError::OK);
    EXPECT_FALSE(raw->has_connection(B));
    EXPECT_EQ(tb.get_link_metrics(D).value("samples").toInt(), 0);

    tb.sync_members(tb.member_ids());
    EXPECT_TRUE(raw->pending_requests().isEmpty()) << "no attempt within 1000 ms";
    // Waiting exactly the bar is enough: the sync at 5000 asks nothing, the one a full bar later
    // sends the request.
    now += EOSTransport::RECONNECT_BAR_MS;
    tb.sync_members(tb.member_ids());
    EXPECT_EQ(raw->pending_requests(), QStringList{B});
    raw->accept(B);
    ASSERT_TRUE(raw->has_connection(B));
    for (const QByteArray &packet : fragments) raw->put_packet(B, 0, true, packet);
    tb.update();
    EXPECT_EQ(received.size(), 2) << "the forgotten serial is accepted again";
}

}  // namespace
}  // namespace kovrat
