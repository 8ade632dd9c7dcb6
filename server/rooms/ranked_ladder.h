#pragma once

#include "server/rooms/room_hub.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace kovrat::server {

// The ranked 1v1 queue: searches wait ordered by league marks, and each pass pairs neighbours whose marks lie
// within both players' windows (a window widens the longer a player waits, so nobody waits for ever). A pair
// gets a ready check that both must accept within the offer time; then the room hub opens a ranked room for
// them. Whoever declines or lets the check run out goes back to idle; a player who had accepted searches on
// with its waiting time kept. When a ranked match ends, both players' standings move once (Records::record)
// and each gets its new standing.
//
// Every answer is {"type": "ranked_state", "state": "idle" | "searching" | "ready_check" | "assigned", ...}:
// "wait_ms" while searching; "offer", "accepted", "remaining_ms", "total" 2 and "accepted_count" in the ready
// check; "standing" on idle answers when it can be read; "code" when a request was refused. The actor is
// always the socket's admitted one; time comes in through advance_to().
class RankedLadder : public QObject {
    Q_OBJECT

public:
    struct Timings {
        qint64 offer_ms = 15000;  // the ready check's time (at most 15000)
        qint64 intro_ms = 5000;   // from the ranked room's opening to its kickoff
        int match_seconds = 0;    // 0: the room's default length
    };
    // A window of marks a search accepts: BASE_WINDOW (one division), widening by a mark for each WIDEN_S
    // seconds waited, up to MAX_WINDOW.
    static constexpr qint64 BASE_WINDOW = 3;
    static constexpr qint64 WIDEN_S = 5;
    static constexpr qint64 MAX_WINDOW = 120;
    static constexpr qint64 MAX_OFFER_MS = 15000;
    static constexpr qint64 MAX_WAIT_MS = 28800000;
    static constexpr int MAX_SEARCHES = 50000;

    enum class Access { OPEN, ACCOUNT_REQUIRED, UNAVAILABLE };
    struct Player {
        Access access = Access::UNAVAILABLE;
        qint64 marks = 0;
        QString name;
        QString skin;
    };
    struct Outcome {
        QString actor;
        QString result;  // "win", "loss" or "draw"
    };
    // What the ladder asks of the accounts.
    struct Records {
        std::function<Player(const QString &actor)> player;
        // The actor's standing record, nothing when storage fails.
        std::function<std::optional<QVariantMap>(const QString &actor)> standing;
        // Moves the standings of one finished match; false when it could not be stored.
        std::function<bool(const QString &room, const QList<Outcome> &outcomes)> record;
    };
    // What Records::record does, where the records are stored (off this thread), reading each player's standing
    // after it; `done` then runs here with whether they were stored and the standings read (an actor whose
    // standing could not be read is missing). None: record and standing at once.
    using Finished = std::function<void(bool stored, const QHash<QString, QVariantMap> &standings)>;
    std::function<void(const QString &room, const QList<Outcome> &outcomes, Finished done)> finish_records;
    // What Records::player and Records::standing do, where the records are stored (off this thread); `done`
    // then runs here, or never when the actor went meanwhile. None: read at once. The answers of one actor's
    // reads come back in the order they were asked, and its messages go out in the order they were made.
    using PlayerAnswer = std::function<void(const Player &player, const std::optional<QVariantMap> &standing)>;
    std::function<void(const QString &actor, PlayerAnswer done)> read_player;
    using StandingAnswer = std::function<void(const std::optional<QVariantMap> &standing)>;
    std::function<void(const QString &actor, StandingAnswer done)> read_standing;
    using Sender = std::function<void(const QString &actor, const QVariantMap &message)>;

    RankedLadder(RoomHub &rooms, Sender sender, Records records, Timings timings, QObject *parent = nullptr);

    static QStringList message_types();
    void receive(const QString &actor, const QVariantMap &message);
    // The actor's socket closed: its search ends and a ready check it is in falls through.
    void disconnected(const QString &actor);
    // Ready checks run out and the queue pairs players, up to `now_ms`.
    void advance_to(qint64 now_ms);
    // The room hub's match_finished: a ranked room's result moves its players' standings.
    void match_finished(const QString &room_id, const QVariantMap &result);

    int searching() const { return int(searches.size()); }
    // Whether the actor searches, is in a ready check or waits in the ranked room opened for it.
    bool active(const QString &actor) const;
    // Whether the actor is busy in another queue (quick match): a ranked search then answers CANCEL_FIRST, as
    // one player searches in one queue at a time.
    std::function<bool(const QString &actor)> busy_elsewhere;
    int open_checks() const { return int(offers.size()); }
    qint64 now_ms = 0;

private:
    struct Search {
        QString actor;
        QString name;
        QString skin;
        qint64 marks = 0;
        qint64 since_ms = 0;
    };
    struct Offer {
        QString id;
        Search players[2];
        bool accepted[2] = {false, false};
        qint64 until_ms = 0;
    };

    struct Outgoing {
        QVariantMap state;
        QString code;
        bool waiting = false;  // for its standing
    };

    void _join(const QString &actor);
    // The join's checks that need no records; false when one answered it.
    bool _join_checks(const QString &actor);
    void _join_as(const QString &actor, const Player &player, const std::optional<QVariantMap> &standing);
    // Sends the actor's messages that wait for nothing from its front.
    void _flush(const QString &actor);
    void _cancel(const QString &actor);
    void _ready(const QString &actor, const QVariantMap &message);
    void _pair();
    void _insert(const Search &search);
    qsizetype _search_of(const QString &actor) const;
    QString _offer_of(const QString &actor) const;  // the id of the actor's ready check, "" when none
    // Ends an offer: each player in `out` goes idle with `code` (may be ""), the other searches on.
    void _drop_offer(const QString &id, const QStringList &out);
    void _open_room(const QString &id);
    QString _assigned_room(const QString &actor);
    // `known`: the standing read already (none: read it now when it is sent).
    void _send_state(const QString &actor, const QString &code = QString(), bool with_standing = false,
                     const std::optional<std::optional<QVariantMap>> &known = std::nullopt);
    static qint64 _window(const Search &search, qint64 now_ms);

    RoomHub &rooms;
    Sender send;
    Records records;
    Timings timings;
    std::vector<Search> searches;  // ordered by marks, then by arrival
    QHash<QString, qint64> queued;  // actor -> marks of its search
    QHash<QString, Offer> offers;        // by id
    QHash<QString, QString> offer_ids;   // actor -> the id of its ready check
    QHash<QString, QString> assigned;  // actor -> the ranked room opened for it
    QHash<QString, QList<Outgoing>> outbox;  // actor -> its messages behind one that waits for a standing
};

}  // namespace kovrat::server
