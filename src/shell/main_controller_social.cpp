// The social pages: friends and player search, the notification inbox with its toasts and page, and player
// cards with blocking and reporting, all from the server's social view.
//
// Sections:
//   1. wiring and the social change
//   2. friends page and player search
//   3. notifications: sync, toasts, page
//   4. player cards, blocking and reporting
#include "core/base/data_folder.h"
#include "core/base/strict.h"
#include "market/notification_screen.h"
#include "online/voice/eos_voice_service.h"
#include "menu/main_menu.h"
#include "pages/friends_page.h"
#include "pages/page_parts.h"
#include "pages/player_card_page.h"
#include "pages/room_lobby_page.h"
#include "services/party_client.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

namespace {

// Caps how many fresh rows of one view are considered, not how many toasts appear. With five fresh
// rows of which the preferences refuse the first two, only the third becomes a toast; rows four
// and five get none.
constexpr int MAX_TOASTS_PER_VIEW = 3;
constexpr int TOAST_MS = 4000;

// Whether "read" has anything to mark: the server marks notifications read, while a pending party invite stays
// unread until it is answered or lapses. Asking again on every view while only an invite waits would answer
// each view with another view, until the server throttles the device and refuses what the player presses.
bool unread_notifications(const NotificationInbox &inbox) {
    // A row without a "read" key counts as unread, because a missing value converts to false. An
    // empty inbox has nothing unread.
    return std::any_of(inbox.rows.cbegin(), inbox.rows.cend(), [](const QVariant &row) {
        const QVariantMap item = row.toMap();
        return item.value(QStringLiteral("kind")).toString() != u"party" && !item.value(QStringLiteral("read")).toBool();
    });
}
constexpr int TOAST_WIDTH = 428;
constexpr int TOAST_HEIGHT = 78;
constexpr int TOAST_MARGIN = 24;

// A toast that opens the notifications page when pressed.
class ToastPanel : public QFrame {
public:
    // May stay empty; the press handler checks it before calling.
    std::function<void()> pressed;
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        // Accepting the event keeps the press from travelling on to the controller widget under
        // the toast.
        event->accept();
        if (pressed) pressed();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Wiring and the social change

void MainController::_wire_social() {
    // The road must exist by now, since its lobby is used unchecked here. The lambda below checks
    // it again because it runs later.
    DedicatedLobbyService &lobby = road->lobby;
    connect(&lobby, &DedicatedLobbyService::social_changed, this, &MainController::_social_changed);
    connect(road, &QuickMatchRoad::admitted, this, [this] {
        if (road) road->lobby.social_action(QStringLiteral("get"));
        // Set by _await_social_page when a page was asked for before the socket was ready.
        if (social_page_waiting) _online_authenticated();
    });
    // An account deleted on this device (by any of its clients) is forgotten in one place, _forget_account,
    // which clears the notifications and the social view with the rest.
    notification_preferences.configure(prefs.notifications);
}

// The one player-card client, which the profile pages share: the social pages take its searches and cards.
PlayerCards *MainController::player_cards_client() {
    PlayerCards *client = player_cards();
    // The client is shared and this method runs before each request, so the flag keeps the
    // connections to one set. Without it every call would add another pair and one answer would be
    // rendered several times.
    if (!social_cards_wired) {
        social_cards_wired = true;
        connect(client, &PlayerCards::searched, this, &MainController::render_player_search);
        connect(client, &PlayerCards::inspected, this, [this, client](const QVariantMap &card) {
            // An answer can arrive after the player has closed the card, opened another one or
            // changed server. It is used only if the card page is still shown and both the server
            // and the account match; otherwise it is dropped.
            if (router.screen() != Screen::PLAYER_CARD || client->origin != server_url ||
                card.value(QStringLiteral("account")).toString() != inspected_account) {
                return;
            }
            inspected_values = card;
            render_player_card();
        });
    }
    return client;
}

void MainController::sync_blocked_voice() {
    // Translates blocks, which the social view keeps by account, into the actor ids the voice
    // service works with. It needs both the voice service and the road, and does nothing until
    // both exist.
    EOSVoiceService *service = voice_service();
    if (!service || !road) return;
    QSet<QString> blocked;
    for (const QVariant &row : road->lobby.social_view.value(QStringLiteral("blocked")).toList()) {
        blocked.insert(row.toMap().value(QStringLiteral("account")).toString());
    }
    // Only players met in rooms carry an actor id; a blocked account without one has nothing to mute.
    QVariantList actors;
    // Joins the two lists on the account: if "blocked" holds accounts A and B and "players" holds
    // only A, with actor 7, the result is just 7.
    for (const QVariant &entry : road->lobby.social_view.value(QStringLiteral("players")).toList()) {
        const QVariantMap row = entry.toMap();
        if (blocked.contains(row.value(QStringLiteral("account")).toString())) actors.append(row.value(QStringLiteral("actor")));
    }
    // The full list goes over each time, also when it is empty, so that lifting the last block
    // reaches the voice service too.
    service->set_blocked_participants(actors);
}

// Every new social view passes through here. The render calls check for themselves whether their
// page is shown, while the player card is guarded here, because render_player_card would otherwise
// open its page.
void MainController::_social_changed() {
    sync_blocked_voice();
    sync_notifications();
    render_friends();
    render_queue_friends();
    if (router.screen() == Screen::PLAYER_CARD) render_player_card();
    // Answers a request left by inspect_player. Whichever social change comes first settles it,
    // not necessarily the reply to that request.
    if (!pending_friend_actor.isEmpty()) _show_friend_dialog();
    refresh_result_friends();
}

// ---------------------------------------------------------------------------------------------------------
// Friends page and player search

// The social pages need the socket: without it they go online, and wait for the admission when the road is
// already on its way (the admission then opens them).
bool MainController::_await_social_page(const QString &destination) {
    // Returns true when the caller must stop because its page will be opened later, and false when
    // it can go on. After a false result the caller may use the road without checking it.
    if (road && road->lobby.available()) return false;
    if (!road) {
        online_from_menu(destination);
        return true;
    }
    // The destination and the waiting flag are set before online_road is called, so that an
    // admission finds both in place.
    login_destination = destination;
    social_page_waiting = true;
    online_road();
    return true;
}

void MainController::friends_page() {
    if (_await_social_page(QStringLiteral("friends"))) return;
    // The wait is over once the page opens. Left set, the flag would make a later admission run
    // the waiting step again.
    social_page_waiting = false;
    // Earlier search results are dropped on each build of the page, which includes a change of
    // tab, since that comes back through this method.
    player_search_done = false;
    last_player_search.clear();
    const bool room = in_room();
    PageKit::Frame frame = router.show_frame(Screen::FRIENDS, QStringLiteral("ARKADAŞLAR"), QString(), [this] {
        // Asked when the player goes back, not when the page opens, because the room may have been
        // left in between.
        if (in_room()) {
            lobby_page();
        } else {
            menu();
        }
    });
    FriendsPage::Inputs inputs;
    inputs.tab = social_tab;
    inputs.in_room = room;
    // Only the room's admin matches here. Outside a room the leading test makes this and the next
    // flag false, whatever the lobby's last view still holds.
    inputs.room_admin = room && road->lobby.view.value(QStringLiteral("admin")).toString() == road->actor();
    inputs.match_started = room && road->lobby.view.value(QStringLiteral("started")).toBool();
    auto *page = new FriendsPage(inputs, market, kit, frame);
    friends_view = page;
    connect(page, &FriendsPage::status, this, &MainController::message);
    connect(page, &FriendsPage::tab_selected, this, [this](const QString &tab) {
        // The tab is kept on the controller, so it survives the rebuild and is still selected when
        // the page is opened again.
        social_tab = tab;
        friends_page();
    });
    connect(page, &FriendsPage::social_action, this, [this](const QString &kind, const QString &target) {
        if (road) road->lobby.social_action(kind, target);
    });
    connect(page, &FriendsPage::search_requested, this, [this](const QString &name) {
        // A search while the last one is on its way is dropped quietly.
        if (road) player_cards_client()->send(server_url, road->account_identity(), {{QStringLiteral("search"), name}});
    });
    connect(page, &FriendsPage::share_requested, this, &MainController::share_room_invite);
    connect(page, &FriendsPage::card_requested, this, &MainController::open_player_card);
    connect(page, &FriendsPage::refresh_requested, this, [this] {
        if (road) road->lobby.social_action(QStringLiteral("get"));
    });
    // Asks for a newer view and then draws the one at hand, so the page is not blank while
    // waiting. The answer redraws it through _social_changed.
    road->lobby.social_action(QStringLiteral("get"));
    render_friends();
}

void MainController::render_friends() {
    // Called for every social change, so it must do nothing while another page is shown.
    if (router.screen() != Screen::FRIENDS || !friends_view || !road) return;
    friends_view->render(road->lobby.social_view);
}

void MainController::render_player_search(const QVariantList &players) {
    // The queue lobby has its own search and takes the answer first. In that case the friends
    // page's stored search is left as it was.
    if (QueueLobby *lobby = queue_lobby()) {
        lobby->render_search(players, road ? road->lobby.social_view : QVariantMap());
        return;
    }
    if (router.screen() != Screen::FRIENDS || !friends_view) return;
    last_player_search = players;
    player_search_done = true;
    friends_view->render_search(players);
}

// ---------------------------------------------------------------------------------------------------------
// Notifications: sync, toasts, page

void MainController::sync_notifications() {
    // Takes the current social view into the inbox, then updates what shows it: the menu's count,
    // the open notifications page and the toast queue.
    if (!road) return;
    const QVariantMap view = road->lobby.social_view;
    const QVariantMap profile = current_profile();
    // A view of another account waits until the account profile agrees.
    if (!profile.isEmpty() && profile.value(QStringLiteral("account_id")).toString() != view.value(QStringLiteral("code")).toString()) {
        return;
    }
    // The path has to be in place before sync runs for a new owner. The owner is empty at first
    // and again after clear_notifications.
    if (notification_inbox.owner.isEmpty()) notification_inbox.seen_path = DataFolder::file(QStringLiteral("notifications-seen.cfg"));
    const QVariantList fresh = notification_inbox.sync(view, server_url);
    // The count is only pushed when the main menu is the page on show.
    if (MainMenu *home = router.page_as<MainMenu>()) home->set_notifications(int(notification_inbox.unread()));
    if (router.screen() == Screen::NOTIFICATIONS) {
        render_notifications();
        // With the page open, new rows count as seen at once. The answer is another social view,
        // which leads back here, so the check is what ends the round.
        if (unread_notifications(notification_inbox)) road->lobby.social_action(QStringLiteral("read"));
    }
    for (int i = 0; i < fresh.size() && i < MAX_TOASTS_PER_VIEW; ++i) {
        // The preferences are asked here and once more before showing, because a match may start
        // while the toast waits in the queue.
        if (notification_preferences.allows(fresh[i].toMap(), playing)) notification_toasts.append(fresh[i]);
    }
    show_notification_toast();
}

void MainController::show_notification_toast() {
    // One toast is shown at a time. The others wait in the queue until the timer or
    // refresh_notification_visibility calls this again.
    if (active_toast || notification_toasts.isEmpty() || exiting) return;
    const QVariantMap item = notification_toasts.takeFirst().toMap();
    if (!notification_preferences.allows(item, playing)) {
        // The refused item is already off the queue. The next one is tried from the event loop, so
        // a long run of refused items does not nest calls.
        QTimer::singleShot(0, this, &MainController::show_notification_toast);
        return;
    }
    auto *toast = new ToastPanel(this);
    toast->setObjectName(QStringLiteral("NotificationToast"));
    // The item travels with the widget so that refresh_notification_visibility can test a toast
    // already on screen against changed preferences.
    toast->setProperty("notification", item);
    toast->setAutoFillBackground(true);
    toast->setStyleSheet(QStringLiteral("QFrame#NotificationToast { background: #0d1b2a; border: 2px solid #e4c77e; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(toast);
    QString name = item.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) name = QStringLiteral("Oyuncu");
    QLabel *text = PageKit::label(column, NotificationInbox::title(item) + QStringLiteral(" · ") + name, 18);
    text->setObjectName(QStringLiteral("NotificationToastText"));
    // Lets a press on the text fall through to the panel, which holds the handler.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->pressed = [this] {
        if (!playing) notifications_page();
    };
    // Placed at the top right from the window's width at this moment: in a window 1280 wide the
    // left edge is 1280 - 428 - 24 = 828.
    toast->setGeometry(width() - TOAST_WIDTH - TOAST_MARGIN, TOAST_MARGIN, TOAST_WIDTH, TOAST_HEIGHT);
    // A child created after its parent is visible stays hidden until shown, and raising it puts it
    // above the current page.
    toast->show();
    toast->raise();
    active_toast = toast;
    // The timer cannot be taken back and may outlive the toast. The weak pointer turns null when
    // the widget is destroyed, so the lambda never touches a freed one.
    QPointer<QWidget> weak(toast);
    QTimer::singleShot(TOAST_MS, this, [this, weak] {
        if (!weak) return;  // freed by other means meanwhile: nothing follows from it
        // The toast may have been replaced as the active one before its time ran out. Then only
        // the old widget is removed, and the newer toast keeps its place and its own timer.
        const bool current = active_toast == weak;
        weak->deleteLater();
        if (current) {
            active_toast.clear();
            QTimer::singleShot(0, this, &MainController::show_notification_toast);
        }
    });
}

void MainController::refresh_notification_visibility() {
    // Applies the current settings and playing state to toasts that are waiting or on screen. Call
    // it after either of them changes.
    notification_preferences.configure(prefs.notifications);
    QVariantList kept;
    for (const QVariant &item : notification_toasts) {
        if (notification_preferences.allows(item.toMap(), playing)) kept.append(item);
    }
    notification_toasts = kept;
    // Clearing the pointer at once frees the place for the next allowed toast, while the widget
    // itself is deleted from the event loop.
    if (active_toast && !notification_preferences.allows(active_toast->property("notification").toMap(), playing)) {
        active_toast->deleteLater();
        active_toast.clear();
    }
    show_notification_toast();
}

void MainController::clear_notifications(bool account_gone) {
    // A deleted account makes the inbox forget; otherwise only the rows and the owner are emptied,
    // and the next sync starts with no owner.
    if (account_gone) {
        notification_inbox.forget();
    } else {
        notification_inbox.rows.clear();
        notification_inbox.owner.clear();
    }
    notification_toasts.clear();
    // Has to come before sync_blocked_voice, which reads this view. Emptied first, it yields an
    // empty block list, so one account's blocks do not carry over to the next.
    if (road) road->lobby.social_view.clear();
    sync_blocked_voice();
    // A deleted account's report marks go with it; another account's stay under their own reporter.
    if (account_gone) {
        const QString prefix = server_url + u'/';
        const qsizetype before = reported_accounts.size();
        reported_accounts.removeIf([&prefix](const QString &key) { return key.startsWith(prefix); });
        if (reported_accounts.size() != before) _remember_report(QString());
    }
    if (active_toast) active_toast->deleteLater();
    active_toast.clear();
}

void MainController::notifications_page() {
    if (playing) return;
    if (_await_social_page(QStringLiteral("notifications"))) return;
    social_page_waiting = false;
    // Remembers where the page was opened from. The way back checks the room again and falls back
    // to the menu if it has gone.
    notifications_return = in_room() ? QStringLiteral("lobby") : QStringLiteral("menu");
    auto *page = new NotificationScreen;
    const auto back = [this] {
        if (notifications_return == u"lobby" && in_room()) {
            lobby_page();
        } else {
            menu();
        }
    };
    page->configure(QStringLiteral("BİLDİRİMLER"), QString(), back);
    router.show(Screen::NOTIFICATIONS, page, page->status, back);
    notification_screen = page;
    connect(page, &NotificationScreen::selected, this, [this](const QVariantMap &item, const QString &action) {
        if (!road) return;
        // Searching for a match or waiting for its room counts as busy. Party answers and room
        // joins are ignored then, but friend requests can still be answered and rows dismissed.
        const bool busy = road->queue.active() || road->queue.awaiting_room();
        if (action == u"party_accept" || action == u"party_decline") {
            if (playing || busy || in_room()) return;
            PartyClient *party = party_client();
            // The party client outlives this page, so it is connected once and not on each visit.
            if (!party_join_wired) {
                party_join_wired = true;
                connect(party, &PartyClient::changed, this, [this, party] {
                    // Party changes arrive for many reasons. Only the first one that shows a group
                    // after an accepted invite opens the party page.
                    if (!pending_party_join || !party->grouped()) return;
                    pending_party_join = false;
                    party_page();
                });
            }
            const QString token = item.value(QStringLiteral("token")).toString();
            if (action == u"party_decline") {
                // Declining also drops an earlier accept that is still waiting, so a later party
                // change does not open the party page.
                pending_party_join = false;
                party->action(QStringLiteral("decline"), {{QStringLiteral("token"), token}});
                return;
            }
            // Set before the call so that a change signalled during it is already recognised, and
            // withdrawn if the action is refused.
            pending_party_join = true;
            if (!party->action(QStringLiteral("accept"), {{QStringLiteral("token"), token}, {QStringLiteral("skin"), prefs.disk_skin}})) {
                pending_party_join = false;
            }
        } else if (action == u"join") {
            if (playing || in_room() || busy) return;
            pending_invite = {{QStringLiteral("room"), item.value(QStringLiteral("room"))},
                              {QStringLiteral("token"), item.value(QStringLiteral("token"))}};
            try_pending_invite();
        } else if (action == u"accept" || action == u"remove") {
            // Friend requests are answered by the sender's account, whereas a dismissal below
            // names the notification's own id.
            road->lobby.social_action(action, item.value(QStringLiteral("sender")).toString());
        } else if (action == u"dismiss") {
            road->lobby.social_action(action, item.value(QStringLiteral("id")).toString());
        }
    });
    render_notifications();
    if (unread_notifications(notification_inbox)) road->lobby.social_action(QStringLiteral("read"));
}

void MainController::render_notifications() {
    if (router.screen() != Screen::NOTIFICATIONS || !notification_screen || !road) return;
    // The old rows are removed first; the page is reused between views, and the new rows would
    // otherwise be added below them.
    PageParts::clear(qobject_cast<QBoxLayout *>(notification_screen->page->layout()));
    // Joining is offered only to a player who is free: not in a room, not queued and not in a
    // party group. No party client at all counts as no group.
    const bool can_join = !in_room() && !road->queue.active() && !road->queue.awaiting_room() && !(parties && parties->grouped());
    notification_screen->show_items(notification_inbox.rows, can_join);
}

// ---------------------------------------------------------------------------------------------------------
// Player cards, blocking and reporting

void MainController::inspect_player(const QString &actor) {
    if (!road) return;
    // An actor id alone does not open a card, which needs the account. The id is kept here until a
    // social view arrives, and _show_friend_dialog then looks it up among the players.
    pending_friend_actor = actor;
    road->lobby.social_action(QStringLiteral("get"));
}

void MainController::_show_friend_dialog() {
    const QString actor = pending_friend_actor;
    // Cleared before anything else can return, so one request is answered once, even when the
    // player is not found or the page has changed.
    pending_friend_actor.clear();
    // If the player has moved on to another page meanwhile, the request lapses without a message.
    if (router.screen() != Screen::LOBBY && router.screen() != Screen::MATCH_RESULT) return;
    for (const QVariant &entry : road->lobby.social_view.value(QStringLiteral("players")).toList()) {
        const QVariantMap row = entry.toMap();
        if (row.value(QStringLiteral("actor")).toString() != actor) continue;
        const QString skin = row.value(QStringLiteral("skin")).toString();
        open_player_card(row.value(QStringLiteral("account")).toString(), row.value(QStringLiteral("name")).toString(),
                         skin.isEmpty() ? QStringLiteral("plain") : skin);
        return;
    }
    message(QStringLiteral("Oyuncu profili şu anda alınamıyor."));
}

void MainController::open_player_card(const QString &account, const QString &player_name, const QString &skin) {
    // Cards are not opened during a match, nor for an account that fails the check for 32 hex
    // digits.
    if (playing || !Strict::hex(account, 32)) return;
    // Going from one card to another keeps the first return page. From the lobby to card A and
    // then card B, closing still leads to the lobby.
    if (router.screen() != Screen::PLAYER_CARD) inspect_return = router.screen();
    inspected_account = account;
    inspected_name = player_name.left(24);
    inspected_skin = catalog.disk(skin);
    // The previous player's values must go before the first render, or they would appear under the
    // new name.
    inspected_values.clear();
    // Dropping the old view also gets past the guards in render_player_card, which would keep a
    // card with an open confirmation or refuse to draw from another page.
    if (card_view) card_view->deleteLater();
    card_view.clear();
    // Shows the name and disc at once; the card's values follow when the answer to the request
    // below arrives.
    render_player_card();
    if (road) player_cards_client()->send(server_url, road->account_identity(), {{QStringLiteral("get"), account}});
}

void MainController::render_player_card() {
    const bool shown = router.screen() == Screen::PLAYER_CARD;
    // A redraw would destroy a confirmation the player is reading. It is skipped, and values
    // already stored in inspected_values appear with the next redraw.
    if (inspected_account.isEmpty() || (shown && card_view && card_view->has_confirmation())) return;
    // The card was opened and then left for another page. A late update must not pull the player
    // back to it.
    if (!shown && card_view) return;
    PageKit::Frame frame = router.show_frame(Screen::PLAYER_CARD, QStringLiteral("OYUNCU PROFİLİ"), QString(),
                                             [this] { close_player_card(); });
    PlayerCardPage::Inputs inputs;
    inputs.account = inspected_account;
    inputs.name = inspected_name;
    inputs.skin = inspected_skin;
    inputs.card = inspected_values;
    inputs.social = road ? road->lobby.social_view : QVariantMap();
    inputs.reported = reported_accounts.contains(_report_key(inspected_account));
    auto *page = new PlayerCardPage(inputs, market, kit, frame);
    card_view = page;
    connect(page, &PlayerCardPage::social_action, this, [this](const QString &kind, const QString &target) {
        if (road) road->lobby.social_action(kind, target);
    });
    connect(page, &PlayerCardPage::report_requested, this, [this](const QString &target, const QString &reason) {
        if (!road) return;
        road->lobby.report_player(target, reason);
        // The mark is kept on this device, so the next build of the card shows the player as
        // reported without waiting for the server.
        _remember_report(target);
    });
    connect(page, &PlayerCardPage::reload_requested, this, [this] {
        if (road) player_cards_client()->send(server_url, road->account_identity(), {{QStringLiteral("get"), inspected_account}});
    });
}

void MainController::close_player_card() {
    // With no account set, render_player_card returns early, so a later update cannot reopen the
    // card.
    inspected_account.clear();
    inspected_values.clear();
    card_view.clear();
    // The return page is used only if it still has something to show. A card opened from the lobby
    // leads to the friends page once the room is gone, and so does one from the result page when
    // no result is kept.
    if (inspect_return == Screen::LOBBY && in_room()) {
        lobby_page();
    } else if (inspect_return == Screen::MATCH_RESULT && !last_result.isEmpty()) {
        result_page();
    } else {
        friends_page();
    }
}

}  // namespace kovrat
