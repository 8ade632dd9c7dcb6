#pragma once

#include "server/rooms/room_hub.h"

#include <QObject>

class QTimer;

namespace kovrat::server {

class SocketFace;

// The rooms and matches on the socket: routes the room, action, resume and input messages of admitted actors
// to the room hub, tells it when an actor's socket goes, and drives its match loops from a timer on the
// monotonic clock.
class RoomFace : public QObject {
    Q_OBJECT

public:
    static constexpr int LOOP_INTERVAL_MS = 4;

    explicit RoomFace(SocketFace &sockets, QObject *parent = nullptr);

    RoomHub &hub() { return rooms; }

private:
    SocketFace &sockets;
    RoomHub rooms;
    QTimer *loop;
};

}  // namespace kovrat::server
