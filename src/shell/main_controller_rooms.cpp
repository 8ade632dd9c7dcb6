// Rooms over the game server's lobby service: the room browser, joining by code or password, the creation
// form, the private room lobby with its voice block, and the room invite links.
//
// Sections:
//   1. online destinations and lobby events
//   2. room browser
//   3. join by code or password
//   4. creation form
//   5. room lobby
//   6. voice controls and leaving the room
//   7. invite links
#include "core/base/monotonic_clock.h"
#include "core/records/play_modes.h"
#include "core/records/room_invite.h"
#include "pages/page_parts.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "pages/room_join_page.h"
#include "pages/room_lobby_page.h"
#include "online/voice/eos_voice_service.h"
#include "online/voice/voice_policy.h"
#include "pages/voice_controls.h"
#include "shell/match_hud.h"
#include "services/coin_wallet.h"
#include "services/party_client.h"
#include "menu/lobby_screen.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>

namespace kovrat {

namespace {

constexpr int LINK_POLL_MS = 750;
// The social data is fetched from the link poll, so the real gap is a whole number of its ticks:
// after a fetch at 0 ms the tick at 4500 ms is too early and the one at 5250 ms fetches again.
constexpr qint64 SOCIAL_REFRESH_MS = 5000;

// A view without the key, the empty one included, counts as not matchmaking. Callers that need a
// room have to test for emptiness as well.
bool matchmaking_view(const QVariantMap &view) { return view.value(QStringLiteral("matchmaking")).toBool(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Online destinations and lobby events

void MainController::_online_destination() {
    // A waiting invite goes before the remembered page. The call also returns false when it has
    // merely put up its question, and then the page below still opens.
    if (try_pending_invite()) return;
    // A copy, because pages rewrite login_destination while they open (rooms_page sets it to
    // "rooms") and create_page takes its argument by reference.
    const QString destination = login_destination;
    if (destination == u"quick") {
        quick_match_page();
    } else if (destination == u"party") {
        party_page();
    } else if (destination == u"clubs") {
        clubs_page();
    } else if (destination == u"ranked") {
        ranked_page();
    } else if (destination == u"cup") {
        cup_page();
    } else if (destination == u"rooms" || destination == u"invite") {
        rooms_page();
    } else if (destination == u"friends") {
        friends_page();
    } else if (destination == u"notifications") {
        notifications_page();
    } else if (PlayModes::room_modes().contains(destination)) {
        create_page(destination);
    } else {
        rooms_page();
    }
}

// Needs an existing road and should run once for it: these are plain connects, so a second run on
// the same road would deliver each signal twice, for example appending a chat line two times.
void MainController::_wire_rooms() {
    DedicatedLobbyService &lobby = road->lobby;
    lobby.display_name = prefs.nickname;
    lobby.disk_skin = prefs.disk_skin;
    connect(&lobby, &ILobbyService::rooms_changed, this, &MainController::render_rooms);
    connect(&lobby, &ILobbyService::room_changed, this, &MainController::_room_changed);
    connect(&lobby, &ILobbyService::departed, this, &MainController::_room_departed);
    connect(&lobby, &ILobbyService::admitted, this, [this] {
        // A room made by matchmaking has no private lobby to show. The road is tested again
        // because the signal can arrive long after the wiring.
        if (road && !matchmaking_view(road->lobby.view)) lobby_page();
    });
    // A lost socket reaches the room service as its reason code (the connection's own texts tell about it);
    // any other failure may be a server code the service has no text for, shown cleaned and cut.
    connect(&lobby, &ILobbyService::failed, this, [this](const QString &text) {
        if (road && road->lobby.available()) message(server_text(text));
    });
    connect(&lobby, &ILobbyService::chat_received, this, [this](const QString &line) {
        if (!playing && room_lobby) room_lobby->append_chat(line);
    });
    connect(&lobby, &ILobbyService::management_changed, this, [this] {
        // A change that comes while another page is in front can be skipped: lobby_page draws the
        // banned list from the service whenever it builds the page.
        if (router.screen() == Screen::LOBBY && room_lobby && road) room_lobby->render_management(road->lobby.banned_members);
    });
    connect(&lobby, &DedicatedLobbyService::share_ready, this, &MainController::share_room_link);
    connect(&lobby, &DedicatedLobbyService::invite_received, this, &MainController::receive_friend_invite);
    _wire_social();
    connect(road, &QuickMatchRoad::admitted, this, [this] {
        // A connection warmed up from the home page opens nothing.
        if (warming_home_connection) return;
        if (try_pending_invite()) return;
        // The browser reads availability, actor and room list once, when it is built, so an open
        // one is built anew after admission.
        if (router.screen() == Screen::ROOMS) rooms_page();
    });
}

// The lobby view doubles as the membership flag: empty means no room. A matchmaking room counts as
// a room here too.
bool MainController::in_room() const { return road && !road->lobby.view.isEmpty(); }

// Compares the room's started flag with the local playing flag and acts on the difference. With
// views that say started = false, true, true, false, the first repaints the lobby, the second
// starts the match, the third changes no page and the fourth ends the match.
void MainController::_room_changed(const QVariantMap &view) {
    // Empty and matchmaking views stop here, before online_view is assigned, so it keeps the last
    // private room's view.
    if (view.isEmpty() || matchmaking_view(view)) return;
    online_view = view;
    const bool started = view.value(QStringLiteral("started")).toBool();
    if (started && !playing) {
        _start_online();
        // While match_queue is set, a view that is not started cannot end a running match through
        // the branch below. Clearing it here hands the end of this match over to the room's
        // started flag.
        match_queue = false;
        return;
    }
    if (!started && playing && !match_queue) {
        // The room's match is over and the room is back in its lobby.
        if (sim && sim->finished) record_completed_match();
        // The finished simulation is recorded before the game is stopped. A match broken off
        // before sim->finished is stopped without a record.
        stop_game();
        if (result_pending && !last_result.isEmpty()) {
            result_page();
        } else {
            lobby_page();
        }
        return;
    }
    // Member rows belong to the lobby page and are drawn only while it is in front. The voice
    // block can also be built for a match, so it follows the view on whatever page is shown.
    if (router.screen() == Screen::LOBBY && room_lobby) room_lobby->render_members(view, road && road->lobby.resuming);
    if (voice_controls) voice_controls->render_members(view);
}

// Only pages that make sense around a room fall back to the browser. On the menu or in a game
// nothing moves, since code that closes the road from there, such as _abandon_online_match, picks
// the next page itself.
void MainController::_room_departed() {
    const Screen shown = router.screen();
    if (shown == Screen::LOBBY || shown == Screen::CREATE || shown == Screen::ROOM_CODE || shown == Screen::ROOM_PASSWORD) {
        rooms_page();
    }
}

bool MainController::_owns_style(const QString &kind, const QString &id) const {
    // The sources are asked in order and the first that applies decides alone: the style_owner
    // hook, the two free looks, a wallet with state, then the looks saved in prefs. Without wallet
    // state, a disk skin equal to prefs.disk_skin is owned, while the same id asked as a ball is
    // compared with prefs.ball_skin.
    if (style_owner) return style_owner(kind, id);
    if (id == u"classic" || id == u"plain") return true;
    if (wallet && !wallet->state.isEmpty()) return wallet->owns(kind, id);
    if (kind == u"disk") return id == prefs.disk_skin;
    if (kind == u"ball") return id == prefs.ball_skin;
    for (const auto &[style_kind, style] : prefs.cosmetic_styles) {
        if (style_kind == kind && style == id) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Room browser

void MainController::rooms_page() {
    QuickMatchRoad *online = online_road();
    // An active search takes the player to its own page. The test runs before login_destination is
    // changed, so the redirect leaves the destination as it was.
    if (online->queue.active()) {
        quick_match_page();
        return;
    }
    login_destination = QStringLiteral("rooms");
    PageKit::Frame frame = router.show_frame(Screen::ROOMS, QStringLiteral("ODA BUL"),
                                       QStringLiteral("Arkadaşlarınla aynı sahaya çık. Kendi kurallarınla bir maç başlat."),
                                       [this] { menu(); });
    RoomBrowserPage::Inputs inputs;
    inputs.available = online->lobby.available();
    inputs.quick_available = online->queue.available();
    inputs.actor = online->actor();
    // The last list received fills the page at once. The refresh at the end of this method brings
    // a newer one, which arrives through render_rooms.
    inputs.rooms = discovered_rooms;
    auto *page = new RoomBrowserPage(inputs, catalog, kit, frame);
    room_browser = page;
    connect(page, &RoomBrowserPage::status, this, &MainController::message);
    connect(page, &RoomBrowserPage::refresh_requested, this, [this] { road->lobby.refresh(); });
    connect(page, &RoomBrowserPage::reconnect_requested, this, [this] {
        road->close();
        _online_authenticated();
    });
    connect(page, &RoomBrowserPage::create_requested, this, [this] { create_page(QStringLiteral("classic")); });
    connect(page, &RoomBrowserPage::quick_requested, this, [this] {
        login_destination = QStringLiteral("quick");
        quick_match_page();
    });
    connect(page, &RoomBrowserPage::code_requested, this, &MainController::dedicated_invite_page);
    connect(page, &RoomBrowserPage::password_requested, this, &MainController::join_password);
    connect(page, &RoomBrowserPage::join_requested, this, [this](const QString &room) {
        // Name and skin were copied to the service when the road was wired and may have changed in
        // prefs since, so they are copied again right before a room is entered.
        road->lobby.display_name = prefs.nickname;
        road->lobby.disk_skin = prefs.disk_skin;
        road->lobby.join(room, QString());
    });
    if (online->lobby.available()) online->lobby.refresh();
}

void MainController::render_rooms(const QVariantList &rooms) {
    // A list that arrives under another page is dropped, not stored: discovered_rooms keeps its
    // older content until the browser is open again and has asked for a refresh.
    if (router.screen() != Screen::ROOMS || !room_browser) return;
    discovered_rooms = rooms;
    room_browser->render(rooms);
}

// ---------------------------------------------------------------------------------------------------------
// Join by code or password

void MainController::dedicated_invite_page() {
    PageKit::Frame frame = router.show_frame(Screen::ROOM_CODE, QStringLiteral("ARKADAŞINA KATIL"),
                                       QStringLiteral("Oda kodu yalnızca odayı bulur. Özel oda için ayrıca davet edilmiş olmalısın."),
                                       [this] { rooms_page(); });
    auto *page = new RoomJoinPage(RoomJoinPage::Kind::Code, QString(), kit, frame);
    connect(page, &RoomJoinPage::status, this, &MainController::message);
    connect(page, &RoomJoinPage::join_requested, this, [this](const QString &room, const QString &password) {
        // The road is fetched when the button is pressed, not captured when the page is built, so
        // the join goes to the road in use at that moment.
        QuickMatchRoad *online = online_road();
        online->lobby.display_name = prefs.nickname;
        online->lobby.disk_skin = prefs.disk_skin;
        online->lobby.join(room, password);
    });
}

void MainController::join_password(const QString &id) {
    PageKit::Frame frame = router.show_frame(Screen::ROOM_PASSWORD, QStringLiteral("ŞİFRELİ ODA"), QStringLiteral("Arkadaşının belirlediği oda şifresini gir."),
                                       [this] { rooms_page(); });
    auto *page = new RoomJoinPage(RoomJoinPage::Kind::Password, id, kit, frame);
    connect(page, &RoomJoinPage::status, this, &MainController::message);
    connect(page, &RoomJoinPage::join_requested, this, [this](const QString &room, const QString &password) {
        QuickMatchRoad *online = online_road();
        online->lobby.display_name = prefs.nickname;
        online->lobby.disk_skin = prefs.disk_skin;
        online->lobby.join(room, password);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Creation form

void MainController::create_page(const QString &gameplay) {
    QuickMatchRoad *online = online_road();
    // Tested before show_frame, so a refusal leaves the current page in front. The queue counts as
    // busy both while it searches and while it waits for the room it was given.
    if (online->queue.active() || online->queue.awaiting_room()) {
        message(QString::fromUtf8(CANCEL_SEARCH));
        return;
    }
    PageKit::Frame frame = router.show_frame(Screen::CREATE, QStringLiteral("ÖZEL ODA OLUŞTUR"), QString(), [this] { leave_create_page(); });
    RoomCreatePage::Inputs inputs;
    inputs.gameplay = gameplay;
    inputs.display_name = prefs.nickname;
    inputs.team_size = team_size;
    // Arena has no field of its own in prefs, unlike disk and ball, so it is looked up among the
    // pairs. With several arena entries the last one wins; with none the form keeps its default.
    for (const auto &[kind, style] : prefs.cosmetic_styles) {
        if (kind == u"arena") inputs.arena = style;
    }
    inputs.ball = prefs.ball_skin;
    inputs.owns = [this](const QString &kind, const QString &id) { return _owns_style(kind, id); };
    auto *page = new RoomCreatePage(inputs, market, catalog, kit, frame);
    room_form = page;
    // A look bought meanwhile unlocks in place; the choices stay.
    connect(wallet_client(), &CoinWallet::changed, page, [this, page] {
        if (router.screen() == Screen::CREATE) {
            page->refresh_style_choices([this](const QString &kind, const QString &id) { return _owns_style(kind, id); });
        }
    });
    connect(page, &RoomCreatePage::status, this, &MainController::message);
    connect(page, &RoomCreatePage::create_requested, this, [this](const QVariantMap &options) {
        QuickMatchRoad *road_now = online_road();
        road_now->lobby.display_name = prefs.nickname;
        road_now->lobby.disk_skin = prefs.disk_skin;
        road_now->lobby.create(options);
    });
}

void MainController::leave_create_page() {
    // The way back follows login_destination, not the mode chosen in the form. The browser opens
    // the form with "classic" while the destination stays "rooms", so leaving returns to the
    // browser; a destination that is another room mode returns to the selection page.
    if (login_destination != u"classic" && PlayModes::room_modes().contains(login_destination)) {
        fun_selection_page();
    } else {
        rooms_page();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Room lobby

void MainController::lobby_page() {
    // The gates run in order: a running match keeps its screen, an unseen result is shown before
    // the lobby, and a matchmaking room goes to _online_room. What remains is a private room.
    if (playing || !road) return;
    if (result_pending && !last_result.isEmpty()) {
        result_page();
        return;
    }
    const QVariantMap view = road->lobby.view;
    if (matchmaking_view(view)) {
        _online_room(view);
        return;
    }
    auto *layout = new LobbyScreen;
    layout->configure(QStringLiteral("ÖZEL ODA"), QString(), [this] { confirm_leave_room(); });
    router.show(Screen::LOBBY, layout, layout->status, [this] { confirm_leave_room(); });
    RoomLobbyPage::Inputs inputs;
    inputs.actor = road->actor();
    inputs.disk_skin = prefs.disk_skin;
    inputs.owns_disk = [this](const QString &id) { return _owns_style(QStringLiteral("disk"), id); };
    auto *page = new RoomLobbyPage(inputs, market, catalog, kit, layout);
    room_lobby = page;
    connect(page, &RoomLobbyPage::status, this, &MainController::message);
    connect(page, &RoomLobbyPage::action_requested, this, [this](const QString &kind, const QVariantMap &data) {
        if (road) road->lobby.action(kind, data);
    });
    connect(page, &RoomLobbyPage::inspect_requested, this, &MainController::inspect_player);
    connect(page, &RoomLobbyPage::invite_friends_requested, this, &MainController::friends_page);
    connect(page, &RoomLobbyPage::leave_confirmed, this, [this] {
        if (road) road->lobby.leave();
    });
    connect(page, &RoomLobbyPage::skin_chosen, this, [this](const QString &skin) {
        // The order is disk, then memory, then server. Writing the settings first means that a
        // failed save leaves prefs, the lobby service and the other players' view on the old skin.
        const bool saved = settings_file.update([&](ConfigDocument &cfg) {
            cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("disk_skin"), skin);
        });
        if (!saved) {
            // The choice is not kept on this device: nothing changes, as with the market's looks.
            message(QStringLiteral("Görünüm kaydedilemedi."));
            // Repaints the members from the room's view, which the rejected choice never reached,
            // so the page does not go on showing it.
            if (room_lobby) room_lobby->render_members(road->lobby.view, road->lobby.resuming);
            return;
        }
        prefs.disk_skin = skin;
        road->lobby.disk_skin = skin;
        road->lobby.action(QStringLiteral("skin"), {{QStringLiteral("disk_skin"), skin}});
    });
    // The signals report changes only from now on, so the first content is drawn by hand from what
    // the service already holds.
    page->render_members(view, road->lobby.resuming);
    page->render_management(road->lobby.banned_members);
    add_voice_controls(page->voice_area());
}

// ---------------------------------------------------------------------------------------------------------
// Voice controls

void MainController::add_voice_controls(QWidget *parent, bool in_match) {
    if (!parent || !road) return;
    auto *controls = new VoiceControls(voice_service(), road->actor(), in_match, kit, parent);
    voice_controls = controls;
    connect(controls, &VoiceControls::microphone_toggled, this, &MainController::toggle_match_microphone);
    connect(controls, &VoiceControls::speaker_toggled, this, &MainController::toggle_match_speaker);
    connect(controls, &VoiceControls::status_requested, this, &MainController::show_voice_status);
    // The service may be null. The controls are still built and filled once from the view, but get
    // no live voice updates.
    if (EOSVoiceService *service = voice_service()) {
        connect(service, &EOSVoiceService::changed, controls, [this, controls] {
            controls->update();
            if (road) controls->render_members(road->lobby.view);
        });
    }
    controls->render_members(road->lobby.view);
}

// The HUD's microphone and speaker icons follow the voice chat and ask for the same toggles as the lobby.
void MainController::_connect_voice_icons() {
    if (!hud) return;
    connect(hud, &MatchHud::microphone_requested, this, &MainController::toggle_match_microphone);
    connect(hud, &MatchHud::speaker_requested, this, &MainController::toggle_match_speaker);
    if (EOSVoiceService *service = voice_service()) {
        connect(service, &EOSVoiceService::changed, hud.data(), [this] { _refresh_voice_icons(); });
    }
    // Sets the icons to the present state; otherwise they would wait for the next change of the
    // service.
    _refresh_voice_icons();
}

void MainController::_refresh_voice_icons() {
    EOSVoiceService *service = voice_service();
    if (!hud) return;
    if (!service) {
        hud->refresh_voice(false, false, false);
        return;
    }
    // The speaker shows as on only if both conditions hold: with scope "off" and deafened false it
    // still shows as off. The last flag tells whether the service has a voice room.
    hud->refresh_voice(service->microphone_requested, !service->deafened && service->scope != u"off", !service->room.isEmpty());
}

void MainController::toggle_match_microphone() {
    EOSVoiceService *service = voice_service();
    if (!service || !road) return;
    if (playing && !VoicePolicy::room_allowed(road->lobby.view)) return;
    // Blocks only switching on, and only for the account the terms are open for. A microphone that
    // is already on can still be switched off.
    if (!service->microphone_requested && !voice_terms_actor.isEmpty() && voice_terms_actor == road->actor()) {
        message(QStringLiteral("TERMS_REQUIRED"));
        return;
    }
    // Speaking also opens listening. From scope "off", deafened and microphone off, one press
    // gives scope "all", not deafened and microphone on.
    if (!service->microphone_requested) {
        if (service->scope == u"off") service->set_scope(QStringLiteral("all"));
        if (service->deafened) service->toggle_deafened();
    }
    service->toggle_microphone();
}

void MainController::toggle_match_speaker() {
    EOSVoiceService *service = voice_service();
    if (!service || !road) return;
    if (playing && !VoicePolicy::room_allowed(road->lobby.view)) return;
    if (!voice_terms_actor.isEmpty() && voice_terms_actor == road->actor()) {
        message(QStringLiteral("TERMS_REQUIRED"));
        return;
    }
    // Leaving scope "off" is itself the switch to on. Falling through to toggle_deafened with
    // deafened false would mute the speaker in the same press.
    if (service->scope == u"off") {
        service->set_scope(QStringLiteral("all"));
        if (service->deafened) {
            service->toggle_deafened();
        } else {
            // The icons and the voice block refresh on this signal. With no deafened toggle on
            // this path, it is sent by hand.
            emit service->changed();
        }
        return;
    }
    service->toggle_deafened();
}

void MainController::show_voice_status() {
    EOSVoiceService *service = voice_service();
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("VoiceStatusDialog"));
    box->setWindowTitle(QStringLiteral("Ses bağlantısı"));
    box->setText(service ? service->diagnostics() : QStringLiteral("Ses: odaya katılın"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->resize(640, 320);
    // open() returns at once, so a running match is not held up by a nested event loop; the box
    // deletes itself when closed.
    box->open();
}

void MainController::confirm_leave_room() {
    // Only asks. The room is left when the page emits leave_confirmed, and the page changes when
    // the service reports the departure.
    if (room_lobby && router.screen() == Screen::LOBBY) room_lobby->confirm_leave();
}

bool MainController::has_room_confirmation() const { return PageParts::has_confirmation(router.page()); }

// ---------------------------------------------------------------------------------------------------------
// Invite links

void MainController::_start_link_poll() {
    // The timer repeats for as long as the controller lives, and a second call would add a second
    // one beside it.
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("RoomLinkPoll"));
    timer->setInterval(LINK_POLL_MS);
    connect(timer, &QTimer::timeout, this, &MainController::poll_invite_link);
    timer->start();
}

void MainController::share_room_link(const QString &room_id, const QString &token) {
    // A link nobody asked for here is ignored. The flag is cleared before the link is built, so a
    // request that yields an empty link is used up as well.
    if (!share_pending) return;
    share_pending = false;
    // Links are made on the built-in server only: a link to another server would lead friends elsewhere.
    const QString link = RoomInvite::link(room_id, token, server_url);
    if (link.isEmpty()) return;
    // Copied in both cases, so the link is on the clipboard even when share_text takes over.
    QApplication::clipboard()->setText(link);
    if (share_text) {
        share_text(QStringLiteral("Kovrat'de takımıma katıl!\n") + link);
    } else {
        message(QStringLiteral("Davet bağlantısı kopyalandı. Arkadaşına gönderebilirsin."));
    }
}

// The content of the signal is not used: it only prompts a fresh fetch of the social data.
void MainController::receive_friend_invite(const QVariantMap &) {
    if (road && road->lobby.available()) road->lobby.social_action(QStringLiteral("get"));
}

void MainController::poll_invite_link() {
    const Screen shown = router.screen();
    const bool social_page = shown == Screen::FRIENDS || shown == Screen::NOTIFICATIONS || shown == Screen::MENU ||
                             shown == Screen::PARTY;
    const qint64 now = MonotonicClock::msec();
    if (social_page && road && road->lobby.available() && now >= social_refresh_at) {
        // The deadline moves before the request goes out, so a slow or lost answer does not cause
        // a new request on the next tick.
        social_refresh_at = now + SOCIAL_REFRESH_MS;
        road->lobby.social_action(QStringLiteral("get"));
    }
    if (consume_room_link) {
        const QString link = consume_room_link();
        if (!link.isEmpty()) open_invite_link(link);
    }
    // Retried on each tick: an invite kept during a match, in another room or without a connection
    // is taken up here once the obstacle is gone.
    try_pending_invite();
}

bool MainController::open_invite_link(const QString &link) {
    // True means the link was understood and stored, not that the room was joined. A newer link
    // replaces the one still waiting.
    QVariantMap invite = RoomInvite::parse(link);
    if (invite.isEmpty()) return false;
    // A link comes from outside the game: the player is asked before it is joined.
    invite.insert(QStringLiteral("ask"), true);
    pending_invite = invite;
    if (welcome_required) return true;
    if (playing || in_room()) {
        message(QStringLiteral("Davet kaydedildi. Önce mevcut odadan çık."));
        return true;
    }
    // The link joins on the server this device already uses: a link never moves the game to another address.
    online_from_menu(QStringLiteral("invite"));
    return true;
}

bool MainController::try_pending_invite() {
    if (welcome_required) return false;
    const QString room = pending_invite.value(QStringLiteral("room")).toString();
    // Already in the invited room, so the invite is done. This has to come before the next test,
    // which would keep it pending because of in_room() and bring the question back after the
    // player leaves.
    if (!pending_invite.isEmpty() && in_room() && road->lobby.view.value(QStringLiteral("id")).toString() == room) {
        pending_invite.clear();
        return false;
    }
    // None of these obstacles discards the invite; it stays pending for a later call.
    if (pending_invite.isEmpty() || playing || in_room() || !road || !road->lobby.available() ||
        road->queue.active() || road->queue.awaiting_room() || (parties && parties->grouped())) {
        return false;
    }
    if (pending_invite.value(QStringLiteral("ask")).toBool()) {
        // The poll comes by every 750 ms, so without this test questions would pile up on the
        // page.
        if (has_room_confirmation()) return false;
        PageParts::confirm(
            router.page(), QStringLiteral("Oda daveti"), QStringLiteral("Davet bağlantısındaki odaya katılmak istiyor musun?"),
            QStringLiteral("Katıl"), QStringLiteral("Vazgeç"),
            [this, room] {
                // A newer link may have replaced the invite while the question was open. If room A
                // was asked about and B is now pending, accepting does nothing, and B gets its own
                // question later.
                if (pending_invite.value(QStringLiteral("room")).toString() != room) return;
                // Without the mark, the second call goes past the question but repeats the other
                // tests, as the state may have changed meanwhile. If something blocks it now, the
                // invite waits and later joins without asking again.
                pending_invite.remove(QStringLiteral("ask"));
                try_pending_invite();
            },
            // "Vazgeç" drops the link.
            [this, room] {
                if (pending_invite.value(QStringLiteral("room")).toString() == room) pending_invite.clear();
            });
        return false;
    }
    const QVariantMap invite = pending_invite;
    // Cleared before the join is sent, so a join that fails is not repeated by the poll and a
    // nested call finds nothing pending.
    pending_invite.clear();
    road->lobby.display_name = prefs.nickname;
    road->lobby.disk_skin = prefs.disk_skin;
    road->lobby.join_invite(invite.value(QStringLiteral("room")).toString(), invite.value(QStringLiteral("token")).toString());
    return true;
}

}  // namespace kovrat
