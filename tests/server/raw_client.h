#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>

namespace kovrat::server {

// A client that writes its own bytes to the server's port: hand-made HTTP requests and WebSocket frames,
// the forms a hostile client sends and a well-behaved library never would.
class RawClient {
public:
    explicit RawClient(quint16 port) { socket.connectToHost(QStringLiteral("127.0.0.1"), port); }

    bool connected(int ms = 5000) {
        return socket.state() == QAbstractSocket::ConnectedState || socket.waitForConnected(ms);
    }
    void write(const QByteArray &bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // Reads until `marker` has arrived (or the peer closed, or `ms` passed); everything read so far.
    QByteArray read_until(const QByteArray &marker, int ms = 5000) {
        (void)QTest::qWaitFor([&] {
            received += socket.readAll();
            return received.contains(marker) || socket.state() == QAbstractSocket::UnconnectedState;
        }, ms);
        received += socket.readAll();
        return received;
    }
    // Whether the server closed the connection within `ms`.
    bool closed_by_peer(int ms = 5000) {
        return QTest::qWaitFor([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, ms);
    }
    // The WebSocket upgrade of /ws; true on 101.
    bool upgrade() {
        write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const QByteArray reply = read_until("\r\n\r\n");
        const bool ok = reply.startsWith("HTTP/1.1 101");
        received.remove(0, reply.indexOf("\r\n\r\n") + 4);
        return ok;
    }
    // One final WebSocket frame of `opcode` (1 text, 2 binary): masked as a client must, or not; `announced`
    // is the payload length the header states (the payload's own length unless given).
    static QByteArray frame(int opcode, const QByteArray &payload, bool masked, quint64 announced = ~0ull) {
        const quint64 length = announced == ~0ull ? quint64(payload.size()) : announced;
        QByteArray out;
        out.append(char(0x80 | opcode));
        const char mask_bit = masked ? char(0x80) : char(0);
        if (length < 126) {
            out.append(char(mask_bit | char(length)));
        } else if (length < 65536) {
            out.append(char(mask_bit | 126));
            out.append(char(length >> 8)).append(char(length & 0xff));
        } else {
            out.append(char(mask_bit | 127));
            for (int shift = 56; shift >= 0; shift -= 8) out.append(char((length >> shift) & 0xff));
        }
        const char key[4] = {0x11, 0x22, 0x33, 0x44};
        if (masked) out.append(key, 4);
        for (qsizetype i = 0; i < payload.size(); ++i) out.append(masked ? char(payload[i] ^ key[i % 4]) : payload[i]);
        return out;
    }

    QTcpSocket socket;
    QByteArray received;
};

}  // namespace kovrat::server
