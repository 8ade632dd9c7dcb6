#pragma once

#include "server/faces/social_face.h"
#include "server/rooms/party_hub.h"
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"

#include <QObject>

class QTimer;

namespace kovrat::server {

class SocketFace;

// The rooms, matches and social messages on the socket: routes the room, action, resume and input messages of
// admitted actors to the room hub, the quick match queue messages to the queue hub, the party messages to the party hub and the social requests to the social face, tells the hub when an actor's
// socket goes, and drives its match loops from a timer on the monotonic clock.
class RoomFace : public QObject {
    Q_OBJECT

public:
    static constexpr int LOOP_INTERVAL_MS = 4;

    RoomFace(SocketFace &sockets, SocialStore store, QueueHub::Timings queue_timings = {}, QObject *parent = nullptr);

    RoomHub &hub() { return rooms; }
    SocialFace &social_face() { return social; }
    QueueHub &queue_hub() { return queues; }
    PartyHub &party_hub() { return parties; }

private:
    SocketFace &sockets;
    RoomHub rooms;
    SocialFace social;
    QueueHub queues;
    PartyHub parties;
    QTimer *loop;
};

}  // namespace kovrat::server
