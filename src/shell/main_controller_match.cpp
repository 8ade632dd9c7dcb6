// The main controller's matches: opening an offline bot match or practice, the fixed-rate loop that builds one
// input command and takes at most one simulation step per tick, the end of a match with its completion record,
// the match stop, and free practice with its drills and the guided tutorial's end.

#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "shell/settings_flow.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "menu/menu_music_controller.h"
#include "core/records/play_modes.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "shell/match_completion.h"
#include "shell/match_driver.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
#include "shell/match_stage.h"
#include "shell/offline_match_driver.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>

// Sections:
//   1. match opening: training and bot matches, match records and the presentation
//   2. the fixed-rate loop: one command built and at most one step taken per tick
//   3. match stop and completion record
//   4. practice and drills: records, drill attempts, markers and the tutorial's end

namespace kovrat {

namespace {

constexpr double MIN_AIM_SQUARED = 0.0001;
constexpr double FOLLOW_MIN_DISTANCE = 0.5;

double shortest_turn(double from, double to) {
    double delta = std::fmod(to - from, MatchMath::TAU);
    if (delta > MatchMath::PI) {
        delta -= MatchMath::TAU;
    } else if (delta < -MatchMath::PI) {
        delta += MatchMath::TAU;
    }
    return delta;
}

double length_squared(Vec2 v) { return double(v.x) * v.x + double(v.y) * v.y; }

}  // namespace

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

QVariantMap MainController::_build_match_record(const QString &actor) const {
    const QByteArray key = QStringLiteral("training:%1:%2")
                               .arg(MonotonicClock::msec() * 1000)
                               .arg(QRandomGenerator::system()->generate())
                               .toUtf8();
    QVariantMap record;
    record.insert(QStringLiteral("id"), QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex()));
    record.insert(QStringLiteral("at"), QDateTime::currentSecsSinceEpoch());
    record.insert(QStringLiteral("source"), QStringLiteral("training"));
    record.insert(QStringLiteral("size"), team_size);
    record.insert(QStringLiteral("team"), sim->players.find(actor)->team);
    return record;
}

void MainController::_remember_last_mode(const QString &mode) {
    if (mode == prefs.last_played_mode) {
        return;
    }
    prefs.last_played_mode = mode;
    // A failed save of the last played mode is silent: it only decides where the play button leads.
    settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("last_played_mode"), mode);
    });
}

void MainController::open_game(std::unique_ptr<MatchDriver> match, const QString &actor) {
    driver = std::move(match);
    sim = &driver->simulation();
    offline = driver->steps_here();
    const bool holds_actor = sim && sim->players.contains(actor);
    match_ranked = false;
    match_queue = false;
    match_cup = false;
    match_server_id.clear();
    match_record.clear();
    last_result.clear();
    match_roster.clear();
    result_pending = false;
    // The last played mode and the completion record of an online match come from its room view, which the
    // online road gives; offline they are decided here.
    if (holds_actor && !guided_training && offline) {
        QString mode = QStringLiteral("bots");
        if (free_practice) {
            mode = QStringLiteral("practice");
        } else if (sim->gameplay != QLatin1String("classic") && PlayModes::valid_last_mode(sim->gameplay)) {
            mode = sim->gameplay;
        }
        _remember_last_mode(mode);
    }
    moments = MatchMoments();
    moments.observe(*sim);
    if (holds_actor && !free_practice && offline) {
        match_record = _build_match_record(actor);
    }
    playing = true;
    // The toasts that may not show in a match go now.
    refresh_notification_visibility();
    if (music) {
        music->set_match_active(true);
    }
    backgrounded_ms = -1;
    seen_kickoff = sim->kickoff;
    camera_policy.reset();
    finish_ticks = 0;
    return_requested = false;
    router.cover_with_match();
    _release_page_focus();
    _open_presentation(actor);
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: game UI ready"),
               {{QStringLiteral("menu_visible"), router.page() && router.page()->isVisible()},
                {QStringLiteral("players"), sim->players.size()}});
}

// Keys belong to the HUD while a match runs: a page button that kept the keyboard focus (the start button just
// clicked, a button of the in-match settings) would take Space, the shot key, and press itself again.
void MainController::_release_page_focus() {
    if (QWidget *focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) {
        focus->clearFocus();
    }
}

QString MainController::_display_name(const QString &actor) const {
    if (actor == QLatin1String("local")) {
        return prefs.nickname;
    }
    if (actor.startsWith(QLatin1String("bot"))) {
        bool whole = false;
        const qint64 index = actor.mid(3).toLongLong(&whole);
        if (whole && index >= 0) {
            return QStringLiteral("Bot %1").arg(index + 1);
        }
    }
    return QString();
}

void MainController::_open_presentation(const QString &actor) {
    const PlayerState *player = sim->players.find(actor);
    MatchSetup setup;
    setup.moments = &moments;
    setup.actor = actor;
    driver->prepare(setup);
    setup.practice_mode = free_practice;
    setup.guided_training = guided_training;
    setup.ball_skin = prefs.ball_skin;
    setup.disk_skin = prefs.disk_skin;
    QVariantMap styles;
    for (const auto &[kind, style] : prefs.cosmetic_styles) {
        styles.insert(kind, style);
        if (kind == QLatin1String("arena")) {
            setup.arena_theme = style;
        } else if (kind == QLatin1String("celebration")) {
            setup.celebration_style = style;
        }
    }
    setup.flair = catalog.flair(styles);
    for (const PlayerMap::Entry &entry : sim->players) {
        setup.actor_names.insert(entry.id, _display_name(entry.id));
    }
    setup.overview = prefs.camera_view == QLatin1String("field");
    setup.overview_angle = prefs.overview_angle;
    setup.yaw = player ? player->yaw : 0.0;
    setup.kick_serial = player ? player->charge.serial : 0;
    setup.sensitivity = prefs.sensitivity;
    setup.show_ball_arrow = prefs.show_ball_arrow;
    setup.rear_opacity = prefs.rear_opacity;
    setup.touch_layout = {{QStringLiteral("stick_right"), prefs.stick_right},
                          {QStringLiteral("stick_scale"), prefs.stick_scale},
                          {QStringLiteral("shot_scale"), prefs.shot_scale},
                          {QStringLiteral("touch_horizontal"), prefs.touch_horizontal},
                          {QStringLiteral("touch_vertical"), prefs.touch_vertical}};
    stadium = parts->create_stage(setup);
    if (QWidget *view = stadium->widget()) {
        if (stack->indexOf(view) < 0) {
            stack->addWidget(view, 0, 0);
        }
        view->show();
        view->raise();
    }
    hud = parts->create_hud(setup, stadium.get(), this);
    if (QWidget *overlay = hud->widget()) {
        if (overlay->parentWidget() == this) {
            stack->addWidget(overlay, 0, 0);
        }
        overlay->show();
        overlay->raise();
    }
    if (!player) {
        hud->set_yaw(0.0);
        hud->set_note(QStringLiteral("İZLEYİCİ · Tab ile takip kamerası"));
    } else {
        // An online player's note starts empty (the HUD's own default names an offline training match).
        if (!offline) hud->set_note(QString());
        hud->set_camera_text(stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
    }
    _connect_hud();
    parts->bind_match_audio(sim, stadium.get(), actor, [this] {
        return hud && !practice_paused && !settings_flow->in_match() && !hud->blocks_play_input();
    });
}

void MainController::_connect_hud() {
    connect(hud, &MatchHud::rematch_requested, this, &MainController::_rematch);
    connect(hud, &MatchHud::leave_requested, this, &MainController::_leave_match);
    connect(hud, &MatchHud::view_next, this, &MainController::_view_next);
    connect(hud, &MatchHud::settings_requested, this, &MainController::open_match_settings);
    connect(hud, &MatchHud::tutorial_finished, this, &MainController::_tutorial_finished);
    _connect_voice_icons();
    _connect_room_actions();
}

void MainController::_rematch() {
    if (free_practice) {
        reset_practice();
    } else if (offline) {
        // A new bot match with no gameplay given: classic, with the team size in force (a sniper or penalty
        // match has left it at 1v1).
        start_training();
    } else if (road && playing) {
        // A room on the game server plays again when its admin asks; the server checks the right.
        road->lobby.action(QStringLiteral("reset"));
    }
}

void MainController::_leave_match() {
    const bool drill = practice_record != nullptr;
    // A queue match that the player leaves is for the forfeit notice to tell about; it is never resumed.
    if (match_queue) {
        remember_unresolved_match();
        save_match_hint({});
    }
    stop_game();
    _leave_online_room();
    if (drill) {
        practice_records_page();
    } else {
        menu();
    }
}

void MainController::_view_next() {
    if (!sim || !stadium || !hud) {
        return;
    }
    parts->play_cue(QStringLiteral("click"));
    if (!sim->players.contains(hud->actor())) {
        return;
    }
    stadium->set_overview(!stadium->overview());
    hud->set_camera_text(stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
    if (guided_training) {
        hud->advance_tutorial(3);
        return;
    }
    const QString view = stadium->overview() ? QStringLiteral("field") : QStringLiteral("fps");
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("camera_view"), view);
    });
    if (!saved) {
        message(QStringLiteral("Kamera tercihin kaydedilemedi."));
        return;
    }
    prefs.camera_view = view;
    camera_policy.reset();
    hud->update_rear_view(false);
}

// ---------------------------------------------------------------------------------------------------------
// The fixed-rate loop: one command built and at most one step taken per tick.

void MainController::match_tick(double dt) {
    if (!playing || !hud || !sim || practice_paused) {
        return;
    }
    if (practice_record && practice_record->finished) {
        return;
    }
    if (offline && hud->menu_visible()) {
        return;
    }
    driver->update();
    moments.observe(*sim);
    if (sim->finished && _finish_tick()) {
        return;
    }
    _aim_tick(dt);
    _command_tick();
}

// The end of a match: the celebration runs out, the match is recorded, and after a pause of END_PAUSE_TICKS
// the result opens. True when the tick ends here.
bool MainController::_finish_tick() {
    if (sim->celebration > 0.0) {
        driver->run_out_celebration();
        finish_ticks = 0;
        return true;
    }
    record_completed_match();
    ++finish_ticks;
    if (finish_ticks >= END_PAUSE_TICKS && !return_requested) {
        return_requested = true;
        if (offline) {
            stop_game();
            result_page();
        }
        return true;
    }
    return false;
}

void MainController::_aim_tick(double dt) {
    const QString actor = hud->actor();
    const PlayerState *player = sim->players.find(actor);
    if (sim->kickoff != seen_kickoff) {
        seen_kickoff = sim->kickoff;
        if (player) {
            const Vec2 d(sim->ball.x - player->position.x, sim->ball.y - player->position.y);
            if (length_squared(d) > MIN_AIM_SQUARED) {
                hud->set_yaw(MatchMath::atan2(-d.x, -d.y));
            }
            hud->clear_input();
            stadium->set_yaw(hud->yaw());
        }
        camera_policy.reset();
    }
    const bool live = player && !stadium->overview() && sim->celebration <= 0.0 && !sim->finished;
    const Vec2 toward = player ? Vec2(sim->ball.x - player->position.x, sim->ball.y - player->position.y) : Vec2();
    camera_policy.step(dt, live && prefs.follow_ball, toward, hud->yaw(), live && prefs.rear_enabled);
    hud->update_rear_view(camera_policy.show_rear);
    if (camera_policy.may_follow && length_squared(toward) > FOLLOW_MIN_DISTANCE * FOLLOW_MIN_DISTANCE) {
        const double target = MatchMath::atan2(-toward.x, -toward.y);
        const double fraction = 1.0 - std::exp(-prefs.follow_speed * dt);
        hud->set_yaw(hud->yaw() + shortest_turn(hud->yaw(), target) * fraction);
    }
}

void MainController::_command_tick() {
    const QString actor = hud->actor();
    const PlayerState *player = sim->players.find(actor);
    const bool split = sim->gameplay == QLatin1String("split");
    if (split && player) {
        sim_sequence = std::max(sim_sequence, player->sequence);
    }
    ++sim_sequence;
    if (player) {
        hud->set_kick_serial(std::max(hud->kick_serial(), player->charge.serial));
    }
    stadium->set_yaw(hud->yaw());
    std::optional<qint64> skill;
    if (split) {
        if (hud->split_pressed()) {
            hud->set_split_serial(sim_sequence);
            hud->clear_split_pressed();
        }
        skill = hud->split_serial();
    }
    // One typed command a tick, whoever steps the match: offline the driver applies it with the bots' and
    // steps; online it goes to the authority (a record only at the wire).
    InputCommand command;
    command.seq = sim_sequence;
    command.move = stadium->command_move(hud->move(), hud->yaw());
    command.yaw = hud->yaw();
    command.down = hud->input_down();
    command.kick = hud->kick_serial();
    command.skill = skill;
    driver->submit(actor, command);
    if (practice_record) {
        _update_practice_record();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Match stop and completion record

void MainController::stop_game() {
    backgrounded_ms = -1;
    if (playing) {
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: stop"),
                   {{QStringLiteral("finished"), sim && sim->finished}});
    }
    record_completed_match();
    const bool was_playing = playing;
    playing = false;
    _voice_match(nullptr);
    if (music && was_playing) {
        music->set_match_active(false);
    }
    free_practice = false;
    practice_record.reset();
    guided_training = false;
    practice_paused = false;
    settings_flow->match_stopped();
    camera_policy.reset();
    if (parts) {
        parts->stop_match_audio();
    }
    if (driver) {
        driver->stop();
    }
    if (hud) {
        hud->set_active(false);
        if (QWidget *overlay = hud->widget()) {
            overlay->hide();
        }
        hud->disconnect(this);
        hud->deleteLater();
        hud = nullptr;
    }
    if (stadium) {
        stadium->set_active(false);
        if (QWidget *view = stadium->widget()) {
            view->hide();
        }
        stadium.reset();
    }
}

void MainController::record_completed_match() {
    if (!sim || !sim->finished || match_record.isEmpty()) {
        return;
    }
    // The server match is over: the next start must not try to resume it.
    if (match_queue) {
        save_match_hint({});
    }
    MatchCompletion::Context context;
    context.match_record = match_record;
    context.local_actor = hud ? hud->actor() : QStringLiteral("local");
    context.ranked = match_ranked;
    context.queue = match_queue;
    context.cup = match_cup;
    context.server_match = match_server_id;
    context.roster = match_roster;
    moments.observe(*sim);
    const MatchCompletion::Recorded recorded = MatchCompletion::record(journal, *sim, context);
    last_result = recorded.last_result;
    if (!recorded.saved) {
        const QString &error = recorded.saved.reason();
        message(error.isEmpty() && router.status() ? router.status()->text() : error);
    }
    result_tab = QStringLiteral("summary");
    result_pending = true;
    match_record.clear();
}

QString MainController::replay_scorer(const GoalClip &clip) const {
    const QString side = clip.team == 0 ? QStringLiteral("Kırmızı takım") : QStringLiteral("Mavi takım");
    if (clip.scorer.isEmpty()) {
        return side;
    }
    const QString local = _display_name(clip.scorer);
    if (!local.isEmpty()) {
        return local;
    }
    const QVariantMap roster = last_result.value(QStringLiteral("roster")).toMap();
    const QString name = roster.value(clip.scorer).toMap().value(QStringLiteral("name")).toString();
    return name.isEmpty() ? side : name;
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
    camera_policy.reset();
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
    camera_policy.reset();
    if (hud) {
        hud->clear_input();
    }
}

}  // namespace kovrat
