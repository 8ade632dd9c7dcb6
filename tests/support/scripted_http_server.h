#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace kovrat::testing {

// A misbehaving HTTP server on 127.0.0.1 for client tests: it answers every request with exactly the bytes it
// is given (any status, headers or body, redirects, wrong types, oversized bodies), or never answers. It keeps
// the raw requests it received, so a test can check the exact header set a client sent.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedHttpServer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return server.serverPort(); }
    QUrl url(const QString &path) const;

    // The raw answer to send after a request's headers have arrived; an empty answer means never answering.
    void answer_raw(const QByteArray &raw) { raw_answer = raw; }
    // A well-formed answer with Content-Length.
    void answer(int status, const QByteArray &body, const QByteArray &content_type = "application/json",
                const QList<QByteArray> &extra_headers = {});
    void never_answer() { raw_answer.clear(); }

    // The raw head (request line and headers) of each request received, oldest first.
    QList<QByteArray> requests() const { return received; }
    // The header names of the last request, lower case, in the order sent.
    QList<QByteArray> last_header_names() const;
    QByteArray last_header(const QByteArray &name) const;

private:
    QTcpServer server;
    QByteArray raw_answer;
    QList<QByteArray> received;
};

}  // namespace kovrat::testing
