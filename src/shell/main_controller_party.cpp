// Index: the party client · the party page · the clubs page.
#include "kit/ui/room_screen.h"
#include "menu/clubs_screen.h"
#include "menu/main_menu.h"
#include "pages/party_page.h"
#include "services/party_client.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QVBoxLayout>

namespace kovrat {

// ---------------------------------------------------------------------------------------------------------
// The party client

PartyClient *MainController::party_client() {
    // Later calls return here, so the signal connections below are made once; a second set would
    // run each handler twice per signal.
    if (parties) return parties;
    QuickMatchRoad *online = online_road();
    parties = new PartyClient(catalog, this);
    parties->bind(&online->transport);
    auto redraw = [this] {
        // The redraw passes false because a refresh would send two new "get" requests from inside
        // the handler that reacts to their kind of update, and each answer could start another
        // round.
        if (router.screen() == Screen::PARTY && party_view) party_page(false);
        if (router.screen() == Screen::MENU && router.page()) {
            auto *home = qobject_cast<MainMenu *>(router.page());
            // The menu may be the router's page itself or a child inside it, so both are tried
            // before the party size is set.
            if (!home) home = router.page()->findChild<MainMenu *>();
            if (home) home->set_party(party_size());
        }
    };
    connect(parties, &PartyClient::changed, this, redraw);
    connect(&online->lobby, &DedicatedLobbyService::social_changed, this, redraw);
    connect(parties, &PartyClient::failed, this, [this](const QString &text) {
        if (router.screen() == Screen::PARTY) message(text);
    });
    // An invitation is listed in the social view: fetch it.
    connect(parties, &PartyClient::invited, this, [this] {
        if (road) road->lobby.social_action(QStringLiteral("get"));
    });
    // The party's search began: its members follow it on the quick match page.
    connect(&online->queue, &QuickMatchClient::changed, this, [this] {
        // The queue also changes when a search ends, so active() is checked: only a running search
        // moves the player off the party page.
        if (router.screen() == Screen::PARTY && road && road->queue.active() && !playing) quick_match_page();
    });
    connect(online, &QuickMatchRoad::admitted, this, [this] {
        parties->action(QStringLiteral("get"));
        // Finishes a party_page() call that stopped because the client was not available yet.
        if (party_waiting && !playing) party_page();
    });
    return parties;
}

// Reads the client without creating it, so asking for the size never starts a sign-in; before the
// first party_client() call the answer is 0.
int MainController::party_size() const {
    return parties ? int(parties->state().value(QStringLiteral("members")).toList().size()) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The party page

void MainController::party_page(bool refresh) {
    if (playing) return;
    // Set before online_road(), which may start a sign-in, because _online_authenticated() chooses
    // its page by this value.
    login_destination = QStringLiteral("party");
    QuickMatchRoad *online = online_road();
    // Created before the availability check, since party_client() connects the admission handler
    // that reopens this page.
    PartyClient *client = party_client();
    if (!client->available()) {
        // The socket is still being opened: the page follows its admission.
        party_waiting = true;
        message(QStringLiteral("Sunucuya bağlanılıyor…"));
        return;
    }
    // Cleared once the page can open, so a later admission, such as after a reconnect, does not
    // bring the player back here.
    party_waiting = false;
    PageKit::Frame frame = router.show_frame(Screen::PARTY, QStringLiteral("TAKIM GRUBU"), QString(), [this] { menu(); });
    auto *page = new PartyPage(online->actor(), prefs.disk_skin, market, kit, frame);
    party_view = page;
    connect(page, &PartyPage::action_requested, this, [this](const QString &kind, const QVariantMap &values) {
        if (!parties || !parties->action(kind, values)) message(QStringLiteral("Grup bağlantısı hazır değil; yeniden bağlan."));
    });
    // The guarded pointer turns null if the frame's root is destroyed first, and a mode of 0 or
    // less leaves the match format as it is.
    connect(page, &PartyPage::format_changed, this, [root = QPointer<QWidget>(frame.root)](int mode) {
        if (auto *shell = qobject_cast<RoomScreen *>(root.data()); shell && mode > 0) shell->set_match_format(mode);
    });
    page->render(client->state(), online->lobby.social_view);
    // The page is first drawn from the state already held; the answers to these requests arrive as
    // changes and redraw it.
    if (refresh) {
        client->action(QStringLiteral("get"));
        online->lobby.social_action(QStringLiteral("get"));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The clubs page

void MainController::clubs_page() {
    // The sign-in routing opens this page before its profile checks, so it can appear with no
    // account record or username held.
    if (playing) return;
    QuickMatchRoad *online = online_road();
    PageKit::Frame frame = router.show_frame(Screen::CLUBS, QStringLiteral("Kulüpler"), QString(), [this] { menu(); });
    auto *screen = new ClubsScreen;
    frame.page->addWidget(screen);
    // The username is what a club shows: "PROFİLİM" leads to where it is chosen.
    screen->configure(server_url, online->account_identity(), [this] { nickname_page(); },
                      [this] { online_from_menu(QStringLiteral("clubs")); });
}

}  // namespace kovrat
