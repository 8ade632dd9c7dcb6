/*
 * Lets the members of a room talk by handing out voice channels over the game socket. In lobby
 * mode members share a lobby whose owner publishes its id; otherwise each asks for a token, and
 * both paths start in receive. The relay calls back here to check a token, the right to a channel
 * and a listener's blocks, and that right is worked out anew from the room each time. granted and
 * lobbies remember what was handed out, and a timer runs sweep over them to revoke or renew it as
 * members leave.
 */
#include "server/voice/voice_face.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "protocol/connect_token_check.h"
#include "protocol/message_keys.h"
#include "protocol/voice_url.h"
#include "server/database_worker.h"
#include "server/faces/socket_face.h"
#include "server/rooms/room_hub.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <openssl/rand.h>

namespace kovrat::server {
namespace {

const QString VOICE = QStringLiteral("voice");
const QString VOICE_GRANT = QStringLiteral("voice_grant");
const QString VOICE_ERROR = QStringLiteral("voice_error");
const QString VOICE_LOBBY = QStringLiteral("voice_lobby");
const QString VOICE_RESET = QStringLiteral("voice_reset");
const QString VOICE_PUBLISH = QStringLiteral("voice_publish");
const QString REQUEST = QStringLiteral("request");
const QString CHANNEL = QStringLiteral("channel");
const QString LOBBY_ID = QStringLiteral("lobby_id");

// Gives 32 hex digits from 16 random bytes, or an empty string when the generator fails. Callers
// must test for that, or several lobbies could share the empty name.
QString random_channel() {
    QByteArray bytes(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1) return {};
    return QString::fromLatin1(bytes.toHex());
}

// The type is tested first because toString also converts other types, and such a value must not
// count as an id.
bool room_id(const QVariant &value) {
    return value.typeId() == QMetaType::QString && Strict::hex(value.toString(), 24).has_value();
}

}  // namespace

VoiceFace::VoiceFace(SocketFace &socket_face, QHttpServer &http, RoomHub &room_hub, SocialStore store,
                     Settings face_settings, DatabaseWorker *database_worker, QObject *parent)
    : QObject(parent), wall_clock([] { return QDateTime::currentMSecsSinceEpoch(); }), sockets(socket_face),
      rooms(room_hub), social(std::move(store)), worker(database_worker), settings(std::move(face_settings)),
      voice_relay([this](const QString &token, const QString &actor,
                         const QString &channel) { return _token_proves(token, actor, channel); },
                  [this](const QString &actor, const QString &channel) { return _may_use(actor, channel); },
                  [this](const QString &listener, VoiceRelay::BlocksAnswer done) {
                      _read_blocks(listener, std::move(done));
                  }) {
    // The worker gets a store of its own, built on its thread, because a Qt SQL connection may be
    // used only on the thread that opened it. Without a running worker, worker_social stays null.
    if (worker && worker->running()) {
        worker->run([this] { worker_social = std::make_unique<SocialStore>(worker->connection()); });
    }
    // Like the game socket, the relay's upgrade needs a route to be taken up.
    http.route(QStringLiteral("/voice"), [](const QHttpServerRequest &, QHttpServerResponder &&) {});
    sockets.voice_acceptor = [this](QWebSocket *socket) { voice_relay.accept(socket); };
    // Lobby mode needs no tokens from voice_grants, so voice is offered there even when these are
    // not ready.
    sockets.voice_available = voice_grants.ready() || settings.mode == QLatin1String("lobby");
    sockets.voice_mode = settings.mode;
    for (const QString &type : message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            rooms.keep_time(MonotonicClock::msec());
            // The actor is that of the socket's client, so a message cannot speak for another
            // player.
            receive(client.actor, message);
        });
    }
    auto *sweeper = new QTimer(this);
    sweeper->setInterval(int(VoiceRelay::REFRESH_MS));
    connect(sweeper, &QTimer::timeout, this, &VoiceFace::sweep);
    sweeper->start();
}

VoiceFace::~VoiceFace() {
    // The store goes on the worker, after the reads queued to it; their answers die with this object.
    if (worker && worker_social) worker->finish([this] { worker_social.reset(); }, this);
}

void VoiceFace::_read_blocks(const QString &listener, VoiceRelay::BlocksAnswer done) {
    // Without a worker the read and the answer happen at once, so done may run before this call
    // returns as well as after it.
    if (!worker_social || !worker->running()) return done(social.read_blocked_by(listener));
    worker->post([this, listener, done = std::move(done)] {
        const std::optional<QSet<QString>> blocked = worker_social->read_blocked_by(listener);
        // Takes the answer back to this object's thread. The queued call is dropped if the object
        // is gone by then, and a failed read travels on as nullopt.
        QMetaObject::invokeMethod(this, [done, blocked] { done(blocked); }, Qt::QueuedConnection);
    });
}

QStringList VoiceFace::message_types() {
    return {VOICE, VOICE_PUBLISH};
}

bool VoiceFace::room_allows_voice(const QVariantMap &view) {
    if (view.isEmpty()) return false;
    // Ordinary rooms allow voice to all who have a view. A matchmaking room does so only in a view
    // that carries a party id of 24 hex digits, so players without a party get none.
    if (!view.value(MessageKeys::MATCHMAKING).toBool()) return true;
    const QVariant party = view.value(MessageKeys::PARTY_VOICE);
    return party.typeId() == QMetaType::QString && Strict::hex(party.toString(), 24).has_value();
}

bool VoiceFace::valid_base_url(const QString &url) {
    return VoiceUrl::valid(url);
}

// Empty for an unknown room, a room outside matchmaking and a player without a party; callers take
// empty to mean the room as a whole.
QString VoiceFace::_party_of(const QString &actor, const QString &room) const {
    const RoomHub::Room *state = rooms.room(room);
    return state && state->matchmaking ? state->party_voice.value(actor) : QString();
}

bool VoiceFace::_allowed(const QString &actor, const QString &room) const {
    const RoomHub::Room *state = rooms.room(room);
    return state && state->state.members.contains(actor) && room_allows_voice(RoomHub::view_of(*state, 0, actor));
}

QString VoiceFace::_voice_channel(const QString &actor, const QString &room) const {
    if (!_allowed(actor, room)) return {};
    const QString party = _party_of(actor, room);
    return party.isEmpty() ? channel_of(room) : party_channel_of(party);
}

// A matchmaking room can hold one lobby per party: room aa with party bb gives aa/bb, and without
// a party just aa. The slash is no hex digit, so the two forms cannot collide.
QString VoiceFace::_lobby_key(const QString &room, const QString &party) {
    return party.isEmpty() ? room : room + QLatin1Char('/') + party;
}

bool VoiceFace::_may_use(const QString &actor, const QString &channel) const {
    const QString room = rooms.room_of(actor);
    const QString own = _voice_channel(actor, room);
    if (own.isEmpty()) return false;
    // The mode decides which name counts. Outside lobby mode it is the member's own room or party
    // channel; in lobby mode it is the voice room of a lobby that lists the actor, and only once
    // its owner has published an id.
    if (channel == own) return settings.mode != QLatin1String("lobby");
    const auto lobby = lobbies.constFind(_lobby_key(room, _party_of(actor, room)));
    return settings.mode == QLatin1String("lobby") && lobby != lobbies.cend() && !lobby->lobby_id.isEmpty() &&
           channel == lobby_rtc_room(lobby->lobby_id) && lobby->actors.contains(actor);
}

bool VoiceFace::_token_proves(const QString &token, const QString &actor, const QString &channel) const {
    // A lobby's voice room is joined by the online services on the member's behalf, with the member's own
    // connect token: the server issues no voice tokens in lobby mode. Every other channel needs our grant.
    if (channel.startsWith(lobby_rtc_room(QString()))) {
        // The length is bounded before the text is converted and verified. The token must then
        // prove this very actor: a valid one of another player compares unequal.
        if (token.size() > ConnectTokenCheck::MAX_CHARACTERS) return false;
        return ConnectTokenCheck::verify(token.toLatin1(), QDateTime::currentSecsSinceEpoch()) == actor;
    }
    return voice_grants.check(token, actor, channel, QDateTime::currentMSecsSinceEpoch());
}

// An actor without a connected client is skipped silently, so callers can walk whole member lists.
void VoiceFace::_send(const QString &actor, const QVariantMap &message) {
    if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
}

void VoiceFace::receive(const QString &actor, const QVariantMap &message) {
    const QString type = message.value(MessageKeys::TYPE).toString();
    const QVariant room = message.value(MessageKeys::ROOM);
    if (!room_id(room)) return;
    if (type == VOICE) {
        const std::optional<qint64> request = Strict::whole(message.value(REQUEST), 0, qint64(1) << 52);
        // Exactly type, room and request are accepted; an extra or missing field drops the message
        // without an answer. Lobby mode passes the same check, though _assign does not use the
        // number.
        if (message.size() != 3 || !request) return;
        if (settings.mode == QLatin1String("lobby")) return _assign(actor, room.toString());
        _grant(actor, room.toString(), *request);
    } else if (type == VOICE_PUBLISH && settings.mode == QLatin1String("lobby")) {
        _publish(actor, message);
    }
}

void VoiceFace::_grant(const QString &actor, const QString &room, qint64 request) {
    // Asking for a room other than the actor's current one leaves the channel empty and ends in
    // the same error as a token that was not issued.
    const QString channel = rooms.room_of(actor) == room ? _voice_channel(actor, room) : QString();
    const QString token =
        !channel.isEmpty() && _may_use(actor, channel) ? voice_grants.issue(actor, channel, wall_clock()) : QString();
    if (token.isEmpty()) {
        _send(actor, {{MessageKeys::TYPE, VOICE_ERROR}, {MessageKeys::ROOM, room}, {REQUEST, request}});
        return;
    }
    // sweep finds the grants to revoke only here. The set keeps one entry however often the actor
    // asks.
    granted[room].insert(actor);
    Log::event(QStringLiteral("voice_grant"), {{QStringLiteral("actor"), actor}});
    _send(actor, {{MessageKeys::TYPE, VOICE_GRANT},
                  {MessageKeys::ROOM, room},
                  {REQUEST, request},
                  {MessageKeys::ACTOR, actor},
                  {CHANNEL, channel},
                  {MessageKeys::TOKEN, token},
                  {QStringLiteral("url"), settings.base_url}});
}

QStringList VoiceFace::_voice_members(const QString &room, const QString &party) const {
    QStringList members;
    const RoomHub::Room *state = rooms.room(room);
    if (!state) return members;
    if (!party.isEmpty()) {
        // A party's lobby holds its own players only, in the order they came.
        for (const QString &member : state->state.arrival) {
            if (members.size() < MAX_LOBBY_MEMBERS && state->party_voice.value(member) == party &&
                state->state.members.contains(member)) {
                members.append(member);
            }
        }
        return members;
    }
    // The admin first, so that it owns the lobby when it is a person.
    QStringList order = state->state.members.keys();
    // Whoever stands first becomes the owner of a new lobby. With members a, b and c and admin c
    // the order is c, a, b; an admin who is not a member is not added.
    if (order.removeOne(state->state.admin_id)) order.prepend(state->state.admin_id);
    for (const QString &member : order) {
        if (members.size() >= MAX_LOBBY_MEMBERS) break;
        // Bots and ids that are not 32 hex digits take no place. A bot admin is skipped too, and
        // the next person comes first.
        if (Strict::hex(member, 32) && !state->state.members.value(member).toMap().value(MessageKeys::BOT).toBool()) {
            members.append(member);
        }
    }
    return members;
}

void VoiceFace::_assign(const QString &actor, const QString &room) {
    const QString party = _party_of(actor, room);
    const QStringList members = _voice_members(room, party);
    if (rooms.room_of(actor) != room || !members.contains(actor) || !_allowed(actor, room)) {
        _send(actor, {{MessageKeys::TYPE, VOICE_ERROR}, {MessageKeys::ROOM, room}});
        return;
    }
    const QString key = _lobby_key(room, party);
    auto lobby = lobbies.find(key);
    // The lobby id came from the owner, so a lobby whose owner has left is replaced under a new
    // channel instead of being handed on.
    if (lobby != lobbies.end() && !members.contains(lobby->owner)) {
        lobbies.erase(lobby);
        lobby = lobbies.end();
    }
    if (lobby == lobbies.end()) {
        const QString channel = random_channel();
        if (channel.isEmpty()) return;
        // The actor list starts empty. As members holds at least the asker, the comparison below
        // differs and the new lobby is sent to all of them.
        lobby = lobbies.insert(key, LobbyChannel{channel, members.first(), QString(), {}, room, party});
    }
    if (lobby->actors != members) {
        lobby->actors = members;
        _send_assignment(room, *lobby);
    } else {
        _send(actor, {{MessageKeys::TYPE, VOICE_LOBBY}, {MessageKeys::ROOM, room}, {CHANNEL, lobby->channel},
                      {QStringLiteral("actors"), QVariant(lobby->actors)}, {QStringLiteral("owner"), lobby->owner},
                      {LOBBY_ID, lobby->lobby_id}});
    }
    // Rooms that are gone take their channels with them.
    for (auto it = lobbies.begin(); it != lobbies.end();) {
        it = rooms.room(it->room) ? std::next(it) : lobbies.erase(it);
    }
}

void VoiceFace::_send_assignment(const QString &room, const LobbyChannel &lobby) {
    const QVariantMap message{{MessageKeys::TYPE, VOICE_LOBBY}, {MessageKeys::ROOM, room},
                              {CHANNEL, lobby.channel},      {QStringLiteral("actors"), QVariant(lobby.actors)},
                              {QStringLiteral("owner"), lobby.owner}, {LOBBY_ID, lobby.lobby_id}};
    for (const QString &member : lobby.actors) _send(member, message);
}

void VoiceFace::_publish(const QString &actor, const QVariantMap &message) {
    static const QRegularExpression LOBBY_ID_FORM(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString room = message.value(MessageKeys::ROOM).toString();
    const auto lobby = lobbies.find(_lobby_key(room, _party_of(actor, room)));
    const QVariant id = message.value(LOBBY_ID);
    // Only the owner, still in this room, may publish, and it must name the current channel: a
    // late message for a replaced lobby carries the old one and is dropped. The four fields are
    // type, room, channel and lobby id.
    if (message.size() != 4 || lobby == lobbies.end() || lobby->owner != actor || rooms.room_of(actor) != room ||
        message.value(CHANNEL) != QVariant(lobby->channel) || id.typeId() != QMetaType::QString ||
        !LOBBY_ID_FORM.match(id.toString()).hasMatch()) {
        return;
    }
    if (lobby->lobby_id == id.toString()) return;
    lobby->lobby_id = id.toString();
    _send_assignment(room, *lobby);
}

void VoiceFace::sweep() {
    for (auto room = granted.begin(); room != granted.end();) {
        for (auto holder = room->begin(); holder != room->end();) {
            // Leaving the room or losing voice in it ends the grant. The entry is erased along
            // with the reset, so the client is told once.
            if (_allowed(*holder, room.key())) {
                ++holder;
                continue;
            }
            Log::event(QStringLiteral("voice_revoked"), {{QStringLiteral("actor"), *holder}});
            _send(*holder, {{MessageKeys::TYPE, VOICE_RESET}, {MessageKeys::ROOM, room.key()}});
            holder = room->erase(holder);
        }
        room = room->isEmpty() ? granted.erase(room) : std::next(room);
    }
    for (auto lobby = lobbies.begin(); lobby != lobbies.end();) {
        // A lobby lasts only while its first member is allowed voice. A room that is gone gives an
        // empty list and ends it as well.
        const RoomHub::Room *state = rooms.room(lobby->room);
        const QStringList members = state ? _voice_members(lobby->room, lobby->party) : QStringList();
        // A client leaves its voice lobby by itself when its own view no longer allows voice.
        if (!state || members.isEmpty() || !_allowed(members.first(), lobby->room)) {
            lobby = lobbies.erase(lobby);
            continue;
        }
        if (!members.contains(lobby->owner)) {
            // Only the owner can hold the lobby: the others meet again in a new one.
            const QString channel = random_channel();
            // A lobby that gets no new channel name is dropped, and a later request can make one
            // through _assign.
            if (channel.isEmpty()) {
                lobby = lobbies.erase(lobby);
                continue;
            }
            *lobby = LobbyChannel{channel, members.first(), QString(), members, lobby->room, lobby->party};
            // The lobby id is empty again, so members wait for the new owner to publish one.
            _send_assignment(lobby->room, *lobby);
        } else if (lobby->actors != members) {
            lobby->actors = members;
            _send_assignment(lobby->room, *lobby);
        }
        // Only a kept lobby steps on here: erase has already returned the next one, and a second
        // step would skip it.
        ++lobby;
    }
}

}  // namespace kovrat::server
