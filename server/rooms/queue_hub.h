#pragma once

#include "server/rooms/queue_timings.h"
#include "server/rooms/room_hub.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kovrat::server {

// The quick match queues, one per team size (1v1, 2v2, 3v3). A search waits in its size's queue in order of
// arrival; as soon as a size holds enough players for two teams (or, when the settings allow it, the oldest
// search has waited long enough to be filled with bots), the first of them get an offer that each must accept
// within the offer time. When all accepted, the room hub opens a queue room for them and plays it on the
// server's match loop. Whoever declines or lets the offer run out waits out a cooldown before searching again;
// the others go back to the front of their queue with their waiting time kept. One who walked out of a running
// queue match owes a leave penalty: its next search waits in the "penalty" phase for the penalty time before it
// joins its queue.
//
// Every answer is a "queue" state ({"type": "queue", "schema": 1, "phase", "size", "remaining_ms", "wait_ms",
// "accepted_count", "total", "cooldown_ms", "accepted", "offer", "reason"}) or {"type": "queue_error",
// "code"}. The actor is always the socket's admitted one; time comes in through advance_to().
class QueueHub : public QObject {
    Q_OBJECT

public:
    using Timings = QueueTimings;
    static constexpr int MAX_SEARCHES = 4096;  // per size; further joins answer "QUEUE_FULL"
    static constexpr int MAX_NAME = 24;

    using Sender = std::function<void(const QString &actor, const QVariantMap &message)>;

    QueueHub(RoomHub &rooms, Sender sender, Timings timings, QObject *parent = nullptr);

    // One player of a group search (a party).
    struct GroupSeat {
        QString actor;
        QString name;
        QString disk_skin;
    };

    static QStringList message_types();
    // A party searches together: its players go into the `size` queue as one unit and are matched onto one
    // team. "" when the search began, else the refusal's code (ACTOR_BUSY, QUEUE_COOLDOWN, QUEUE_FULL,
    // QUEUE_REJECTED).
    QString join_group(const QString &group, const QList<GroupSeat> &players, int size);
    // Whether the group's search or offer is running.
    bool group_active(const QString &group) const;
    // Whether the actor searches or holds an offer here.
    bool active(const QString &actor) const { return _search_of(actor) >= 0 || _offer_of(actor) >= 0; }
    // Whether the actor is busy in another queue (ranked): a search here then answers CANCEL_FIRST (a group's
    // ACTOR_BUSY), as one player searches in one queue at a time.
    std::function<bool(const QString &actor)> busy_elsewhere;
    void receive(const QString &actor, const QVariantMap &message);
    // The actor's socket closed: its search ends, and an offer it is part of falls through for everybody.
    void disconnected(const QString &actor);
    // Offers run out, searches expire or get their bots, and full queues make offers, up to `now_ms`.
    void advance_to(qint64 now_ms);

    qint64 now_ms = 0;

signals:
    // A group's search ended: by cancel, decline, timeout, a lost player, or its room opening.
    void group_ended(const QString &group);

private:
    struct Search {
        QString actor;
        QString name;
        QString disk_skin;
        int size = 1;
        qint64 since_ms = 0;  // when the search began; kept when an offer falls through
        qint64 penalty_until_ms = 0;  // a search serving a leave penalty joins its queue at this time
        QString group;                // the party searching together, "" for a lone search
        bool serving_penalty(qint64 now) const { return penalty_until_ms > now; }
    };
    struct Offer {
        QString id;
        int size = 1;
        QList<Search> players;   // the players in it, in queue order
        QList<int> teams;        // each player's team when the offer holds a group; empty: seats alternate
        QStringList accepted;    // those who accepted
        int bots = 0;            // seats bots fill; a bot accepts at once
        qint64 until_ms = 0;
    };

    void _join(const QString &actor, const QVariantMap &message);
    void _cancel(const QString &actor);
    void _reply(const QString &actor, const QVariantMap &message);
    void _send_state(const QString &actor, const QString &reason = QString());
    void _send_offer(const Offer &offer);
    void _error(const QString &actor, const QString &code) const;
    void _match_queues();
    // Packs the `size` queue's units (lone searches and groups, in order of arrival) onto two teams: an offer
    // when both fill, or when the oldest has waited for bots long enough.
    bool _match_size(int size);
    void _make_offer(int size, const QList<qsizetype> &picked, const QList<int> &teams, int bots);
    // The actor and the rest of its group.
    QStringList _with_group(const QString &actor, const QString &group) const;
    // Ends the offer at `index`: `out` leave the queue with `reason` (and a cooldown when `cooldown`), the rest
    // return to the front of their queue.
    void _drop_offer(qsizetype index, const QStringList &out, const QString &reason, bool cooldown);
    void _open_room(qsizetype index);
    qsizetype _search_of(const QString &actor) const;
    qsizetype _offer_of(const QString &actor) const;

    RoomHub &rooms;
    Sender send;
    Timings timings;
    QList<Search> searches;          // every size, in order of arrival
    QList<Offer> offers;
    QHash<QString, qint64> cooldown_until;
    QHash<QString, QString> end_reasons;  // why each actor's last search ended, told in its idle states
    QSet<QString> penalties_owed;         // actors who walked out of a queue match and have not served it
};

}  // namespace kovrat::server
