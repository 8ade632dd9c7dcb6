// Sections: construction and availability; search, create, join, invitations; binding a lobby and its events;
// the admission handshake and rejoining; messages from the host; leaving; helpers.
#include "online/peer/eos_lobby_service.h"

#include "core/base/build_identity.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "online/identity/eos_identity.h"
#include "online/peer/eos_transport.h"
#include "online/voice/eos_voice_service.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "protocol/message_keys.h"

namespace kovrat {

namespace {

const QString ROOM = QStringLiteral("room");
const QString MIGRATION = QStringLiteral("migration");
const QString MANAGEMENT = QStringLiteral("management");
const QString REJECTED = QStringLiteral("rejected");
const QString ERROR_TYPE = QStringLiteral("error");
const QString ADMIT = QStringLiteral("admit");
const QString CHAT = QStringLiteral("chat");

// A map from another device can hold any type under a key, so only a real string is taken; a
// number or a list gives the fallback, not a converted text.
QString text_or(const QVariantMap &map, const QString &key, const QString &fallback) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

}  // namespace

// --- construction and availability ---

EOSLobbyService::EOSLobbyService(const RemoteMarket &market, QObject *parent) : ILobbyService(parent), market(market) {}

// The packet connection belongs to the transport, which the service does not own, so it is cut
// here. `_unbind` makes the held lobby a child of the service, and the QObject destructor that
// runs afterwards frees it.
EOSLobbyService::~EOSLobbyService() {
    disconnect(packet_callback);
    _unbind();
}

QString EOSLobbyService::local_actor() const { return identity ? identity->actor_id : QString(); }

bool EOSLobbyService::available() const { return identity && !identity->actor_id.isEmpty(); }

// Without a login and outside a room both ids are empty and would compare equal, so an empty local
// id is ruled out first.
bool EOSLobbyService::is_host() const {
    return !local_actor().isEmpty() && view.value(MessageKeys::HOST).toString() == local_actor();
}

QStringList EOSLobbyService::lobby_members() const { return lobby ? lobby->member_ids() : QStringList(); }

OnlineServicesBinding *EOSLobbyService::_binding() const { return identity ? identity->binding() : nullptr; }

qint64 EOSLobbyService::_now() const { return clock ? clock() : MonotonicClock::msec(); }

// `resuming` blocks a new room while a rejoin is pending, when `lobby` is already null. Callers
// that fail this test return without a `failed` signal.
bool EOSLobbyService::_may_start() const { return available() && !lobby && !resuming && _binding() && transport; }

// --- search, create, join, invitations ---

void EOSLobbyService::refresh() {
    OnlineServicesBinding *binding = _binding();
    if (!available() || !binding) {
        emit failed(QStringLiteral("Önce EOS girişini tamamlayın."));
        return;
    }
    const std::optional<QList<LobbyDetails>> found = binding->search_lobbies(QString::fromLatin1(BuildIdentity::LOBBY_BUCKET));
    if (!found) {
        emit failed(QStringLiteral("EOS oda araması başarısız veya zaman aşımı."));
        return;
    }
    // `join` looks rooms up in this list, so a room id stays usable only while the latest
    // successful search contains it. A failed search keeps the former list.
    results = *found;
    QVariantList rows;
    for (const LobbyDetails &details : results) {
        const QVariantMap attributes = details.attributes;
        // The attributes come from another player's device, so a size that fails the check for 1
        // to 5 is listed as 1.
        const std::optional<qint64> size = Strict::whole(attributes.value(MessageKeys::SIZE), 1, 5);
        // `count` is derived from the free places: a lobby of 10 with 7 free shows 3. The ping is
        // -1, the value transports use for no measurement.
        rows.append(QVariantMap{{MessageKeys::ID, details.id},
                                {MessageKeys::NAME, text_or(attributes, MessageKeys::NAME, QStringLiteral("Kovrat"))},
                                {MessageKeys::VISIBILITY, text_or(attributes, MessageKeys::VISIBILITY, QStringLiteral("public"))},
                                {MessageKeys::SIZE, size.value_or(1)},
                                {QStringLiteral("count"), details.max_members - details.free_places},
                                {QStringLiteral("capacity"), details.max_members},
                                {QStringLiteral("ping"), -1}});
    }
    emit rooms_changed(rows);
}

void EOSLobbyService::create(const QVariantMap &options) {
    if (!_may_start()) return;
    const CosmeticCatalog catalog(market);
    QVariantMap settings = options;
    // The member cap follows the size the room model will keep, not the size asked for: a lobby wider than the
    // room would admit members whom the host must then refuse.
    RoomState room;
    // The lobby that supplies the real id does not exist yet, so a placeholder fills it. This
    // trial record serves only to read the visibility and the capacity.
    settings.insert(MessageKeys::ID, QStringLiteral("pending"));
    room.configure(catalog, local_actor(), settings);
    const QString visibility = room.visibility;
    LobbySettings lobby_settings;
    lobby_settings.bucket = QString::fromLatin1(BuildIdentity::LOBBY_BUCKET);
    lobby_settings.max_members = room.capacity();
    // Visibility decides two flags: "password" turns the lobby's voice off, and "private" makes
    // the lobby invite-only.
    lobby_settings.voice = visibility != QLatin1String("password");
    lobby_settings.host_migration = true;
    lobby_settings.invite_only = visibility == QLatin1String("private");
    std::unique_ptr<OnlineLobby> made = _binding()->create_lobby(lobby_settings, EOSVoiceService::local_options());
    if (!made) {
        emit failed(QStringLiteral("EOS oda oluşturulamadı."));
        return;
    }
    settings.insert(MessageKeys::ID, made->id());
    settings.insert(QStringLiteral("player_name"), display_name);
    settings.insert(QStringLiteral("disk_skin"), catalog.valid_disk(disk_skin) ? disk_skin : QStringLiteral("plain"));
    // The record, the view and `accepted` must be in place before `_bind`: it runs
    // `_membership_changed`, which asks `is_host`, and that reads the host from `view`.
    state.emplace();
    state->configure(catalog, local_actor(), settings);
    view = state->public_data();
    accepted = true;
    _bind(std::move(made));
    // `_bind` can emit signals, and a slot that answers by calling `leave` drops the lobby, so it
    // is tested again before use.
    if (!lobby) return;
    const int updated = lobby->update_attributes({{MessageKeys::NAME, state->name},
                                                  {MessageKeys::VISIBILITY, state->visibility},
                                                  {MessageKeys::SIZE, state->size}});
    const bool ok = updated == OnlineServicesBinding::SUCCESS;
    Log::event(QStringLiteral("room_metadata"), {{QStringLiteral("updated"), ok},
                                                 {QStringLiteral("name_present"), lobby->attributes().contains(MessageKeys::NAME)}});
    // A failed attribute update is reported but does not undo the room; the signals below still
    // announce it.
    if (!ok) emit failed(QStringLiteral("Oda oluşturuldu ancak özellikler yayımlanamadı."));
    migration_cache = state->transfer_data();
    emit room_changed(view);
    emit admitted();
}

// Joining the lobby is only the first half: the guest is in the room when the host's answer to its
// `admit` message lists it as a member. The password travels in that message and is not given to
// the lobby join.
void EOSLobbyService::join(const QString &room_id, const QString &password) {
    if (!_may_start()) return;
    std::optional<LobbyDetails> chosen;
    for (const LobbyDetails &details : results) {
        if (details.id == room_id) chosen = details;
    }
    if (!chosen) {
        emit failed(QStringLiteral("Oda artık listede yok; yenileyin."));
        return;
    }
    if (chosen->bucket != QLatin1String(BuildIdentity::LOBBY_BUCKET)) {
        emit failed(QStringLiteral("Bu oda farklı bir oyun sürümüne ait."));
        return;
    }
    _binding()->set_presence(false);
    std::unique_ptr<OnlineLobby> joined = _binding()->join_lobby(room_id, EOSVoiceService::local_options());
    if (!joined) {
        emit failed(QStringLiteral("Katılım reddedildi: oda dolu, kapanmış veya erişim yok."));
        return;
    }
    _begin_admission(std::move(joined), password);
}

void EOSLobbyService::receive_invite() {
    if (!_may_start()) return;
    const std::optional<QList<LobbyInvitation>> invitations = _binding()->received_invitations();
    if (!invitations || invitations->isEmpty()) {
        emit failed(QStringLiteral("Geçerli EOS daveti bulunamadı."));
        return;
    }
    // Takes the invitations in order and enters the first lobby that can be joined. Entries
    // without an id or from another bucket are skipped, and a failed join moves on to the next
    // one.
    for (const LobbyInvitation &invitation : *invitations) {
        if (invitation.id.isEmpty() || invitation.lobby.id.isEmpty() ||
            invitation.lobby.bucket != QLatin1String(BuildIdentity::LOBBY_BUCKET)) {
            continue;
        }
        _binding()->set_presence(false);
        std::unique_ptr<OnlineLobby> joined = _binding()->join_lobby(invitation.lobby.id, EOSVoiceService::local_options());
        if (joined) {
            _begin_admission(std::move(joined), QString());
            return;
        }
    }
    emit failed(QStringLiteral("Bu sürümle uyumlu, açık bir EOS daveti bulunamadı."));
}

void EOSLobbyService::_begin_admission(std::unique_ptr<OnlineLobby> joined, const QString &password) {
    pending_password = password;
    accepted = false;
    // Only the host and the id are known yet, and both are needed at once: `_admission_step` sends
    // to this host, `_packet` accepts answers only from it, and `_room_message` replaces the whole
    // view later.
    view = {{MessageKeys::HOST, joined->owner()}, {MessageKeys::ID, joined->id()}};
    admission_deadline = _now() + ADMISSION_TIMEOUT_MS;
    last_request = 0;
    _bind(std::move(joined));
}

// --- binding a lobby and its events ---

void EOSLobbyService::_bind(std::unique_ptr<OnlineLobby> joined) {
    lobby = std::move(joined);
    OnlineLobby *held = lobby.get();
    // All four connections have the service as receiver, so the single `disconnect(this)` on the
    // handle removes them together when the lobby is dropped.
    connect(held, &OnlineLobby::updated, this, &EOSLobbyService::_membership_changed);
    connect(held, &OnlineLobby::owner_changed, this, &EOSLobbyService::_owner_changed);
    connect(held, &OnlineLobby::local_member_removed, this, &EOSLobbyService::_local_removed);
    connect(held, &OnlineLobby::member_status_changed, this, &EOSLobbyService::_member_status);
    // The same transport serves one lobby after another, so the former connection is cut first;
    // otherwise each packet would be handled twice after a second room.
    disconnect(packet_callback);
    packet_callback = connect(transport, &ITransport::packet_received, this, &EOSLobbyService::_packet);
    const int opened = transport->open(held->id());
    if (opened != OnlineServicesBinding::SUCCESS) {
        // A failed open does not drop the lobby. A guest still waiting for admission is then ended
        // by its deadline if no answer arrives.
        emit failed(QStringLiteral("EOS P2P açılamadı: ") + OnlineServicesBinding::result_name(opened));
    }
    // Members already present are taken over now, without waiting for the next `updated` signal.
    // The call tests `lobby` itself, because a slot of `failed` may have dropped it.
    _membership_changed();
}

void EOSLobbyService::_unbind() { _retire(std::move(lobby)); }

void EOSLobbyService::_retire(std::unique_ptr<OnlineLobby> old) {
    if (!old) return;
    // The handle lives on until its deferred deletion, so its signals are cut here; otherwise an
    // old lobby could still act on the next room.
    old->disconnect(this);
    // A lobby handle is often dropped from inside one of its own signals, which the hub goes on emitting:
    // it is freed later, and with the service at the latest.
    old->setParent(this);
    old.release()->deleteLater();
}

void EOSLobbyService::_membership_changed() {
    if (!lobby) return;
    // The transport learns the members before the host half runs, because that half may publish at
    // once.
    transport->sync_members(lobby->member_ids());
    if (state && is_host()) _host_membership();
}

void EOSLobbyService::_member_status(const QString &member, int status) {
    // Only the three ways of departing matter here. A guest just logs them; the device with the
    // room record turns them into a change of the room.
    if (status != OnlineLobby::DISCONNECTED && status != OnlineLobby::KICKED && status != OnlineLobby::LEFT) return;
    Log::event(QStringLiteral("provider_member_status"),
               {{QStringLiteral("status"), status}, {QStringLiteral("local"), member == local_actor()}});
    if (state && is_host()) _host_member_status(member, status);
}

void EOSLobbyService::_local_removed() {
    if (!lobby) return;
    // Only an admitted guest whose connection dropped gets a rejoin. A kick, or a drop of the host
    // or of a guest still in the handshake, falls through to `_end`.
    if (lobby->local_status() == OnlineLobby::DISCONNECTED && accepted && !is_host()) {
        // The id is saved before `_unbind` empties `lobby`. `view` and `migration_cache` are kept
        // on purpose: the rejoin compares the lobby and the host's answer with the old id, host
        // and epoch.
        rejoin_lobby_id = lobby->id();
        _unbind();
        accepted = false;
        resuming = true;
        const qint64 now = _now();
        // With `now` at 20000 the first attempt is due at 21000 and the rejoin ends at 110000.
        rejoin_deadline = now + REJOIN_TIMEOUT_MS;
        rejoin_next = now + REJOIN_FIRST_MS;
        transport->close();
        emit failed(QStringLiteral("EOS oda bağlantısı koptu · aynı kimlikle yeniden katılım deneniyor…"));
        return;
    }
    _end(QStringLiteral("Odadan çıkarıldınız."));
}

void EOSLobbyService::_owner_changed(const QString &owner) {
    // An owner the view already names is no news, so a repeated signal does not rebuild the room a
    // second time.
    if (!lobby || owner.isEmpty() || view.value(MessageKeys::HOST).toString() == owner) return;
    const CosmeticCatalog catalog(market);
    // The room is rebuilt in a local copy, so the current view and record are untouched until both
    // the transfer record and the new owner have been accepted. If either is refused, the room
    // ends.
    std::optional<RoomState> rebuilt = RoomState::from_transfer(catalog, migration_cache);
    if (!rebuilt || !rebuilt->migrate_to_provider_owner(owner, lobby->member_ids())) {
        _end(QStringLiteral("Host devri için doğrulanmış oda durumu yok. Oda durduruldu; yeniden katılın."));
        return;
    }
    view = rebuilt->public_data();
    migration_cache = rebuilt->transfer_data();
    const bool hosting = owner == local_actor();
    // A filled `state` marks the hosting device, so the new owner takes the rebuilt record over
    // and any other device drops what it had.
    if (hosting) {
        state = std::move(rebuilt);
    } else {
        state.reset();
    }
    emit host_changed(owner, view.value(MessageKeys::EPOCH).toLongLong());
    Log::event(QStringLiteral("host migration"),
               {{QStringLiteral("epoch"), view.value(MessageKeys::EPOCH)}, {QStringLiteral("WAN_NOT_VERIFIED"), true}});
    // The new host sends the rebuilt room to the members; a guest shows its own rebuild until that
    // publication arrives.
    if (hosting) {
        publish();
    } else {
        emit room_changed(view);
    }
}

// --- the admission handshake and rejoining ---

void EOSLobbyService::update() {
    const qint64 now = _now();
    // The rejoin comes first because it may bind a lobby, whose first admission request then goes
    // out in the same frame. It may also end the session, which the test of `lobby` below catches.
    _rejoin_step(now);
    if (!lobby) return;
    // The room record counts in seconds, the service in milliseconds: 90500 becomes 90.5.
    if (state && is_host()) state->expire_reservations(double(now) / 1000.0);
    if (!accepted) _admission_step(now);
}

void EOSLobbyService::_admission_step(qint64 now) {
    if (now > admission_deadline) {
        _end(QStringLiteral("Host yanıtı zaman aşımı (15s). Ağ/relay ve host durumunu kontrol edin."));
        return;
    }
    // Repeats the request until a room message admits the guest or the deadline passes.
    // `last_request` starts at 0, so at 5000 the first one goes out immediately; at 6000 the
    // difference is exactly 1000 and still waits, at 6001 the next is sent.
    if (now - last_request <= ADMIT_PERIOD_MS) return;
    last_request = now;
    const CosmeticCatalog catalog(market);
    // With `resume` true the host looks for a place to restore and reads neither the name, the
    // skin nor the password; otherwise it joins the guest as a new member with them.
    const QVariantMap admit{{MessageKeys::TYPE, ADMIT},
                            {QStringLiteral("protocol"), BuildIdentity::PROTOCOL},
                            {MessageKeys::NAME, display_name},
                            {QStringLiteral("disk_skin"), catalog.valid_disk(disk_skin) ? disk_skin : QStringLiteral("plain")},
                            {MessageKeys::PASSWORD, pending_password},
                            {QStringLiteral("resume"), resuming}};
    transport->send_packet(view.value(MessageKeys::HOST).toString(), admit, true);
}

void EOSLobbyService::_rejoin_step(qint64 now) {
    if (!resuming) return;
    if (now >= rejoin_deadline) {
        _end(QStringLiteral("Odaya dönüş süresi doldu (90s); listeden yeniden katılın."));
        return;
    }
    // Nothing to do while a lobby is already bound and its handshake is running, before the next
    // attempt is due, or without a binding.
    if (lobby || now < rejoin_next || !_binding()) return;
    // `leave` raises `session_generation`, so comparing this copy after the join shows whether the
    // session ended during the calls below.
    const qint64 generation = session_generation;
    _binding()->set_presence(false);
    std::unique_ptr<OnlineLobby> joined = _binding()->join_lobby(rejoin_lobby_id, EOSVoiceService::local_options());
    Log::event(QStringLiteral("provider_rejoin_result"),
               {{QStringLiteral("result"), OnlineServicesBinding::result_name(_binding()->last_join_result())}});
    if (generation != session_generation || !resuming) {
        // The lobby was joined for a session that is over, so it is left again before the handle
        // is retired; otherwise this device would stay in it as a member.
        if (joined) joined->leave();
        _retire(std::move(joined));
        return;
    }
    if (!joined) {
        // The wait counts from the start of this step: a failure at 21000 makes the next attempt
        // due at 24000.
        rejoin_next = now + REJOIN_RETRY_MS;
        return;
    }
    // Only the same lobby under the same host counts as a return. After a change of owner the
    // guest has to join anew from the list.
    if (now >= rejoin_deadline || joined->id() != view.value(MessageKeys::ID).toString() ||
        joined->owner() != view.value(MessageKeys::HOST).toString()) {
        joined->leave();
        _retire(std::move(joined));
        _end(QStringLiteral("Oda sahibi değişti veya dönüş süresi doldu; listeden yeniden katılın."));
        return;
    }
    // The handshake gets what is left of the 90 s, not a fresh 15 s. Both deadlines are then
    // equal, and since `_rejoin_step` runs first and tests with >=, its message is the one shown.
    admission_deadline = rejoin_deadline;
    last_request = 0;
    _bind(std::move(joined));
}

bool EOSLobbyService::retry_transport(bool force) {
    if (!lobby || is_host() || !accepted) return false;
    const QString host = view.value(MessageKeys::HOST).toString();
    if (!view.value(MessageKeys::MEMBERS).toMap().contains(local_actor())) return false;
    return transport->retry_connection(host, force) == NetError::OK;
}

// --- messages from the host ---

void EOSLobbyService::_packet(const QString &sender, const QVariantMap &data) {
    if (!lobby) return;
    const QString type = data.value(MessageKeys::TYPE).toString();
    // The device with the room record takes requests only, and only from senders the transport
    // lists as members; it never applies a room sent by someone else.
    if (state && is_host()) {
        if (transport->member_ids().contains(sender)) _host_message(sender, data);
        return;
    }
    // A guest listens to the host named in its view alone, so other members cannot change its
    // room.
    if (sender == view.value(MessageKeys::HOST).toString()) _from_host(type, data);
}

void EOSLobbyService::_from_host(const QString &type, const QVariantMap &data) {
    if (type == ROOM) {
        _room_message(data);
    } else if (type == MANAGEMENT) {
        _management_message(data);
    } else if (type == REJECTED) {
        _end(QStringLiteral("Katılım reddedildi: ") + text_or(data, QStringLiteral("reason"), QStringLiteral("UNKNOWN")));
    } else if (type == CHAT) {
        // Chat ends with the start of the match. The limit of 220 lies above the host's 180, so a
        // line cut by the host passes whole.
        if (!view.value(MessageKeys::STARTED).toBool()) {
            emit chat_received(text_or(data, QStringLiteral("text"), QString()).left(GUEST_CHAT_LIMIT));
        }
    } else if (type == MIGRATION) {
        _migration_message(data);
    } else if (type == ERROR_TYPE) {
        emit failed(text_or(data, QStringLiteral("reason"), QStringLiteral("İşlem reddedildi")));
    }
}

void EOSLobbyService::_room_message(const QVariantMap &data) {
    const QVariant raw = data.value(MessageKeys::STATE);
    if (raw.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap room = raw.toMap();
    // A message left over from another lobby carries a different id, and without a member map
    // admission cannot be decided. Both are dropped before `view` changes.
    if (room.value(MessageKeys::ID) != QVariant(lobby->id()) ||
        room.value(MessageKeys::MEMBERS).typeId() != QMetaType::QVariantMap) {
        return;
    }
    // A returning guest still holds its old view, so a different epoch means the room has moved on
    // and the rejoin ends. The default -1 lets a missing epoch on both sides count as equal.
    if (resuming && room.value(MessageKeys::EPOCH, -1) != view.value(MessageKeys::EPOCH, -1)) {
        _end(QStringLiteral("Maç değişti; listeden yeniden katılın."));
        return;
    }
    view = room;
    // The ban list is shown to the admin only, so it is emptied whenever the view names someone
    // else.
    if (view.value(MessageKeys::ADMIN).toString() != local_actor()) {
        banned_members.clear();
        emit management_changed();
    }
    // There is no separate message for admission: being listed among the members is the host's
    // consent. The flags are settled before the signals, so slots see the final state, and
    // `rejoined` remembers the old value for `resumed`.
    if (view.value(MessageKeys::MEMBERS).toMap().contains(local_actor()) && !accepted) {
        const bool rejoined = resuming;
        accepted = true;
        pending_password.clear();
        resuming = false;
        rejoin_lobby_id.clear();
        emit admitted();
        if (rejoined) emit resumed();
    }
    emit room_changed(view);
    // Emitted for each room message of a started room, not just the first, so receivers must cope
    // with repeats.
    if (view.value(MessageKeys::STARTED).toBool()) emit match_started();
}

void EOSLobbyService::_management_message(const QVariantMap &data) {
    if (!accepted || view.value(MessageKeys::ADMIN).toString() != local_actor()) return;
    if (data.value(ROOM) != QVariant(lobby->id()) || data.value(MessageKeys::EPOCH) != view.value(MessageKeys::EPOCH)) return;
    const std::optional<QVariantList> rows = Strict::list(data.value(MessageKeys::BANS), 0, MAX_MANAGEMENT_ROWS);
    if (!rows) return;
    // Rows are collected aside and taken over only when all have passed: one bad row among 40
    // leaves the former ban list unchanged.
    QVariantList bans;
    for (const QVariant &row : *rows) {
        if (row.typeId() != QMetaType::QVariantMap) return;
        const QVariantMap fields = row.toMap();
        const std::optional<QString> actor = Strict::text(fields.value(MessageKeys::ACTOR), 64);
        const QVariant name = fields.value(MessageKeys::NAME);
        if (!actor || name.typeId() != QMetaType::QString) return;
        bans.append(QVariantMap{{MessageKeys::ACTOR, *actor},
                                {MessageKeys::NAME, name.toString().left(RoomState::MEMBER_NAME_LIMIT)}});
    }
    banned_members = bans;
    emit management_changed();
}

void EOSLobbyService::_migration_message(const QVariantMap &data) {
    if (!accepted) return;
    const QVariant raw = data.value(MessageKeys::STATE);
    if (raw.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap record = raw.toMap();
    if (record.value(MessageKeys::ID) != QVariant(lobby->id()) ||
        record.value(MessageKeys::EPOCH) != view.value(MessageKeys::EPOCH)) {
        return;
    }
    // The trial rebuild serves as the check and is thrown away. A record that fails leaves the
    // last valid one in place for `_owner_changed`.
    if (RoomState::from_transfer(CosmeticCatalog(market), record)) migration_cache = record;
}

// --- leaving ---

void EOSLobbyService::leave() {
    session_generation += 1;
    resuming = false;
    rejoin_lobby_id.clear();
    // The lobby is moved out and detached first, so the slots called below find none held and its
    // own signals no longer come back. The provider's `leave` comes last, when all fields already
    // describe a device without a room.
    std::unique_ptr<OnlineLobby> old = std::move(lobby);
    if (old) old->disconnect(this);
    if (transport) transport->close();
    state.reset();
    view.clear();
    accepted = false;
    pending_password.clear();
    migration_cache.clear();
    banned_members.clear();
    chat_times.clear();
    emit management_changed();
    emit room_changed(view);
    if (old) old->leave();
    _retire(std::move(old));
}

void EOSLobbyService::_end(const QString &reason) {
    // `leave` goes first so that a slot of `failed` finds the session closed and may start another
    // room straight away.
    leave();
    emit failed(reason);
}

// --- helpers ---

void EOSLobbyService::_send(const QString &target, const QVariantMap &data) {
    // `transport` is a QPointer and reads as null once the transport is destroyed; the message is
    // then dropped. Send errors are not passed on to the caller.
    if (transport) transport->send_packet(target, data, true);
}

}  // namespace kovrat
