#include "server/faces/room_face.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "server/faces/socket_face.h"

#include <QTimer>

#include <algorithm>

namespace kovrat::server {

RoomFace::RoomFace(SocketFace &socket_face, SocialStore store, QueueHub::Timings queue_timings,
                   DatabaseWorker *database_worker, QObject *parent)
    : QObject(parent), sockets(socket_face), worker(database_worker && database_worker->running() ? database_worker : nullptr),
      main_store(store),
      rooms([this](const QString &actor, const QVariantMap &message) {
          if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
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
    const auto online = [this](const QString &actor) { return sockets.client_of(actor) != nullptr; };
    if (!worker) {
        social = std::make_unique<SocialFace>(main_store, rooms, [this](const QString &actor, const QVariantMap &message) {
            SocketClient *client = sockets.client_of(actor);
            return client && sockets.send(*client, message);
        });
    } else {
        // Made on the worker, with the worker's connection; what it sends is queued back to the sockets here.
        worker->run([&] {
            social = std::make_unique<SocialFace>(SocialStore(worker->connection()), rooms,
                                                  [this](const QString &actor, const QVariantMap &message) {
                                                      QMetaObject::invokeMethod(
                                                          this,
                                                          [this, actor, message] {
                                                              if (SocketClient *client = sockets.client_of(actor)) {
                                                                  sockets.send(*client, message);
                                                              }
                                                          },
                                                          Qt::QueuedConnection);
                                                      return true;
                                                  });
            chat_store = std::make_unique<SocialStore>(worker->connection());
            item_store = std::make_unique<AccountStore>(worker->connection());
        });
        social->on_main = [this](const std::function<void()> &call) {
            QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
        };
    }
    social->online = online;
    rooms.chat_blocked = [this](const QString &a, const QString &b) { return main_store.blocked_either(a, b); };
    if (worker) {
        // The blocks are read on the worker; the line goes out from here to those who may read it.
        rooms.chat_readers = [this](const QString &actor, const QStringList &members, RoomHub::ChatDelivery deliver) {
            worker->post([this, actor, members, deliver = std::move(deliver)] {
                QStringList readers;
                int unread = 0;
                for (const QString &member : members) {
                    if (member == actor) {
                        readers.append(member);
                        continue;
                    }
                    // A block that could not be read keeps the line from that member: a blocked player is
                    // never read, even when the database does not answer.
                    const std::optional<bool> blocked = chat_store->read_blocked_either(actor, member);
                    if (blocked == false) readers.append(member);
                    if (!blocked) ++unread;
                }
                if (unread > 0) {
                    Log::event(QStringLiteral("chat_withheld"), {{QStringLiteral("actor"), actor},
                                                                 {QStringLiteral("members"), unread}});
                }
                QMetaObject::invokeMethod(this, [deliver, readers] { deliver(readers); }, Qt::QueuedConnection);
            });
        };
    }
    if (worker) {
        // What a member owns is read on the worker, after the purchases queued before it; the room hears the
        // answer here.
        rooms.owned_items = [this](const QString &actor, RoomHub::OwnedItems answer) {
            worker->post([this, actor, answer = std::move(answer)] {
                const std::optional<QString> account = item_store->account_of_actor(actor);
                std::optional<QStringList> items;
                if (account) items = account->isEmpty() ? QStringList() : item_store->items(*account);
                // No read is left open to hold a lock into the next request's transaction.
                item_store->release();
                QMetaObject::invokeMethod(this, [answer, items] { answer(items); }, Qt::QueuedConnection);
            });
        };
    }
    parties.online = online;
    if (worker) {
        // The party's checks read the social records on the worker, after the social requests queued before
        // them (a block stored just before an invitation refuses it), and go on here.
        parties.read_store = [this](PartyHub::StoreRead read, std::function<void()> done) {
            worker->post([this, read = std::move(read), done = std::move(done)] {
                read(*chat_store);
                QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
            });
        };
    }
    social->party_invites = [this](const QString &actor) { return parties.invitations_of(actor); };
    for (const QString &type : PartyHub::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.keep_time(MonotonicClock::msec());
            queues.advance_to(MonotonicClock::msec());
            parties.advance_to(MonotonicClock::msec());
            parties.receive(client.actor, message);
        });
    }
    for (const QString &type : SocialFace::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.keep_time(MonotonicClock::msec());
            const qint64 now = MonotonicClock::msec();
            _to_social([this, actor = client.actor, message, now] { social->receive(actor, message, now); });
        });
    }
    // A message is judged at the hub's time brought up to now; the rooms step and their reservations lapse in
    // the loop's passes alone (a pass for every message walked every room: while a thousand rooms were being
    // set up, one turn of the sockets took 0.6 s).
    for (const QString &type : rooms.message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.keep_time(MonotonicClock::msec());
            rooms.receive(client.actor, message);
        });
    }
    for (const QString &type : QueueHub::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.keep_time(MonotonicClock::msec());
            queues.advance_to(MonotonicClock::msec());
            queues.receive(client.actor, message);
        });
    }
    // Inputs are most of what arrives (one per player per tick): they only bring the hub's clock up to date,
    // leaving the stepping of every room to the loop's timer.
    sockets.set_input_handler([this](SocketClient &client, const InputMessage &message) {
        rooms.keep_time(MonotonicClock::msec());
        rooms.input(client.actor, message);
    });
    connect(&sockets, &SocketFace::admitted, this, [this](const QString &actor) {
        _to_social([this, actor] { social->admitted(actor); });
    });
    connect(&sockets, &SocketFace::departed, this, [this](const QString &actor) {
        rooms.keep_time(MonotonicClock::msec());
        rooms.disconnected(actor);
        queues.disconnected(actor);
        parties.disconnected(actor);
    });
    // The loop steps on the 60 Hz grid of the monotonic clock; the timer only has to wake up often enough.
    loop->setTimerType(Qt::PreciseTimer);
    connect(loop, &QTimer::timeout, this, [this] {
        rooms.advance_loop(MonotonicClock::msec());
        queues.advance_to(MonotonicClock::msec());
        parties.advance_to(MonotonicClock::msec());
    });
    loop->start(LOOP_INTERVAL_MS);
}

RoomFace::~RoomFace() {
    // The social face goes on its own thread, after the requests queued to it; a call of its waiting on this
    // thread is answered meanwhile.
    if (worker) {
        worker->stop(
            [this] {
                social.reset();
                chat_store.reset();
                item_store.reset();
            },
            this);
    }
}

void RoomFace::_to_social(std::function<void()> call) {
    if (worker) {
        worker->post(std::move(call));
    } else {
        call();
    }
}

}  // namespace kovrat::server
