#include "shell/main_controller.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/base/data_folder.h"
#include "core/sim/input_command.h"
#include "core/base/log.h"
#include "core/sim/match_math.h"
#include "core/records/menu_music_controller.h"
#include "core/base/monotonic_clock.h"
#include "core/records/play_modes.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/scene_view.h"
#include "match/audit/match_render_audit.h"
#include "match/perf/adaptive_render_scale.h"
#include "shell/headless_match_parts.h"
#include "shell/live_match_parts.h"
#include "shell/match_completion.h"
#include "shell/match_hud.h"
#include "shell/match_stage.h"
#include "shell/pages/result_page.h"
#include "shell/result_share.h"
#include "menu/main_menu.h"
#include "menu/training_screen.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {

namespace {

// Status texts of connection progress that never reach the status line.
const QStringList PROGRESS_TEXTS{
    QStringLiteral("Oyun hazırlanıyor…"),           QStringLiteral("Profilin hazırlanıyor…"),
    QStringLiteral("Online bağlantı hazırlanıyor…"), QStringLiteral("Online bağlantı kuruluyor…"),
    QStringLiteral("Bağlantı yeniden kuruluyor…"),   QStringLiteral("Bağlantı yeniden kuruldu"),
    QStringLiteral("Bağlantı kesildi · yeniden deneniyor…")};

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
// Start-up

MainController::MainController(FrameLoop *frame_loop, MenuMusicController *menu_music, VoiceBackend *backend,
                               QWidget *parent)
    : QWidget(parent), server_url(GameConfig::DEFAULT_SERVER_URL),
      loop(frame_loop ? frame_loop : FrameLoop::instance()), music(menu_music), audio_backend(backend),
      kit([this](const QString &cue) {
          if (parts) {
              parts->play_cue(cue);
          }
      }) {
    setObjectName(QStringLiteral("MainController"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#MainController { background: #060b14; }"));
    stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    quit_handler = [] { QCoreApplication::quit(); };
    _start_render_governor();
}

MainController::~MainController() = default;

bool MainController::release_checks_allowed() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

std::unique_ptr<MatchParts> MainController::create_match_parts() {
    if (audio_backend && release_checks_allowed()) {
        return std::make_unique<LiveMatchParts>(audio_backend);
    }
    return std::make_unique<HeadlessMatchParts>();
}

void MainController::start_up(const QStringList &arguments) {
    if (started) {
        return;
    }
    started = true;
    _attach_render_audit();
    journal.load_history();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    parts = create_match_parts();
    if (loop) {
        fixed_id = loop->add_fixed_callback(this, 0, [this](double dt) { match_tick(dt); });
    }
    _read_settings();
    if (loop) {
        loop->set_max_fps(int(prefs.fps_limit));
    }
    render_governor->setup();
    // Onboarding is a phone's first run; elsewhere a completed mark only turns the placeholder into the guest.
    welcome_required = false;
    const QString trimmed = prefs.nickname.trimmed();
    if (prefs.onboarding_completed && (trimmed.isEmpty() || trimmed == QLatin1String(ShellPreferences::DEFAULT_NAME))) {
        prefs.nickname = QString::fromUtf8(ShellPreferences::GUEST_NAME);
    }
    menu();
    // The network checks of start-up (connectivity, session restore, review prompt, release check) belong to
    // a display: a headless run starts none of them.
    startup_checks_started = release_checks_allowed();
    if (arguments.mid(1).contains(QStringLiteral("--smoke-training"))) {
        start_training();
    }
}

void MainController::_read_settings() {
    ConfigDocument cfg;
    if (settings_file.load(cfg)) {
        prefs = SettingsFile::read(cfg, journal.entries);
    } else {
        prefs = ShellPreferences();
        prefs.practice_tuning = SettingsFile::default_practice_tuning();
    }
    bot_level = prefs.bot_level;
    if (music) {
        music->set_volume(prefs.music);
    }
    // The connection always goes to the built-in server, whatever an older file says.
    connection_mode = QStringLiteral("server");
    server_url = GameConfig::DEFAULT_SERVER_URL;
    bool persisted = false;
    if (settings_file.migrate_endpoint(cfg, &persisted)) {
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("connection_defaults"),
                   {{QStringLiteral("migration_applied"), true}, {QStringLiteral("persisted"), persisted}});
    }
}

void MainController::watch(ApplicationNotices *notices) {
    connect(notices, &ApplicationNotices::back_requested, this, [this] { handle_back(false); });
    connect(notices, &ApplicationNotices::close_requested, this, [this] { handle_back(true); });
    notices->watch_window(window());
    if (render_governor) {
        render_governor->follow(notices);
    }
}

// Debug builds with the switch file in the user data folder audit the match view's rendering.
void MainController::_attach_render_audit() {
    MatchRenderAudit::Host host;
    host.stadium = [this]() -> Stadium * { return stadium ? stadium->scene_stadium() : nullptr; };
    host.view = [this]() -> SceneView * { return stadium ? qobject_cast<SceneView *>(stadium->widget()) : nullptr; };
    host.set_hud_processing = [this](bool enabled) {
        if (hud) {
            hud->set_active(enabled);
        }
    };
    host.hud_processing = [this] { return !match_settings_open; };
    host.health_source = [] { return QVariantMap(); };  // offline matches have no link to describe
    host.last_snapshot_ms = [] { return qint64(-1); };
    MatchRenderAudit::attach(this, std::move(host), loop);
}

// The governor reads the controller's settings and match state every frame; it scales only the match view's
// 3D picture (the stage's view, when it has a 3D one) and sets the loop's frame-rate cap.
void MainController::_start_render_governor() {
    render_governor = new AdaptiveRenderScale(this);
    render_governor->app = [this] {
        AdaptiveRenderScale::AppState state;
        state.render_scale = prefs.render_scale;
        state.fps_limit = int(prefs.fps_limit);
        state.playing = playing;
        state.screen = screen;
        state.backgrounded_ms = backgrounded_ms;
        state.auto_render = prefs.auto_render;
        return state;
    };
    const auto view = [this]() -> SceneView * {
        return stadium ? qobject_cast<SceneView *>(stadium->widget()) : nullptr;
    };
    render_governor->view_scale = [this, view] {
        SceneView *scene = view();
        return scene ? double(scene->render_scale()) : prefs.render_scale;
    };
    render_governor->set_view_scale = [view](double scale) {
        if (SceneView *scene = view()) {
            scene->set_render_scale(float(scale));
        }
    };
    render_governor->max_fps = [this] { return loop ? loop->max_fps() : 0; };
    render_governor->set_max_fps = [this](int fps) {
        if (loop) {
            loop->set_max_fps(fps);
        }
    };
    if (loop) {
        loop->add_frame_callback(
            this, 0, [this](const FrameInfo &frame) { render_governor->frame(frame.now_ms); }, ProcessMode::Always);
    }
}

void MainController::closeEvent(QCloseEvent *event) {
    // The program ends only through its quit sequence.
    event->ignore();
    handle_back(true);
}

// ---------------------------------------------------------------------------------------------------------
// Status messages and display names

void MainController::message(const QString &text) {
    if (text == QLatin1String("VOICE_TERMS_REQUIRED") || PROGRESS_TEXTS.contains(text) ||
        text.contains(QLatin1String("EOS")) || text.contains(QLatin1String("sunucuya bağlan")) ||
        text.contains(QLatin1String("Sunucuya bağlan"))) {
        return;
    }
    if (status) {
        status->setText(text);
        status->setVisible(!text.isEmpty());
    }
    if (hud) {
        hud->set_note(text);
    }
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("status: ") + text);
}

bool MainController::accept_display_name(const QString &value) {
    const std::optional<QString> name = SettingsFile::clean_name(value);
    if (!name) {
        return false;
    }
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("name"), *name);
    });
    if (!saved) {
        return false;
    }
    prefs.nickname = *name;
    if (name_input) {
        name_input->setText(*name);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Page switching

void MainController::_drop_root() {
    if (root) {
        root->hide();
        root->deleteLater();
        root = nullptr;
    }
    status = nullptr;
    name_input = nullptr;
}

void MainController::_show_page(QWidget *page, QLabel *page_status, const QString &id) {
    _drop_root();
    screen = id;
    root = page;
    status = page_status;
    page->setParent(this);
    stack->addWidget(page, 0, 0);
    page->show();
}

PageKit::Frame MainController::_setup_page(const QString &title, const QString &subtitle,
                                           std::function<void()> back) {
    PageKit::Frame frame = kit.frame(title, subtitle, std::move(back));
    const QString id = screen;
    _show_page(frame.root, frame.status, id);
    return frame;
}

// ---------------------------------------------------------------------------------------------------------
// Home and play pages

void MainController::menu() {
    login_destination = QStringLiteral("rooms");
    auto *home = new MainMenu;
    home->configure(prefs.nickname, int(team_size), int(bot_level));
    _show_page(home, home->status_label, QStringLiteral("menu"));
    name_input = home->name_field;
    connect(home, &MainMenu::online_requested, this, [this] {
        parts->play_cue(QStringLiteral("click"));
        if (!accept_display_name(name_input ? name_input->text() : prefs.nickname)) {
            message(QString::fromUtf8(NAME_NEEDED));
            return;
        }
        open_last_play_mode();
    });
    // The home page's online destinations wait for the online road; each says so instead of doing nothing.
    for (auto signal : {&MainMenu::collection_requested, &MainMenu::inventory_requested, &MainMenu::market_requested,
                        &MainMenu::disk_wallet_requested, &MainMenu::heart_wallet_requested,
                        &MainMenu::missions_requested, &MainMenu::friends_requested, &MainMenu::clubs_requested,
                        &MainMenu::profile_requested, &MainMenu::nickname_requested, &MainMenu::party_requested,
                        &MainMenu::notifications_requested, &MainMenu::access_requested,
                        &MainMenu::updates_requested, &MainMenu::download_requested, &MainMenu::settings_requested}) {
        connect(home, signal, this, [this] { message(QString::fromUtf8(ONLINE_MISSING)); });
    }
}

void MainController::open_last_play_mode() {
    // The fun modes need a room; offline the play button always opens the play selection.
    selected_play_mode = PlayModes::family(prefs.last_played_mode) == QLatin1String("fun")
                             ? QStringLiteral("bots")
                             : prefs.last_played_mode;
    play_selection_page();
}

void MainController::play_selection_page() {
    screen = QStringLiteral("play-selection");
    PageKit::Frame frame = _setup_page(QStringLiteral("OYNA"), QStringLiteral("Bir oyun türü seç."), [this] { menu(); });
    QString family = PlayModes::family(selected_play_mode);
    if (family == QLatin1String("fun")) {
        family = QStringLiteral("main");
    }
    QHBoxLayout *tabs = PageKit::row(frame.page);
    const std::pair<const char *, const char *> families[] = {{"main", "ANA MODLAR"}, {"custom", "ÖZEL"}};
    for (const auto &[id, caption] : families) {
        const QString group = QString::fromLatin1(id);
        QPushButton *tab = kit.button(tabs, QString::fromUtf8(caption), [this, group] {
            if (PlayModes::family(selected_play_mode) != group) {
                selected_play_mode = group == QLatin1String("main") ? QStringLiteral("quick") : QStringLiteral("rooms");
                play_selection_page();
            }
        });
        if (group == family) {
            PageKit::primary_action(tab);
        }
    }
    for (const QVariant &item : PlayModes::available()) {
        const QVariantMap entry = item.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        if (PlayModes::family(id) != family) {
            continue;
        }
        QVBoxLayout *card = PageKit::card(frame.page);
        PageKit::label(card, entry.value(QStringLiteral("title")).toString(), 26, QColor(0xf2, 0xf6, 0xff));
        PageKit::label(card, entry.value(QStringLiteral("detail")).toString(), 18);
        QPushButton *launch = kit.button(card, entry.value(QStringLiteral("button")).toString(), [this, id] {
            selected_play_mode = id;
            launch_play_mode(id);
        });
        launch->setObjectName(QStringLiteral("Launch_") + id);
    }
}

void MainController::launch_play_mode(const QString &id) {
    if (id == QLatin1String("bots")) {
        bot_selection_page();
    } else if (id == QLatin1String("practice")) {
        training_selection_page();
    } else if (id == QLatin1String("quick") || id == QLatin1String("ranked") || id == QLatin1String("cup") ||
               id == QLatin1String("rooms")) {
        online_from_menu(id);
    }
}

void MainController::online_from_menu(const QString &destination) {
    login_destination = destination;
    message(QString::fromUtf8(ONLINE_MISSING));
}

// ---------------------------------------------------------------------------------------------------------
// Training pages

namespace {

QComboBox *size_list(QBoxLayout *parent, qint64 selected) {
    auto *list = new QComboBox;
    list->setObjectName(QStringLiteral("TrainingTeamSize"));
    for (qint64 size : GameConfig::MODES) {
        list->addItem(QStringLiteral("%1 v %1").arg(size), size);
    }
    const int index = list->findData(selected);
    list->setCurrentIndex(index < 0 ? 0 : index);
    list->setMinimumHeight(46);
    parent->addWidget(list);
    return list;
}

QComboBox *level_list(QBoxLayout *parent, qint64 selected) {
    auto *list = new QComboBox;
    list->setObjectName(QStringLiteral("TrainingDifficulty"));
    list->addItems(GameConfig::BOT_LABELS);
    list->setCurrentIndex(int(std::clamp<qint64>(selected, 0, 3)));
    list->setMinimumHeight(46);
    parent->addWidget(list);
    return list;
}

}  // namespace

void MainController::bot_selection_page() {
    screen = QStringLiteral("bot-selection");
    PageKit::Frame frame = _setup_page(QStringLiteral("BOTLARLA OYNA"),
                                       QStringLiteral("Takımını ve rakibinin seviyesini belirle."),
                                       [this] { play_selection_page(); });
    PageKit::label(frame.page, QStringLiteral("MAÇ AYARLARI"), 24, QColor(0xe4, 0xc7, 0x7e));
    QComboBox *sizes = size_list(frame.page, team_size);
    QComboBox *levels = level_list(frame.page, bot_level);
    QPushButton *start = kit.button(frame.footer, QStringLiteral("MAÇI BAŞLAT  ›"), [this, sizes, levels] {
        team_size = sizes->currentData().toLongLong();
        bot_level = levels->currentIndex();
        start_training();
    });
    start->setObjectName(QStringLiteral("StartBotMatch"));
    PageKit::primary_action(start);
}

void MainController::training_selection_page() {
    screen = QStringLiteral("training-selection");
    PageKit::Frame frame = _setup_page(QStringLiteral("Antrenman"),
                                       QStringLiteral("Kontrollerini öğren, ayarlarını dene ve maça hazırlan."),
                                       [this] { menu(); });
    TrainingScreen::populate(
        frame.page->parentWidget(), int(team_size), int(bot_level), [this] { start_practice(); },
        [this](int size, int difficulty) {
            team_size = std::clamp<qint64>(size, 1, TrainingScreen::MAX_TEAM_SIZE);
            bot_level = std::clamp<qint64>(difficulty, 0, 3);
            start_training();
        },
        [this] { practice_records_page(); });
}

void MainController::practice_records_page() {
    screen = QStringLiteral("practice-records");
    PageKit::Frame frame = _setup_page(QStringLiteral("Kendini Geç"),
                                       QStringLiteral("En iyi denemendeki hayalet diskle yarış."),
                                       [this] { training_selection_page(); });
    QVariantMap records;
    for (const QString &drill : PracticeRecord::DRILLS) {
        records.insert(drill, PracticeRecord(drill, settings_file.path(), QStringLiteral("local")).best);
    }
    TrainingScreen::populate_records(frame.page->parentWidget(), records,
                                     [this](const QString &drill) { start_practice(false, drill); });
}

// ---------------------------------------------------------------------------------------------------------
// Match opening

void MainController::start_training(const QString &gameplay) {
    stop_game();
    offline = true;
    sim = std::make_unique<MatchSimulation>();
    sim->gameplay = GameConfig::GAMEPLAY_MODES.contains(gameplay) ? gameplay : QStringLiteral("classic");
    match_gameplay = sim->gameplay;
    if (sim->gameplay == QLatin1String("futsal")) {
        sim->field = GameConfig::FUTSAL_FIELD;
        sim->goal_width = GameConfig::FUTSAL_GOAL_WIDTH;
    } else if (sim->gameplay == QLatin1String("penalty")) {
        team_size = 1;
    } else if (sim->gameplay == QLatin1String("sniper")) {
        sim->field = GameConfig::SNIPER_FIELD;
        sim->goal_width = GameConfig::SNIPER_GOAL_WIDTH;
        team_size = 1;
    }
    team_size = std::clamp<qint64>(team_size, 1, 5);
    sim->add_player(QStringLiteral("local"), 0);
    _add_bots();
    open_game(QStringLiteral("local"));
    if (hud) {
        hud->set_note(QString::fromUtf8(OFFLINE_NOTE));
    }
}

void MainController::_add_bots() {
    training_bots.clear();
    for (qint64 i = 0; i <= 2 * team_size - 2; ++i) {
        const QString id = QStringLiteral("bot%1").arg(i);
        sim->add_player(id, i < team_size ? 1 : 0);
        training_bots.emplace_back(id, TrainingBot(bot_level, true));
    }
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

void MainController::open_game(const QString &actor) {
    const bool holds_actor = sim && sim->players.contains(actor);
    match_ranked = false;
    match_queue = false;
    match_cup = false;
    match_server_id.clear();
    match_record.clear();
    last_result.clear();
    match_roster.clear();
    result_pending = false;
    if (holds_actor && !guided_training) {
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
    if (holds_actor && !free_practice) {
        match_record = _build_match_record(actor);
    }
    playing = true;
    if (music) {
        music->set_match_active(true);
    }
    backgrounded_ms = -1;
    seen_kickoff = sim->kickoff;
    camera_policy.reset();
    finish_ticks = 0;
    return_requested = false;
    if (root) {
        root->hide();
    }
    screen = QStringLiteral("game");
    _open_presentation(actor);
    Log::write(QStringLiteral("KOVRAT"), QStringLiteral("match transition: game UI ready"),
               {{QStringLiteral("menu_visible"), root && root->isVisible()},
                {QStringLiteral("players"), sim->players.size()}});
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
    setup.sim = sim.get();
    setup.moments = &moments;
    setup.actor = actor;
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
    setup.flair = CosmeticCatalog::flair(styles);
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
        view->setParent(this);
        stack->addWidget(view, 0, 0);
        view->show();
    }
    hud = parts->create_hud(setup, stadium.get(), this);
    if (QWidget *overlay = hud->widget()) {
        stack->addWidget(overlay, 0, 0);
        overlay->show();
        overlay->raise();
    }
    if (!player) {
        hud->set_yaw(0.0);
        hud->set_note(QStringLiteral("İZLEYİCİ · Tab ile takip kamerası"));
    } else {
        hud->set_camera_text(stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
    }
    _connect_hud();
    parts->bind_match_audio(sim.get(), stadium.get(), actor, [this] {
        return hud && !practice_paused && !match_settings_open && !hud->blocks_play_input();
    });
}

void MainController::_connect_hud() {
    connect(hud, &MatchHud::rematch_requested, this, &MainController::_rematch);
    connect(hud, &MatchHud::leave_requested, this, &MainController::_leave_match);
    connect(hud, &MatchHud::view_next, this, &MainController::_view_next);
    connect(hud, &MatchHud::tutorial_finished, this, [this] {
        stop_game();
        menu();
    });
}

void MainController::_rematch() {
    if (free_practice) {
        reset_practice();
    } else if (offline) {
        // The rematch repeats the match that was played: its gameplay, and the team size it had.
        start_training(match_gameplay);
    }
}

void MainController::_leave_match() {
    const bool drill = practice_record != nullptr;
    stop_game();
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
        if (offline) {
            sim->step();
        }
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
    const QVariantMap command = InputCommand::make(sim_sequence, stadium->command_move(hud->move(), hud->yaw()),
                                                   hud->yaw(), hud->input_down(), hud->kick_serial(), skill);
    if (!offline) {
        return;
    }
    sim->command(actor, command);
    for (auto &[id, bot] : training_bots) {
        const QVariantMap bot_command = bot.command(*sim, id, sim_sequence);
        if (!bot_command.isEmpty()) {
            sim->command(id, bot_command);
        }
    }
    sim->step();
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
    if (music && was_playing) {
        music->set_match_active(false);
    }
    free_practice = false;
    practice_record.reset();
    guided_training = false;
    practice_paused = false;
    match_settings_open = false;
    camera_policy.reset();
    if (parts) {
        parts->stop_match_audio();
    }
    training_bots.clear();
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
            view->deleteLater();
        }
        stadium.reset();
    }
}

void MainController::record_completed_match() {
    if (!sim || !sim->finished || match_record.isEmpty()) {
        return;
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
    QString error;
    last_result = MatchCompletion::record(journal, *sim, context, &error);
    if (!last_result.value(QStringLiteral("saved")).toBool()) {
        message(error.isEmpty() && status ? status->text() : error);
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
// Result page and training lobby

void MainController::result_page() {
    if (last_result.isEmpty()) {
        close_result();
        return;
    }
    screen = QStringLiteral("match-result");
    const QVariantMap entry = last_result.value(QStringLiteral("entry")).toMap();
    if (!last_result.value(QStringLiteral("sound_played")).toBool()) {
        const QString outcome = MatchJournal::outcome(entry);
        parts->play_cue(outcome == QLatin1String("Galibiyet")    ? QStringLiteral("victory")
                        : outcome == QLatin1String("Mağlubiyet") ? QStringLiteral("defeat")
                                                                 : QStringLiteral("draw"));
        last_result.insert(QStringLiteral("sound_played"), true);
    }
    PageKit::Frame frame = _setup_page(QStringLiteral("MAÇ SONU"), QString(), [this] { close_result(); });
    ResultPage::Inputs inputs;
    inputs.result = last_result;
    inputs.history = journal.entries;
    inputs.clips = moments.clips;
    inputs.tab = result_tab;
    inputs.scorer_name = [this](const GoalClip &clip) { return replay_scorer(clip); };
    auto *page = new ResultPage(inputs, kit, frame);
    connect(page, &ResultPage::tab_selected, this, [this](const QString &tab) { result_tab = tab; });
    connect(page, &ResultPage::share_requested, this, &MainController::share_result_card);
    connect(page, &ResultPage::close_requested, this, &MainController::close_result);
    if (result_shown) {
        result_shown();
    }
}

void MainController::close_result() {
    result_pending = false;
    const QString source = last_result.value(QStringLiteral("entry")).toMap().value(QStringLiteral("source")).toString();
    if (source == QLatin1String("training")) {
        training_lobby();
    } else {
        play_selection_page();
    }
}

void MainController::training_lobby() {
    screen = QStringLiteral("training_lobby");
    PageKit::Frame frame = _setup_page(QStringLiteral("Antrenman lobisi"),
                                       QStringLiteral("Maç tamamlandı. Aynı botlarla yeniden sahaya çıkabilirsin."));
    PageKit::label(frame.page,
                   QStringLiteral("%1 · %2v%2 · %3")
                       .arg(prefs.nickname)
                       .arg(team_size)
                       .arg(GameConfig::BOT_LABELS.value(int(std::clamp<qint64>(bot_level, 0, 3)))),
                   22);
    kit.button(frame.footer, QStringLiteral("Yeni maç"), [this] { start_training(match_gameplay); })
        ->setObjectName(QStringLiteral("NewMatch"));
    kit.button(frame.footer, QStringLiteral("Ana menü"), [this] { menu(); })->setObjectName(QStringLiteral("HomeButton"));
}

QString MainController::result_text() const {
    return ResultShare::text(last_result);
}

void MainController::share_result_card() {
    if (sharing_result || last_result.isEmpty() || !release_checks_allowed()) {
        return;
    }
    sharing_result = true;
    const QVariantMap entry = last_result.value(QStringLiteral("entry")).toMap();
    // The card is drawn off screen once, at the end of this frame, so that a second press in the same frame
    // draws nothing more and a page change in between shares nothing.
    auto finish = [this, entry] {
        const QImage picture = ResultShare::render(entry);
        sharing_result = false;
        if (screen != QLatin1String("match-result") || exiting) {
            return;
        }
        if (picture.isNull()) {
            message(QStringLiteral("Maç kartı hazırlanamadı. Metin paylaşımını kullanabilirsin."));
            return;
        }
        const QString path = DataFolder::file(QString::fromLatin1(ResultShare::FILE_NAME));
        message(ResultShare::save(picture, path) ? QStringLiteral("Maç kartı kaydedildi: ") + path
                                                 : QStringLiteral("Maç kartı kaydedilemedi."));
    };
    if (loop) {
        loop->call_after_frames(this, 1, finish);
    } else {
        finish();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Practice and drills

void MainController::start_practice(bool guided, const QString &record_mode) {
    stop_game();
    guided_training = guided;
    offline = true;
    free_practice = true;
    sim = std::make_unique<MatchSimulation>();
    sim->practice = true;
    sim->practice_tuning = prefs.practice_tuning;
    sim->add_player(QStringLiteral("local"), 0);
    if (PlayerState *player = sim->players.find(QStringLiteral("local"))) {
        player->position = Vec2(float(-(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS)), 0.0f);
    }
    if (PracticeRecord::DRILLS.contains(record_mode)) {
        practice_record = std::make_unique<PracticeRecord>(record_mode, settings_file.path(), QStringLiteral("local"));
        practice_record->start(*sim);
    }
    open_game(QStringLiteral("local"));
    hud->set_note(QString::fromUtf8(PRACTICE_NOTE));
    if (practice_record) {
        hud->set_reset_text(QStringLiteral("Yeniden dene"));
        hud->set_note(practice_record->hud_text());
    }
}

void MainController::_update_practice_record() {
    practice_record->advance(*sim);
    if (hud) {
        hud->set_note(practice_record->hud_text());
    }
}

void MainController::reset_practice() {
    if (!free_practice || practice_paused || !sim) {
        return;
    }
    if (practice_record) {
        start_practice(false, practice_record->mode);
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

// ---------------------------------------------------------------------------------------------------------
// Back routing and quit

void MainController::handle_back(bool close) {
    if (!close && guided_training) {
        return;
    }
    if (!close && hud && hud->close_overlay()) {
        return;
    }
    if (exiting) {
        return;
    }
    if (playing) {
        if (close) {
            stop_game();
            menu();
        } else if (hud && !guided_training) {
            hud->open_menu();
        }
        return;
    }
    if (screen == QLatin1String("menu") || screen == QLatin1String("welcome")) {
        quit_sequence();
    } else if (screen == QLatin1String("practice-records")) {
        training_selection_page();
    } else if (screen == QLatin1String("bot-selection")) {
        play_selection_page();
    } else if (screen == QLatin1String("match-result")) {
        close_result();
    } else {
        menu();
    }
}

void MainController::quit_sequence() {
    if (exiting) {
        return;
    }
    exiting = true;
    stop_game();
    if (parts) {
        parts->shutdown_audio();
    }
    if (music) {
        music->shutdown();
    }
    // Half a second and two more frames, so that the last sounds and pictures settle before the end.
    if (loop) {
        loop->call_after(this, 0.5, [this] { loop->call_after_frames(this, 2, [this] { _quit_finish(); }); });
    } else {
        _quit_finish();
    }
}

void MainController::_quit_finish() {
    Log::event(QStringLiteral("quit"));
    if (quit_handler) {
        quit_handler();
    }
}

}  // namespace kovrat
