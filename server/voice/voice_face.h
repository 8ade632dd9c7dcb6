#pragma once

#include "server/social/social_store.h"
#include "server/voice/voice_grants.h"
#include "server/voice/voice_relay.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QHttpServer;
class QWebSocket;

namespace kovrat::server {

class DatabaseWorker;
class RoomHub;
struct SocketClient;
class SocketFace;

// Voice on the game socket, and the relay that carries it.
//
// Mode "direct" (the default): {"type": "voice", "room", "request"} from a member of a room whose rules allow
// voice (a room not made by matchmaking, or one with a party voice channel) is answered by a "voice_grant" with
// the member's voice channel, a participant token for that actor and channel that lasts VoiceGrants::LIFETIME_MS,
// and the relay's base URL; every other request by a "voice_error". The voice channel of a room is "kovrat-" and
// the room id; in a queue's room only a party's players have voice, on their party's channel ("kovrat-party-"
// and the party voice channel their own view carries), so that a party hears only itself. The channel's frames
// go through the relay ("/voice" on the game origin).
//
// Mode "lobby": the same request is answered by a "voice_lobby" assignment (a channel of 32 random hexadecimal
// digits for the room, or for the member's party in a queue's room, its human members, the owner who creates the
// lobby, the lobby id once published), sent
// again to every assigned member whenever it changes; "voice_publish" from the owner with that channel sets the
// lobby id. The lobby's own voice room, "kovrat-lobby-" and the published lobby id, goes through the same relay;
// its participants prove themselves with their connect token, and only the channel's assigned members who are
// still in the game room may use it.
//
// Once a second (and on sweep()) the face looks again at every room it gave voice: a grant whose holder left the
// room, or whose room's rules no longer allow voice, is revoked and its holder told so with a "voice_reset"
// {"room"} (the relay ends its socket on its next check); a lobby channel whose owner left is replaced by a new
// one with a new owner, and any change of its members is sent again to every member, so that nobody waits on a
// lobby that will never come.
//
// Given a database worker, the relay's block reads run there on the worker's own connection and their answers
// come back to this thread; without one they are read here at once.
class VoiceFace : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QString mode = QStringLiteral("direct");
        // The base URL sent in grants: where a deployment's relay is reached from outside.
        QString base_url = QStringLiteral("wss://localhost/voice");
    };
    static constexpr int MAX_LOBBY_MEMBERS = 12;

    VoiceFace(SocketFace &sockets, QHttpServer &http, RoomHub &rooms, SocialStore social, Settings settings,
              DatabaseWorker *worker = nullptr, QObject *parent = nullptr);
    ~VoiceFace() override;

    static QStringList message_types();
    static QString channel_of(const QString &room_id) { return QStringLiteral("kovrat-") + room_id; }
    // The voice channel of a party in a queue's room.
    static QString party_channel_of(const QString &party_voice) { return QStringLiteral("kovrat-party-") + party_voice; }
    // The voice room of a published voice lobby, as the online services name a lobby's voice room.
    static QString lobby_rtc_room(const QString &lobby_id) { return QStringLiteral("kovrat-lobby-") + lobby_id; }
    // The room's rules: voice in every room but a matchmaking one without a party voice channel.
    static bool room_allows_voice(const QVariantMap &view);
    // A base URL a client accepts in a grant (VoiceUrl): https or wss, a host of letters, digits, dots and
    // hyphens, no port but 443 unless the host is a loopback one, a plain path, nothing after it.
    static bool valid_base_url(const QString &url);

    VoiceRelay &relay() { return voice_relay; }
    const VoiceGrants &grants() const { return voice_grants; }
    // The wall clock of tokens, in Unix milliseconds (tests move it).
    std::function<qint64()> wall_clock;

    // Handles one voice message of an admitted actor.
    void receive(const QString &actor, const QVariantMap &message);
    // Revokes the grants and mends the lobby channels that the rooms' changes made stale (see above).
    void sweep();

private:
    struct LobbyChannel {
        QString channel;
        QString owner;
        QString lobby_id;
        QStringList actors;
        QString room;   // the game room
        QString party;  // the party voice channel it serves in a queue's room; "" for the whole room
    };

    // The party voice channel of `actor` in the room (from its own view), "" when none.
    QString _party_of(const QString &actor, const QString &room) const;
    // Whether the room's rules allow `actor` voice, as its own view says.
    bool _allowed(const QString &actor, const QString &room) const;
    // The voice channel `actor` is granted in the room: its party's in a queue's room, else the room's.
    QString _voice_channel(const QString &actor, const QString &room) const;
    // Where the lobby channels are kept: the game room, or the game room and the party.
    static QString _lobby_key(const QString &room, const QString &party);
    bool _may_use(const QString &actor, const QString &channel) const;
    bool _token_proves(const QString &token, const QString &actor, const QString &channel) const;
    void _grant(const QString &actor, const QString &room, qint64 request);
    void _assign(const QString &actor, const QString &room);
    void _publish(const QString &actor, const QVariantMap &message);
    void _send_assignment(const QString &room, const LobbyChannel &lobby);
    QStringList _voice_members(const QString &room, const QString &party) const;
    void _send(const QString &actor, const QVariantMap &message);
    void _read_blocks(const QString &listener, VoiceRelay::BlocksAnswer done);

    SocketFace &sockets;
    RoomHub &rooms;
    SocialStore social;
    DatabaseWorker *worker;
    std::unique_ptr<SocialStore> worker_social;  // made, used and dropped on the worker
    Settings settings;
    VoiceGrants voice_grants;
    VoiceRelay voice_relay;
    QHash<QString, LobbyChannel> lobbies;  // by _lobby_key
    QHash<QString, QSet<QString>> granted;  // game room id -> actors holding a grant for a channel of it
};

}  // namespace kovrat::server
