/*
 * Drives the player's way into the voice lobby as a small state machine stepped by update().
 * _packet() stores the server's assignment; update() then asks for a channel, creates the lobby or
 * looks for an invitation, depending on what is known and who the owner is. begin() records a call
 * under a key, a zero timer emits its completion, and _completed() hands it to the method for its
 * kind. A lobby waits in `handles` until that moment and then becomes `lobby` or is closed. stop()
 * raises `generation`, which makes the results of earlier calls stale.
 */
#include "online/voice/eos_lobby_voice_room.h"

#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "online/voice/eos_voice_service.h"
#include "online/voice/voice_policy.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace kovrat {
namespace {

const QString SERVER = QStringLiteral("@server");

// The type is tested first because toString() would also turn a number into text.
bool hex32(const QVariant &value) {
    static const QRegularExpression FORM(QStringLiteral("^[0-9a-f]{32}$"));
    return value.typeId() == QMetaType::QString && FORM.match(value.toString()).hasMatch();
}

}  // namespace

EOSLobbyVoiceRoom::EOSLobbyVoiceRoom(QObject *parent) : QObject(parent) {
    connect(this, &EOSLobbyVoiceRoom::completion, this, &EOSLobbyVoiceRoom::_completed);
}

// close_native() deletes what it is given, so ownership is released from the smart pointers first.
// Lobbies whose completion has not run yet are closed here too.
EOSLobbyVoiceRoom::~EOSLobbyVoiceRoom() {
    if (lobby) close_native(lobby.release());
    for (auto &entry : handles) close_native(entry.second.release());
}

// Accepts 1 to MAX_MEMBERS distinct actors, with both the owner and the player among them. With
// actors a and b and owner a, the assignment is valid for b but not for c.
bool EOSLobbyVoiceRoom::valid_assignment(const QVariantMap &data, const QString &actor) {
    static const QRegularExpression LOBBY_ID(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!hex32(data.value(QStringLiteral("channel")))) return false;
    const QVariant list = data.value(QStringLiteral("actors"));
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList) return false;
    const QVariantList members = list.toList();
    if (members.isEmpty() || members.size() > MAX_MEMBERS) return false;
    QSet<QString> seen;
    for (const QVariant &member : members) {
        if (!hex32(member) || seen.contains(member.toString())) return false;
        seen.insert(member.toString());
    }
    const QVariant owner = data.value(QStringLiteral("owner"));
    const QVariant id = data.value(QStringLiteral("lobby_id"));
    if (owner.typeId() != QMetaType::QString || !seen.contains(owner.toString()) || !seen.contains(actor)) return false;
    if (id.typeId() != QMetaType::QString) return false;
    // An empty id passes, since the owner may not have published a lobby yet; a member then waits
    // in update() until a later packet brings the id.
    return id.toString().isEmpty() || LOBBY_ID.match(id.toString()).hasMatch();
}

// Old connections are cut and the state reset before the new provider is stored, so nothing of the
// old room carries over. A null value leaves the room inactive.
void EOSLobbyVoiceRoom::bind(DedicatedLobbyService *value) {
    for (const QMetaObject::Connection &connection : std::as_const(bindings)) disconnect(connection);
    bindings.clear();
    stop();
    provider = value;
    transport = value ? value->transport : nullptr;
    if (provider) bindings.append(connect(provider, &ILobbyService::room_changed, this, &EOSLobbyVoiceRoom::_view));
    if (transport) {
        bindings.append(connect(transport, &ITransport::packet_received, this, &EOSLobbyVoiceRoom::_packet));
        bindings.append(connect(transport, &ITransport::connection_lost, this, &EOSLobbyVoiceRoom::_lost));
    }
}

// The gate for the whole room: update() and _view() stop a running room as soon as this turns
// false, and complete() then treats finished calls as stale.
bool EOSLobbyVoiceRoom::active() const {
    return enabled && transport && transport->is_authenticated && transport->voice_available &&
           transport->voice_mode == QLatin1String("lobby") && provider && provider->accepted &&
           VoicePolicy::room_allowed(provider->view);
}

QString EOSLobbyVoiceRoom::_own_actor() const {
    return transport ? transport->actor : QString();
}

QString EOSLobbyVoiceRoom::_view_id() const {
    return provider ? provider->view.value(QStringLiteral("id")).toString() : QString();
}

// Leaves `calls` and `handles` alone on purpose: their completions are still due and must close
// the lobbies they made. A create begun in generation 3 completes in generation 4, so complete()
// returns false and _created() closes the lobby.
void EOSLobbyVoiceRoom::stop() {
    generation += 1;
    if (lobby) close_native(lobby.release());
    room.clear();
    channel.clear();
    expected_id.clear();
    lobby_owner.clear();
    actors.clear();
    participants.clear();
    talking.clear();
    pending.clear();
    invited.clear();
    deadline = 0;
    retry_at = 0;
    status = IDLE_STATUS;
    emit changed();
}

// Completions can still arrive afterwards; with `enabled` false they count as stale and their
// lobbies are closed.
void EOSLobbyVoiceRoom::shutdown() {
    enabled = false;
    stop();
    stopped_for_good = true;
}

// Takes ownership and deletes the lobby. Its signals to this object are cut before leave(), so
// leaving cannot call back into a room that is being reset.
void EOSLobbyVoiceRoom::close_native(OnlineLobby *value) {
    if (!value) return;
    value->disconnect(this);
    // Sending in a lobby's voice room stops with the lobby; an owner's lobby goes with it.
    if (value->joined()) value->leave();
    delete value;
}

void EOSLobbyVoiceRoom::_send(const QVariantMap &message) {
    if (transport) transport->send_packet(SERVER, message, true);
}

// Sent when the lobby is created and repeated by the owner's step in update(), so a lost message
// or a late member is covered by the next one.
void EOSLobbyVoiceRoom::publish() {
    if (!active() || !lobby || _own_actor() != lobby_owner) return;
    _send({{QStringLiteral("type"), QStringLiteral("voice_publish")},
           {QStringLiteral("room"), _view_id()},
           {QStringLiteral("channel"), channel},
           {QStringLiteral("lobby_id"), lobby->id()}});
}

// Registers a call and makes it the current operation, which holds back further steps until it
// completes or times out. Two calls at 5000 ms get the suffixes 5000000 and 5000001, so their keys
// differ.
QString EOSLobbyVoiceRoom::begin(const QString &kind) {
    const qint64 now = MonotonicClock::msec();
    static qint64 last_micros = 0;
    // Monotonic microseconds, kept strictly increasing so that two calls in one millisecond differ.
    last_micros = std::max(last_micros + 1, now * 1000);
    const QString key =
        QStringLiteral("kovrat-voice:%1:%2:%3").arg(quintptr(this) & 0xffffffffu).arg(generation).arg(last_micros);
    calls.insert(key, Call{generation, kind, now, QString()});
    pending.insert(QStringLiteral("operation"), key);
    deadline = now + CALL_WAIT_MS;
    return key;
}

bool EOSLobbyVoiceRoom::complete(const QVariantMap &data) {
    const QString key = data.value(QStringLiteral("key")).toString();
    const auto found = calls.find(key);
    if (found == calls.end()) return false;
    const Call call = found.value();
    calls.erase(found);
    // A late result of an older call must not release the operation and deadline of a newer one,
    // so the key is compared first.
    if (pending.value(QStringLiteral("operation")).toString() == key) {
        pending.remove(QStringLiteral("operation"));
        deadline = 0;
    }
    return call.generation == generation && active();
}

void EOSLobbyVoiceRoom::_view(const QVariantMap &view) {
    if (stopped_for_good) return;
    if (!active()) {
        if (!channel.isEmpty() || lobby) stop();
        return;
    }
    const QString game_room = pending.value(QStringLiteral("game_room")).toString();
    // The game room was stored together with the channel; moving to another game room therefore
    // ends the voice lobby of the former one.
    if (!channel.isEmpty() && view.value(QStringLiteral("id")).toString() != game_room) stop();
}

void EOSLobbyVoiceRoom::_lost() {
    stop();
}

void EOSLobbyVoiceRoom::_packet(const QString &sender, const QVariantMap &data) {
    if (stopped_for_good || sender != SERVER ||
        data.value(QStringLiteral("type")) != QVariant(QStringLiteral("voice_lobby"))) {
        return;
    }
    if (!active() || data.value(QStringLiteral("room")).toString() != _view_id() ||
        !valid_assignment(data, _own_actor())) {
        return;
    }
    const QString next = data.value(QStringLiteral("channel")).toString();
    const QString owner = data.value(QStringLiteral("owner")).toString();
    // A new channel starts from a clean state, so the fields are set after stop(), which clears
    // them.
    if (next != channel) {
        stop();
        channel = next;
        lobby_owner = owner;
        pending.insert(QStringLiteral("game_room"), data.value(QStringLiteral("room")).toString());
    } else if (owner != lobby_owner) {
        // The owner is fixed for the life of a channel; a packet that names another one is
        // ignored.
        return;
    }
    actors = data.value(QStringLiteral("actors")).toStringList();
    // Repeated packets for the same channel land here as well, which is how members learn the
    // lobby id once the owner has published it.
    expected_id = data.value(QStringLiteral("lobby_id")).toString();
    status = QStringLiteral("EOS ses lobisine bağlanılıyor · mikrofon kapalı");
    emit changed();
}

// Order matters: expired calls are dropped first, then the deadline is checked, then a held lobby
// is kept up, and the next step is taken only when there is no lobby.
void EOSLobbyVoiceRoom::update() {
    if (stopped_for_good) return;
    if (!active()) {
        if (!channel.isEmpty() || lobby) stop();
        return;
    }
    const qint64 now = MonotonicClock::msec();
    // Calls whose completion never came are forgotten: they must not hold the room back.
    for (auto it = calls.begin(); it != calls.end();) {
        // A call started at 1000 is kept at 13000 and dropped at 13001, the same moment at which
        // the deadline set by begin() passes.
        if (now - it->started_ms <= CALL_WAIT_MS) {
            ++it;
            continue;
        }
        // A lobby that such a call made or joined is disposed of.
        close_native(_take_handle(it.key()).release());
        it = calls.erase(it);
    }
    if (deadline != 0 && now > deadline) {
        stop();
        // Set after stop(), which zeroes retry_at and restores the idle status.
        retry_at = now + STEP_MS;
        status = QStringLiteral("Ses bağlantısı zaman aşımı · yeniden denenecek");
    }
    if (lobby) {
        // The lobby was lost or closed from outside; after the reset a later frame asks the server
        // for a channel again.
        if (!lobby->joined()) {
            stop();
            return;
        }
        // The voice room counts once it is connected, and its participants are the lobby's members in it.
        room = lobby->rtc_connected() ? lobby->rtc_room_name() : QString();
        participants.clear();
        talking.clear();
        for (const QString &member : lobby->member_ids()) {
            if (!lobby->in_rtc_room(member)) continue;
            participants.insert(member, true);
            if (lobby->rtc_talking(member)) talking.insert(member, true);
        }
        if (_own_actor() == lobby_owner && now >= retry_at) {
            publish();
            for (const QString &member : std::as_const(actors)) {
                // A member never invited has the value 0 and is due at once. An invitation sent at
                // 20000 stores 30000, so the member is skipped at 25000 and invited again at 30000
                // if still absent.
                if (member == lobby_owner || participants.contains(member) || invited.value(member) > now) continue;
                lobby->send_invite(member);
                invited.insert(member, now + INVITE_REPEAT_MS);
            }
            retry_at = now + STEP_MS;
        }
        return;
    }
    // Calls of earlier generations still count towards MAX_CALLS, so quick restarts cannot pile up
    // requests to the binding.
    if (now < retry_at || pending.contains(QStringLiteral("operation")) || calls.size() >= MAX_CALLS) return;
    retry_at = now + STEP_MS;
    if (channel.isEmpty()) {
        _send({{QStringLiteral("type"), QStringLiteral("voice")},
               {QStringLiteral("room"), _view_id()},
               {QStringLiteral("request"), generation + 1}});
        return;
    }
    if (!binding) return;
    if (_own_actor() == lobby_owner) {
        const QString key = begin(QStringLiteral("create"));
        LobbySettings settings;
        settings.bucket = BUCKET;
        settings.max_members = MAX_MEMBERS;
        settings.invite_only = true;
        settings.presence = false;
        settings.join_by_id = false;
        settings.host_migration = false;
        settings.voice = true;
        std::unique_ptr<OnlineLobby> made = binding->create_lobby(settings, EOSVoiceService::local_options());
        const int result = made ? OnlineServicesBinding::SUCCESS : OnlineServicesBinding::INVALID_PARAMETERS;
        const QString id = made ? made->id() : QString();
        // Kept under its call key until the completion runs, so that a stop() in between still
        // finds and closes it.
        if (made) handles[key] = std::move(made);
        // create_lobby() has already returned its result, but it is reported from the event loop
        // so that handlers run after update() has finished. The timer is dropped if this object is
        // destroyed first.
        QTimer::singleShot(0, this, [this, key, result, id] {
            emit completion(
                {{QStringLiteral("key"), key}, {QStringLiteral("result"), result}, {QStringLiteral("lobby_id"), id}});
        });
    } else if (!expected_id.isEmpty()) {
        // A query makes no request here; its completion leads to _queried(), which reads the
        // received invitations.
        const QString key = begin(QStringLiteral("query"));
        QTimer::singleShot(0, this, [this, key] {
            emit completion({{QStringLiteral("key"), key}, {QStringLiteral("result"), OnlineServicesBinding::SUCCESS}});
        });
    }
}

void EOSLobbyVoiceRoom::_completed(const QVariantMap &data) {
    const QString key = data.value(QStringLiteral("key")).toString();
    const auto found = calls.constFind(key);
    if (found == calls.cend()) return;
    // Copied because the handlers erase the entry that `found` points to.
    const QString kind = found->kind;
    if (kind == QLatin1String("create")) {
        _created(key, data);
    } else if (kind == QLatin1String("query")) {
        _queried(key, data);
    } else {
        _joined(key, data);
    }
}

std::unique_ptr<OnlineLobby> EOSLobbyVoiceRoom::_take_handle(const QString &key) {
    const auto found = handles.find(key);
    if (found == handles.end()) return nullptr;
    std::unique_ptr<OnlineLobby> handle = std::move(found->second);
    handles.erase(found);
    return handle;
}

void EOSLobbyVoiceRoom::_created(const QString &key, const QVariantMap &data) {
    // Runs even for a failed result, since it also frees the operation; the next attempt then
    // waits for retry_at.
    const bool current = complete(data);
    std::unique_ptr<OnlineLobby> handle = _take_handle(key);
    if (data.value(QStringLiteral("result")).toInt() != OnlineServicesBinding::SUCCESS || !handle) return;
    if (!current) {
        close_native(handle.release());
        return;
    }
    lobby = std::move(handle);
    publish();
}

// Finishing the query clears the current operation, so the join can be registered in its place.
// When no invitation fits, update() queries again after the step delay.
void EOSLobbyVoiceRoom::_queried(const QString &, const QVariantMap &data) {
    if (!complete(data) || !binding) return;
    const std::optional<QList<LobbyInvitation>> invitations = binding->received_invitations();
    if (!invitations) return;
    const int count = std::min(int(invitations->size()), MAX_INVITATIONS);
    for (int i = 0; i < count; ++i) {
        const LobbyInvitation &invitation = invitations->at(i);
        if (invitation.id.isEmpty()) continue;
        const LobbyDetails &details = invitation.lobby;
        // Id, bucket and owner must match the assignment and the lobby must have voice, so an
        // invitation to some other lobby is passed over.
        if (details.id != expected_id || details.bucket != BUCKET || details.owner != lobby_owner || !details.voice) {
            continue;
        }
        const QString join_key = begin(QStringLiteral("join"));
        calls[join_key].lobby_id = details.id;
        std::unique_ptr<OnlineLobby> joined = binding->join_lobby(details.id, EOSVoiceService::local_options());
        const int result = joined ? OnlineServicesBinding::SUCCESS : binding->last_join_result();
        if (joined) handles[join_key] = std::move(joined);
        // The id is captured by value because the invitation list is gone when the timer fires.
        QTimer::singleShot(0, this, [this, join_key, result, id = details.id] {
            emit completion({{QStringLiteral("key"), join_key},
                             {QStringLiteral("result"), result},
                             {QStringLiteral("lobby_id"), id}});
        });
        return;
    }
}

void EOSLobbyVoiceRoom::_joined(const QString &key, const QVariantMap &data) {
    const bool current = complete(data);
    std::unique_ptr<OnlineLobby> handle = _take_handle(key);
    if (data.value(QStringLiteral("result")).toInt() != OnlineServicesBinding::SUCCESS || !handle) return;
    const QString id = handle->id();
    // The server may have sent another id for the same channel while the join was under way; a
    // lobby that no longer matches is closed.
    if (!current || id != expected_id) {
        close_native(handle.release());
        return;
    }
    lobby = std::move(handle);
}

}  // namespace kovrat
