#include "pages/nickname_page.h"
#include "menu/terms_client.h"
#include "services/coin_wallet.h"
#include "services/market_update.h"
#include "services/match_return_notice.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QTimer>

#include <utility>


namespace kovrat {

namespace {

QString username_of(const QVariantMap &profile) { return profile.value(QStringLiteral("username")).toString(); }

}  // namespace

ServerProfile *MainController::server_profile() {
    if (!profiles) {
        profiles = new ServerProfile(this);
        connect(profiles, &ServerProfile::completed, this, &MainController::_profile_completed);
        connect(profiles, &ServerProfile::deleted, this, &MainController::_account_deleted);
        connect(profiles, &ServerProfile::failed, this, [this](const QString &text) {
            // A refused rename keeps the page and its field (the nickname page's, or the profile editor's where a
            // guest picks a first name); a failed check of a waiting action lets it go.
            if (router.screen() != Screen::NICKNAME && router.screen() != Screen::PROFILE) profile_gate = false;
            // The home page's quiet restore says nothing of its failure.
            if (login_destination == u"home-profile") {
                login_destination = QStringLiteral("rooms");
                return;
            }
            // The server names a rename before the user terms are accepted by its code alone: the terms are
            // shown, and once accepted the name on the page is sent again.
            const bool terms_first = text == u"TERMS_REQUIRED";
            // The open rename dialog takes the refusal on its own error line.
            if (!terms_first && profile_name_error && profile_name_error->isVisible()) {
                profile_name_error->setText(text);
                return;
            }
            message(terms_first ? QString::fromUtf8(TERMS_FIRST) : text);
            if (terms_first && (router.screen() == Screen::NICKNAME || router.screen() == Screen::PROFILE)) _open_terms();
        });
    }
    return profiles;
}

void MainController::_open_terms() {
    if (!road) return;
    if (!terms) {
        terms = new TermsClient(this, this);
        connect(terms, &TermsClient::failed, this, [this](const QString &text) { message(text); });
        connect(terms, &TermsClient::accepted, this, [this] {
            if (router.screen() == Screen::NICKNAME) {
                save_nickname();
            } else if (router.screen() == Screen::PROFILE && !profile_name_sent.isEmpty() && !server_profile()->busy) {
                // A guest's first name, asked for on the profile editor's dialog before the terms were accepted.
                server_profile()->rename(server_url, account_identity(), std::exchange(profile_name_sent, QString()),
                                         profile_name_spend);
            }
        });
    }
    terms->open(server_url, road->account_identity(), [this](const QString &asked) { return asked == server_url; });
}

QVariantMap MainController::current_profile() {
    if (!profiles || !road) return {};
    return profiles->current(road->account_identity(), server_url);
}

// The sign-in routing of the online actions that wait for a complete account: the account record first, a
// username next, then the action itself.
void MainController::_online_authenticated() {
    // Onboarding first: nothing online opens over the welcome page.
    if (router.screen() == Screen::WELCOME) return;
    // The home page's quiet restore: the account record, and the connection opened in the background when it is
    // closed; the page stays.
    if (login_destination == u"home-profile") {
        QuickMatchRoad *online = _make_road();
        forfeit_notice()->bind(online->account_identity(), server_url);
        ServerProfile *client = server_profile();
        if (!client->busy) client->fetch(server_url, online->account_identity());
        const DedicatedConnection::State state = online->connection.state;
        if (connection_mode == u"server" && (state == DedicatedConnection::CLOSED || state == DedicatedConnection::FAILED) &&
            select_provider()) {
            warming_home_connection = true;
            online->sign_in(server_url);
        }
        return;
    }
    QuickMatchRoad *online = online_road();
    forfeit_notice()->bind(online->account_identity(), server_url);
    // The clubs page talks to the server itself; the access page fetches the record it protects.
    if (login_destination == u"clubs") {
        login_destination = QStringLiteral("rooms");
        clubs_page();
        return;
    }
    if (login_destination == u"access") {
        if (current_profile().isEmpty()) {
            ServerProfile *client = server_profile();
            if (!client->busy) client->fetch(server_url, online->account_identity());
        } else {
            access_page();
        }
        return;
    }
    // The first sign-in of a run checks the market once, unless the boot screen did.
    if (!market_entry_checked) {
        market_entry_checked = true;
        if (!market_sync) market_sync = create_market_update();
        if (market_sync && !market_sync->busy()) market_sync->start();
    }
    const QVariantMap held = current_profile();
    if (held.isEmpty()) {
        profile_gate = true;
        ServerProfile *client = server_profile();
        if (!client->busy) client->fetch(server_url, online->account_identity());
        return;
    }
    // The market needs an account, not a username.
    if (login_destination == u"market") {
        market_page();
        return;
    }
    if (login_destination == u"activity") {
        shop_activity_page(activity_tab);
        return;
    }
    if (login_destination == u"account") {
        login_destination = QStringLiteral("rooms");
        profile_page();
        fetch_server_profile();
        return;
    }
    if (username_of(held).isEmpty()) {
        profile_gate = true;
        _ask_for_username(held);
        return;
    }
    _online_destination();
}

void MainController::_profile_completed(const QVariantMap &values) {
    const QString username = username_of(values);
    if (!username.isEmpty()) {
        accept_display_name(username);
        if (road) road->lobby.display_name = prefs.nickname;
    }
    if (wallet && wallet->account != values.value(QStringLiteral("account_id")).toString()) wallet->clear();
    if (router.screen() == Screen::MATCH_RESULT) update_result_experience();
    if (router.screen() == Screen::MENU) {
        refresh_home(true);
        QTimer::singleShot(0, this, &MainController::show_level_reward);
    }
    // The quiet restore on the home page is done once the record is in.
    if (login_destination == u"home-profile") login_destination = QStringLiteral("rooms");
    if (router.screen() == Screen::NICKNAME && !username.isEmpty()) {
        const bool waiting = profile_gate;
        profile_gate = false;
        if (waiting) {
            _online_authenticated();
        } else {
            menu();
        }
        message(QStringLiteral("Kullanıcı adın kaydedildi."));
        return;
    }
    if (!profile_gate) {
        _account_page_completed();
        return;
    }
    if (login_destination == u"market" || login_destination == u"activity") {
        profile_gate = false;
        _online_authenticated();
        return;
    }
    if (username.isEmpty()) {
        _ask_for_username(values);
        return;
    }
    profile_gate = false;
    _online_authenticated();
}

// An account without a username while an online action waits for one: a linked account takes the short road of
// the nickname page; a guest's is made on the profile editor, where the player card is set up with the name.
void MainController::_ask_for_username(const QVariantMap &account) {
    if (account.value(QStringLiteral("linked")).toBool()) {
        nickname_page();
        return;
    }
    profile_tab = QStringLiteral("edit");
    profile_page();
    message(QStringLiteral("Sana özel bir nick seçerek profilini oluştur."));
}

// ---------------------------------------------------------------------------------------------------------
// The page

void MainController::nickname_page() {
    const QVariantMap held = current_profile();
    if (held.isEmpty() || !username_of(held).isEmpty()) return;
    PageKit::Frame frame = router.show_frame(Screen::NICKNAME, QStringLiteral("KULLANICI ADINI SEÇ"), QString(),
                                             [this] { leave_nickname_page(); });
    auto *page = new NicknamePage(kit, frame);
    connect(page, &NicknamePage::save_requested, this, &MainController::save_nickname);
    connect(page, &NicknamePage::skip_requested, this, &MainController::leave_nickname_page);
}

void MainController::leave_nickname_page() {
    profile_gate = false;
    menu();
}

void MainController::save_nickname() {
    NicknamePage *page = router.screen() == Screen::NICKNAME ? router.page_as<NicknamePage>() : nullptr;
    if (!page) return;
    const QString name = page->name();
    if (!ServerProfile::valid_name(name)) {
        message(QString::fromUtf8(NAME_RULE));
        return;
    }
    page->release_keyboard();
    if (server_profile()->rename(server_url, road ? road->account_identity() : nullptr, name)) {
        message(QStringLiteral("Kullanıcı adın kontrol ediliyor…"));
    }
}

}  // namespace kovrat
