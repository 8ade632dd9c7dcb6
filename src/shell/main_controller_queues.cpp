// Index: the matchmaking overlays (made with the road, refreshed on every queue or page change) · the quick
// match page and its search · the queue lobby's friends, player search and group dialog.
#include "core/base/log.h"
#include "kit/ui/game_notice.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/safe_margin.h"
#include "menu/match_found.h"
#include "menu/matchmaking_shell.h"
#include "pages/queue_lobby.h"
#include "pages/quick_match_page.h"
#include "pages/ranked_page.h"
#include "platform/display_facts.h"
#include "services/party_client.h"
#include "services/player_cards.h"
#include "shell/main_controller.h"
#include "shell/match_parts.h"
#include "shell/quick_match_road.h"
#include "shell/settings_file.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

namespace kovrat {

namespace {

// Keeps the overlays over the whole window as it changes size.
class CoverWindow : public QObject {
public:
    CoverWindow(QWidget *window, MatchmakingShell *shell) : QObject(shell), shell(shell) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize) shell->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    MatchmakingShell *shell;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The matchmaking overlays

void MainController::_wire_queues() {
    if (queue_shell) return;
    queue_shell = new MatchmakingShell(this);
    queue_shell->setGeometry(rect());
    queue_shell->hide();
    new CoverWindow(this, queue_shell);
    connect(queue_shell, &MatchmakingShell::browse, this, [this] { menu(); });
    connect(queue_shell, &MatchmakingShell::returned, this, [this] {
        if (road && (road->ranked.active() || road->ranked.awaiting_room())) {
            ranked_page();
        } else {
            quick_match_page();
        }
    });
    // A decline is the queue's cancel.
    connect(queue_shell, &MatchmakingShell::cancelled, this, [this] { quick_cancel(); });
    connect(queue_shell, &MatchmakingShell::declined, this, [this] { quick_cancel(); });
    connect(queue_shell, &MatchmakingShell::accepted, this, [this] { quick_accept(); });
    connect(queue_shell, &MatchmakingShell::appeared, this, [this] {
        DisplayFacts::current().hide_keyboard();
        QueueLobby::dismiss_popups(router.page());
        if (parts) parts->play_cue(QStringLiteral("found"));
    });
    // The overlays and the bar's room at the bottom follow every new page.
    connect(&router, &PageRouter::changed, this, [this] { update_queue_shell(); });
}

bool MainController::offer_shown() const {
    return queue_shell && !queue_shell->isHidden() && !queue_shell->found->isHidden();
}

void MainController::update_queue_shell() {
    if (!queue_shell || !road) return;
    // On a phone the bar keeps out of the cut-outs and rounded corners; elsewhere the shell's own margin.
    const DisplayFacts &facts = DisplayFacts::current();
    constexpr double EDGE = MatchmakingShell::MIN_INSET;
    queue_shell->insets = facts.has_safe_area()
                              ? SafeMargin::insets(QSizeF(facts.screen_size()), QRectF(facts.safe_area()), QSizeF(size()), EDGE)
                              : QMarginsF(EDGE, EDGE, EDGE, EDGE);
    const bool bar = queue_shell->refresh(current_queue(), screen_name(router.screen()), playing);
    if (stack) stack->setContentsMargins(0, 0, 0, bar ? queue_shell->reserved_height : 0);
    // The overlays lie above the pages but under the toasts and the notices (level-up, forfeit loss,
    // connectivity, in that order), which a shown overlay must not cover.
    if (!queue_shell->isHidden()) {
        for (QWidget *above : {active_toast.data(), static_cast<QWidget *>(level_popup), static_cast<QWidget *>(loss_popup),
                               static_cast<QWidget *>(connectivity_notice)}) {
            if (above && !above->isHidden()) above->raise();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The quick match page

void MainController::quick_match_page() {
    QuickMatchRoad *online = online_road();
    // One queue at a time: a running ranked search keeps its own page (were both running, each keeps its own).
    const bool quick_busy = online->queue.active() || online->queue.awaiting_room();
    if ((online->ranked.active() || online->ranked.awaiting_room()) && !quick_busy) {
        ranked_page();
        return;
    }
    login_destination = QStringLiteral("quick");
    const QuickMatchClient &queue = online->queue;
    if (!queue.available()) {
        PageKit::Frame frame = router.show_frame(Screen::QUICK_UNAVAILABLE, QStringLiteral("EŞLEŞME"),
                                                 QStringLiteral("Maç arama bağlantısı henüz hazır değil."),
                                                 [this] { play_selection_page(); });
        frame.status->setText(QStringLiteral("Bağlantı kurulunca maç arayabilirsin."));
        kit.button(frame.footer, QStringLiteral("YENİDEN BAĞLAN  ›"), [this] { online_from_menu(QStringLiteral("quick")); })
            ->setObjectName(QStringLiteral("QuickMatchReconnect"));
        return;
    }
    PageKit::Frame frame = router.show_frame(Screen::QUICK_MATCH, QStringLiteral("EŞLEŞME LOBİSİ"), QString(), [this] { menu(); });
    // A running search keeps its size through page rebuilds; otherwise the size kept in the settings.
    int size = int(prefs.quick_team_size);
    const qint64 searched = queue.state().value(QStringLiteral("size")).toLongLong();
    if ((queue.active() || queue.awaiting_room()) && searched >= 1 && searched <= 3) size = int(searched);
    if (size < 1 || size > 3) size = 1;
    auto *page = new QuickMatchPage(kit, frame, market, _queue_own(), size, parties && parties->grouped());
    quick_view = page;
    _wire_queue_lobby(page->lobby());
    connect(page, &QuickMatchPage::size_chosen, this, [this](int chosen) { choose_quick_size(chosen); });
    connect(page, &QuickMatchPage::ranked_requested, this, [this] {
        if (quick_view && quick_view->mode_dialog()) quick_view->mode_dialog()->hide();
        if (!queue_busy()) ranked_page();
    });
    connect(page, &QuickMatchPage::search_requested, this, [this](int chosen) {
        if (road && !road->queue.available()) {
            online_from_menu(QStringLiteral("quick"));
            return;
        }
        quick_search(chosen);
    });
    connect(page, &QuickMatchPage::cancel_requested, this, [this] {
        if (road) road->queue.cancel();
    });
    update_quick_match();
}

bool MainController::choose_quick_size(int size) {
    if (size < 1 || size > 3) return false;
    if (size != prefs.quick_team_size) {
        // The choice is kept for the next visit; a save that fails says so and keeps the old size.
        const bool saved = settings_file.update([size](ConfigDocument &cfg) {
            cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("quick_team_size"), qint64(size));
        });
        if (!saved) {
            message(QString::fromUtf8(SETTINGS_NOT_SAVED));
            return false;
        }
        prefs.quick_team_size = size;
    }
    team_size = size;
    return true;
}

bool MainController::quick_search(int size) {
    QuickMatchRoad *online = online_road();
    if (!online->queue.available()) {
        message(QStringLiteral("Maç arama bağlantısı henüz hazır değil."));
        return false;
    }
    // A party searches together: its leader starts the search from the party page.
    if (parties && parties->grouped()) {
        party_page();
        return false;
    }
    // One queue at a time: a ranked search must end first.
    if (online->ranked.active() || online->ranked.awaiting_room()) {
        message(QString::fromUtf8(CANCEL_SEARCH));
        return false;
    }
    team_size = size;
    return online->queue.join(size, prefs.nickname, prefs.disk_skin);
}

void MainController::quick_cancel() {
    if (road) current_queue().cancel();
}

void MainController::quick_accept() {
    if (road) current_queue().accept();
}

void MainController::update_quick_match() {
    update_queue_shell();
    if (!road) return;
    const QuickMatchClient &queue = road->queue;
    // A party's search began: its size is the party's mode (the party wiring then opens this page).
    if (router.screen() == Screen::PARTY && queue.active() && parties) {
        team_size = std::clamp<qint64>(parties->state().value(QStringLiteral("mode"), 2).toLongLong(), 2, 3);
    }
    // The connection came up while its page waited: the lobby itself opens.
    if (router.screen() == Screen::QUICK_UNAVAILABLE && queue.available() && !playing) {
        quick_match_page();
        return;
    }
    // A ranked page left behind by a search of the other queue (a party's) follows that search.
    if (router.screen() == Screen::RANKED && (queue.active() || queue.awaiting_room()) && !road->ranked.active() &&
        !road->ranked.awaiting_room() && !playing) {
        quick_match_page();
        return;
    }
    if (router.screen() != Screen::QUICK_MATCH || !quick_view) return;
    quick_view->refresh(queue, parties && parties->grouped());
}

// ---------------------------------------------------------------------------------------------------------
// The queue lobby's friends, player search and group dialog

QueueLobby::Own MainController::_queue_own() {
    const QVariantMap card = own_card();
    QueueLobby::Own own;
    own.name = prefs.nickname;
    const QString avatar = card.value(QStringLiteral("avatar")).toString();
    own.avatar = !avatar.isEmpty() ? avatar : prefs.disk_skin == u"plain" ? QStringLiteral("nova") : prefs.disk_skin;
    own.frame = ProfilePortrait::equipped_frame(card);
    return own;
}

QueueLobby *MainController::queue_lobby() const {
    if (router.screen() == Screen::QUICK_MATCH && quick_view) return quick_view->lobby();
    if (router.screen() == Screen::RANKED && ranked_lobby) return ranked_lobby->lobby();
    return nullptr;
}

void MainController::_wire_queue_lobby(QueueLobby *lobby) {
    connect(lobby, &QueueLobby::card_requested, this,
            [this](const QString &account, const QString &name) { open_player_card(account, name); });
    connect(lobby, &QueueLobby::search_requested, this, [this](const QString &name) {
        if (road) player_cards_client()->send(server_url, road->account_identity(), {{QStringLiteral("search"), name}});
    });
    connect(lobby, &QueueLobby::friend_requested, this, [this](const QString &account) {
        if (road) road->lobby.social_action(QStringLiteral("request"), account);
    });
    connect(lobby, &QueueLobby::group_requested, this, [this] {
        if (queue_busy()) return;
        party_page();
        if (router.screen() == Screen::PARTY && parties && !parties->grouped()) {
            parties->action(QStringLiteral("create"), {{QStringLiteral("skin"), prefs.disk_skin}});
        }
    });
    if (road && road->lobby.available()) road->lobby.social_action(QStringLiteral("get"));
    render_queue_friends();
}

void MainController::render_queue_friends() {
    if (QueueLobby *lobby = queue_lobby()) lobby->render_friends(road ? road->lobby.social_view : QVariantMap());
}

}  // namespace kovrat
