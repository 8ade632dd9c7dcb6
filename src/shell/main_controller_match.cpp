// The main controller's matches: starting an offline bot match or practice, the match operations the match flow
// (match_flow.h) runs, and free practice with its drills and the guided tutorial's end.

#include "shell/main_controller.h"
#include "shell/match_flow.h"
#include "shell/settings_flow.h"

#include "shell/match_hud.h"
#include "shell/match_stage.h"
#include "shell/offline_match_driver.h"

#include <QApplication>
#include <QTimer>

// Sections:
//   1. match opening: training and bot matches, and their bots
//   2. the match itself, handed to the match flow
//   3. practice and drills: records, drill attempts, markers and the tutorial's end

namespace kovrat {

// ---------------------------------------------------------------------------------------------------------
// Match opening

void MainController::start_training(const QString &gameplay) {
    stop_game();
    auto match = std::make_unique<MatchSimulation>();
    MatchSimulation *model = match.get();
    model->gameplay = GameConfig::GAMEPLAY_MODES.contains(gameplay) ? gameplay : QStringLiteral("classic");
    if (model->gameplay == QLatin1String("futsal")) {
        model->field = GameConfig::FUTSAL_FIELD;
        model->goal_width = GameConfig::FUTSAL_GOAL_WIDTH;
    } else if (model->gameplay == QLatin1String("penalty")) {
        team_size = 1;
    } else if (model->gameplay == QLatin1String("sniper")) {
        model->field = GameConfig::SNIPER_FIELD;
        model->goal_width = GameConfig::SNIPER_GOAL_WIDTH;
        team_size = 1;
    }
    team_size = std::clamp<qint64>(team_size, 1, 5);
    model->add_player(QStringLiteral("local"), 0);
    auto offline_match = std::make_unique<OfflineMatchDriver>(std::move(match));
    _add_bots(*offline_match);
    open_game(std::move(offline_match), QStringLiteral("local"));
    if (hud) {
        hud->set_note(QString::fromUtf8(OFFLINE_NOTE));
    }
}

void MainController::_add_bots(OfflineMatchDriver &match) {
    for (qint64 i = 0; i <= 2 * team_size - 2; ++i) {
        const QString id = QStringLiteral("bot%1").arg(i);
        match.simulation().add_player(id, i < team_size ? 1 : 0);
        match.add_bot(id, TrainingBot(bot_level, true));
    }
}

const OfflineMatchDriver::Bots &MainController::training_bots() const {
    static const OfflineMatchDriver::Bots none;
    const auto *offline_match = dynamic_cast<const OfflineMatchDriver *>(driver.get());
    return offline_match ? offline_match->bots() : none;
}

// ---------------------------------------------------------------------------------------------------------
// The match itself: the match flow runs it

void MainController::open_game(std::unique_ptr<MatchDriver> match, const QString &actor) {
    match_flow->open_game(std::move(match), actor);
}

void MainController::match_tick(double dt) { match_flow->tick(dt); }
void MainController::stop_game() { match_flow->stop_game(); }
void MainController::leave_match() { match_flow->leave(); }
void MainController::record_completed_match() { match_flow->record_completed_match(); }
QString MainController::replay_scorer(const GoalClip &clip) const { return match_flow->replay_scorer(clip); }

// Keys belong to the HUD while a match runs: a page button that kept the keyboard focus (the start button just
// clicked, a button of the in-match settings) would take Space, the shot key, and press itself again.
void MainController::_release_page_focus() {
    if (QWidget *focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) {
        focus->clearFocus();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Practice and drills

void MainController::start_practice(bool guided, const QString &record_mode) {
    stop_game();
    guided_training = guided;
    free_practice = true;
    auto match = std::make_unique<MatchSimulation>();
    MatchSimulation *model = match.get();
    model->practice = true;
    model->practice_tuning = prefs.practice_tuning;
    model->add_player(QStringLiteral("local"), 0);
    if (PlayerState *player = model->players.find(QStringLiteral("local"))) {
        player->position = Vec2(float(-(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS)), 0.0f);
    }
    if (PracticeRecord::DRILLS.contains(record_mode)) {
        practice_record = std::make_unique<PracticeRecord>(record_mode, settings_file.path(), QStringLiteral("local"));
        practice_record->start(*model);
    }
    open_game(std::make_unique<OfflineMatchDriver>(std::move(match)), QStringLiteral("local"));
    hud->set_note(QString::fromUtf8(PRACTICE_NOTE));
    if (practice_record) {
        hud->set_reset_text(QStringLiteral("Yeniden dene"));
        hud->set_note(practice_record->hud_text());
        hud->show_drill(*practice_record);
        _show_drill_markers();
    }
}

void MainController::_update_practice_record() {
    const bool was_running = !practice_record->finished;
    practice_record->advance(*sim);
    if (was_running && practice_record->finished) {
        _end_drill_attempt();
    }
    if (hud) {
        hud->set_note(practice_record->hud_text());
        hud->show_drill(*practice_record);
    }
    _show_drill_markers();
}

// The loop stops stepping a finished drill, which would hold a goal's pause (and the camera on the net) for good:
// the pause ends and the ball and the player go back to the drill's start, facing the way the next attempt runs.
void MainController::_end_drill_attempt() {
    sim->celebration = 0.0;
    practice_record->place(*sim);
    match_flow->reset_camera();
    if (hud) {
        hud->clear_input();
        if (const PlayerState *player = sim->players.find(hud->actor())) {
            hud->set_yaw(player->yaw);
        }
    }
}

// Only the gate the drill waits for is shown (none once it is over); the ghost runs the best attempt's path.
void MainController::_show_drill_markers() {
    if (!stadium || !practice_record) {
        return;
    }
    const QList<Vec2> gates = PracticeRecord::GATES.value(practice_record->mode);
    const int shown = practice_record->finished ? -1 : int(practice_record->stage);
    std::optional<Vec2> ghost;
    if (!practice_record->best_trace.isEmpty()) {
        ghost = practice_record->ghost_position();
    }
    stadium->set_drill_markers(gates, shown, ghost);
}

// The end of the guided tutorial queues its reward chest for this device's owner ("" without a server account)
// unless that owner's chest was claimed already or another owner's is waiting.
void MainController::_tutorial_finished() {
    const QString owner = current_account();
    const QString onboarding = QString::fromLatin1(SettingsFile::ONBOARDING);
    bool queued = false;
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        const QString claimant = cfg.value(onboarding, QStringLiteral("chest_claimed_account")).toString();
        const bool pending = cfg.value(onboarding, QStringLiteral("chest_pending")) == QVariant(true);
        const QString pending_owner = cfg.value(onboarding, QStringLiteral("chest_account")).toString();
        const bool claimable = claimant.isEmpty() || (claimant != owner && !owner.isEmpty());
        const bool free_slot = !pending || pending_owner.isEmpty() || pending_owner == owner;
        if (claimable && free_slot) {
            cfg.set_value(onboarding, QStringLiteral("chest_pending"), true);
            cfg.set_value(onboarding, QStringLiteral("chest_account"), owner);
            queued = true;
        }
    });
    stop_game();
    menu();
    if (saved && queued) {
        message(QStringLiteral("Rehber tamamlandı. Sandığın Envanter’de."));
        claim_guide_chest(owner);
    }
    // Back on the home page, the start-up's online connection is tried again once the frame is done.
    QTimer::singleShot(0, this, &MainController::restore_startup_session);
}

void MainController::reset_practice() {
    if (!free_practice || practice_paused || !sim) {
        return;
    }
    if (practice_record) {
        // A copy: starting again frees the running drill, and its mode with it.
        const QString drill = practice_record->mode;
        start_practice(false, drill);
        return;
    }
    sim->reset_positions();
    if (PlayerState *player = sim->players.find(QStringLiteral("local"))) {
        player->position = Vec2(float(-(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS)), 0.0f);
        player->velocity = Vec2();
    }
    sim->celebration = 0.0;
    sim->finished = false;
    match_flow->reset_camera();
    if (hud) {
        hud->clear_input();
    }
}

}  // namespace kovrat
