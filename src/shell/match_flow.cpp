// The match as the controller runs it: opening the game, the fixed-rate loop that builds one input command and
// takes at most one simulation step per tick, the end of a match with its completion record, the HUD's buttons
// and the match stop.

#include "shell/match_flow.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/records/play_modes.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "menu/menu_music_controller.h"
#include "shell/main_controller.h"
#include "shell/match_completion.h"
#include "shell/match_driver.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
#include "shell/match_stage.h"
#include "shell/quick_match_road.h"
#include "shell/settings_flow.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QRandomGenerator>

#include <cmath>

// Sections:
//   1. match opening: the match's kind and record, the presentation and the HUD's signals
//   2. the HUD's buttons: rematch, leave, the next camera view
//   3. the fixed-rate loop: one command built and at most one step taken per tick
//   4. match stop, completion record and the scorer names of the result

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

QVariantMap MatchFlow::_build_match_record(const QString &actor) const {
    const QByteArray key = QStringLiteral("training:%1:%2")
                               .arg(MonotonicClock::msec() * 1000)
                               .arg(QRandomGenerator::system()->generate())
                               .toUtf8();
    QVariantMap record;
    record.insert(QStringLiteral("id"), QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex()));
    record.insert(QStringLiteral("at"), QDateTime::currentSecsSinceEpoch());
    record.insert(QStringLiteral("source"), QStringLiteral("training"));
    record.insert(QStringLiteral("size"), host.team_size);
    record.insert(QStringLiteral("team"), host.sim->players.find(actor)->team);
    return record;
}

void MatchFlow::_remember_last_mode(const QString &mode) {
    if (mode == host.prefs.last_played_mode) {
        return;
    }
    host.prefs.last_played_mode = mode;
    // A failed save of the last played mode is silent: it only decides where the play button leads.
    host.settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("last_played_mode"), mode);
    });
}

void MatchFlow::open_game(std::unique_ptr<MatchDriver> match, const QString &actor) {
    host.driver = std::move(match);
    host.sim = &host.driver->simulation();
    host.offline = host.driver->steps_here();
    const bool holds_actor = host.sim && host.sim->players.contains(actor);
    host.match_ranked = false;
    host.match_queue = false;
    host.match_cup = false;
    host.match_server_id.clear();
    host.match_record.clear();
    host.last_result.clear();
    host.match_roster.clear();
    host.result_pending = false;
    // The last played mode and the completion record of an online match come from its room view, which the
    // online road gives; offline they are decided here.
    if (holds_actor && !host.guided_training && host.offline) {
        QString mode = QStringLiteral("bots");
        if (host.free_practice) {
            mode = QStringLiteral("practice");
        } else if (host.sim->gameplay != QLatin1String("classic") && PlayModes::valid_last_mode(host.sim->gameplay)) {
            mode = host.sim->gameplay;
        }
        _remember_last_mode(mode);
    }
    moments = MatchMoments();
    moments.observe(*host.sim);
    if (holds_actor && !host.free_practice && host.offline) {
        host.match_record = _build_match_record(actor);
    }
    host.playing = true;
    // The toasts that may not show in a match go now.
    host.refresh_notification_visibility();
    if (host.music) {
        host.music->set_match_active(true);
    }
    host.backgrounded_ms = -1;
    seen_kickoff = host.sim->kickoff;
    camera_policy.reset();
    finish_ticks = 0;
    return_requested = false;
    host.router.cover_with_match();
    host._release_page_focus();
    _open_presentation(actor);
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: game UI ready"),
               {{QStringLiteral("menu_visible"), host.router.page() && host.router.page()->isVisible()},
                {QStringLiteral("players"), host.sim->players.size()}});
}

QString MatchFlow::_display_name(const QString &actor) const {
    if (actor == QLatin1String("local")) {
        return host.prefs.nickname;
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

// What the stadium and the HUD are built with: the match's actor and looks, and the player's settings.
MatchSetup MatchFlow::_match_setup(const QString &actor, const PlayerState *player) {
    MatchSetup setup;
    setup.moments = &moments;
    setup.actor = actor;
    host.driver->prepare(setup);
    setup.practice_mode = host.free_practice;
    setup.guided_training = host.guided_training;
    setup.ball_skin = host.prefs.ball_skin;
    setup.disk_skin = host.prefs.disk_skin;
    QVariantMap styles;
    for (const auto &[kind, style] : host.prefs.cosmetic_styles) {
        styles.insert(kind, style);
        if (kind == QLatin1String("arena")) {
            setup.arena_theme = style;
        } else if (kind == QLatin1String("celebration")) {
            setup.celebration_style = style;
        }
    }
    setup.flair = host.catalog.flair(styles);
    for (const PlayerMap::Entry &entry : host.sim->players) {
        setup.actor_names.insert(entry.id, _display_name(entry.id));
    }
    setup.overview = host.prefs.camera_view == QLatin1String("field");
    setup.overview_angle = host.prefs.overview_angle;
    setup.yaw = player ? player->yaw : 0.0;
    setup.kick_serial = player ? player->charge.serial : 0;
    setup.sensitivity = host.prefs.sensitivity;
    setup.show_ball_arrow = host.prefs.show_ball_arrow;
    setup.rear_opacity = host.prefs.rear_opacity;
    setup.touch_layout = {{QStringLiteral("stick_right"), host.prefs.stick_right},
                          {QStringLiteral("stick_scale"), host.prefs.stick_scale},
                          {QStringLiteral("shot_scale"), host.prefs.shot_scale},
                          {QStringLiteral("touch_horizontal"), host.prefs.touch_horizontal},
                          {QStringLiteral("touch_vertical"), host.prefs.touch_vertical}};
    return setup;
}

void MatchFlow::_open_presentation(const QString &actor) {
    const PlayerState *player = host.sim->players.find(actor);
    const MatchSetup setup = _match_setup(actor, player);
    host.stadium = host.parts->create_stage(setup);
    if (QWidget *view = host.stadium->widget()) {
        if (host.stack->indexOf(view) < 0) {
            host.stack->addWidget(view, 0, 0);
        }
        view->show();
        view->raise();
    }
    host.hud = host.parts->create_hud(setup, host.stadium.get(), &host);
    if (QWidget *overlay = host.hud->widget()) {
        if (overlay->parentWidget() == &host) {
            host.stack->addWidget(overlay, 0, 0);
        }
        overlay->show();
        overlay->raise();
    }
    if (!player) {
        host.hud->set_yaw(0.0);
        host.hud->set_note(QStringLiteral("İZLEYİCİ · Tab ile takip kamerası"));
    } else {
        // An online player's note starts empty (the HUD's own default names an offline training match).
        if (!host.offline) host.hud->set_note(QString());
        host.hud->set_camera_text(host.stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
    }
    _connect_hud();
    host.parts->bind_match_audio(host.sim, host.stadium.get(), actor, [this] {
        return host.hud && !host.practice_paused && !host.settings_flow->in_match() && !host.hud->blocks_play_input();
    });
}

void MatchFlow::_connect_hud() {
    MatchHud *hud = host.hud;
    QObject::connect(hud, &MatchHud::rematch_requested, &host, [this] { rematch(); });
    QObject::connect(hud, &MatchHud::leave_requested, &host, [this] { leave(); });
    QObject::connect(hud, &MatchHud::view_next, &host, [this] { view_next(); });
    QObject::connect(hud, &MatchHud::settings_requested, &host, &MainController::open_match_settings);
    QObject::connect(hud, &MatchHud::tutorial_finished, &host, &MainController::_tutorial_finished);
    host._connect_voice_icons();
    host._connect_room_actions();
}

// ---------------------------------------------------------------------------------------------------------
// The HUD's buttons

void MatchFlow::rematch() {
    if (host.free_practice) {
        host.reset_practice();
    } else if (host.offline) {
        // A new bot match with no gameplay given: classic, with the team size in force (a sniper or penalty
        // match has left it at 1v1).
        host.start_training();
    } else if (host.road && host.playing) {
        // A room on the game server plays again when its admin asks; the server checks the right.
        host.road->lobby.action(QStringLiteral("reset"));
    }
}

void MatchFlow::leave() {
    const bool drill = host.practice_record != nullptr;
    // A queue match that the player leaves is for the forfeit notice to tell about; it is never resumed.
    if (host.match_queue) {
        host.remember_unresolved_match();
        host.save_match_hint({});
    }
    stop_game();
    host._leave_online_room();
    if (drill) {
        host.practice_records_page();
    } else {
        host.menu();
    }
}

void MatchFlow::view_next() {
    if (!host.sim || !host.stadium || !host.hud) {
        return;
    }
    host.parts->play_cue(QStringLiteral("click"));
    if (!host.sim->players.contains(host.hud->actor())) {
        return;
    }
    host.stadium->set_overview(!host.stadium->overview());
    host.hud->set_camera_text(host.stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
    if (host.guided_training) {
        host.hud->advance_tutorial(3);
        return;
    }
    const QString view = host.stadium->overview() ? QStringLiteral("field") : QStringLiteral("fps");
    const bool saved = host.settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("camera_view"), view);
    });
    if (!saved) {
        host.message(QStringLiteral("Kamera tercihin kaydedilemedi."));
        return;
    }
    host.prefs.camera_view = view;
    camera_policy.reset();
    host.hud->update_rear_view(false);
}

// ---------------------------------------------------------------------------------------------------------
// The fixed-rate loop: one command built and at most one step taken per tick.

void MatchFlow::tick(double dt) {
    if (!host.playing || !host.hud || !host.sim || host.practice_paused) {
        return;
    }
    if (host.practice_record && host.practice_record->finished) {
        return;
    }
    if (host.offline && host.hud->menu_visible()) {
        return;
    }
    host.driver->update();
    moments.observe(*host.sim);
    if (host.sim->finished && _finish_tick()) {
        return;
    }
    _aim_tick(dt);
    _command_tick();
}

// The end of a match: the celebration runs out, the match is recorded, and after a pause of END_PAUSE_TICKS
// the result opens. True when the tick ends here.
bool MatchFlow::_finish_tick() {
    if (host.sim->celebration > 0.0) {
        host.driver->run_out_celebration();
        finish_ticks = 0;
        return true;
    }
    record_completed_match();
    ++finish_ticks;
    if (finish_ticks >= MainController::END_PAUSE_TICKS && !return_requested) {
        return_requested = true;
        if (host.offline) {
            stop_game();
            host.result_page();
        }
        return true;
    }
    return false;
}

void MatchFlow::_aim_tick(double dt) {
    const QString actor = host.hud->actor();
    const PlayerState *player = host.sim->players.find(actor);
    if (host.sim->kickoff != seen_kickoff) {
        seen_kickoff = host.sim->kickoff;
        if (player) {
            const Vec2 d(host.sim->ball.x - player->position.x, host.sim->ball.y - player->position.y);
            if (length_squared(d) > MIN_AIM_SQUARED) {
                host.hud->set_yaw(MatchMath::atan2(-d.x, -d.y));
            }
            host.hud->clear_input();
            host.stadium->set_yaw(host.hud->yaw());
        }
        camera_policy.reset();
    }
    const bool live = player && !host.stadium->overview() && host.sim->celebration <= 0.0 && !host.sim->finished;
    const Vec2 toward = player ? Vec2(host.sim->ball.x - player->position.x, host.sim->ball.y - player->position.y) : Vec2();
    camera_policy.step(dt, live && host.prefs.follow_ball, toward, host.hud->yaw(), live && host.prefs.rear_enabled);
    host.hud->update_rear_view(camera_policy.show_rear);
    if (camera_policy.may_follow && length_squared(toward) > FOLLOW_MIN_DISTANCE * FOLLOW_MIN_DISTANCE) {
        const double target = MatchMath::atan2(-toward.x, -toward.y);
        const double fraction = 1.0 - std::exp(-host.prefs.follow_speed * dt);
        host.hud->set_yaw(host.hud->yaw() + shortest_turn(host.hud->yaw(), target) * fraction);
    }
}

void MatchFlow::_command_tick() {
    const QString actor = host.hud->actor();
    const PlayerState *player = host.sim->players.find(actor);
    const bool split = host.sim->gameplay == QLatin1String("split");
    if (split && player) {
        sim_sequence = std::max(sim_sequence, player->sequence);
    }
    ++sim_sequence;
    if (player) {
        host.hud->set_kick_serial(std::max(host.hud->kick_serial(), player->charge.serial));
    }
    host.stadium->set_yaw(host.hud->yaw());
    std::optional<qint64> skill;
    if (split) {
        if (host.hud->split_pressed()) {
            host.hud->set_split_serial(sim_sequence);
            host.hud->clear_split_pressed();
        }
        skill = host.hud->split_serial();
    }
    // One typed command a tick, whoever steps the match: offline the driver applies it with the bots' and
    // steps; online it goes to the authority (a record only at the wire).
    InputCommand command;
    command.seq = sim_sequence;
    command.move = host.stadium->command_move(host.hud->move(), host.hud->yaw());
    command.yaw = host.hud->yaw();
    command.down = host.hud->input_down();
    command.kick = host.hud->kick_serial();
    command.skill = skill;
    host.driver->submit(actor, command);
    if (host.practice_record) {
        host._update_practice_record();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Match stop and completion record

void MatchFlow::stop_game() {
    host.backgrounded_ms = -1;
    if (host.playing) {
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: stop"),
                   {{QStringLiteral("finished"), host.sim && host.sim->finished}});
    }
    record_completed_match();
    const bool was_playing = host.playing;
    host.playing = false;
    host._voice_match(nullptr);
    if (host.music && was_playing) {
        host.music->set_match_active(false);
    }
    host.free_practice = false;
    host.practice_record.reset();
    host.guided_training = false;
    host.practice_paused = false;
    host.settings_flow->match_stopped();
    camera_policy.reset();
    if (host.parts) {
        host.parts->stop_match_audio();
    }
    if (host.driver) {
        host.driver->stop();
    }
    if (host.hud) {
        host.hud->set_active(false);
        if (QWidget *overlay = host.hud->widget()) {
            overlay->hide();
        }
        host.hud->disconnect(&host);
        host.hud->deleteLater();
        host.hud = nullptr;
    }
    if (host.stadium) {
        host.stadium->set_active(false);
        if (QWidget *view = host.stadium->widget()) {
            view->hide();
        }
        host.stadium.reset();
    }
}

void MatchFlow::record_completed_match() {
    if (!host.sim || !host.sim->finished || host.match_record.isEmpty()) {
        return;
    }
    // The server match is over: the next start must not try to resume it.
    if (host.match_queue) {
        host.save_match_hint({});
    }
    MatchCompletion::Context context;
    context.match_record = host.match_record;
    context.local_actor = host.hud ? host.hud->actor() : QStringLiteral("local");
    context.ranked = host.match_ranked;
    context.queue = host.match_queue;
    context.cup = host.match_cup;
    context.server_match = host.match_server_id;
    context.roster = host.match_roster;
    moments.observe(*host.sim);
    const MatchCompletion::Recorded recorded = MatchCompletion::record(host.journal, *host.sim, context);
    host.last_result = recorded.last_result;
    if (!recorded.saved) {
        const QString &error = recorded.saved.reason();
        host.message(error.isEmpty() && host.router.status() ? host.router.status()->text() : error);
    }
    host.result_tab = QStringLiteral("summary");
    host.result_pending = true;
    host.match_record.clear();
}

QString MatchFlow::replay_scorer(const GoalClip &clip) const {
    const QString side = clip.team == 0 ? QStringLiteral("Kırmızı takım") : QStringLiteral("Mavi takım");
    if (clip.scorer.isEmpty()) {
        return side;
    }
    const QString local = _display_name(clip.scorer);
    if (!local.isEmpty()) {
        return local;
    }
    const QVariantMap roster = host.last_result.value(QStringLiteral("roster")).toMap();
    const QString name = roster.value(clip.scorer).toMap().value(QStringLiteral("name")).toString();
    return name.isEmpty() ? side : name;
}

void MatchFlow::replay_kickoff() {
    if (host.sim) seen_kickoff = host.sim->kickoff - 1;
}

}  // namespace kovrat
