#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The static table behind the play menu. A `PlayModeEntry` is a QVariantMap with "id", "title", "detail",
// "button", "node", "skin" (a disc skin id drawn on the card) and "enabled"; a disabled entry may carry
// only "id", "title" and "enabled".
class PlayModes {
public:
    // Every card in menu order, the disabled "event" card included.
    static const QVariantList ENTRIES;

    // Copies of the enabled entries, in order.
    static QVariantList available();
    // One card per room gameplay except "classic".
    static QVariantList fun_modes();
    // The gameplays a room can be created with: every gameplay but "arena".
    static QStringList room_modes();
    // "custom", "fun" or "main".
    static QString family(const QString &id);
    // Whether the id may be remembered as the last mode played.
    static bool valid_last_mode(const QString &id);
};

}  // namespace kovrat
