// kovrat-server under many sockets and floods, from outside, on loopback: 10,000 admitted sockets on one server
// process, every one pinging every 2 s as a client does, while 1,000 rooms of two play (each member sending one
// input per tick and reading its snapshots). Printed beside the targets: p99 ping while the rooms play (at most
// 20 ms), the server's memory per idle connection (at most 64 KiB), and for each hostile case (one client
// flooding chat, joins or inputs at 1,000 a second) the other clients' p99 ping during the flood beside its quiet
// value just before (at most 2x), on the 10,000 sockets before the rooms start.
//
// The clients are plain sockets on one epoll loop of this process, speaking the socket protocol themselves
// (HTTP admission, the WebSocket upgrade, masked frames): a client costs the bench a few hundred bytes, so the
// figures are the server's. The run is bounded: each phase has a deadline, and the whole run stops by itself.
// The descriptor limit's soft value is raised to its hard one; with a hard limit below what 10,000 sockets
// need, fewer are opened and `connections` says how many.
//
// Sections:
//   1. the loop: sockets, HTTP replies, WebSocket frames
//   2. clients: admission, socket, pings, rooms, inputs
//   3. phases and figures
//   4. the benchmark
#include "bench_support.h"
#include "core/sim/input_command.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace kovrat;
using Clock = std::chrono::steady_clock;

constexpr int CONNECTIONS = 10000;
constexpr int ROOMS = 1000;
constexpr double PING_P99_TARGET_MS = 20.0;
constexpr double IDLE_BYTES_TARGET = 64.0 * 1024.0;
constexpr double FLOOD_RATIO_TARGET = 2.0;
constexpr int FLOOD_PER_SECOND = 1000;
constexpr qint64 PING_EVERY_MS = 2000;
// Admissions and upgrades in flight at once: under the server's cap of connections per address.
constexpr int HTTP_IN_FLIGHT = 32;

qint64 now_us(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
}

// --- the loop ---

class Loop;

// One plain socket to the server: what came in and what waits to go out.
struct Link {
    int fd = -1;
    QByteArray in;
    QByteArray out;
    bool writable_wanted = false;
};

class Loop {
public:
    Loop() : epoll(epoll_create1(EPOLL_CLOEXEC)) {}
    ~Loop() { ::close(epoll); }

    // A non-blocking connection to 127.0.0.1:port under `tag`; false when no descriptor is left.
    bool open(Link &link, quint16 port, quint64 tag) {
        link.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (link.fd < 0) return false;
        const int one = 1;
        ::setsockopt(link.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(link.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            ::close(link.fd);
            link.fd = -1;
            return false;
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT;
        event.data.u64 = tag;
        link.writable_wanted = true;
        epoll_ctl(epoll, EPOLL_CTL_ADD, link.fd, &event);
        return true;
    }

    void close(Link &link) {
        if (link.fd < 0) return;
        epoll_ctl(epoll, EPOLL_CTL_DEL, link.fd, nullptr);
        ::close(link.fd);
        link.fd = -1;
        link.in.clear();
        link.out.clear();
    }

    // Writes what it can now; the rest waits for the socket to take it.
    void send(Link &link, quint64 tag, const QByteArray &bytes) {
        if (link.fd < 0) return;
        link.out.append(bytes);
        flush(link, tag);
    }

    void flush(Link &link, quint64 tag) {
        while (!link.out.isEmpty()) {
            const ssize_t written = ::send(link.fd, link.out.constData(), size_t(link.out.size()), MSG_NOSIGNAL);
            if (written <= 0) break;
            link.out.remove(0, qsizetype(written));
        }
        const bool want = !link.out.isEmpty();
        if (want != link.writable_wanted) {
            epoll_event event{};
            event.events = EPOLLIN | (want ? quint32(EPOLLOUT) : 0u);
            event.data.u64 = tag;
            epoll_ctl(epoll, EPOLL_CTL_MOD, link.fd, &event);
            link.writable_wanted = want;
        }
    }

    // Waits at most `timeout_ms` and hands each ready tag to `ready`.
    void poll(int timeout_ms, const std::function<void(quint64 tag, quint32 events)> &ready) {
        epoll_event events[512];
        const int count = epoll_wait(epoll, events, 512, timeout_ms);
        for (int i = 0; i < count; ++i) ready(events[i].data.u64, events[i].events);
    }

    // Reads what has arrived; false when the peer closed or the socket failed.
    static bool read(Link &link) {
        char buffer[65536];
        while (true) {
            const ssize_t got = ::recv(link.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                link.in.append(buffer, qsizetype(got));
                continue;
            }
            if (got == 0) return false;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

private:
    int epoll;
};

// A client's frame: binary, masked as every client frame must be.
QByteArray client_frame(const QByteArray &payload, std::mt19937 &random, int opcode = 2) {
    QByteArray frame;
    frame.reserve(payload.size() + 14);
    frame.append(char(0x80 | opcode));
    const qsizetype size = payload.size();
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size < 65536) {
        frame.append(char(0x80 | 126)).append(char(size >> 8)).append(char(size & 0xff));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((quint64(size) >> shift) & 0xff));
    }
    const quint32 mask = random();
    const char key[4] = {char(mask), char(mask >> 8), char(mask >> 16), char(mask >> 24)};
    frame.append(key, 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    char *data = frame.data() + start;
    for (qsizetype i = 0; i < size; ++i) data[i] = char(data[i] ^ key[i & 3]);
    return frame;
}

// One whole server frame from the front of `in`: its opcode and payload; false while it is not whole yet.
bool take_server_frame(QByteArray &in, int &opcode, QByteArray &payload) {
    if (in.size() < 2) return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(in.constData());
    opcode = bytes[0] & 0x0f;
    quint64 size = bytes[1] & 0x7f;
    qsizetype header = 2;
    if (size == 126) {
        if (in.size() < 4) return false;
        size = (quint64(bytes[2]) << 8) | bytes[3];
        header = 4;
    } else if (size == 127) {
        if (in.size() < 10) return false;
        size = 0;
        for (int i = 0; i < 8; ++i) size = (size << 8) | bytes[2 + i];
        header = 10;
    }
    if (quint64(in.size() - header) < size) return false;
    payload = in.mid(header, qsizetype(size));
    in.remove(0, header + qsizetype(size));
    return true;
}

// The body of a whole HTTP reply at the front of `in` (its status in `status`); false while it is not whole.
bool take_http_reply(QByteArray &in, int &status, QByteArray &body, bool body_wanted) {
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) return false;
    const QByteArray head = in.left(end);
    status = head.mid(9, 3).toInt();
    qsizetype length = 0;
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    if (body_wanted && in.size() < end + 4 + length) return false;
    body = in.mid(end + 4, body_wanted ? length : 0);
    in.remove(0, end + 4 + (body_wanted ? length : 0));
    return true;
}

// --- clients ---

enum class Stage { KEYED, AUTHING, TICKETED, UPGRADING, HELLO, ADMITTED, FAILED, CLOSED };

struct Client {
    Link link;
    Stage stage = Stage::KEYED;
    QByteArray token;
    QString ticket;
    QString actor;
    // Pings: the open one's "at", when it left, and when the next one goes.
    qint64 ping_at = 0;
    qint64 ping_sent_us = 0;
    qint64 next_ping_us = 0;
    // Rooms: the pair's room, its epoch, whether it plays; the creator is the even one of a pair.
    int partner = -1;
    bool creator = false;
    QString room;
    qint64 epoch = 0;
    bool ready_sent = false;
    bool start_sent = false;
    bool joined = false;
    bool playing = false;
    qint64 seq = 0;
    QByteArray input_text;  // the input message with SEQ_MARK in place of its seq
    // What the server said.
    qint64 snapshots = 0;
    qint64 rate_limits = 0;
    int close_code = 0;
    qint64 closed_us = -1;
};

const QByteArray SEQ_MARK = "987654321";

class Swarm {
public:
    Swarm(quint16 port, Clock::time_point since) : port(port), since(since), random(20270101) {}

    std::vector<Client> clients;
    // Ping times in microseconds of the pings that came back, with the time they left.
    struct Ping {
        qint64 sent_us;
        qint64 rtt_us;
        bool playing;  // sent by a member of a playing room, whose socket its match thread reads once a tick
    };
    std::vector<Ping> pings;
    quint16 port;
    Clock::time_point since;
    std::mt19937 random;
    Loop loop;
    int http_in_flight = 0;
    std::deque<size_t> ticketed;  // admitted by /auth, socket not yet opened

    Client &client(quint64 tag) { return clients[size_t(tag)]; }

    void send_message(Client &c, size_t index, const QByteArray &text) {
        loop.send(c.link, index, client_frame(text, random));
    }

    void start_auth(size_t index) {
        Client &c = clients[index];
        if (!loop.open(c.link, port, index)) {
            c.stage = Stage::FAILED;
            return;
        }
        c.stage = Stage::AUTHING;
        ++http_in_flight;
        loop.send(c.link, index,
                  "POST /auth HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + c.token +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    void start_socket(size_t index) {
        Client &c = clients[index];
        if (!loop.open(c.link, port, index)) {
            c.stage = Stage::FAILED;
            return;
        }
        c.stage = Stage::UPGRADING;
        ++http_in_flight;
        loop.send(c.link, index,
                  "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: a292cmF0LWJlbmNoLWtleQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }

    void ready(quint64 tag, quint32 events) {
        Client &c = client(tag);
        if (c.link.fd < 0) return;
        if (events & EPOLLOUT) loop.flush(c.link, tag);
        const bool open = Loop::read(c.link) && !(events & (EPOLLERR | EPOLLHUP));
        _take(tag, c);
        if (!open && c.link.fd >= 0) _lost(tag, c);
    }

    void ping(size_t index, qint64 at_us) {
        Client &c = clients[index];
        c.ping_at = at_us / 1000 + 1;
        c.ping_sent_us = at_us;
        c.next_ping_us = at_us + PING_EVERY_MS * 1000;
        send_message(c, index,
                     "{\"type\":\"ping\",\"at\":" + QByteArray::number(c.ping_at) +
                         ",\"previous_pong_at\":-1,\"previous_rtt_ms\":-1,\"previous_poll_gap_ms\":0}");
    }

    void input(size_t index) {
        Client &c = clients[index];
        c.seq += 1;
        QByteArray text = c.input_text;
        text.replace(SEQ_MARK, QByteArray::number(c.seq));
        send_message(c, index, text);
    }

private:
    void _lost(quint64 tag, Client &c) {
        if (c.stage == Stage::AUTHING || c.stage == Stage::UPGRADING) --http_in_flight;
        if (c.stage != Stage::TICKETED) c.stage = c.stage == Stage::AUTHING ? Stage::FAILED : Stage::CLOSED;
        if (c.closed_us < 0) c.closed_us = now_us(since);
        loop.close(c.link);
        (void)tag;
    }

    void _take(quint64 tag, Client &c) {
        if (c.stage == Stage::AUTHING) {
            int status = 0;
            QByteArray body;
            if (!take_http_reply(c.link.in, status, body, true)) return;
            --http_in_flight;
            const QJsonObject reply = QJsonDocument::fromJson(body).object();
            c.ticket = reply.value(QStringLiteral("ticket")).toString();
            c.actor = reply.value(QStringLiteral("actor")).toString();
            c.stage = status == 200 && !c.ticket.isEmpty() ? Stage::TICKETED : Stage::FAILED;
            loop.close(c.link);
            // A ticket lives a minute: its socket opens next.
            if (c.stage == Stage::TICKETED) ticketed.push_back(size_t(tag));
            return;
        }
        if (c.stage == Stage::UPGRADING) {
            int status = 0;
            QByteArray body;
            if (!take_http_reply(c.link.in, status, body, false)) return;
            --http_in_flight;
            if (status != 101) {
                c.stage = Stage::FAILED;
                loop.close(c.link);
                return;
            }
            c.stage = Stage::HELLO;
            send_message(c, tag, "{\"type\":\"hello\",\"protocol\":1,\"ticket\":\"" + c.ticket.toLatin1() + "\"}");
        }
        int opcode = 0;
        QByteArray payload;
        while (c.link.fd >= 0 && take_server_frame(c.link.in, opcode, payload)) {
            if (opcode == 8) {
                c.close_code = payload.size() >= 2 ? (quint8(payload[0]) << 8) | quint8(payload[1]) : 1005;
                _lost(tag, c);
                return;
            }
            if (opcode == 9) {
                loop.send(c.link, tag, client_frame(payload, random, 10));
                continue;
            }
            if (opcode == 1 || opcode == 2) _message(tag, c, payload);
        }
    }

    void _message(quint64 tag, Client &c, const QByteArray &payload) {
        // Snapshots are most of what arrives: counted by their form, never decoded here.
        if (payload.startsWith("KVS1") || payload.startsWith("{\"state\":")) {
            c.snapshots += 1;
            return;
        }
        if (payload.contains("\"type\":\"pong\"")) {
            const qsizetype at = payload.indexOf("\"at\":");
            if (at >= 0 && payload.mid(at + 5, 20).split(',').first().split('}').first().toLongLong() == c.ping_at) {
                pings.push_back({c.ping_sent_us, now_us(since) - c.ping_sent_us, c.playing});
            }
            return;
        }
        const QVariantMap message = DedicatedWire::decode(payload);
        const QString type = message.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("welcome") && c.stage == Stage::HELLO) {
            c.stage = Stage::ADMITTED;
            send_message(c, tag, "{\"type\":\"snapshot_codec\",\"codec\":\"deflate-v1\"}");
            // Pings spread over the interval, as clients that came at different times.
            c.next_ping_us = now_us(since) + qint64(random() % (PING_EVERY_MS * 1000));
            return;
        }
        if (type == QLatin1String("error")) {
            if (message.value(QStringLiteral("code")).toString() == QLatin1String("RATE_LIMIT")) c.rate_limits += 1;
            return;
        }
        if (type != QLatin1String("room")) return;
        const QVariantMap view = message.value(QStringLiteral("view")).toMap();
        const QString id = view.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) return;
        c.room = id;
        c.epoch = view.value(QStringLiteral("epoch")).toLongLong();
        const QVariantMap members = view.value(QStringLiteral("members")).toMap();
        if (c.creator && c.partner >= 0 && !clients[size_t(c.partner)].joined) {
            Client &partner = clients[size_t(c.partner)];
            partner.joined = true;
            send_message(partner, size_t(c.partner),
                         "{\"type\":\"join\",\"room\":\"" + id.toLatin1() +
                             "\",\"password\":\"\",\"name\":\"P\",\"disk_skin\":\"plain\"}");
        }
        if (view.value(QStringLiteral("started")).toBool()) {
            if (!c.playing) {
                c.playing = true;
                c.input_text = DedicatedWire::encode(
                    {{QStringLiteral("type"), QStringLiteral("input")},
                     {QStringLiteral("room"), id},
                     {QStringLiteral("epoch"), c.epoch},
                     {QStringLiteral("input"), InputCommand::make(SEQ_MARK.toLongLong(), Vec2(0.6f, 0.8f), 0.5, false)}});
            }
            return;
        }
        if (members.size() == 2 && !c.ready_sent) {
            c.ready_sent = true;
            send_message(c, tag, "{\"type\":\"ready\",\"ready\":true}");
        }
        bool all_ready = members.size() == 2;
        for (const QVariant &member : members) all_ready = all_ready && member.toMap().value(QStringLiteral("ready")).toBool();
        if (c.creator && all_ready && !c.start_sent) {
            c.start_sent = true;
            send_message(c, tag, "{\"type\":\"start\"}");
        }
    }
};

// --- phases and figures ---

double percentile(std::vector<qint64> values, double fraction) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return double(values[at]) / 1000.0;
}

// Ping times (ms) of the pings sent from `from_us` to `to_us`.
// The round trips of the pings sent in [from_us, to_us): every one, or only the players' (`players` true) or
// only the others' (false).
std::vector<qint64> pings_between(const Swarm &swarm, qint64 from_us, qint64 to_us,
                                  std::optional<bool> players = std::nullopt) {
    std::vector<qint64> out;
    for (const Swarm::Ping &ping : swarm.pings) {
        if (ping.sent_us >= from_us && ping.sent_us < to_us && (!players || ping.playing == *players)) {
            out.push_back(ping.rtt_us);
        }
    }
    return out;
}

qint64 resident_bytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Seconds of processor time a process has used (all its threads): the server's from /proc, this one's own.
double cpu_seconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1.0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which ends at the last ')': utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1.0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The soft descriptor limit raised to the hard one; the hard one.
rlim_t raise_descriptor_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// Turns the loop until `done` holds or `deadline_us` passes; `each` runs once per turn (pings, inputs, floods).
void run_until(Swarm &swarm, kovrat::bench::BenchServer &server, qint64 deadline_us, const std::function<bool()> &done,
               const std::function<void(qint64 now)> &each) {
    qint64 drained_us = 0;
    while (now_us(swarm.since) < deadline_us && !done()) {
        swarm.loop.poll(1, [&swarm](quint64 tag, quint32 events) { swarm.ready(tag, events); });
        const qint64 now = now_us(swarm.since);
        each(now);
        // The server's log lines go through a pipe that must not fill.
        if (now - drained_us > 20000) {
            drained_us = now;
            server.process.waitForReadyRead(0);
            server.process.readAll();
        }
    }
}

// --- the benchmark ---

void BM_ServerManyConnections(benchmark::State &state) {
    const rlim_t limit = raise_descriptor_limit();
    // Each socket takes one descriptor here and one in the server (which inherits the raised limit); a margin
    // stays for the server's own files and the loop.
    // KOVRAT_BENCH_CONNECTIONS and KOVRAT_BENCH_ROOMS run it smaller, and KOVRAT_BENCH_INPUT_HZ lets the
    // members send fewer inputs than one per tick, to see where the server's figures turn.
    const int wanted = qEnvironmentVariableIntValue("KOVRAT_BENCH_CONNECTIONS") > 0
                           ? qEnvironmentVariableIntValue("KOVRAT_BENCH_CONNECTIONS") : CONNECTIONS;
    const int connections = int(std::min<rlim_t>(rlim_t(wanted), limit > 256 ? limit - 256 : 0));
    const int rooms = std::min(qEnvironmentVariableIsSet("KOVRAT_BENCH_ROOMS") ? qEnvironmentVariableIntValue("KOVRAT_BENCH_ROOMS")
                                                                              : ROOMS, connections / 4);
    const int input_hz = qEnvironmentVariableIntValue("KOVRAT_BENCH_INPUT_HZ") > 0
                             ? std::min(60, qEnvironmentVariableIntValue("KOVRAT_BENCH_INPUT_HZ")) : 60;
    // The server's database on memory-backed storage where there is one: each admission writes its ticket and
    // spends it, and what is measured here is the sockets, not the disk's synchronous writes.
    const QString memory = QStringLiteral("/dev/shm");
    const QString scratch = QDir(memory).exists() ? memory : QDir::tempPath();
    kovrat::bench::BenchServer server(scratch + QStringLiteral("/kovrat-bench-server-XXXXXX"));
    if (!server.start()) {
        state.SkipWithError(("kovrat-server did not start: " + server.output).toStdString().c_str());
        return;
    }
    const quint16 port = quint16(QUrl(server.origin).port());
    const qint64 pid = server.process.processId();

    for (auto _ : state) {
        const Clock::time_point since = Clock::now();
        Swarm swarm(port, since);
        swarm.clients.resize(size_t(connections));
        // Device keys on memory-backed storage: making ten thousand is not what is measured.
        QTemporaryDir keys(scratch + QStringLiteral("/kovrat-bench-keys-XXXXXX"));
        const qint64 issued_at = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < connections; ++i) {
            DeviceKey key;
            if (!key.load_or_create(keys.filePath(QStringLiteral("k%1.pem").arg(i)))) break;
            swarm.clients[size_t(i)].token = ConnectToken::make(key, issued_at, 600).toLatin1();
        }
        for (int r = 0; r < rooms; ++r) {
            swarm.clients[size_t(2 * r)].creator = true;
            swarm.clients[size_t(2 * r)].partner = 2 * r + 1;
            swarm.clients[size_t(2 * r + 1)].partner = 2 * r;
        }
        const qint64 keys_us = now_us(since);

        auto count = [&swarm](Stage stage) {
            return std::count_if(swarm.clients.begin(), swarm.clients.end(), [stage](const Client &c) { return c.stage == stage; });
        };
        auto pings_due = [&swarm](qint64 now) {
            for (size_t i = 0; i < swarm.clients.size(); ++i) {
                Client &c = swarm.clients[i];
                if (c.stage == Stage::ADMITTED && now >= c.next_ping_us) swarm.ping(i, now);
            }
        };
        // The server at rest, before any client.
        const qint64 rss_before = resident_bytes(pid);
        // Admission and sockets: a ticket from /auth, then at once the upgrade and the hello, a bounded number of
        // requests in flight; every admitted client pings from its welcome on.
        size_t next = 0;
        const qint64 open_from = now_us(since);
        run_until(swarm, server, open_from + 180'000'000,
                  [&] {
                      return next >= swarm.clients.size() && swarm.ticketed.empty() && swarm.http_in_flight == 0 &&
                             count(Stage::HELLO) == 0;
                  },
                  [&](qint64 now) {
                      while (swarm.http_in_flight < HTTP_IN_FLIGHT) {
                          if (!swarm.ticketed.empty()) {
                              swarm.start_socket(swarm.ticketed.front());
                              swarm.ticketed.pop_front();
                          } else if (next < swarm.clients.size()) {
                              swarm.start_auth(next++);
                          } else {
                              break;
                          }
                      }
                      pings_due(now);
                  });
        const qint64 open_us = now_us(since) - open_from;
        qint64 tickets = 0;
        for (const Client &c : swarm.clients) tickets += c.ticket.isEmpty() ? 0 : 1;
        // Idle: every socket open and pinging, no room yet.
        const qint64 idle_from = now_us(since);
        run_until(swarm, server, idle_from + 4'000'000, [] { return false; }, pings_due);
        const qint64 admitted = count(Stage::ADMITTED);
        const qint64 rss_idle = resident_bytes(pid);
        const std::vector<qint64> idle_pings = pings_between(swarm, idle_from, idle_from + 2'000'000);

        // Floods, before the rooms load the server: one idle client sends 1,000 messages a second of one type for
        // 3 s; the others' pings in that time beside theirs in the 3 s before. The joins and inputs name a room
        // that does not exist, as a client that guesses ids would.
        struct Hostile {
            const char *name;
            QByteArray text;
        };
        const QByteArray some_room = "0123456789abcdef01234567";
        const Hostile cases[] = {
            {"chat", "{\"type\":\"chat\",\"text\":\"merhaba\"}"},
            {"join", "{\"type\":\"join\",\"room\":\"" + some_room +
                         "\",\"password\":\"\",\"name\":\"F\",\"disk_skin\":\"plain\"}"},
            {"input", "{\"type\":\"input\",\"room\":\"" + some_room + "\",\"epoch\":" +
                          QByteArray("2") +
                          ",\"input\":{\"seq\":1,\"move\":{\"$v2\":[1,0]},\"yaw\":0,\"down\":false}}"},
        };
        size_t hostile_index = swarm.clients.size();
        for (const Hostile &hostile : cases) {
            // The next idle client still open.
            do {
                --hostile_index;
            } while (hostile_index > size_t(2 * rooms) && swarm.clients[hostile_index].stage != Stage::ADMITTED);
            Client &h = swarm.clients[hostile_index];
            const qint64 quiet_from = now_us(since);
            run_until(swarm, server, quiet_from + 3'000'000, [] { return false; }, pings_due);
            const qint64 flood_from = now_us(since);
            qint64 sent = 0;
            run_until(swarm, server, flood_from + 3'000'000, [] { return false; }, [&](qint64 now) {
                pings_due(now);
                const qint64 due = (now - flood_from) * FLOOD_PER_SECOND / 1'000'000;
                while (h.stage == Stage::ADMITTED && sent < due) {
                    swarm.send_message(h, hostile_index, hostile.text);
                    ++sent;
                }
            });
            const std::vector<qint64> quiet = pings_between(swarm, quiet_from, flood_from);
            const std::vector<qint64> flooded = pings_between(swarm, flood_from, flood_from + 3'000'000);
            const std::string prefix = std::string("flood_") + hostile.name + "_";
            state.counters[prefix + "quiet_p99_ms"] = percentile(quiet, 0.99);
            state.counters[prefix + "p99_ms"] = percentile(flooded, 0.99);
            state.counters[prefix + "ratio"] = percentile(flooded, 0.99) / std::max(0.001, percentile(quiet, 0.99));
            state.counters[prefix + "sent"] = double(sent);
            state.counters[prefix + "rate_limited"] = double(h.rate_limits);
            state.counters[prefix + "closed_after_ms"] =
                h.closed_us >= 0 ? double(h.closed_us - flood_from) / 1000.0 : -1.0;
            state.counters[prefix + "close_code"] = h.close_code;
        }
        state.counters["flood_target_ratio"] = FLOOD_RATIO_TARGET;

        // Rooms: the creators create, their partners join once the room exists, both ready, the creator starts;
        // every member then sends one input per tick.
        for (int r = 0; r < rooms; ++r) {
            Client &c = swarm.clients[size_t(2 * r)];
            if (c.stage != Stage::ADMITTED) continue;
            swarm.send_message(c, size_t(2 * r),
                               "{\"type\":\"create\",\"options\":{\"size\":1,\"seconds\":1800,\"goals\":99}}");
        }
        qint64 next_tick_us = now_us(since);
        auto play = [&](qint64 now) {
            pings_due(now);
            if (now < next_tick_us) return;
            next_tick_us += 1'000'000 / input_hz;
            for (int i = 0; i < 2 * rooms; ++i) {
                Client &c = swarm.clients[size_t(i)];
                if (c.stage == Stage::ADMITTED && c.playing) swarm.input(size_t(i));
            }
        };
        const qint64 rooms_from = now_us(since);
        auto playing = [&] {
            qint64 n = 0;
            for (int i = 0; i < 2 * rooms; ++i) n += swarm.clients[size_t(i)].playing ? 1 : 0;
            return n;
        };
        run_until(swarm, server, rooms_from + 30'000'000, [&] { return playing() >= 2 * rooms; }, play);
        const qint64 rooms_us = now_us(since) - rooms_from;
        const qint64 players = playing();
        qint64 snapshots_before = 0;
        for (const Client &c : swarm.clients) snapshots_before += c.snapshots;
        const qint64 play_from = now_us(since);
        const double server_cpu_from = cpu_seconds(pid);
        const double bench_cpu_from = cpu_seconds(getpid());
        run_until(swarm, server, play_from + 8'000'000, [] { return false; }, play);
        const qint64 play_us = now_us(since) - play_from;
        // Cores busy while the rooms play: the server's, and this loop's (which must stay below one for the
        // pings it measures to be the server's).
        state.counters["play_server_cores"] = (cpu_seconds(pid) - server_cpu_from) / (double(play_us) / 1e6);
        state.counters["play_bench_cores"] = (cpu_seconds(getpid()) - bench_cpu_from) / (double(play_us) / 1e6);
        qint64 snapshots_after = 0;
        for (const Client &c : swarm.clients) snapshots_after += c.snapshots;
        const std::vector<qint64> play_pings = pings_between(swarm, play_from + 2'000'000, play_from + 6'000'000);


        state.counters["connections"] = connections;
        state.counters["descriptor_limit"] = double(limit);
        state.counters["tickets"] = double(tickets);
        state.counters["admitted"] = double(admitted);
        state.counters["still_open"] = double(count(Stage::ADMITTED));
        state.counters["keys_s"] = double(keys_us) / 1e6;
        state.counters["admission_s"] = double(open_us) / 1e6;
        state.counters["admissions_per_s"] = double(admitted) / std::max(1e-6, double(open_us) / 1e6);
        state.counters["idle_p50_ms"] = percentile(idle_pings, 0.5);
        state.counters["idle_p99_ms"] = percentile(idle_pings, 0.99);
        state.counters["rooms"] = rooms;
        state.counters["inputs_per_player_s"] = input_hz;
        state.counters["rooms_start_s"] = double(rooms_us) / 1e6;
        state.counters["players"] = double(players);
        state.counters["snapshots_per_player_s"] =
            double(snapshots_after - snapshots_before) / std::max(1.0, double(players)) / (double(play_us) / 1e6);
        state.counters["play_p50_ms"] = percentile(play_pings, 0.5);
        state.counters["play_p99_ms"] = percentile(play_pings, 0.99);
        // Apart: a player's ping waits in its socket for the next pass's read (up to a tick), the others' only
        // for the hub's thread.
        state.counters["play_players_p99_ms"] =
            percentile(pings_between(swarm, play_from + 2'000'000, play_from + 6'000'000, true), 0.99);
        state.counters["play_others_p99_ms"] =
            percentile(pings_between(swarm, play_from + 2'000'000, play_from + 6'000'000, false), 0.99);
        state.counters["play_target_p99_ms"] = PING_P99_TARGET_MS;
        state.counters["play_pings"] = double(play_pings.size());
        state.counters["idle_bytes_per_connection"] =
            admitted > 0 ? double(rss_idle - rss_before) / double(admitted) : -1.0;
        state.counters["idle_target_bytes"] = IDLE_BYTES_TARGET;

        for (Client &c : swarm.clients) swarm.loop.close(c.link);
    }
}
BENCHMARK(BM_ServerManyConnections)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
