#pragma once

#include <QString>
#include <QVariantMap>

namespace kovrat {

class CosmeticCatalog;

// One member of a room view, stored under its actor id in the view's "members": {"name" (at most 24 characters),
// "team" (0 red, 1 blue, 2 spectator), "ready", "disk_skin" (a known disc skin), optional "styles" (flair
// styles) and, for bots only, "account" and "bot": true}. A view from the game server may carry keys of its own.
class RoomMember {
public:
    static constexpr int MAX_NAME = 24;
    static constexpr int SPECTATOR = 2;

    static QVariantMap make(const QString &name, int team, bool ready, const QString &disk_skin);
    // Whether `value` is a member record whose skin and styles `catalog` knows; `server_view` lets keys beyond
    // the record's own pass.
    static bool valid(const CosmeticCatalog &catalog, const QVariant &value, bool server_view = false);
};

}  // namespace kovrat
