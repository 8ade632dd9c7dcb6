#include "server/faces/social_face.h"

#include "core/base/display_name.h"
#include "server/rooms/room_hub.h"

#include <QDateTime>

namespace kovrat::server {

namespace {

const QString KEY_TYPE = QStringLiteral("type");

}  // namespace

SocialFace::SocialFace(SocialStore social_store, RoomHub &room_hub, Sender sender, QObject *parent)
    : QObject(parent), store(std::move(social_store)), rooms(room_hub), send(std::move(sender)) {}

QStringList SocialFace::message_types() {
    return {QStringLiteral("social_get"),    QStringLiteral("social_read"),   QStringLiteral("social_request"),
            QStringLiteral("social_accept"), QStringLiteral("social_remove"), QStringLiteral("social_invite"),
            QStringLiteral("social_block"),  QStringLiteral("social_unblock"), QStringLiteral("social_dismiss"),
            QStringLiteral("social_report")};
}

void SocialFace::_error(const QString &actor, const QString &code) {
    send(actor, {{KEY_TYPE, QStringLiteral("error")}, {QStringLiteral("code"), code}});
}

QVariantMap SocialFace::view_of(const QString &actor) const {
    QVariantMap view = store.view(actor);
    // The people in the actor's room, so that an actor id seen in a room leads to its account.
    QVariantList players;
    if (const RoomHub::Room *room = rooms.room(rooms.room_of(actor))) {
        const QVariantMap members = room->state.members;
        for (auto it = members.cbegin(); it != members.cend() && players.size() < MAX_PLAYERS; ++it) {
            const QVariantMap member = it.value().toMap();
            if (it.key() == actor || member.value(QStringLiteral("bot")).toBool()) continue;
            players.append(QVariantMap{{QStringLiteral("account"), it.key()},
                                       {QStringLiteral("name"), member.value(QStringLiteral("name"))},
                                       {QStringLiteral("actor"), it.key()},
                                       {QStringLiteral("team"), member.value(QStringLiteral("team"))},
                                       {QStringLiteral("skin"), member.value(QStringLiteral("disk_skin"))}});
        }
    }
    view.insert(QStringLiteral("players"), players);
    return view;
}

void SocialFace::receive(const QString &actor, const QVariantMap &message, qint64 now_ms) {
    const QString kind = message.value(KEY_TYPE).toString().mid(7);  // after "social_"
    const QVariant raw_target = message.value(QStringLiteral("target"));
    const QString target = raw_target.typeId() == QMetaType::QString ? raw_target.toString() : QString();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString name = DisplayName::clean(message.value(QStringLiteral("name")).toString());
    store.remember_name(actor, name, now);

    QString code;
    if (kind == QLatin1String("get") || kind == QLatin1String("read")) {
        code = QString();
    } else if (kind == QLatin1String("request")) {
        code = store.request(actor, target, now);
    } else if (kind == QLatin1String("accept")) {
        code = store.accept(actor, target, now);
    } else if (kind == QLatin1String("remove")) {
        code = store.remove(actor, target);
    } else if (kind == QLatin1String("block")) {
        code = store.block(actor, target, now);
    } else if (kind == QLatin1String("unblock")) {
        code = store.unblock(actor, target);
    } else if (kind == QLatin1String("invite")) {
        return _invite(actor, target);
    } else if (kind == QLatin1String("report")) {
        QList<qint64> &times = reports[actor];
        times.removeIf([&](qint64 at) { return at <= now_ms - REPORT_WINDOW_MS; });
        if (times.size() >= REPORT_BURST) return _error(actor, QStringLiteral("RATE_LIMIT"));
        code = store.report(actor, target, message.value(QStringLiteral("reason")).toString(), now);
        if (code.isEmpty()) times.append(now_ms);
        if (!code.isEmpty()) return _error(actor, code);
        return;
    } else {
        // Room invitations are not kept as notifications here, so there is none to dismiss.
        code = SocialStore::REJECTED;
    }
    if (!code.isEmpty()) return _error(actor, code);
    send(actor, {{KEY_TYPE, QStringLiteral("social")}, {QStringLiteral("view"), view_of(actor)}});
    if (kind != QLatin1String("get") && kind != QLatin1String("read") && target != actor) {
        send(target, {{KEY_TYPE, QStringLiteral("social")}, {QStringLiteral("view"), view_of(target)}});
    }
}

void SocialFace::_invite(const QString &actor, const QString &target) {
    RoomHub::Room *room = rooms.room(rooms.room_of(actor));
    if (!room || !room->state.members.contains(actor) || !store.friends(actor, target)) {
        return _error(actor, QStringLiteral("FRIEND_INVITE_REJECTED"));
    }
    const QString token = room->state.issue_share(actor, double(rooms.now_ms) / 1000.0);
    if (token.isEmpty()) return _error(actor, QStringLiteral("FRIEND_INVITE_REJECTED"));
    room->state.add_invite(target);
    if (!send(target, {{KEY_TYPE, QStringLiteral("friend_invite")}, {QStringLiteral("room"), room->state.id},
                       {QStringLiteral("token"), token}})) {
        _error(actor, QStringLiteral("FRIEND_OFFLINE"));
    }
}

}  // namespace kovrat::server
