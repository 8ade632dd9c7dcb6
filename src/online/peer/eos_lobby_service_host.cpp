// The hosting half of the peer lobby service: membership news into room changes, admission, room actions (the
// host's own included), the chat relay, publication and lobby invitations. Only the device that holds the room
// record runs any of it.
#include "online/peer/eos_lobby_service.h"

#include "core/base/build_identity.h"
#include "core/base/log.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "online/peer/eos_transport.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "protocol/message_keys.h"

namespace kovrat {

namespace {

const QString KICK_REFUSED = QStringLiteral(
    "İşlem reddedildi: admin yetkisi gerekir; oda sahibi çıkarılamaz ve ban listesi en fazla128 kişidir.");
const QString UNBAN_REFUSED =
    QStringLiteral("Yasak kaldırılamadı: admin yetkisini ve listede seçili oyuncuyu kontrol edin.");
const QString START_REFUSED =
    QStringLiteral("Başlatılamadı: admin yetkisi, iki takım ve tüm oyuncuların hazır olması gerekir.");

QString text_or(const QVariantMap &map, const QString &key, const QString &fallback) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// The transfer record as guests receive it: a guest never learns the room password's salt or digest (a single
// salted SHA-256 is cheap to search), so only the host checks admission. A member that takes the room over
// keeps its members, bans and invitations, but a password room it rebuilds admits nobody new.
QVariantMap guest_transfer(const RoomState &room) {
    QVariantMap record = room.transfer_data();
    record.insert(QStringLiteral("salt"), QString());
    record.insert(QStringLiteral("password_hash"), QString());
    return record;
}

}  // namespace

// The host's own wishes take the same path as those of its guests, so both meet the same checks.
// The kind is inserted after copying `data`, so a "type" inside it cannot replace the kind.
void EOSLobbyService::action(const QString &kind, const QVariantMap &data) {
    if (!accepted || !lobby) return;
    QVariantMap message = data;
    message.insert(MessageKeys::TYPE, kind);
    if (state && is_host()) {
        _host_message(local_actor(), message);
        return;
    }
    _send(view.value(MessageKeys::HOST).toString(), message);
}

void EOSLobbyService::_host_message(const QString &sender, const QVariantMap &data) {
    if (!state || !is_host()) return;
    if (data.value(MessageKeys::TYPE).toString() == QLatin1String("admit")) {
        // The host is in the room from `create` or a migration on, so an `admit` in its own name
        // is ignored.
        if (sender != local_actor()) _admit(sender, data);
        return;
    }
    // Admission is the one request open to strangers; everything past this line needs a member.
    if (!state->members.contains(sender)) return;
    _room_action(sender, data);
}

void EOSLobbyService::_admit(const QString &sender, const QVariantMap &data) {
    const double now = double(_now()) / 1000.0;
    // Checked before any other field is read. A missing protocol also differs and gets the same
    // VERSION_MISMATCH answer.
    if (data.value(QStringLiteral("protocol")) != QVariant(BuildIdentity::PROTOCOL)) {
        _send(sender, {{MessageKeys::TYPE, QStringLiteral("rejected")}, {QStringLiteral("reason"), QStringLiteral("VERSION_MISMATCH")}});
        return;
    }
    QString code;
    if (data.value(QStringLiteral("resume")) == QVariant(true)) {
        // Read before `resume_member` runs, so the log tells whether a reservation existed
        // beforehand.
        const bool reserved = state->reservations.contains(sender);
        code = state->resume_member(sender, now);
        Log::event(QStringLiteral("reservation_admission"),
                   {{QStringLiteral("code"), code}, {QStringLiteral("restored_slot"), reserved && code == QLatin1String("OK")}});
    } else {
        const CosmeticCatalog catalog(market);
        const QString skin = text_or(data, QStringLiteral("disk_skin"), QStringLiteral("plain"));
        // An unknown skin gets no answer at all: the guest's build is out of step with the market.
        if (!catalog.valid_disk(skin)) return;
        code = state->join(catalog, sender, text_or(data, MessageKeys::NAME, QStringLiteral("Oyuncu")),
                           text_or(data, MessageKeys::PASSWORD, QString()), now, skin);
    }
    if (code != QLatin1String("OK")) {
        _send(sender, {{MessageKeys::TYPE, QStringLiteral("rejected")}, {QStringLiteral("reason"), code}});
        return;
    }
    // This publication is also the guest's acceptance: it is admitted when the room message lists
    // it among the members.
    publish();
}

// The first kinds publish for themselves, or not at all if nothing changed. Those in the chain
// below reach the `publish` at the end even when refused, apart from a successful start, which has
// already published, and unknown kinds.
void EOSLobbyService::_room_action(const QString &sender, const QVariantMap &data) {
    const CosmeticCatalog catalog(market);
    const QString kind = data.value(MessageKeys::TYPE).toString();
    // Tested here for `reset` and `invite`. Kick, ban, unban, start and the change of admin pass
    // `sender` on to the record's own methods instead.
    const bool admin = sender == state->admin_id;
    if (kind == QLatin1String("reset_finished")) {
        // Accepted only from the hosting device itself and only during a match, whereas `reset` is
        // open to an admin on any device.
        if (sender != local_actor() || !state->started) return;
        state->started = false;
        for (const QString &actor : state->arrival) state->set_ready(actor, false);
        publish();
        return;
    }
    if (kind == QLatin1String("cosmetics")) {
        if (state->set_cosmetics(catalog, sender, data.value(QStringLiteral("styles")))) publish();
        return;
    }
    if (kind == QLatin1String("skin")) {
        if (state->set_skin(catalog, sender, data.value(QStringLiteral("disk_skin")))) publish();
        return;
    }
    if (kind == QLatin1String("chat")) {
        _relay_chat(sender, data);
        return;
    }
    if (kind == QLatin1String("team")) {
        // A missing team counts as 2, but a value that fails the check for 0 to 2 becomes -1: 3 is
        // handed on as -1. Without an actor the sender means itself.
        const std::optional<qint64> team = Strict::whole(data.value(MessageKeys::TEAM, 2), 0, 2);
        state->set_team(sender, text_or(data, MessageKeys::ACTOR, sender), int(team.value_or(-1)));
    } else if (kind == QLatin1String("ready")) {
        // The message carries no wanted value, so this is a toggle: sending it twice restores the
        // former state.
        const bool ready = state->members.value(sender).toMap().value(QStringLiteral("ready")).toBool();
        state->set_ready(sender, !ready);
    } else if (kind == QLatin1String("admin")) {
        state->transfer_admin(sender, text_or(data, MessageKeys::ACTOR, QString()));
    } else if (kind == QLatin1String("kick") || kind == QLatin1String("ban")) {
        const QString actor = text_or(data, MessageKeys::ACTOR, QString());
        // The record decides first; only after it has removed the member is the lobby told to
        // kick. A refusal goes back to the sender alone.
        if (state->remove(sender, actor, kind == QLatin1String("ban"))) {
            if (lobby) lobby->kick(actor);
        } else {
            _report(sender, KICK_REFUSED);
        }
    } else if (kind == QLatin1String("unban")) {
        if (!state->unban(sender, text_or(data, MessageKeys::ACTOR, QString()))) _report(sender, UNBAN_REFUSED);
    } else if (kind == QLatin1String("start")) {
        // The started room is sent before the host's own `match_started`; guests raise the same
        // signal when that room message reaches them.
        if (state->start(sender)) {
            publish();
            emit match_started();
            return;
        }
        _report(sender, START_REFUSED);
    } else if (kind == QLatin1String("reset")) {
        if (admin) {
            state->started = false;
            for (const QString &actor : state->arrival) state->set_ready(actor, false);
        }
    } else if (kind == QLatin1String("invite")) {
        if (admin) invite(text_or(data, MessageKeys::ACTOR, QString()));
    } else {
        // Kinds of the game-server rooms (bots, pause, votes, share links) mean nothing here.
        return;
    }
    publish();
}

void EOSLobbyService::_relay_chat(const QString &sender, const QVariantMap &data) {
    const qint64 now = _now();
    if (state->started) return;
    // Spacing is kept for each sender. After a line at 10000, one at 10700 is dropped and one at
    // 10750 passes. A dropped line does not restart the wait.
    if (chat_times.contains(sender) && now - chat_times.value(sender) < CHAT_SPACING_MS) return;
    QString text = text_or(data, QStringLiteral("text"), QString()).trimmed();
    // Line breaks become spaces so that one message stays one line of chat. The cut to 180
    // includes the name: a name of 10 characters and the ": " leave 168 for the text.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString name = state->members.value(sender).toMap().value(MessageKeys::NAME).toString();
    const QString line = (name + QStringLiteral(": ") + text).left(HOST_CHAT_LIMIT);
    chat_times.insert(sender, now);
    emit chat_received(line);
    for (const QString &actor : state->arrival) {
        if (actor != local_actor()) _send(actor, {{MessageKeys::TYPE, QStringLiteral("chat")}, {QStringLiteral("text"), line}});
    }
}

void EOSLobbyService::_report(const QString &sender, const QString &text) {
    // The host has no peer connection to itself, so its refusals surface directly as `failed`; a
    // guest emits the same signal on receiving the `error` message.
    if (sender == local_actor()) {
        emit failed(text);
        return;
    }
    _send(sender, {{MessageKeys::TYPE, QStringLiteral("error")}, {QStringLiteral("reason"), text}});
}

void EOSLobbyService::publish() {
    if (!state) return;
    // The host's own copies are renewed before anything is sent. It keeps the full transfer
    // record, while guests get the reduced one built below.
    view = state->public_data();
    emit room_changed(view);
    migration_cache = state->transfer_data();
    const bool admin_here = state->admin_id == local_actor();
    banned_members = admin_here ? state->banned_members() : QVariantList();
    emit management_changed();
    const QVariantMap guest_record = guest_transfer(*state);
    for (const QString &actor : state->arrival) {
        if (actor == local_actor()) continue;
        // The room message must come first: a guest ignores the migration and management messages
        // until it is admitted, and checks their epoch against the view this message sets.
        _send(actor, {{MessageKeys::TYPE, QStringLiteral("room")}, {MessageKeys::STATE, view}});
        _send(actor, {{MessageKeys::TYPE, QStringLiteral("migration")}, {MessageKeys::STATE, guest_record}});
        if (actor == state->admin_id) {
            _send(actor, {{MessageKeys::TYPE, QStringLiteral("management")},
                          {QStringLiteral("room"), state->id},
                          {MessageKeys::EPOCH, state->epoch},
                          {MessageKeys::BANS, state->banned_members()}});
        }
    }
}

void EOSLobbyService::invite(const QString &target) {
    if (!lobby || !state || target.size() != 32) {
        emit failed(QStringLiteral("Davet için geçerli EOS Product User ID gerekir."));
        return;
    }
    // The invitation is entered in the room record before it is sent. A failed send is only
    // reported and leaves the entry there.
    if (!state->add_invite(target)) {
        emit failed(QStringLiteral("Davet listesi sınırına ulaşıldı (128)."));
        return;
    }
    const int sent = lobby->send_invite(target);
    if (sent != OnlineServicesBinding::SUCCESS) {
        emit failed(QStringLiteral("EOS davet gönderilemedi: ") + OnlineServicesBinding::result_name(sent));
    }
}

void EOSLobbyService::_host_membership() {
    const QStringList present = lobby->member_ids();
    bool changed = false;
    // Walks over a copy of the list, because `leave` may alter `arrival` during the loop.
    for (const QString &actor : QStringList(state->arrival)) {
        // Bots have no place in the lobby and would otherwise be taken for departed members.
        if (state->members.value(actor).toMap().value(MessageKeys::BOT).toBool()) continue;
        if (!present.contains(actor)) {
            state->leave(actor);
            changed = true;
        }
    }
    // One publication covers the whole round: three members gone at once cause a single update.
    if (changed) publish();
}

void EOSLobbyService::_host_member_status(const QString &member, int status) {
    // A dropped connection is recorded with its time in seconds, on the clock `update` uses to
    // expire reservations: 12500 ms gives 12.5. A kick or a departure takes the member out without
    // such a time.
    if (status == OnlineLobby::DISCONNECTED) {
        state->disconnected(member, double(_now()) / 1000.0);
    } else {
        state->leave(member);
    }
}

}  // namespace kovrat
