/*
 * Turns the player's room and social actions into messages to the server, and turns the server's
 * messages into checked state and signals. Requests go out through _send() and change no room
 * state by themselves; the room changes when _received() passes a valid view to _room(), or when
 * _clear() drops it. Every view is checked in full before it replaces the old one, so readers of
 * view and social_view meet the checked shape. After a lost link the view is kept and resuming is
 * raised, which lets the connection ask for the same room again. update() has to be called
 * regularly, since it ends join and leave requests that got no answer.
 */
#include "online/server/dedicated_lobby_service.h"

// Sections:
//   1. checks of the rows the server sends (file-local)
//   2. the transport and the requests: create, join, leave, room and social actions, reports
//   3. the social view's check
//   4. what the server sends: messages, the room, errors, a lost connection
//   5. error texts, and the checks of a replacement vote and of a room row

#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/records/room_invite.h"
#include "core/sim/game_config.h"
#include "core/sim/vec2.h"
#include "online/server/dedicated_transport.h"
#include "protocol/room_member.h"
#include "protocol/message_keys.h"

#include <QSet>

#include <functional>

namespace kovrat {

namespace {


// The type is checked first because toString() would also turn numbers and other values into text.
bool one_of(const QVariant &value, std::initializer_list<const char *> texts) {
    if (value.typeId() != QMetaType::QString) return false;
    for (const char *text : texts) {
        if (value.toString() == QLatin1String(text)) return true;
    }
    return false;
}

// An optional key: absent, or passing `check`.
template <typename Check>
bool optional_key(const QVariantMap &map, const char *key, Check check) {
    const QString name = QString::fromLatin1(key);
    return !map.contains(name) || check(map.value(name));
}

bool empty_or_hex(const QVariant &value, qsizetype length) {
    return (value.typeId() == QMetaType::QString && value.toString().isEmpty()) || Strict::hex(value, length, true);
}

// Upper bound for times in seconds; a time given in milliseconds, such as 1700000000000, is far
// above it and fails.
constexpr qint64 YEAR_2100 = 4102444800LL;

// A missing list passes, but a list that is too long or holds a single bad row fails as a whole.
// The room list is handled differently: there bad rows are dropped and the rest is kept.
bool list_within(const QVariantMap &view, const char *key, qsizetype bound, const std::function<bool(const QVariantMap &)> &row) {
    const QString name = QString::fromLatin1(key);
    if (!view.contains(name)) return true;
    const std::optional<QVariantList> rows = Strict::list(view.value(name), 0, bound);
    if (!rows) return false;
    for (const QVariant &entry : *rows) {
        const std::optional<QVariantMap> map = Strict::map(entry);
        if (!map || !row(*map)) return false;
    }
    return true;
}

bool contact(const QVariantMap &row) {
    return Strict::hex(row.value(MessageKeys::ACCOUNT), 32, true) &&
           Strict::characters(row.value(MessageKeys::NAME), 24);
}

bool unix_seconds(const QVariant &value) { return Strict::whole(value, 0, YEAR_2100).has_value(); }

bool notification(const QVariantMap &row) {
    const QVariant kind = row.value(MessageKeys::KIND);
    // Strict::boolean() gives an optional, so these tests ask whether the value is a boolean at
    // all. A notification with READ set to false passes.
    if (!Strict::hex(row.value(MessageKeys::ID), 32, true) || !Strict::hex(row.value(MessageKeys::SENDER), 32, true) ||
        !one_of(kind, {"request", "accepted", "invite"}) || !Strict::boolean(row.value(MessageKeys::READ)) ||
        !Strict::boolean(row.value(MessageKeys::ACTIVE)) || !Strict::characters(row.value(MessageKeys::NAME), 24) ||
        !unix_seconds(row.value(MessageKeys::CREATED)) || !unix_seconds(row.value(MessageKeys::EXPIRES))) {
        return false;
    }
    // Room and token are required just for an invite; the other two kinds pass without them.
    if (kind.toString() != QLatin1String("invite")) return true;
    return RoomInvite::valid_room(row.value(MessageKeys::ROOM).toString()) &&
           RoomInvite::valid_token(row.value(MessageKeys::TOKEN).toString());
}

}  // namespace

DedicatedLobbyService::DedicatedLobbyService(const RemoteMarket &market, QObject *parent)
    : ILobbyService(parent), _market(market) {}

DedicatedLobbyService::~DedicatedLobbyService() {
    disconnect(packet_callback);
    disconnect(lost_callback);
}

// The old connections are dropped first, so that a replaced transport can no longer deliver
// messages here and setting the same one twice does not deliver them double. With a null provider
// the service stays unconnected and available() is false.
void DedicatedLobbyService::setup(DedicatedTransport *provider) {
    disconnect(packet_callback);
    disconnect(lost_callback);
    transport = provider;
    if (!provider) return;
    packet_callback = connect(provider, &ITransport::packet_received, this, &DedicatedLobbyService::_received);
    lost_callback = connect(provider, &ITransport::connection_lost, this, &DedicatedLobbyService::_lost);
}

bool DedicatedLobbyService::available() const { return transport && transport->is_authenticated; }

bool DedicatedLobbyService::_send(const QVariantMap &data) {
    // available() comes first because it also guards the transport pointer used right after it.
    if (!available() || transport->send_packet(SERVER, data, true) != NetError::OK) {
        // Callers need no message of their own for a failed send; they use the result to decide
        // whether to start a deadline.
        emit failed(NOT_READY);
        return false;
    }
    return true;
}

void DedicatedLobbyService::refresh() { _send({{MessageKeys::TYPE, MessageKeys::LIST}}); }

void DedicatedLobbyService::create(const QVariantMap &options) {
    QVariantMap copy = options;
    // The name and skin held by this service replace whatever the options carried under those
    // keys; the caller's map is not changed.
    copy.insert(MessageKeys::PLAYER_NAME, display_name);
    copy.insert(MessageKeys::DISK_SKIN, CosmeticCatalog(_market).disk(disk_skin));
    _request_join({{MessageKeys::TYPE, MessageKeys::CREATE}, {MessageKeys::OPTIONS, copy}});
}

void DedicatedLobbyService::join(const QString &room_id, const QString &password) {
    _request_join({{MessageKeys::TYPE, MessageKeys::JOIN},
                   {MessageKeys::ROOM, room_id},
                   {MessageKeys::PASSWORD, password},
                   {MessageKeys::NAME, display_name},
                   {MessageKeys::DISK_SKIN, CosmeticCatalog(_market).disk(disk_skin)}});
}

void DedicatedLobbyService::join_invite(const QString &room_id, const QString &token) {
    // A malformed invite is dropped without a signal, so a caller that wants to tell the user has
    // to check it beforehand.
    if (!RoomInvite::valid_room(room_id) || !RoomInvite::valid_token(token)) return;
    _request_join({{MessageKeys::TYPE, MessageKeys::JOIN},
                   {MessageKeys::ROOM, room_id},
                   {MessageKeys::PASSWORD, QString()},
                   {MessageKeys::NAME, display_name},
                   {MessageKeys::DISK_SKIN, CosmeticCatalog(_market).disk(disk_skin)},
                   {MessageKeys::INVITE_TOKEN, token}});
}

// A second press, or a join while a leave is still out, would make the server answer twice or out of order:
// only one such request is in flight.
void DedicatedLobbyService::_request_join(QVariantMap message) {
    if (join_deadline_ms != 0 || leave_deadline_ms != 0) return;
    // The deadline doubles as the in-flight mark. It is set after a successful send, so a failed
    // send does not block the next press.
    if (_send(message)) join_deadline_ms = MonotonicClock::msec() + JOIN_TIMEOUT_MS;
}

// Online, the room stays until the server answers LEFT or REMOVED, or until update() runs out of
// patience. Without a usable transport there is nobody to answer, so the room is dropped at once
// and abandoned makes the connection close as well.
void DedicatedLobbyService::leave() {
    if (!available()) {
        _clear();
        emit abandoned();
        return;
    }
    if (leave_deadline_ms != 0) return;
    if (_send({{MessageKeys::TYPE, MessageKeys::LEAVE}})) leave_deadline_ms = MonotonicClock::msec() + LEAVE_TIMEOUT_MS;
}

void DedicatedLobbyService::update() {
    const qint64 now = MonotonicClock::msec();
    // Just frees the way for a new request: no error is shown, and a room view that arrives late
    // is still accepted by _room().
    if (join_deadline_ms != 0 && now >= join_deadline_ms) join_deadline_ms = 0;
    // The server did not answer the leave: the player has left as far as this device is concerned.
    if (leave_deadline_ms != 0 && now >= leave_deadline_ms) _clear();
}

void DedicatedLobbyService::action(const QString &kind, const QVariantMap &data) {
    QVariantMap message = data;
    message.insert(MessageKeys::TYPE, kind);
    if (kind == QLatin1String("ready")) {
        const QString own = transport ? transport->actor : QString();
        // Each missing step, whether the transport, the member list or the own entry, yields an
        // empty map, so ready reads as false and true is sent.
        const QVariantMap member = view.value(MessageKeys::MEMBERS).toMap().value(own).toMap();
        // Sends the opposite of the last view: ready true there sends false. The view is not
        // changed here, so two presses before the next view send the same value.
        message.insert(MessageKeys::READY, !member.value(MessageKeys::READY).toBool());
    }
    _send(message);
}

void DedicatedLobbyService::social_action(const QString &kind, const QString &target) {
    _send({{MessageKeys::TYPE, MessageKeys::SOCIAL_PREFIX + kind}, {MessageKeys::TARGET, target},
           {MessageKeys::NAME, display_name}});
}

void DedicatedLobbyService::report_player(const QString &target, const QString &reason) {
    _send({{MessageKeys::TYPE, MessageKeys::SOCIAL_REPORT}, {MessageKeys::TARGET, target},
           {MessageKeys::REASON, reason}, {MessageKeys::NAME, display_name}});
}

// CODE is required while every list may be absent. The answer covers the whole view: one bad
// friend row, for instance, makes _received() keep the previous social_view.
bool DedicatedLobbyService::valid_social(const RemoteMarket &market, const QVariant &value) {
    const std::optional<QVariantMap> view = Strict::map(value);
    if (!view || !Strict::hex(view->value(MessageKeys::CODE), 32, true)) return false;
    const CosmeticCatalog catalog(market);
    const auto known_skin = [&](const QVariantMap &row) {
        return catalog.valid_disk(row.value(MessageKeys::SKIN));
    };
    return list_within(*view, "blocked", 64, contact) &&
           list_within(*view, "recent", 20, [&](const QVariantMap &row) {
               return contact(row) && known_skin(row) && unix_seconds(row.value(MessageKeys::PLAYED_AT));
           }) &&
           list_within(*view, "party_invites", 1, [](const QVariantMap &row) {
               const QVariant id = row.value(MessageKeys::ID);
               // A party invite carries its id a second time as its token; the two must be equal.
               return Strict::hex(id, 32, true) && row.value(MessageKeys::TOKEN) == id &&
                      Strict::text(row.value(MessageKeys::SENDER), 64, 1) &&
                      Strict::characters(row.value(MessageKeys::NAME), 24) &&
                      Strict::boolean(row.value(MessageKeys::READ)) &&
                      Strict::whole(row.value(MessageKeys::REMAINING_MS), 0, 60000);
           }) &&
           list_within(*view, "notifications", 64, notification) &&
           list_within(*view, "friends", 64, contact) && list_within(*view, "requests", 64, contact) &&
           list_within(*view, "sent", 64, contact) &&
           list_within(*view, "players", 12, [&](const QVariantMap &row) {
               return contact(row) && Strict::hex(row.value(MessageKeys::ACTOR), 32, true) &&
                      Strict::whole(row.value(MessageKeys::TEAM), 0, 2) && known_skin(row);
           });
}

// Also runs when no room is held, and emits its signals then too, so receivers must cope with a
// repeated departed. The social view is not touched, as it does not belong to a room.
void DedicatedLobbyService::_clear() {
    // The vote is announced before the view is cleared, so receivers of this first signal still
    // see the old room.
    replacement_vote.clear();
    emit replacement_vote_changed();
    accepted = false;
    view.clear();
    resuming = false;
    banned_members.clear();
    leave_deadline_ms = 0;
    join_deadline_ms = 0;
    // By now every field is reset, so receivers of room_changed and departed can start a new join
    // at once: neither deadline blocks it.
    emit room_changed({});
    emit departed();
}

void DedicatedLobbyService::_received(const QString &sender, const QVariantMap &data) {
    // Messages relayed under another sender's name are ignored, whatever their type.
    if (sender != SERVER) return;
    const QString type = data.value(MessageKeys::TYPE).toString();
    if (type == MessageKeys::ROOMS) {
        const QVariant rooms = data.value(MessageKeys::ROOMS);
        if (rooms.typeId() != QMetaType::QVariantList) return;
        QVariantList rows;
        for (const QVariant &row : rooms.toList()) {
            // One unusable row costs that row and not the list; with 10 rows and 1 bad one, 9 are
            // shown.
            if (valid_room_row(row)) rows.append(row);
        }
        emit rooms_changed(rows);
    } else if (type == MessageKeys::ROOM) {
        _room(data);
    } else if (type == MessageKeys::LEFT || type == MessageKeys::REMOVED) {
        _clear();
    } else if (type == MessageKeys::MANAGEMENT) {
        const QVariant bans = data.value(MessageKeys::BANS);
        const QString own = transport ? transport->actor : QString();
        // Bans are taken while the own actor is admin of the room in view. The test for an empty
        // actor is needed because, without a transport, the comparison with the admin would rest
        // on two texts that say nothing.
        if (view.isEmpty() || view.value(MessageKeys::ADMIN).toString() != own || own.isEmpty() ||
            data.value(MessageKeys::ROOM) != view.value(MessageKeys::ID) ||
            bans.typeId() != QMetaType::QVariantList) {
            return;
        }
        banned_members.clear();
        for (const QVariant &entry : bans.toList()) {
            if (entry.typeId() == QMetaType::QVariantMap) banned_members.append(entry);
        }
        emit management_changed();
    } else if (type == MessageKeys::CHAT) {
        const QVariant text = data.value(MessageKeys::TEXT);
        // accepted turns false on a lost link, so chat is held back until a room view has arrived
        // again, even though the old view is still there.
        if (accepted && text.typeId() == QMetaType::QString) emit chat_received(text.toString().left(CHAT_LIMIT));
    } else if (type == MessageKeys::INVITE_LINK) {
        const QVariant room = data.value(MessageKeys::ROOM);
        const QVariant token = data.value(MessageKeys::TOKEN);
        // The link must be for the room in view, so an answer that arrives after a change of room
        // is not offered for sharing.
        if (!view.isEmpty() && room == view.value(MessageKeys::ID) && RoomInvite::valid_token(token)) {
            emit share_ready(room.toString(), token.toString());
        }
    } else if (type == MessageKeys::REPLACEMENT_VOTE) {
        if (!valid_replacement_vote(data)) return;
        // A closed vote is stored as an empty map, so an empty replacement_vote means that no vote
        // is running.
        replacement_vote = data.value(MessageKeys::CLOSED).toBool() ? QVariantMap{} : data;
        emit replacement_vote_changed();
    } else if (type == MessageKeys::ERROR) {
        _error(data);
    } else if (type == MessageKeys::SOCIAL) {
        // A view that fails the check is dropped without a signal and the last good one stays.
        if (!valid_social(_market, data.value(MessageKeys::VIEW))) return;
        social_view = data.value(MessageKeys::VIEW).toMap();
        emit social_changed();
    } else if (type == MessageKeys::SOCIAL_NOTICE) {
        emit failed(data.value(MessageKeys::TEXT).toString());
    } else if (type == MessageKeys::FRIEND_INVITE) {
        if (RoomInvite::valid_room(data.value(MessageKeys::ROOM).toString()) &&
            RoomInvite::valid_token(data.value(MessageKeys::TOKEN).toString())) {
            emit invite_received(data);
        }
    }
}

void DedicatedLobbyService::_room(const QVariantMap &data) {
    const QVariant received = data.value(MessageKeys::VIEW);
    const QString own = transport ? transport->actor : QString();
    // A rejected view changes nothing: the join deadline keeps running and a resume keeps waiting
    // for its admission timeout.
    if (!valid_room_view(_market, received, own)) return;
    const QVariantMap next = received.toMap();
    join_deadline_ms = 0;
    // Read before the flag is reset, since it decides at the end whether resumed is emitted.
    const bool was_resuming = resuming;
    resuming = false;
    // accepted is false after _clear() and after _lost(), so a successful resume emits admitted as
    // well, just before resumed.
    const bool admission = !accepted;
    // Compares the old view with the new one, so it must run before view is replaced. Joining a
    // running match counts as a start, because the empty old view reads as not started; resuming
    // one whose kept view was already started does not.
    const bool starts = !view.value(MessageKeys::STARTED).toBool() && next.value(MessageKeys::STARTED).toBool();
    view = next;
    // A player who is no longer admin must not keep the ban list from before.
    if (view.value(MessageKeys::ADMIN).toString() != own) banned_members.clear();
    emit management_changed();
    accepted = true;
    // Signals follow once view, accepted and resuming hold their new values, in the order room,
    // admission, resume, match start.
    emit room_changed(view);
    if (admission) emit admitted();
    if (was_resuming) emit resumed();
    if (starts) emit match_started();
}

void DedicatedLobbyService::_error(const QVariantMap &data) {
    const QVariant raw = data.value(MessageKeys::CODE);
    const QString code = raw.typeId() == QMetaType::QString ? raw.toString() : QStringLiteral("SERVER_REJECTED");
    // Any error ends the wait for a join, whatever request it answers, so the player can try again
    // at once.
    join_deadline_ms = 0;
    // These codes mean that the held room cannot be resumed. They go to the connection, which ends
    // its recovery and calls _clear(); resuming stays true until then. Outside a resume the same
    // codes are shown as ordinary errors.
    if (resuming && (code == QLatin1String("RESERVATION_EXPIRED") || code == QLatin1String("ROOM_EXPIRED") ||
                     code == QLatin1String("MATCH_CHANGED") || code == QLatin1String("BANNED"))) {
        emit resume_rejected(code);
        return;
    }
    emit failed(error_text(code));
}

void DedicatedLobbyService::_lost(const QString &reason) {
    // The view is kept on purpose: it names the room and epoch that the connection sends when it
    // resumes. Without a view there is nothing to resume and the flag stays false.
    accepted = false;
    resuming = !view.isEmpty();
    join_deadline_ms = 0;
    emit failed(reason);
}

QString DedicatedLobbyService::error_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {QStringLiteral("JOIN_REJECTED"),
         QStringLiteral("Odaya katılınamadı. Oda kapanmış veya davet artık geçerli olmayabilir.")},
        {QStringLiteral("FULL"), QStringLiteral("Odada boş yer yok.")},
        {QStringLiteral("BANNED"), QStringLiteral("Bu odaya girişin oda yöneticisi tarafından engellendi.")},
        {QStringLiteral("BAD_PASSWORD"), QStringLiteral("Oda şifresi yanlış.")},
        {QStringLiteral("PASSWORD_WRONG"), QStringLiteral("Oda şifresi yanlış.")},
        // Too many wrong passwords (or joins, or chat lines) in a short while: the server makes the player wait.
        {QStringLiteral("RATE_LIMIT"), QStringLiteral("Çok sık denedin; biraz bekleyip yeniden dene.")},
        {QStringLiteral("INVITE_REQUIRED"), QStringLiteral("Bu odaya davet bağlantısıyla katılabilirsin.")},
        {QStringLiteral("MATCH_LOCKED"), QStringLiteral("Maç başladı; oda ayarları şu an değiştirilemez.")},
        {QStringLiteral("ROOM_EXPIRED"), QStringLiteral("Oda artık kullanılamıyor. Yeni bir oda seç.")},
        {QStringLiteral("ACTION_REJECTED"),
         QStringLiteral("İşlem uygulanamadı. Oda durumu veya yetkin değişmiş olabilir.")},
        {QStringLiteral("SOCIAL_REJECTED"), QStringLiteral("İstek tamamlanamadı. Listeyi yenileyip yeniden dene.")},
        {QStringLiteral("FRIEND_OFFLINE"), QStringLiteral("Arkadaşın şu an çevrimdışı.")},
        {QStringLiteral("FRIEND_INVITE_REJECTED"),
         QStringLiteral("Davet için arkadaş olmalı ve bir odada bulunmalısın.")},
        {QStringLiteral("INVITE_REJECTED"),
         QStringLiteral("Davet bağlantısını maç başlamadan oda sahibi oluşturabilir.")},
    };
    // A code without an entry is returned unchanged, so SERVER_REJECTED, for example, reaches the
    // user as that word.
    return texts.value(code, code);
}

bool DedicatedLobbyService::valid_replacement_vote(const QVariantMap &data) {
    // Exact keys: a missing key and an extra one both fail.
    if (!Strict::exact_keys(data, {"type", "id", "remaining_ms", "yes", "no", "total", "answered", "closed", "added"})) {
        return false;
    }
    // These are optionals, so a count of 0 is present and passes the tests below. With total 2,
    // yes 1 and no 1 pass; with total 1 the same votes fail, since more answers than voters are
    // impossible.
    const std::optional<qint64> yes = Strict::whole(data.value(MessageKeys::YES), 0, 2);
    const std::optional<qint64> no = Strict::whole(data.value(MessageKeys::NO), 0, 2);
    const std::optional<qint64> total = Strict::whole(data.value(MessageKeys::TOTAL), 0, 2);
    return data.value(MessageKeys::TYPE) == QVariant(MessageKeys::REPLACEMENT_VOTE) &&
           Strict::hex(data.value(MessageKeys::ID), 32, true) &&
           Strict::whole(data.value(MessageKeys::REMAINING_MS), 0, 8000) && yes && no && total &&
           *yes + *no <= *total && Strict::boolean(data.value(MessageKeys::ANSWERED)) &&
           Strict::boolean(data.value(MessageKeys::CLOSED)) && Strict::boolean(data.value(MessageKeys::ADDED));
}

bool DedicatedLobbyService::valid_room_view(const RemoteMarket &market, const QVariant &value,
                                            const QString &own_actor) {
    const std::optional<QVariantMap> view = Strict::map(value);
    if (!view || own_actor.isEmpty()) return false;
    const std::optional<QVariantMap> members = Strict::map(view->value(MessageKeys::MEMBERS));
    // The own actor must be among the members, so a view of a room this player is not in never
    // replaces the current one.
    if (!members || members->size() > 12 || !members->contains(own_actor)) return false;
    const CosmeticCatalog catalog(market);
    for (auto it = members->cbegin(); it != members->cend(); ++it) {
        if (it.key().size() > 64 || !RoomMember::valid(catalog, it.value(), true)) return false;
    }
    auto get = [&](const char *key) { return view->value(QString::fromLatin1(key)); };
    const std::optional<Vec2> field = Vec2::from_variant(get("field"));
    // The required keys. The host must be the server itself, and the epoch starts at 1, in line
    // with match_hint(), which refuses 0. The field is tested for finite numbers because it comes
    // as free coordinates without a range.
    const bool shape = RoomInvite::valid_room(get("id")) && Strict::display_text(get("name"), 40) &&
                       one_of(get("visibility"), {"public", "password", "private"}) &&
                       Strict::whole(get("size"), 1, 5) && Strict::text(get("admin"), 64) &&
                       get("host") == QVariant(SERVER) && Strict::whole(get("epoch"), 1, 1LL << 40) &&
                       Strict::boolean(get("started")) && Strict::boolean(get("paused")) &&
                       field && field->is_finite() && Strict::real(get("goal_width"), 1.0, 20.0) &&
                       Strict::text(get("arena_theme"), 64) && Strict::text(get("ball_skin"), 64);
    if (!shape) return false;
    // Keys that may be missing; a key that is present must still pass, so a wrong type in one of
    // them rejects the whole view.
    return optional_key(*view, "seconds", [](const QVariant &v) { return Strict::real(v, 1.0, 7200.0).has_value(); }) &&
           optional_key(*view, "goals", [](const QVariant &v) { return Strict::whole(v, 0, 999).has_value(); }) &&
           optional_key(*view, "gameplay",
                        [](const QVariant &v) { return v.typeId() == QMetaType::QString &&
                                                       GameConfig::GAMEPLAY_MODES.contains(v.toString()); }) &&
           optional_key(*view, "matchmaking", [](const QVariant &v) { return Strict::boolean(v).has_value(); }) &&
           optional_key(*view, "ranked", [](const QVariant &v) { return Strict::boolean(v).has_value(); }) &&
           optional_key(*view, "cup", [](const QVariant &v) { return Strict::map(v).has_value(); }) &&
           optional_key(*view, "result_id", [](const QVariant &v) { return empty_or_hex(v, 32); }) &&
           optional_key(*view, "party_voice", [](const QVariant &v) { return empty_or_hex(v, 24); }) &&
           optional_key(*view, "market_revision",
                        [](const QVariant &v) { return Strict::whole(v, 0, 1LL << 40).has_value(); }) &&
           optional_key(*view, "motion_variant", [](const QVariant &v) { return Strict::text(v, 64).has_value(); }) &&
           // The members in the order they came: each a member, each once.
           optional_key(*view, "arrival", [&](const QVariant &v) {
               // The list may leave members out: with members A, B and C, the order B, A passes,
               // while A, A fails as a repeat and A, D fails because D is not a member.
               const std::optional<QVariantList> ids = Strict::list(v, 0, 12);
               if (!ids) return false;
               QSet<QString> seen;
               for (const QVariant &id : *ids) {
                   if (id.typeId() != QMetaType::QString || !members->contains(id.toString()) ||
                       seen.contains(id.toString())) {
                       return false;
                   }
                   seen.insert(id.toString());
               }
               return true;
           });
}

bool DedicatedLobbyService::valid_room_row(const QVariant &value) {
    const std::optional<QVariantMap> row = Strict::map(value);
    if (!row) return false;
    auto get = [&](const char *key) { return row->value(QString::fromLatin1(key)); };
    // The three numbers are optionals: an empty room with count 0 passes, and so does a full one
    // with 6 of 6, while 7 of 6 fails.
    const std::optional<qint64> size = Strict::whole(get("size"), 1, 5);
    const std::optional<qint64> capacity = Strict::whole(get("capacity"), 1, 12);
    const std::optional<qint64> count = Strict::whole(get("count"), 0, 12);
    return RoomInvite::valid_room(get("id")) && Strict::display_text(get("name"), 40) &&
           one_of(get("visibility"), {"public", "password", "private"}) && size && capacity && count &&
           *count <= *capacity &&
           optional_key(*row, "gameplay", [](const QVariant &v) { return v.typeId() == QMetaType::QString &&
                                                                         GameConfig::GAMEPLAY_MODES.contains(v.toString()); }) &&
           optional_key(*row, "arena_theme", [](const QVariant &v) { return Strict::text(v, 64).has_value(); });
}

}  // namespace kovrat
