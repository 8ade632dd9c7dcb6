/*
 * Keeps the shared lobby records and mesh links, and applies each device's requests to them
 * directly. Lobby changes are written to the record first and then announced through _notify to
 * the joined handles of that lobby; kicks, leaves and drops all end in _remove_member. The hash
 * holds the lobbies while lobby_order keeps their creation order, so both must change together.
 * Mesh peers are found by socket name and user, and each keeps its own connections, pending
 * requests and inbox, which the hub edits on both sides of a link.
 */
#include "platform/online_services_hub.h"

#include "platform/mesh_peer.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"

#include <QCryptographicHash>

namespace kovrat {

using Result = OnlineServicesBinding::Result;

OnlineServicesHub::OnlineServicesHub(QObject *parent) : QObject(parent) {}

OnlineServicesHub::~OnlineServicesHub() = default;

// Nothing means the search failed, while an empty list means no lobby matched. Invite-only lobbies
// are left out unless the user is invited or already a member.
std::optional<QList<LobbyDetails>> OnlineServicesHub::search(const QString &user, const QString &bucket) {
    if (fail_search || user.isEmpty()) return std::nullopt;
    QList<LobbyDetails> found;
    for (const QString &id : std::as_const(lobby_order)) {
        const Lobby &entry = lobbies[id];
        if (entry.details.bucket != bucket) continue;
        if (entry.details.invite_only && !entry.invited.contains(user) && !entry.details.members.contains(user)) {
            continue;
        }
        found.append(entry.details);
    }
    return found;
}

QString OnlineServicesHub::create_lobby(const QString &owner, const LobbySettings &settings) {
    if (owner.isEmpty() || settings.bucket.isEmpty() || settings.max_members < 1 ||
        settings.max_members > MAX_LOBBY_MEMBERS) {
        return {};
    }
    // Lobby ids are opaque to their users: 32 lowercase hexadecimal digits.
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(quint64(reinterpret_cast<quintptr>(this))) + ':' +
                                     QByteArray::number(++next_lobby),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32));
    Lobby entry;
    entry.details.id = id;
    entry.details.bucket = settings.bucket;
    entry.details.owner = owner;
    entry.details.members = {owner};
    entry.details.max_members = settings.max_members;
    // The owner takes a place at once: with max_members 4, free_places starts at 3. Joins and
    // removals must keep members plus free places equal to max_members.
    entry.details.free_places = settings.max_members - 1;
    entry.details.invite_only = settings.invite_only;
    entry.details.voice = settings.voice;
    entry.host_migration = settings.host_migration;
    lobbies.insert(id, entry);
    lobby_order.append(id);
    return id;
}

int OnlineServicesHub::join_lobby(const QString &user, const QString &lobby_id) {
    auto it = lobbies.find(lobby_id);
    if (user.isEmpty() || it == lobbies.end()) return Result::NOT_FOUND;
    LobbyDetails &details = it->details;
    // Comes before the invitation and capacity checks, so a member joining again succeeds even
    // when the lobby is full, without taking a second place.
    if (details.members.contains(user)) return Result::SUCCESS;
    if (details.invite_only && !it->invited.contains(user)) return Result::INVALID_USER;
    if (details.free_places <= 0) return Result::LIMIT_EXCEEDED;
    details.members.append(user);
    details.free_places -= 1;
    // An invitation is used up by joining: whoever leaves an invite-only lobby needs a new one to
    // return.
    it->invited.removeAll(user);
    _notify(lobby_id, [&](OnlineLobby *handle) {
        // Other members' handles learn who joined; a handle the joiner already holds gets just
        // updated(). The binding makes the new handle after this returns, so it misses these
        // signals.
        if (handle->local_user() != user) emit handle->member_status_changed(user, OnlineLobby::JOINED);
        emit handle->updated();
    });
    return Result::SUCCESS;
}

std::optional<LobbyDetails> OnlineServicesHub::lobby(const QString &lobby_id) const {
    const auto it = lobbies.constFind(lobby_id);
    if (it == lobbies.cend()) return std::nullopt;
    return it->details;
}

int OnlineServicesHub::update_attributes(const QString &user, const QString &lobby_id, const QVariantMap &values) {
    auto it = lobbies.find(lobby_id);
    if (it == lobbies.end()) return Result::NOT_FOUND;
    if (it->details.owner != user) return Result::INVALID_USER;
    // Merges by key: attributes not named in values keep their old value, and nothing is removed
    // here.
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        it->details.attributes.insert(value.key(), value.value());
    }
    _notify(lobby_id, [](OnlineLobby *handle) { emit handle->updated(); });
    return Result::SUCCESS;
}

// NOT_FOUND stands for both a missing lobby and a target who is not a member. An owner cannot kick
// itself and has to use leave, which handles the change of owner.
int OnlineServicesHub::kick(const QString &user, const QString &lobby_id, const QString &target) {
    const auto it = lobbies.constFind(lobby_id);
    if (it == lobbies.cend()) return Result::NOT_FOUND;
    if (it->details.owner != user || target == user) return Result::INVALID_USER;
    if (!it->details.members.contains(target)) return Result::NOT_FOUND;
    _remove_member(lobby_id, target, OnlineLobby::KICKED);
    return Result::SUCCESS;
}

int OnlineServicesHub::invite(const QString &user, const QString &lobby_id, const QString &target) {
    auto it = lobbies.find(lobby_id);
    if (it == lobbies.end()) return Result::NOT_FOUND;
    if (!it->details.members.contains(user) || target.isEmpty() || target == user) return Result::INVALID_USER;
    // Inviting someone twice still succeeds but keeps one entry, so invitations lists the lobby
    // once. No signal is sent; the target sees it on the next query.
    if (!it->invited.contains(target)) it->invited.append(target);
    return Result::SUCCESS;
}

int OnlineServicesHub::leave(const QString &user, const QString &lobby_id) {
    const auto it = lobbies.constFind(lobby_id);
    if (it == lobbies.cend()) return Result::NOT_FOUND;
    if (!it->details.members.contains(user)) return Result::NOT_FOUND;
    _remove_member(lobby_id, user, OnlineLobby::LEFT);
    return Result::SUCCESS;
}

QList<LobbyInvitation> OnlineServicesHub::invitations(const QString &user) const {
    QList<LobbyInvitation> found;
    for (const QString &id : lobby_order) {
        const Lobby &entry = lobbies[id];
        // The invitation id is built from the lobby id and the user, so repeated queries give the
        // same one.
        if (entry.invited.contains(user)) found.append({id + QLatin1Char(':') + user, entry.details});
    }
    return found;
}

QList<OnlineLobby *> OnlineServicesHub::attached_handles() const {
    QList<OnlineLobby *> out;
    for (const QPointer<OnlineLobby> &handle : handles) {
        if (handle) out.append(handle);
    }
    return out;
}

// Writes the fields without emitting anything, so a subclass must send the signals itself.
// Friendship with OnlineLobby is not inherited, which is why subclasses need this helper.
void OnlineServicesHub::set_lobby_state(OnlineLobby *handle, int status, const LobbyDetails &seen) {
    handle->status = status;
    handle->last_seen = seen;
}

void OnlineServicesHub::set_mesh_state(MeshPeer *peer, const QStringList &connections, const QStringList &pending) {
    peer->connections = QSet<QString>(connections.cbegin(), connections.cend());
    peer->pending = pending;
}

// Skips the connection, channel and size checks that deliver makes.
void OnlineServicesHub::push_packet(MeshPeer *peer, const QString &sender, int channel, const QByteArray &bytes) {
    peer->inbox.append({sender, channel, bytes});
}

bool OnlineServicesHub::accepts_automatically(const MeshPeer *peer) { return peer->auto_accept; }

void OnlineServicesHub::attach(OnlineLobby *handle) {
    handles.append(handle);
}

void OnlineServicesHub::detach(OnlineLobby *handle) {
    handles.removeAll(handle);
}

QStringList OnlineServicesHub::lobbies_of(const QString &user) const {
    QStringList out;
    for (const QString &id : lobby_order) {
        if (lobbies[id].details.members.contains(user)) out.append(id);
    }
    return out;
}

// An unknown lobby or a non-member is ignored. The check is needed because _remove_member
// dereferences its lookup unchecked.
void OnlineServicesHub::drop_member(const QString &lobby_id, const QString &user) {
    const auto it = lobbies.constFind(lobby_id);
    if (it != lobbies.cend() && it->details.members.contains(user)) {
        _remove_member(lobby_id, user, OnlineLobby::DISCONNECTED);
    }
}

// The lobby must exist and the user must be in it, or free_places would grow past the real room.
// Example: A owns a lobby of 3 with B and C. When A leaves, one place is free and B becomes owner
// if host_migration is set; otherwise the lobby closes and the handles of B and C get CLOSED.
void OnlineServicesHub::_remove_member(const QString &lobby_id, const QString &user, int status) {
    auto it = lobbies.find(lobby_id);
    LobbyDetails &details = it->details;
    details.members.removeAll(user);
    details.free_places += 1;
    const bool owner_left = details.owner == user;
    bool closed = false;
    if (owner_left) {
        if (details.members.isEmpty() || !it->host_migration) {
            closed = true;
        } else {
            // Joins append to the list, so the first entry is the remaining member who joined
            // earliest.
            details.owner = details.members.first();
        }
    }
    // Copied because details refers into the hash entry, which the removal below destroys, while
    // the handlers still need the final state.
    const LobbyDetails after = details;
    if (closed) {
        lobbies.remove(lobby_id);
        lobby_order.removeAll(lobby_id);
    }
    _notify(lobby_id, [&](OnlineLobby *handle) {
        handle->last_seen = after;
        if (handle->local_user() == user) {
            // Set before the signal so that a slot reads the reason for the removal. A status
            // other than JOINED also stops _notify from reaching this handle again.
            handle->status = status;
            emit handle->local_member_removed();
        } else if (closed) {
            handle->status = OnlineLobby::CLOSED;
            emit handle->local_member_removed();
        } else {
            emit handle->member_status_changed(user, status);
            if (owner_left) emit handle->owner_changed(after.owner);
            emit handle->updated();
        }
    });
}

void OnlineServicesHub::_notify(const QString &lobby_id, const std::function<void(OnlineLobby *)> &event) {
    // A copy: a handler may create, leave or delete handles.
    const QList<QPointer<OnlineLobby>> current = handles;
    for (const QPointer<OnlineLobby> &handle : current) {
        // Checked again at each turn, since an earlier handler may have deleted this handle or
        // ended its membership.
        if (handle && handle->id() == lobby_id && handle->status == OnlineLobby::JOINED) event(handle);
    }
}

int OnlineServicesHub::open_mesh(MeshPeer *peer, const QString &socket_name) {
    if (socket_name.isEmpty() || socket_name.size() > 32) return Result::INVALID_PARAMETERS;
    // Allows one open peer per user and socket name. Lookups compare the peer's own socket field,
    // which is not set here.
    if (_mesh(socket_name, peer->local_user())) return Result::DUPLICATE_NOT_ALLOWED;
    meshes.append(peer);
    return Result::SUCCESS;
}

void OnlineServicesHub::close_mesh(MeshPeer *peer) {
    // Iterates over a copy from values(), because disconnect removes entries from the set itself.
    // The peer's socket must still be set, as the other ends are looked up by it.
    for (const QString &target : peer->connections.values()) disconnect(peer, target);
    meshes.removeAll(peer);
    for (const QPointer<MeshPeer> &other : std::as_const(meshes)) {
        // Withdraws requests this peer had sent, so that nobody is left with a request from a
        // closed mesh.
        if (other && other->socket == peer->socket) other->pending.removeAll(peer->local_user());
    }
}

// SUCCESS means the request was taken, not that a link exists. Requests wait on the target's side:
// A asking B puts A in B's pending list, and if B then asks A, that entry is found and both are
// connected.
int OnlineServicesHub::request_connection(MeshPeer *from, const QString &target) {
    if (target.isEmpty() || target == from->local_user()) return Result::INVALID_PARAMETERS;
    if (from->connections.contains(target)) return Result::SUCCESS;
    MeshPeer *other = _mesh(from->socket, target);
    // Nobody listens there yet: the request goes out and is never answered.
    if (!other) return Result::SUCCESS;
    if (other->pending.contains(from->local_user())) return Result::SUCCESS;
    // Both asked: the second request answers the first.
    if (other->auto_accept || from->pending.contains(target)) {
        from->pending.removeAll(target);
        _establish(from, other);
    } else {
        other->pending.append(from->local_user());
    }
    return Result::SUCCESS;
}

int OnlineServicesHub::accept_connection(MeshPeer *peer, const QString &requester) {
    // The request is consumed even if the requester's mesh has since gone, in which case the
    // answer is NOT_FOUND as well.
    if (!peer->pending.removeAll(requester)) return Result::NOT_FOUND;
    MeshPeer *other = _mesh(peer->socket, requester);
    if (!other) return Result::NOT_FOUND;
    _establish(peer, other);
    return Result::SUCCESS;
}

// The requester is not told, and with the entry removed it can ask again.
int OnlineServicesHub::deny_connection(MeshPeer *peer, const QString &requester) {
    return peer->pending.removeAll(requester) ? Result::SUCCESS : Result::NOT_FOUND;
}

// Clears both ends without a signal; packets already in an inbox stay there. If the target's mesh
// is gone, just this side is updated.
void OnlineServicesHub::disconnect(MeshPeer *peer, const QString &target) {
    peer->connections.remove(target);
    if (MeshPeer *other = _mesh(peer->socket, target)) other->connections.remove(peer->local_user());
}

int OnlineServicesHub::deliver(MeshPeer *from, const QString &target, int channel, bool reliable,
                               const QByteArray &bytes) {
    if (channel < 0 || channel >= MeshPeer::CHANNELS || bytes.isEmpty() || bytes.size() > MeshPeer::MAX_PACKET) {
        return Result::INVALID_PARAMETERS;
    }
    MeshPeer *other = from->connections.contains(target) ? _mesh(from->socket, target) : nullptr;
    if (!other) return Result::NO_CONNECTION;
    // A lost packet still reports SUCCESS, so the sender cannot tell. Reliable packets never reach
    // the loss hook.
    if (!reliable && lose_unreliable && lose_unreliable(from->local_user(), target)) return Result::SUCCESS;
    other->inbox.append({from->local_user(), channel, bytes});
    return Result::SUCCESS;
}

MeshPeer *OnlineServicesHub::_mesh(const QString &socket_name, const QString &user) const {
    for (const QPointer<MeshPeer> &peer : meshes) {
        // Peers deleted without closing leave null entries in the list, which are skipped.
        if (peer && peer->socket == socket_name && peer->local_user() == user) return peer;
    }
    return nullptr;
}

void OnlineServicesHub::_establish(MeshPeer *a, MeshPeer *b) {
    // Both sides are recorded before either signal, so a handler can send to the other end
    // straight away.
    a->connections.insert(b->local_user());
    b->connections.insert(a->local_user());
    const QVariantMap info{{QStringLiteral("network_type"), QStringLiteral("loopback")},
                           {QStringLiteral("connection_type"), QStringLiteral("direct")}};
    emit a->connection_established(b->local_user(), info);
    emit b->connection_established(a->local_user(), info);
}

}  // namespace kovrat
