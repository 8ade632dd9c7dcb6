#pragma once

#include "kit/ui/room_screen.h"

#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The notifications page's list: one section per friend request, accepted request, room invitation and
// party invitation, with the answers that fit its kind and state. It draws what it is handed and reports
// the player's choice through `selected`; it sends nothing itself.
class NotificationScreen : public RoomScreen {
    Q_OBJECT

public:
    explicit NotificationScreen(QWidget *parent = nullptr);

    // Adds one section per item, in order; `can_join`: the player may join a room or party now. The caller
    // empties the body before each call.
    void show_items(const QVariantList &items, bool can_join);

signals:
    // `action`: "accept", "remove", "join", "dismiss", "party_accept" or "party_decline".
    void selected(const QVariantMap &item, const QString &action);
};

}  // namespace kovrat
