// Ranked play and the cups: the ranked page, the queue the offer card serves, the cup page and its notice.
#include "engine/loop/application_notices.h"
#include "kit/ui/app_style.h"
#include "menu/weekly_cup_panel.h"
#include "pages/ranked_page.h"
#include "pages/result_page.h"
#include "shell/main_controller.h"
#include "services/party_client.h"
#include "shell/quick_match_road.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

// Connects ranked and cup client signals to the pages, and opens those pages. Progress in ranked
// arrives through the changed signal and ends in update_ranked, which refreshes whichever page is
// showing; failures from both clients go to the message line. Opening the ranked page calls
// update_ranked itself, and update_ranked may in turn open the ranked page, so the two share the
// conditions that stop them from looping. The cup page marks its client as visible while its panel
// is shown, and a check-in arriving elsewhere becomes a dialog that leads to it.
void MainController::_wire_competition() {
    RankedClient &ranked = road->ranked;
    WeeklyCupClient &cups = road->cups;
    connect(&ranked, &QuickMatchClient::changed, this, &MainController::update_ranked);
    connect(&ranked, &QuickMatchClient::failed, this, [this](const QString &text) { message(text); });
    connect(&cups, &WeeklyCupClient::failed, this, [this](const QString &text) { message(text); });
    connect(&cups, &WeeklyCupClient::checkin_ready, this, &MainController::cup_checkin_notice);
    // A ranked page opened before the socket was admitted asks again for the standing and drops its retry.
    connect(road, &QuickMatchRoad::admitted, this, [this] {
        if (router.screen() == Screen::RANKED && !playing) ranked_page();
    });
    // A ranked room that ends starts the polls of the standing it moved.
    connect(&road->lobby, &ILobbyService::departed, this, [this] {
        if (road && road->ranked.room_received()) road->ranked.finish_match();
    });
}

// The ranked client wins while it searches, while it waits for its room, or merely because its
// page is showing; otherwise the quick match client is returned. The road is dereferenced
// unchecked, so it must exist before this is called.
QuickMatchClient &MainController::current_queue() {
    RankedClient &ranked = road->ranked;
    if (ranked.active() || ranked.awaiting_room() || router.screen() == Screen::RANKED) return ranked;
    return road->queue;
}

void MainController::ranked_page() {
    QuickMatchRoad *online = online_road();
    // One queue at a time: a running quick match search keeps its own page (were both running, each keeps its own).
    const bool ranked_busy = online->ranked.active() || online->ranked.awaiting_room();
    if ((online->queue.active() || online->queue.awaiting_room()) && !ranked_busy) {
        quick_match_page();
        return;
    }
    // A failed sign-in under this destination is reported on the message line; _identity_failed
    // stays silent only for the match recovery and home profile destinations.
    login_destination = QStringLiteral("ranked");
    PageKit::Frame frame = router.show_frame(Screen::RANKED, QStringLiteral("DERECELİ LOBİSİ"), QString(), [this] { menu(); });
    auto *page = new RankedPage(kit, frame, market, _queue_own(), online->ranked.available(), parties && parties->grouped());
    ranked_lobby = page;
    _wire_queue_lobby(page->lobby());
    connect(page, &RankedPage::search_requested, this, [this] {
        if (!road) return;
        // Checked again at the press, because the player may have joined a group since the page
        // was built.
        if (parties && parties->grouped()) {
            message(QStringLiteral("Dereceli 1v1 için önce gruptan ayrıl."));
            return;
        }
        // One queue at a time: a quick match search must end first.
        if (road->queue.active() || road->queue.awaiting_room()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        road->ranked.join(1, prefs.nickname, prefs.disk_skin);
    });
    connect(page, &RankedPage::unranked_requested, this, [this] {
        // Ignored during a ranked search: update_ranked would replace the quick match page with
        // this one at the next change.
        if (!road || (!road->ranked.active() && !road->ranked.awaiting_room())) quick_match_page();
    });
    connect(page, &RankedPage::retry_requested, this, [this] { online_from_menu(QStringLiteral("ranked")); });
    online->ranked.fetch_standing();
    // Fills the page from what the client already holds instead of waiting for its next signal. It
    // needs ranked_lobby set and the screen switched, or it returns early.
    update_ranked();
}

void MainController::update_ranked() {
    update_queue_shell();
    if (road && router.screen() == Screen::MATCH_RESULT && result_view) result_view->set_ranked_line(road->ranked.result_text());
    // A quick match page left behind by a search of the other queue follows that search.
    if (road && router.screen() == Screen::QUICK_MATCH && (road->ranked.active() || road->ranked.awaiting_room()) &&
        !road->queue.active() && !road->queue.awaiting_room() && !playing) {
        // ranked_page ends by calling update_ranked again. That inner call finds the ranked
        // screen, skips this branch and does the refresh, so the outer call has nothing left to
        // do.
        ranked_page();
        return;
    }
    if (!road || router.screen() != Screen::RANKED || !ranked_lobby) return;
    ranked_lobby->refresh(road->ranked, parties && parties->grouped());
    if (QLabel *line = router.status()) {
        const RankedClient &ranked = road->ranked;
        // An idle client clears the line, so the text of an ended search does not linger.
        line->setText(ranked.active() || ranked.awaiting_room() ? ranked.description() : QString());
    }
}

void MainController::cup_page() {
    QuickMatchRoad *online = online_road();
    login_destination = QStringLiteral("cup");
    WeeklyCupClient &cups = online->cups;
    if (!cups.available()) {
        PageKit::Frame frame = router.show_frame(Screen::CUP, QStringLiteral("PAZAR KUPASI"),
                                                 QStringLiteral("Haftalık bireysel ve takım kupaları"),
                                                 [this] { play_selection_page(); });
        PageKit::label(frame.page, QStringLiteral("Kupalar şu anda kullanılamıyor."), 22, QColor(0xd7, 0xbc, 0x83));
        kit.button(frame.footer, QStringLiteral("YENİDEN BAĞLAN  ›"), [this] { online_from_menu(QStringLiteral("cup")); });
        return;
    }
    PageKit::Frame frame = router.show_frame(Screen::CUP, QStringLiteral("PAZAR KUPASI"), QStringLiteral("Tek maç. Tek şampiyon."),
                                             [this] {
                                                 // Runs long after the page was built, so the road is
                                                 // tested again before its flag is lowered.
                                                 if (road) road->cups.visible_page = false;
                                                 play_selection_page();
                                             });
    cups.visible_page = true;
    auto *panel = new WeeklyCupPanel;
    frame.page->addWidget(panel, 1);
    panel->configure(&cups, prefs.disk_skin);
    connect(panel, &WeeklyCupPanel::group_requested, this, [this] {
        if (road) road->cups.visible_page = false;
        party_page();
    });
    // Requested last, once the panel is bound to the client and the page is marked visible.
    cups.action(QStringLiteral("get"), QString(), QString(), prefs.disk_skin);
}

void MainController::cup_checkin_notice(int size) {
    // A check-in that meets one of these conditions is dropped here, not kept for later.
    if (router.screen() == Screen::CUP || playing || (notices && notices->is_paused())) return;
    if (cup_notice) cup_notice->deleteLater();
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("CupCheckinNotice"));
    dialog->setWindowTitle(QStringLiteral("KUPA EŞLEŞMESİ"));
    // One argument fills both places: a size of 2 reads "2v2".
    dialog->setText(QStringLiteral("%1v%1 kupa eşleşmen hazır. Katılım süren bitmeden kupaya dön.").arg(size));
    dialog->setTextFormat(Qt::PlainText);
    QAbstractButton *go = dialog->addButton(QStringLiteral("KUPAYA GİT"), QMessageBox::AcceptRole);
    dialog->addButton(QStringLiteral("KAPAT"), QMessageBox::RejectRole);
    AppStyle::dialog(dialog, QStringLiteral("KUPAYA GİT"), QStringLiteral("KAPAT"));
    dialog->setWindowModality(Qt::NonModal);
    dialog->resize(640, 280);
    // The notice belongs to the controller, not to a page: changing pages leaves it open.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, dialog, go](QAbstractButton *pressed) {
        // deleteLater waits for the event loop, so without hiding first the dialog would still be
        // showing while cup_page builds its page.
        dialog->hide();
        dialog->deleteLater();
        if (pressed == go) cup_page();
    });
    cup_notice = dialog;
    // Returns at once, unlike exec, so the answer arrives through the connection above.
    dialog->show();
}

}  // namespace kovrat
