#pragma once

#include "server/accounts/account_store.h"
#include "server/database_worker.h"
#include "server/faces/social_face.h"
#include "server/rooms/party_hub.h"
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace kovrat::server {

class SocketFace;

// The rooms, matches and social messages on the socket: routes the room, action, resume and input messages of
// admitted actors to the room hub, the quick match queue messages to the queue hub, the party messages to the party hub and the social requests to the social face, tells the hub when an actor's
// socket goes, and drives its match loops from a timer on the monotonic clock.
// Given a database worker, the social face lives on the worker with the worker's connection: its requests wait
// on the disk there, never here between two passes of the match loop.
class RoomFace : public QObject {
    Q_OBJECT

public:
    static constexpr int LOOP_INTERVAL_MS = 4;

    // `store` is this thread's; `worker` (started, or none) takes the social requests.
    RoomFace(SocketFace &sockets, SocialStore store, QueueHub::Timings queue_timings = {},
             DatabaseWorker *worker = nullptr, QObject *parent = nullptr);
    ~RoomFace() override;

    RoomHub &hub() { return rooms; }
    // Lives on the database worker's thread when there is one.
    SocialFace &social_face() { return *social; }
    QueueHub &queue_hub() { return queues; }
    PartyHub &party_hub() { return parties; }

private:
    // Runs `call` on the social face's thread: at once here, else queued to the worker.
    void _to_social(std::function<void()> call);

    SocketFace &sockets;
    DatabaseWorker *worker;
    SocialStore main_store;  // this thread's: chat blocks and who is reachable
    RoomHub rooms;
    std::unique_ptr<SocialFace> social;
    // The worker's, when there is one: the room chat's blocks and the parties' checks.
    std::unique_ptr<SocialStore> chat_store;
    // The worker's, when there is one: what each member owns, for the skins and styles it wears in rooms.
    std::unique_ptr<AccountStore> item_store;
    QueueHub queues;
    PartyHub parties;
    QTimer *loop;
};

}  // namespace kovrat::server
