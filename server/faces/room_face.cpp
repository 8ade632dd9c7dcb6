#include "server/faces/room_face.h"

#include "core/base/monotonic_clock.h"
#include "server/faces/socket_face.h"

#include <QTimer>

#include <algorithm>

namespace kovrat::server {

RoomFace::RoomFace(SocketFace &socket_face, SocialStore store, QueueHub::Timings queue_timings, QObject *parent)
    : QObject(parent), sockets(socket_face),
      rooms([this](const QString &actor, const QVariantMap &message) {
          if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
      }),
      social(store, rooms,
             [this](const QString &actor, const QVariantMap &message) {
                 SocketClient *client = sockets.client_of(actor);
                 return client && sockets.send(*client, message);
             }),
      queues(rooms,
             [this](const QString &actor, const QVariantMap &message) {
                 if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
             },
             queue_timings),
      parties(std::move(store), rooms, queues,
              [this](const QString &actor, const QVariantMap &message) {
                  if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
              }),
      loop(new QTimer(this)) {
    rooms.set_frame_sender([this](const QString &actor, const RoomHub::SnapshotFrames &frames) {
        if (SocketClient *client = sockets.client_of(actor)) sockets.send_encoded(*client, frames.text, frames.compact);
    });
    social.online = [this](const QString &actor) { return sockets.client_of(actor) != nullptr; };
    rooms.chat_blocked = [this](const QString &a, const QString &b) { return social.blocked_either(a, b); };
    parties.online = [this](const QString &id) { return social.reachable(id); };
    social.party_invites = [this](const QString &actor) { return parties.invitations_of(actor); };
    for (const QString &type : PartyHub::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.advance_to(MonotonicClock::msec());
            queues.advance_to(MonotonicClock::msec());
            parties.advance_to(MonotonicClock::msec());
            parties.receive(client.actor, message);
        });
    }
    for (const QString &type : SocialFace::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.advance_to(MonotonicClock::msec());
            social.receive(client.actor, message, MonotonicClock::msec());
        });
    }
    for (const QString &type : rooms.message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.advance_to(MonotonicClock::msec());
            rooms.receive(client.actor, message);
        });
    }
    for (const QString &type : QueueHub::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.advance_to(MonotonicClock::msec());
            queues.advance_to(MonotonicClock::msec());
            queues.receive(client.actor, message);
        });
    }
    // Inputs are most of what arrives (one per player per tick): they only bring the hub's clock up to date,
    // leaving the stepping of every room to the loop's timer.
    sockets.set_input_handler([this](SocketClient &client, const InputMessage &message) {
        rooms.now_ms = std::max(rooms.now_ms, MonotonicClock::msec());
        rooms.input(client.actor, message);
    });
    connect(&sockets, &SocketFace::admitted, this, [this](const QString &actor) { social.admitted(actor); });
    connect(&sockets, &SocketFace::departed, this, [this](const QString &actor) {
        rooms.advance_to(MonotonicClock::msec());
        rooms.disconnected(actor);
        queues.disconnected(actor);
        parties.disconnected(actor);
    });
    // The loop steps on the 60 Hz grid of the monotonic clock; the timer only has to wake up often enough.
    loop->setTimerType(Qt::PreciseTimer);
    connect(loop, &QTimer::timeout, this, [this] {
        rooms.advance_to(MonotonicClock::msec());
        queues.advance_to(MonotonicClock::msec());
        parties.advance_to(MonotonicClock::msec());
    });
    loop->start(LOOP_INTERVAL_MS);
}

}  // namespace kovrat::server
