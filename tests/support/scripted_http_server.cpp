/*
 * Collects the bytes of each local connection up to the blank line that ends the headers, records
 * that head and writes the prepared answer. The handlers run from Qt's event loop, so it must keep
 * turning while a client waits. All connections share one answer, read when a head completes, so a
 * test sets it before the request arrives.
 */
#include "support/scripted_http_server.h"

#include <QTcpSocket>

namespace kovrat::testing {

ScriptedHttpServer::ScriptedHttpServer(QObject *parent) : QObject(parent) {
    connect(&server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            // Shared by the two handlers below across reads, and freed when the socket
            // disconnects.
            auto *head = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
                delete head;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                // The blank line may arrive split over two reads, so the whole buffer is searched;
                // a body that comes after it must not record or answer the request again.
                const bool complete_before = head->contains("\r\n\r\n");
                *head += socket->readAll();
                if (complete_before || !head->contains("\r\n\r\n")) return;
                received.append(head->left(head->indexOf("\r\n\r\n")));
                if (!raw_answer.isEmpty()) {
                    socket->write(raw_answer);
                    // Closes only after the written bytes have been sent.
                    socket->disconnectFromHost();
                }
            });
        }
    });
}

bool ScriptedHttpServer::listen() {
    return server.listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void ScriptedHttpServer::answer(int status, const QByteArray &body, const QByteArray &content_type,
                                const QList<QByteArray> &extra_headers) {
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    if (!content_type.isEmpty()) raw += "Content-Type: " + content_type + "\r\n";
    for (const QByteArray &header : extra_headers) raw += header + "\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    raw_answer = raw;
}

QList<QByteArray> ScriptedHttpServer::last_header_names() const {
    QList<QByteArray> names;
    if (received.isEmpty()) return names;
    const QList<QByteArray> lines = received.last().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) names.append(lines[i].left(colon).trimmed().toLower());
    }
    return names;
}

QByteArray ScriptedHttpServer::last_header(const QByteArray &name) const {
    if (received.isEmpty()) return {};
    const QList<QByteArray> lines = received.last().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return lines[i].mid(colon + 1).trimmed();
        }
    }
    return {};
}

}  // namespace kovrat::testing
