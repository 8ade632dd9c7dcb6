/*
 * Stands in for a server socket by moving byte messages between a test and the transport through
 * one shared Script. The test fills inbound and sets the state; the transport polls, sends and
 * closes through the socket methods. Both sides take the same mutex, so they may run on different
 * threads.
 */
#pragma once

#include "online/server/server_socket.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>

namespace kovrat::testing {

// A scripted socket: the test queues arrivals and reads what was sent. Shared with the test through a
// shared_ptr so it survives the transport's reset; every call is guarded so a pump thread may poll it.
class FakeServerSocket : public ServerSocket {
public:
    struct Script {
        // Guards all the fields below. It is not recursive, so a test that locks it to read a
        // field must not call a helper such as take_sent() while holding it.
        std::mutex mutex;
        State state = State::CONNECTING;
        QList<QByteArray> inbound;
        QList<QByteArray> sent;
        // Set by the test alone: send() does not add to it, so a backlog can be simulated without
        // sending anything.
        qint64 outbound = 0;
        int close_code = 0;
        QString close_reason;
        int closed_by_client_code = 0;
        QString closed_by_client_reason;
        int polls = 0;

        void arrive(const QByteArray &bytes) {
            std::lock_guard lock(mutex);
            inbound.append(bytes);
        }
        void set_state(State value) {
            std::lock_guard lock(mutex);
            state = value;
        }
        // State, code and reason change under one lock, so whoever sees this close through state()
        // finds its code and reason already set.
        void close_from_server(int code, const QString &reason) {
            std::lock_guard lock(mutex);
            state = State::CLOSED;
            close_code = code;
            close_reason = reason;
        }
        QList<QByteArray> take_sent() {
            std::lock_guard lock(mutex);
            QList<QByteArray> taken;
            taken.swap(sent);
            return taken;
        }
    };

    explicit FakeServerSocket(std::shared_ptr<Script> script) : script(std::move(script)) {}

    // Success here does not connect: the state stays CONNECTING until the test changes it.
    NetError open(const QString &) override { return NetError::OK; }
    // Takes the oldest messages first and leaves any beyond max_messages for the next poll. With
    // five queued and a limit of three, two remain; a limit of zero takes none.
    QList<QByteArray> poll(int max_messages) override {
        std::lock_guard lock(script->mutex);
        ++script->polls;
        QList<QByteArray> taken;
        while (!script->inbound.isEmpty() && taken.size() < max_messages) taken.append(script->inbound.takeFirst());
        return taken;
    }
    State state() const override {
        std::lock_guard lock(script->mutex);
        return script->state;
    }
    NetError send(const QByteArray &bytes) override {
        std::lock_guard lock(script->mutex);
        script->sent.append(bytes);
        return NetError::OK;
    }
    qint64 outbound_bytes() const override {
        std::lock_guard lock(script->mutex);
        return script->outbound;
    }
    void close(int code, const QString &reason) override {
        std::lock_guard lock(script->mutex);
        // Kept apart from close_code, which reports only a close scripted by the server and stays
        // 0 after a close from this side. A second call overwrites the recorded code and reason.
        script->closed_by_client_code = code;
        script->closed_by_client_reason = reason;
        if (script->state != State::CLOSED) script->state = State::CLOSED;
    }
    int close_code() const override {
        std::lock_guard lock(script->mutex);
        return script->close_code;
    }
    QString close_reason() const override {
        std::lock_guard lock(script->mutex);
        return script->close_reason;
    }

private:
    std::shared_ptr<Script> script;
};

}  // namespace kovrat::testing
