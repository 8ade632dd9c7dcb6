#pragma once

#include "core/base/config_document.h"

#include <QStringList>
#include <QVariantMap>

namespace kovrat {

// The player's five notification switches (section "settings" of the settings file) and whether an item may
// pop up as a toast.
class NotificationPreferences {
public:
    // "notify_popups", "notify_friends", "notify_rooms", "notify_parties", "notify_in_match", in this order.
    static const QStringList KEYS;
    static const QVariantMap DEFAULTS;

    QVariantMap values = DEFAULTS;

    // Each key takes the source's value when that is a bool, else its default.
    void configure(const QVariantMap &source);
    void load_cfg(const ConfigDocument &cfg);
    bool allows(const QVariantMap &item, bool in_match) const;
};

}  // namespace kovrat
