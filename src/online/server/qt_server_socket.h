#pragma once

#include "online/server/server_socket.h"

#include <QPointer>

class QThread;
class QWebSocket;

namespace kovrat {

// The real ServerSocket on a QWebSocket. The QWebSocket is made by the first poll, on the polling thread, and
// lives there: a pump thread drives its events itself, the main thread's event loop drives them otherwise.
// Sends from another thread than the socket's wait in a list of its own that the next poll writes, so the
// QWebSocket is only ever touched by its own thread (the pump serialises every call under its mutex).
class QtServerSocket : public ServerSocket {
public:
    static constexpr qint64 READ_BUFFER_BYTES = 131072;
    static constexpr qint64 WRITE_BUFFER_BYTES = 65536;
    static constexpr int MAX_QUEUED_MESSAGES = 64;

    QtServerSocket();
    ~QtServerSocket() override;

    NetError open(const QString &url) override;
    QList<QByteArray> poll(int max_messages) override;
    State state() const override;
    NetError send(const QByteArray &bytes) override;
    qint64 outbound_bytes() const override;
    void close(int code, const QString &reason) override;
    int close_code() const override { return peer_close_code; }
    QString close_reason() const override { return peer_close_reason; }

    // Moves the QWebSocket to `thread` (called on the socket's own thread when a pump ends).
    void hand_over(QThread *thread) override;

private:
    void _create();
    void _flush();
    void _note_closed();

    QString url;
    QPointer<QWebSocket> socket;
    QList<QByteArray> inbox;
    QList<QByteArray> outbox;
    qint64 outbox_bytes = 0;
    qint64 polled_bytes_to_write = 0;
    bool started = false;
    bool closed = false;
    int peer_close_code = 0;
    QString peer_close_reason;
};

}  // namespace kovrat
