/*
 * Holds the switches for pop-ups and decides for each item whether it may be shown. load_cfg()
 * collects raw values and hands them to configure(), so both ways in share one type check and
 * `values` holds a bool for every key.
 */
#include "core/records/notification_preferences.h"

namespace kovrat {

const QStringList NotificationPreferences::KEYS{"notify_popups", "notify_friends", "notify_rooms", "notify_parties",
                                                "notify_in_match"};
const QVariantMap NotificationPreferences::DEFAULTS{{"notify_popups", true},
                                                    {"notify_friends", true},
                                                    {"notify_rooms", true},
                                                    {"notify_parties", true},
                                                    {"notify_in_match", false}};

void NotificationPreferences::configure(const QVariantMap &source) {
    for (const QString &key : KEYS) {
        const QVariant value = source.value(key);
        // Only a real bool is taken: the text "true" or the number 1 falls back to the default. A
        // missing key also resets to its default and does not keep its former value.
        values.insert(key, value.typeId() == QMetaType::Bool ? value : DEFAULTS.value(key));
    }
}

void NotificationPreferences::load_cfg(const ConfigDocument &cfg) {
    QVariantMap source;
    for (const QString &key : KEYS) {
        source.insert(key, cfg.value(QStringLiteral("settings"), key, DEFAULTS.value(key)));
    }
    configure(source);
}

// The general switches come before the one for the kind. With the defaults nothing pops up during
// a match, since "notify_in_match" is false.
bool NotificationPreferences::allows(const QVariantMap &item, bool in_match) const {
    if (!values.value(QStringLiteral("notify_popups")).toBool()) return false;
    if (in_match && !values.value(QStringLiteral("notify_in_match")).toBool()) return false;
    const QString kind = item.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("request") || kind == QLatin1String("accepted")) {
        return values.value(QStringLiteral("notify_friends")).toBool();
    }
    if (kind == QLatin1String("invite")) return values.value(QStringLiteral("notify_rooms")).toBool();
    if (kind == QLatin1String("party")) return values.value(QStringLiteral("notify_parties")).toBool();
    // An unknown kind is never shown as a pop-up, though NotificationInbox::title() has a general
    // title for it.
    return false;
}

}  // namespace kovrat
