// Sections:
//   1. the welcome page and its ways into the account
//   2. the home page's account and its quiet restore
//   3. the level-up notice
//   4. the connectivity guard
//   5. the room view's upkeep: the market refresh and the flair styles sent once per room
//   6. the room actions of the match HUD
//   7. the report marks of player cards
#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "core/records/room_invite.h"
#include "kit/ui/game_notice.h"
#include "menu/main_menu.h"
#include "menu/welcome_screen.h"
#include "online/server/dedicated_connection.h"
#include "pages/page_parts.h"
#include "platform/phone_os.h"
#include "platform/server_address.h"
#include "services/coin_wallet.h"
#include "services/email_link.h"
#include "services/google_link.h"
#include "services/internet_guard.h"
#include "services/market_update.h"
#include "services/match_return_notice.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "online/server/dedicated_authority.h"
#include "shell/online_match_driver.h"
#include "shell/quick_match_road.h"

#include <QLabel>
#include <QTimer>

namespace kovrat {

namespace {

constexpr int CONNECTIVITY_LAYER = 110;
constexpr int TUTORIAL_OFFER_WIDTH = 600;
constexpr int TUTORIAL_OFFER_HEIGHT = 170;
// The acknowledgement of a level-up waits for a busy account client: at once, then 0.3 s, then 0.7 s more.
constexpr int LEVEL_ACK_WAITS_MS[] = {0, 300, 700};
constexpr qsizetype REPORT_MARKS_KEPT = 500;
constexpr qsizetype REPORT_KEY_LIMIT = 512;
const QString PAUSED_NOTE = QStringLiteral("MAÇ DURAKLATILDI · Yönetici takımı düzenliyor");

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The welcome page

void MainController::welcome_page() {
    welcome_google_pending = false;
    login_destination = QStringLiteral("rooms");
    if (google && google->busy) google->cancel();
    if (email && email->busy) email->cancel();
    if (profiles && profiles->busy) profiles->cancel();
    auto *screen = new WelcomeScreen;
    router.show(Screen::WELCOME, screen, screen->status, [this] { quit_sequence(); });
    connect(screen, &WelcomeScreen::guest_requested, this, &MainController::enter_as_guest);
    connect(screen, &WelcomeScreen::registration_requested, this, [this] { open_welcome_access(false); });
    connect(screen, &WelcomeScreen::google_requested, this, [this] { open_welcome_access(true); });
}

void MainController::open_welcome_access(bool direct_google) {
    if (direct_google && !google_link()->available()) {
        message(QString::fromUtf8(GOOGLE_UNAVAILABLE));
        return;
    }
    welcome_google_pending = direct_google;
    access_operation = QStringLiteral("link");
    access_page();
}

// Google chosen on the welcome page starts by itself, once the access page can run it: the server's sign-in
// options allow it and the account record it links exists.
void MainController::maybe_start_welcome_google() {
    if (!welcome_google_pending || router.screen() != Screen::ACCESS) return;
    EmailLink *mail = email_link();
    GoogleLink *sign_in = google_link();
    if (mail->busy || sign_in->busy) return;
    if (mail->methods_origin != server_url || !mail->methods.value(QStringLiteral("google")).toBool()) return;
    if (current_profile().isEmpty()) return;
    welcome_google_pending = false;
    begin_google(QStringLiteral("link"));
}

void MainController::enter_as_guest() {
    if (welcome_required) {
        finish_welcome();
    } else {
        menu();
    }
}

void MainController::leave_access() {
    if (welcome_required) {
        welcome_page();
    } else {
        menu();
    }
}

void MainController::finish_welcome() {
    const bool saved = settings_file.update([](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::ONBOARDING), QStringLiteral("completed"), true);
    });
    // A mark that could not be written still ends onboarding for this run.
    welcome_required = false;
    welcome_google_pending = false;
    prefs.onboarding_completed = true;
    menu();
    if (!saved) message(QString::fromUtf8(ONBOARDING_NOT_SAVED));
    if (!pending_invite.isEmpty()) {
        // The link that arrived during onboarding goes the way every outside link goes: asked before it joins.
        const QString origin = pending_invite.value(QStringLiteral("origin")).toString();
        const QString link = RoomInvite::link(pending_invite.value(QStringLiteral("room")).toString(),
                                              pending_invite.value(QStringLiteral("token")).toString(),
                                              origin.isEmpty() ? RoomInvite::ORIGIN : origin);
        QTimer::singleShot(0, this, [this, link] {
            if (!open_invite_link(link)) pending_invite.clear();
        });
        return;
    }
    offer_first_tutorial();
}

void MainController::offer_first_tutorial() {
    QWidget *offer = PageParts::confirm(
        router.page(), QStringLiteral("REHBER EĞİTİMİ"),
        QStringLiteral("İlk maçından önce hareketi, kamerayı, şutu ve maç ayarlarını sahada öğrenmek ister misin?"),
        QStringLiteral("REHBERE BAŞLA"), QStringLiteral("ŞİMDİ DEĞİL"), [this] { start_practice(true); },
        [this] { QTimer::singleShot(0, this, &MainController::restore_startup_session); }, TUTORIAL_OFFER_WIDTH,
        TUTORIAL_OFFER_HEIGHT);
    if (offer) offer->setObjectName(QStringLiteral("TutorialOffer"));
}

// ---------------------------------------------------------------------------------------------------------
// The home page's account

void MainController::refresh_home(bool fetch_missing) {
    auto *home = router.screen() == Screen::MENU ? router.page_as<MainMenu>() : nullptr;
    if (!home) return;
    const QVariantMap account = current_profile();
    home->set_account(account, prefs.disk_skin);
    const QString owner = account.value(QStringLiteral("account_id")).toString();
    home->set_balance(wallet && !owner.isEmpty() && wallet->account == owner ? wallet->state : QVariantMap());
    const QVariantMap card = own_card();
    home->set_profile_card(card);
    if (fetch_missing && !account.isEmpty() && card.isEmpty() && road) {
        PlayerCards *client = player_cards();
        if (!client->busy) client->send(server_url, road->account_identity(), {{QStringLiteral("get"), QString()}}, true);
    }
}

void MainController::restore_home_profile() {
    if (router.screen() != Screen::MENU || !PhoneOs::android() || exiting || !online_allowed) return;
    if (!ServerAddress::valid(server_url) || (profiles && profiles->busy)) return;
    QuickMatchRoad *online = _make_road();
    if (!online->configuration_ready() || online->identity_busy()) return;
    login_destination = QStringLiteral("home-profile");
    if (online->device_identity().actor_id.isEmpty()) {
        online->login(prefs.nickname);
    } else {
        _online_authenticated();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The level-up notice

void MainController::show_level_reward() {
    if (router.screen() != Screen::MENU || application_paused || exiting) return;
    if ((loss_popup && loss_popup->isVisibleTo(this)) || (level_popup && level_popup->isVisibleTo(this))) return;
    const QVariantMap profile = current_profile();
    const QVariantMap reward =
        profile.value(QStringLiteral("experience")).toMap().value(QStringLiteral("level_up")).toMap();
    if (reward.isEmpty()) return;
    const QVariantMap shown{{QStringLiteral("owner"), profile.value(QStringLiteral("account_id")).toString()},
                            {QStringLiteral("level"), reward.value(QStringLiteral("level")).toLongLong()}};
    if (shown == shown_level_reward) return;
    shown_level_reward = shown;
    QString text = QStringLiteral("%1. seviyeye ulaştın!\n+%2 Saflaştırılmış Disk")
                       .arg(reward.value(QStringLiteral("level")).toLongLong())
                       .arg(reward.value(QStringLiteral("disks")).toLongLong());
    if (const qint64 chests = reward.value(QStringLiteral("chests")).toLongLong(); chests > 0) {
        text += QStringLiteral("\n+%1 Kozmetik Sandığı · Envanter'de").arg(chests);
    }
    if (!level_popup) {
        level_popup = new GameNotice(this);
        level_popup->setObjectName(QStringLiteral("LevelRewardNotice"));
        level_popup->set_layer(LEVEL_POPUP_LAYER);
        connect(level_popup, &GameNotice::action_requested, this, &MainController::dismiss_level_reward);
    }
    level_popup->present(QStringLiteral("SEVİYE ATLADIN"), text, QStringLiteral("TAMAM"), false);
}

void MainController::dismiss_level_reward() {
    if (level_popup) level_popup->hide();
    _acknowledge_level(shown_level_reward, 0);
}

// One attempt of the acknowledgement: it ends when the account changed or a request was sent. When every
// attempt finds the account client busy nothing is sent, and the notice comes back on the next home visit.
void MainController::_acknowledge_level(const QVariantMap &seen, int attempt) {
    if (attempt >= int(std::size(LEVEL_ACK_WAITS_MS))) return;
    const auto run = [this, seen, attempt] {
        const QString owner = seen.value(QStringLiteral("owner")).toString();
        if (owner.isEmpty() || current_profile().value(QStringLiteral("account_id")).toString() != owner) return;
        ServerProfile *client = server_profile();
        if (!client->busy && road &&
            client->acknowledge_level(server_url, road->account_identity(), owner,
                                      seen.value(QStringLiteral("level")).toLongLong())) {
            return;
        }
        _acknowledge_level(seen, attempt + 1);
    };
    if (LEVEL_ACK_WAITS_MS[attempt] == 0) {
        run();
    } else {
        QTimer::singleShot(LEVEL_ACK_WAITS_MS[attempt], this, run);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The connectivity guard

void MainController::_start_connectivity_guard() {
    internet = new InternetGuard(this);
    connect(internet, &InternetGuard::notice_changed, this, &MainController::_show_connectivity_notice);
    connect(internet, &InternetGuard::restored, this, [this] {
        if (router.screen() == Screen::MENU) {
            restore_startup_session();
        } else if (playing && road) {
            road->connection.network_restored();
        }
        if (return_notice) return_notice->check_now();
    });
    connect(internet, &InternetGuard::lost, this, [this] {
        if (hud) hud->clear_input();
        // The socket would notice the loss only at its time-out: the match's recovery starts at once.
        if (playing && !offline && road && road->transport.socket) road->transport._fail(QStringLiteral("NETWORK_OFFLINE"));
    });
}

void MainController::_show_connectivity_notice() {
    if (!internet) return;
    const GuardNotice &shown = internet->notice();
    if (!shown.visible) {
        if (connectivity_notice) connectivity_notice->hide();
        return;
    }
    if (!connectivity_notice) {
        connectivity_notice = new GameNotice(this);
        connectivity_notice->setObjectName(QStringLiteral("ConnectivityNotice"));
        connectivity_notice->set_layer(CONNECTIVITY_LAYER);
        connect(connectivity_notice, &GameNotice::action_requested, internet, &InternetGuard::notice_action);
    }
    connectivity_notice->present(shown.title, shown.body, shown.caption, shown.connection_icon);
}

// The notices over every page take the back key first: the connectivity notice checks again, the forfeit
// notice is acknowledged, the level-up notice dismissed. A close request during the connectivity notice ends
// the program: checking again would keep the window from ever closing while the device is offline.
bool MainController::_notice_back(bool close) {
    if (connectivity_notice && connectivity_notice->isVisibleTo(this)) {
        if (close) {
            quit_sequence();
        } else if (internet) {
            internet->check_now();
        }
        return true;
    }
    if (loss_popup && loss_popup->isVisibleTo(this)) {
        _acknowledge_forfeit();
        return true;
    }
    if (level_popup && level_popup->isVisibleTo(this)) {
        dismiss_level_reward();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The room view's upkeep

QVariantMap MainController::cosmetic_flair() const {
    QVariantMap styles;
    for (const auto &[kind, value] : prefs.cosmetic_styles) styles.insert(kind, value);
    return catalog.flair(styles);
}

MarketUpdate *MainController::create_market_update() {
    return release_checks_allowed() ? new MarketUpdate(market, this) : nullptr;
}

void MainController::_room_view_upkeep(const QVariantMap &view) {
    // The room's end while the app is away is handled on its return; nothing is fetched or sent meanwhile.
    if (application_paused && playing && (view.isEmpty() || !view.value(QStringLiteral("started")).toBool())) return;
    // A room that plays with a newer market than this device holds: the signed catalogue is fetched again.
    const qint64 revision = view.value(QStringLiteral("market_revision")).toLongLong();
    if (revision > market.revision() && !(market_sync && market_sync->busy())) {
        if (!market_sync) market_sync = create_market_update();
        if (market_sync) market_sync->start();
    }
    if (view.isEmpty()) {
        cosmetic_sync_room.clear();
    } else if (const QString id = view.value(QStringLiteral("id")).toString(); id != cosmetic_sync_room && road) {
        cosmetic_sync_room = id;
        road->lobby.action(QStringLiteral("cosmetics"), {{QStringLiteral("styles"), cosmetic_flair()}});
    }
    if (!playing || offline || view.isEmpty()) return;
    // A paused room holds its discs still: the picture stops extrapolating their motion.
    if (auto *online = dynamic_cast<OnlineMatchDriver *>(driver.get())) {
        online->authority().render_buffer.motion_paused = view.value(QStringLiteral("paused")).toBool();
    }
    if (!hud) return;
    hud->configure_room(view, road ? road->actor() : QString());
    const QVariantMap cup = view.value(QStringLiteral("cup")).toMap();
    if (!cup.isEmpty()) {
        hud->set_note(cup.value(QStringLiteral("overtime")).toBool() ? QStringLiteral("PAZAR KUPASI · ALTIN GOL")
                                                                     : QStringLiteral("PAZAR KUPASI · ELEME"));
    }
    if (view.value(QStringLiteral("paused")).toBool()) {
        hud->clear_input();
        hud->set_note(PAUSED_NOTE);
    } else if (hud->note().startsWith(QStringLiteral("MAÇ DURAKLATILDI"))) {
        hud->set_note(QString());
    }
}

// ---------------------------------------------------------------------------------------------------------
// The room actions of the match HUD: only a match on the game server has them, and the server checks every
// right (the admin's pause and spectator moves, a teammate's vote).

void MainController::_connect_room_actions() {
    if (offline || !road) return;
    connect(hud, &MatchHud::pause_requested, this, [this](bool paused) {
        if (road && playing) road->lobby.action(QStringLiteral("pause"), {{QStringLiteral("paused"), paused}});
    });
    connect(hud, &MatchHud::restore_requested, this, [this](const QString &actor, int team) {
        if (road && playing && (team == 0 || team == 1)) {
            road->lobby.action(QStringLiteral("restore_spectator"),
                               {{QStringLiteral("actor"), actor}, {QStringLiteral("team"), team}});
        }
    });
    connect(hud, &MatchHud::replacement_chosen, this, [this](const QString &id, bool accept) {
        if (road && playing) {
            road->lobby.action(QStringLiteral("replacement_vote"), {{QStringLiteral("id"), id}, {QStringLiteral("accept"), accept}});
        }
    });
    connect(&road->lobby, &DedicatedLobbyService::replacement_vote_changed, hud, [this] {
        if (hud && road) hud->refresh_replacement(road->lobby.replacement_vote);
    });
    hud->refresh_replacement(road->lobby.replacement_vote);
    if (!road->lobby.view.isEmpty()) hud->configure_room(road->lobby.view, road->actor());
}

// ---------------------------------------------------------------------------------------------------------
// The report marks of player cards

QString MainController::_report_key(const QString &target) {
    return server_url + u'/' + current_account() + u'/' + target;
}

// Remembers a report of `target` (none: only saves the marks as they are). The oldest marks go beyond
// REPORT_MARKS_KEPT; a save that fails keeps the mark for this run.
void MainController::_remember_report(const QString &target) {
    if (!target.isEmpty()) {
        const QString key = _report_key(target);
        reported_accounts.removeAll(key);
        reported_accounts.append(key);
        while (reported_accounts.size() > REPORT_MARKS_KEPT) reported_accounts.removeFirst();
    }
    QVariantList marks;
    for (const QString &key : reported_accounts) marks.append(key);
    settings_file.update([&marks](ConfigDocument &cfg) {
        cfg.set_value(QStringLiteral("social"), QStringLiteral("reported"), marks);
    });
}

void MainController::_load_report_marks() {
    ConfigDocument cfg;
    settings_file.load(cfg);
    reported_accounts.clear();
    const QVariant stored = cfg.value(QStringLiteral("social"), QStringLiteral("reported"));
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList) return;
    for (const QVariant &entry : stored.toList()) {
        if (entry.typeId() != QMetaType::QString) continue;
        const QString key = entry.toString();
        if (key.size() <= REPORT_KEY_LIMIT && !reported_accounts.contains(key)) reported_accounts.append(key);
    }
    while (reported_accounts.size() > REPORT_MARKS_KEPT) reported_accounts.removeFirst();
}

}  // namespace kovrat
