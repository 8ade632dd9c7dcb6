/*
 * Gives the rest of the program narrow access to the controller's state. The setters take in file
 * paths and start-up flags, the getters hand out page and dialog pointers that still belong to the
 * controller, and the small operations store a choice in a member before calling the method that
 * uses it. That order matters, because the called method takes no argument for the choice.
 */
#include "shell/main_controller.h"

#include "market/market_screen.h"
#include "market/visual_review_dialog.h"
#include "pages/result_page.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "services/google_link.h"
#include "shell/match_flow.h"
#include "shell/match_hud.h"
#include "shell/quick_match_road.h"

#include <QLineEdit>

namespace kovrat {

// What the program sets before start-up, the state others read, and the few scenes tests set up. Every change
// of the controller's state outside these goes through its operations.

void MainController::use_files(const QString &settings_path, const QString &history_path) {
    settings_file = SettingsFile(settings_path);
    // An empty path keeps the journal already in place, while the settings file is always
    // replaced.
    if (!history_path.isEmpty()) journal = MatchJournal(history_path);
}

void MainController::adopt_boot(bool market_checked, bool online) {
    market_entry_checked = market_checked;
    online_allowed = online;
}

QLineEdit *MainController::home_name_field() const { return name_input; }
MatchHud *MainController::match_hud() const { return hud; }
ResultPage *MainController::result_page_view() const { return result_view; }
MarketScreen *MainController::shown_market() const { return market_screen; }
VisualReviewDialog *MainController::purchase_review() const { return market_purchase_dialog; }
RoomBrowserPage *MainController::room_browser_page() const { return room_browser; }
RoomCreatePage *MainController::room_create_page() const { return room_form; }

void MainController::start_bot_match(qint64 size, qint64 level, const QString &gameplay) {
    team_size = size;
    bot_level = level;
    start_training(gameplay);
}

void MainController::share_room_invite() {
    // The wish to share is noted even without a road; only the request itself needs one.
    share_pending = true;
    if (road) road->lobby.action(QStringLiteral("share_invite"));
}

void MainController::access_page_for(const QString &operation) {
    access_operation = operation;
    access_page();
}

void MainController::replay_kickoff_for_test() { match_flow->replay_kickoff(); }

qint64 MainController::simulation_sequence() const { return match_flow->sequence(); }

void MainController::forget_google_link_for_test() {
    delete google;
    // Reset so that later null checks do not meet a deleted object.
    google = nullptr;
}

void MainController::resume_application_for_test(qint64 now_ms) {
    application_paused = false;
    complete_foreground_recovery(now_ms);
}

}  // namespace kovrat
