/*
 * Builds and reads private-room invite links. link and parse share the same two id checks, but
 * link writes a single origin while parse takes several origins and the app prefix. parse first
 * settles which prefix the text has, then splits the rest into parameters and returns them only if
 * all of them pass.
 */
#include "core/records/room_invite.h"

#include "core/base/build_identity.h"
#include "core/base/records_settings.h"
#include "core/base/strict.h"

namespace kovrat {

const QString RoomInvite::ORIGIN = BuildIdentity::DEFAULT_SERVER_URL;
const QStringList RoomInvite::ACCEPTED_ORIGINS{BuildIdentity::DEFAULT_SERVER_URL,
                                               QString::fromUtf8(records_settings::EARLIER_TEST_SERVER_URL),
                                               BuildIdentity::HOME_SERVER_URL};

bool RoomInvite::valid_room(const QVariant &value) {
    return Strict::hex(value, 24, true).has_value();
}

bool RoomInvite::valid_token(const QVariant &value) {
    return Strict::hex(value, 48, true).has_value();
}

QString RoomInvite::link(const QString &room, const QString &token, const QString &origin) {
    if (origin != ORIGIN || !valid_room(room) || !valid_token(token)) return QString();
    return ORIGIN + QStringLiteral("/join?room=") + room + QStringLiteral("&token=") + token;
}

QVariantMap RoomInvite::parse(const QString &value, QStringList *parse_order) {
    // Cleared up front and filled only on success, so a refused link leaves the caller an empty
    // list.
    if (parse_order) parse_order->clear();
    if (value.size() > MAX_LINK_LENGTH || value.contains(u'#')) return {};
    QString prefix;
    bool app_link = false;
    for (const QString &origin : ACCEPTED_ORIGINS) {
        if (origin.isEmpty()) continue;  // a deployment without that server: no origin, not "any text"
        const QString candidate = origin + QStringLiteral("/join?");
        if (value.startsWith(candidate)) prefix = candidate;  // a later match replaces an earlier one
    }
    if (value.startsWith(QLatin1String(APP_PREFIX))) {
        prefix = QString::fromLatin1(APP_PREFIX);
        app_link = true;
    }
    if (prefix.isEmpty()) return {};

    QVariantMap parts;
    QStringList order;
    for (const QString &part : value.mid(prefix.size()).split(u'&')) {
        const QStringList pieces = part.split(u'=');
        // Exactly one "=" per part: an empty query, a trailing "&" and "room=a=b" are all refused.
        if (pieces.size() != 2) return {};
        const QString &name = pieces[0];
        // Unknown names and repeats are refused, so "room" given twice fails instead of one value
        // silently winning.
        if ((name != QLatin1String("room") && name != QLatin1String("token") && name != QLatin1String("server")) ||
            parts.contains(name)) {
            return {};
        }
        parts.insert(name, pieces[1]);
        order.append(name);
    }
    if (!valid_room(parts.value(QStringLiteral("room"))) || !valid_token(parts.value(QStringLiteral("token")))) {
        return {};
    }
    // "server" is checked, then dropped from both the map and the order, so callers receive just
    // the room and token.
    if (parts.contains(QStringLiteral("server"))) {
        const QString server = parts.value(QStringLiteral("server")).toString();
        if (!app_link || (server != QLatin1String("home") && server != QLatin1String("tr"))) return {};
        parts.remove(QStringLiteral("server"));
        order.removeAll(QStringLiteral("server"));
    }
    if (parse_order) *parse_order = order;
    return parts;
}

}  // namespace kovrat
