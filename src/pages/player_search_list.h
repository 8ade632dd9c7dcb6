#pragma once

#include "shell/page_kit.h"

#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QVBoxLayout;

namespace kovrat {

// The rows a player search shows, wherever it is asked: each player found (never the one searching) with the
// name, a friend-request button that says where a request stands, and a profile button.
class PlayerSearchList {
public:
    struct Actions {
        std::function<void(const QString &account)> befriend;
        std::function<void(const QString &account, const QString &name)> open_card;
    };

    // Fills `results` afresh with `players` as the server found them; `social` is the searcher's social view
    // (own code, friends and sent requests).
    static void render(const PageKit &kit, QVBoxLayout *results, const QVariantList &players, const QVariantMap &social,
                       const Actions &actions);
    // Whether `account` is on the social view's list `key` ("friends", "sent", ...).
    static bool listed(const QVariantMap &social, const QString &key, const QString &account);
};

}  // namespace kovrat
