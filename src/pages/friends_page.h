#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QHash>

#include <QLineEdit>
#include <QPushButton>

namespace kovrat {

class RemoteMarket;

// The friends page ("friends"): incoming requests and friends with their online state, the recently met and
// the blocked players in three tabs, the player search by username and, in a room, the invite link's share
// button. It draws the server's social view it is handed; every change is a signal to the controller.
class FriendsPage : public QObject {
    Q_OBJECT
public:
    static inline const QStringList TABS{QStringLiteral("friends"), QStringLiteral("recent"), QStringLiteral("blocked")};
    static constexpr int MAX_SEARCH = 20;

    struct Inputs {
        QString tab = QStringLiteral("friends");
        bool in_room = false;
        bool room_admin = false;     // the player administers the current room
        bool match_started = false;  // the current room's match runs
    };

    FriendsPage(const Inputs &inputs, const RemoteMarket &market, const PageKit &kit, const PageKit::Frame &frame);

    // Redraws the list from a social view (and the last search answer when one arrived).
    void render(const QVariantMap &view);
    // Draws a search answer (at most 12 rows of {"account", "username"}).
    void render_search(const QVariantList &players);
    bool search_done() const { return searched; }
    // Presses the search button.
    void search();
    // Valid usernames: 3 to 20 letters A–Z or a–z, digits and underscores.
    static bool valid_username(const QString &text);

signals:
    void tab_selected(const QString &tab);
    void social_action(const QString &kind, const QString &target);
    void search_requested(const QString &name);
    void share_requested();
    void card_requested(const QString &account, const QString &name, const QString &skin);
    void refresh_requested();
    void status(const QString &text);

private:
    void _contact_row(const QVariantMap &row, bool with_skin);
    void _friend_row(const QVariantMap &row);

    Inputs inputs;
    const RemoteMarket &market;
    const PageKit &kit;
    QWidget *root = nullptr;
    QVariantMap current;
    QVariantList last_search;
    bool searched = false;
    QVBoxLayout *list = nullptr;
    QVBoxLayout *results = nullptr;
    QPointer<QLineEdit> field;
};

}  // namespace kovrat
