#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

// The format of private-room invite links and of their two ids. A link is ORIGIN + "/join?room=" + room id
// (24 hexadecimal digits) + "&token=" + invite token (48 hexadecimal digits); the app also opens the same
// query after "kovrat://room?", where a third parameter "server" of "home" or "tr" is allowed. Static only.
class RoomInvite {
public:
    // Links are only made on the default game server's origin.
    static const QString ORIGIN;
    // Join links are parsed on these origins, in this order: ORIGIN, the earlier test server, the home server.
    static const QStringList ACCEPTED_ORIGINS;
    static constexpr const char *APP_PREFIX = "kovrat://room?";
    static constexpr qsizetype MAX_LINK_LENGTH = 512;

    static bool valid_room(const QVariant &value);
    static bool valid_token(const QVariant &value);
    // The InviteLink, or "" when `origin` is not exactly ORIGIN or an id is invalid.
    static QString link(const QString &room, const QString &token, const QString &origin = ORIGIN);
    // The PendingInvite {"room", "token"}, or an empty dictionary when the text is not an acceptable link.
    // (A QVariantMap keeps its keys sorted; `parse_order` gives the order in which they stood.)
    static QVariantMap parse(const QString &value, QStringList *parse_order = nullptr);
};

}  // namespace kovrat
