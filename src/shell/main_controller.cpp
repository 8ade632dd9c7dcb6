#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "platform/launch_options.h"
#include "platform/phone_os.h"

#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/records/play_modes.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "platform/rtc_audio.h"
#include "shell/mixer_voice_playback.h"
#include "engine/render/scene_view.h"
#include "match/audit/match_render_audit.h"
#include "match/perf/adaptive_render_scale.h"
#include "menu/main_menu.h"
#include "menu/menu_music_controller.h"
#include "menu/mode_selection_screen.h"
#include "menu/settings_screen.h"
#include "menu/training_screen.h"
#include "platform/thermal_status.h"
#include "services/coin_wallet.h"
#include "services/internet_guard.h"
#include "services/release_check.h"
#include "shell/headless_match_parts.h"
#include "shell/live_match_parts.h"
#include "shell/match_hud.h"
#include "shell/match_stage.h"
#include "pages/bot_selection_page.h"
#include "pages/practice_records_page.h"
#include "pages/training_selection_page.h"
#include "pages/result_page.h"
#include "pages/training_lobby_page.h"
#include "shell/result_share.h"
#include "shell/settings_flow.h"
#include "shell/match_flow.h"
#include "core/base/build_identity.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Sections:
//   1. start-up: settings, notices, render audit and governor, closing
//   2. status messages and display names
//   3. home and play pages: the menu, mode selections and online entry
//   4. training pages: bot, training and practice record pages
//   5. result page and training lobby, result sharing
//   6. back routing and quit

namespace kovrat {

namespace {

// Status texts of connection progress that never reach the status line.
const QStringList PROGRESS_TEXTS{
    QStringLiteral("Oyun hazırlanıyor…"),           QStringLiteral("Profilin hazırlanıyor…"),
    QStringLiteral("Online bağlantı hazırlanıyor…"), QStringLiteral("Online bağlantı kuruluyor…"),
    QStringLiteral("Bağlantı yeniden kuruluyor…"),   QStringLiteral("Bağlantı yeniden kuruldu"),
    QStringLiteral("Bağlantı kesildi · yeniden deneniyor…")};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Start-up

MainController::MainController(RemoteMarket &remote_market, FrameLoop *frame_loop, MenuMusicController *menu_music,
                               VoiceBackend *backend, QWidget *parent)
    : QWidget(parent), market(remote_market), server_url(BuildIdentity::DEFAULT_SERVER_URL),
      loop(frame_loop ? frame_loop : FrameLoop::instance()), music(menu_music), audio_backend(backend),
      kit([this](const QString &cue) {
          if (parts) {
              parts->play_cue(cue);
          }
      }),
      stack(new QGridLayout(this)), router(this, stack, kit), settings_flow(std::make_unique<SettingsFlow>(*this)),
      match_flow(std::make_unique<MatchFlow>(*this)) {
    setObjectName(QStringLiteral("MainController"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#MainController { background: #060b14; }"));
    stack->setContentsMargins(0, 0, 0, 0);
    // The home page's name field goes with the home page.
    connect(&router, &PageRouter::changed, this, [this] { name_input.clear(); });
    connect(&router, &PageRouter::changed, this, &MainController::_cancel_account_requests);
    quit_handler = [] { QCoreApplication::quit(); };
    _start_render_governor();
}

MainController::~MainController() {
    // The road closes its connection as it goes, and its room service reports the room gone: nothing of this
    // half-destroyed controller may hear that.
    if (road) {
        for (QObject *sender : std::initializer_list<QObject *>{road, &road->lobby, &road->connection, &road->queue}) {
            disconnect(sender, nullptr, this, nullptr);
        }
        delete road;
        road = nullptr;
    }
    // The page on show goes while the flows whose connections it holds (the settings page's) still live.
    delete router.page();
}

bool MainController::release_checks_allowed() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

ReleaseCheck *MainController::create_release_check() { return new ReleaseCheck(this); }

bool MainController::launch_update_url(const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }

std::unique_ptr<MatchParts> MainController::create_match_parts() {
    if (audio_backend && release_checks_allowed()) {
        return std::make_unique<LiveMatchParts>(market, audio_backend, this);
    }
    return std::make_unique<HeadlessMatchParts>();
}

void MainController::start_up(const QStringList &arguments) {
    if (started) {
        return;
    }
    started = true;
    _attach_render_audit();
    const QStringList set_aside = _set_aside_damaged_files();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    parts = create_match_parts();
    release_check = create_release_check();
    connect(release_check, &ReleaseCheck::changed, this, &MainController::refresh_updates);
    if (loop) {
        fixed_id = loop->add_fixed_callback(this, 0, [this](double dt) { match_tick(dt); });
    }
    _read_settings();
    _load_report_marks();
    // "--server URL" points this run at another game server; the launch options took it only when it passes
    // the one address rule.
    if (const QString other = LaunchOptions::parse(arguments.mid(1)).server; !other.isEmpty()) server_url = other;
    if (loop) {
        loop->set_max_fps(int(prefs.fps_limit));
    }
    render_governor->thermal_status = ThermalStatus::reader();
    _decide_welcome();
    _start_link_poll();
    if (welcome_required) {
        welcome_page();
    } else {
        menu();
    }
    if (!set_aside.isEmpty()) {
        message(set_aside.join(QLatin1Char(' ')));
    }
    // The network checks of start-up (connectivity, session restore, review prompt, release check) belong to
    // a display: a headless run starts none of them.
    startup_checks_started = release_checks_allowed();
    _start_connectivity_guard();
    if (startup_checks_started) {
        internet->start(server_url);
        QTimer::singleShot(0, this, &MainController::restore_startup_session);
        QTimer::singleShot(0, release_check, [check = release_check] { check->check_now(); });
    }
    if (arguments.mid(1).contains(QStringLiteral("--smoke-training"))) {
        team_size = LaunchOptions::parse(arguments.mid(1)).smoke_team;
        start_training();
    }
}

// A damaged history or settings file is kept under a dated name and a new one begins, so that matches are
// recorded and settings saved again; what was set aside, for the player to be told once on the home page.
QStringList MainController::_set_aside_damaged_files() {
    QStringList set_aside;
    if (!journal.load_history() && journal.set_aside(QDateTime::currentDateTimeUtc())) {
        set_aside.append(journal.error);
    }
    if (const QString moved = settings_file.set_aside_unreadable(QDateTime::currentDateTimeUtc()); !moved.isEmpty()) {
        set_aside.append(QString::fromUtf8(SETTINGS_SET_ASIDE).arg(QFileInfo(moved).fileName()));
    }
    return set_aside;
}

// Onboarding is a phone's first run; elsewhere a completed mark only turns the placeholder into the guest.
void MainController::_decide_welcome() {
    ConfigDocument loaded;
    settings_file.load(loaded);  // a first run has no file: it calls for the welcome page
    welcome_required = PhoneOs::android() && SettingsFile::needs_welcome(loaded);
    const QString trimmed = prefs.nickname.trimmed();
    if ((welcome_required || prefs.onboarding_completed) &&
        (trimmed.isEmpty() || trimmed == QLatin1String(ShellPreferences::DEFAULT_NAME))) {
        prefs.nickname = QString::fromUtf8(ShellPreferences::GUEST_NAME);
    }
}

void MainController::_read_settings() {
    ConfigDocument cfg;
    if (settings_file.load(cfg)) {
        prefs = SettingsFile::read(catalog, cfg, journal.entries);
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
    server_url = BuildIdentity::DEFAULT_SERVER_URL;
    bool persisted = false;
    if (settings_file.migrate_endpoint(cfg, &persisted)) {
        Log::write(QStringLiteral("KOVRAT"), QStringLiteral("connection_defaults"),
                   {{QStringLiteral("migration_applied"), true}, {QStringLiteral("persisted"), persisted}});
    }
}

void MainController::watch(ApplicationNotices *application_notices) {
    notices = application_notices;
    connect(notices, &ApplicationNotices::back_requested, this, [this] { handle_back(false); });
    connect(notices, &ApplicationNotices::close_requested, this, [this] { handle_back(true); });
    // Leaving the app stops a running search, but keeps an offer the player accepted. On a phone a lost focus
    // is the app left; a desktop window loses it to any other window (a second player's among them), so there
    // only a pause stops the search.
    for (auto signal : {&ApplicationNotices::paused, &ApplicationNotices::focus_lost}) {
        connect(notices, signal, this, [this, signal] {
            if (!road) return;
            if (signal == &ApplicationNotices::focus_lost && !PhoneOs::android()) return;
            road->queue.application_suspended();
            road->ranked.application_suspended();
        });
    }
    // The phone's pause and resume: a running online match goes to the background and comes back (other
    // systems keep their matches as they are when a window is hidden).
    connect(notices, &ApplicationNotices::paused, this, [this] {
        if (!PhoneOs::android()) return;
        application_paused = true;
        background_match();
    });
    for (auto signal : {&ApplicationNotices::resumed, &ApplicationNotices::focus_gained}) {
        connect(notices, signal, this, [this, signal] {
            if (!PhoneOs::android()) return;
            if (signal == &ApplicationNotices::resumed) application_paused = false;
            queue_foreground_recovery();
        });
    }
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
    host.hud_processing = [this] { return !settings_flow->in_match(); };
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
        state.screen = screen_name(router.screen());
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
    // The program ends only through its quit sequence; once that has finished the window closes.
    if (quit_finished) {
        event->accept();
        return;
    }
    event->ignore();
    handle_back(true);
}

// ---------------------------------------------------------------------------------------------------------
// Status messages and display names

void MainController::message(const QString &text) {
    if (text == QLatin1String("VOICE_TERMS_REQUIRED") || PROGRESS_TEXTS.contains(text) ||
        text.contains(QLatin1String("EOS")) || text.contains(u"sunucuya bağlan") ||
        text.contains(u"Sunucuya bağlan")) {
        return;
    }
    if (QLabel *status = router.status()) {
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
// Home and play pages

void MainController::menu() {
    login_destination = QStringLiteral("rooms");
    // Each visit of the home page may show a forfeit loss the server recorded meanwhile.
    QTimer::singleShot(0, this, &MainController::show_forfeit_notice);
    // A level-up shown but not acknowledged is shown again on the next visit.
    shown_level_reward.clear();
    QTimer::singleShot(0, this, &MainController::show_level_reward);
    // Edits the settings page left unsaved are gone once home is shown.
    settings_flow->clear_draft();
    auto *home = new MainMenu(market);
    home->configure(prefs.nickname, int(team_size), int(bot_level));
    home->set_notifications(int(notification_inbox.unread()));
    home->set_party(party_size());
    router.show(Screen::MENU, home, home->status_label, [this] { quit_sequence(); });
    name_input = home->name_field;
    // The account, balance and portrait of the server account in use, a guest's without one.
    refresh_home(true);
    connect(wallet_client(), &CoinWallet::changed, home, [this] { refresh_home(false); });
    if (release_check) {
        home->show_release(*release_check);
    }
    connect(home, &MainMenu::updates_requested, this, [this] {
        accept_display_name(name_input ? name_input->text() : prefs.nickname);
        updates_page();
    });
    connect(home, &MainMenu::download_requested, this, &MainController::open_update_download);
    connect(home, &MainMenu::nickname_requested, this, &MainController::nickname_page);
    connect(home, &MainMenu::online_requested, this, [this] {
        parts->play_cue(QStringLiteral("click"));
        if (!accept_display_name(name_input ? name_input->text() : prefs.nickname)) {
            message(QString::fromUtf8(NAME_NEEDED));
            return;
        }
        open_last_play_mode();
    });
    connect(home, &MainMenu::settings_requested, this, [this] {
        parts->play_cue(QStringLiteral("click"));
        // The name typed so far goes with the settings the page saves, once it is a valid display name.
        if (const std::optional<QString> name = SettingsFile::clean_name(name_input ? name_input->text() : QString())) {
            prefs.nickname = *name;
        }
        settings_page();
    });
    // The home page's online destinations wait for the online road; each says so instead of doing nothing.
    connect(home, &MainMenu::friends_requested, this, [this] { friends_page(); });
    connect(home, &MainMenu::notifications_requested, this, [this] { notifications_page(); });
    connect(home, &MainMenu::market_requested, this, [this] { market_page(); });
    connect(home, &MainMenu::party_requested, this, [this] { online_from_menu(QStringLiteral("party")); });
    connect(home, &MainMenu::clubs_requested, this, [this] { online_from_menu(QStringLiteral("clubs")); });
    connect(home, &MainMenu::collection_requested, this, [this] { market_page(true); });
    connect(home, &MainMenu::inventory_requested, this, [this] { shop_activity_page(QStringLiteral("inventory"), true); });
    connect(home, &MainMenu::missions_requested, this, [this] { shop_activity_page(QStringLiteral("missions"), true); });
    connect(home, &MainMenu::disk_wallet_requested, this, [this] { shop_activity_page(QStringLiteral("disks"), true); });
    connect(home, &MainMenu::heart_wallet_requested, this, [this] { shop_activity_page(QStringLiteral("hearts"), true); });
    _connect_account_entries(home);
}

void MainController::open_last_play_mode() {
    if (PlayModes::family(prefs.last_played_mode) == QLatin1String("fun")) {
        selected_fun_mode = prefs.last_played_mode;
        fun_selection_page();
    } else {
        selected_play_mode = prefs.last_played_mode;
        play_selection_page();
    }
}

ModeSelectionScreen *MainController::_mode_vitrine(const QVariantList &entries, bool entertainment,
                                                   const QString &selected, const QString &group, Screen id) {
    auto *vitrine = new ModeSelectionScreen;
    vitrine->family = group;
    vitrine->configure(entries, entertainment, selected);
    vitrine->build();
    router.show(id, vitrine, vitrine->count, id == Screen::FUN_SELECTION ? PageRouter::BackRoute([this] { menu(); })
                                                                          : PageRouter::BackRoute());
    connect(vitrine, &ModeSelectionScreen::family_requested, this, &MainController::select_mode_family);
    connect(vitrine, &ModeSelectionScreen::guide_requested, this, [this] { start_practice(true); });
    connect(vitrine, &ModeSelectionScreen::back_requested, this, &MainController::menu);
    return vitrine;
}

void MainController::play_selection_page() {
    QString family = PlayModes::family(selected_play_mode);
    if (family == QLatin1String("fun")) {
        family = QStringLiteral("main");
    }
    QVariantList entries;
    for (const QVariant &entry : PlayModes::available()) {
        if (PlayModes::family(entry.toMap().value(QStringLiteral("id")).toString()) == family) {
            entries.append(entry);
        }
    }
    ModeSelectionScreen *vitrine =
        _mode_vitrine(entries, false, selected_play_mode, family, Screen::PLAY_SELECTION);
    connect(vitrine, &ModeSelectionScreen::selection_changed, this,
            [this](const QString &id) { selected_play_mode = id; });
    connect(vitrine, &ModeSelectionScreen::launch_requested, this, &MainController::launch_play_mode);
}

void MainController::fun_selection_page() {
    ModeSelectionScreen *vitrine =
        _mode_vitrine(PlayModes::fun_modes(), true, selected_fun_mode, QStringLiteral("fun"), Screen::FUN_SELECTION);
    connect(vitrine, &ModeSelectionScreen::selection_changed, this,
            [this](const QString &id) { selected_fun_mode = id; });
    // A queue search under way keeps every other way into play shut.
    connect(vitrine, &ModeSelectionScreen::launch_requested, this, [this](const QString &gameplay) {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        online_from_menu(gameplay);
    });
    connect(vitrine, &ModeSelectionScreen::bot_requested, this, [this](const QString &gameplay) {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        start_training(gameplay);
    });
}

void MainController::select_mode_family(const QString &group) {
    if (group == QLatin1String("fun")) {
        fun_selection_page();
        return;
    }
    if (group != QLatin1String("main") && group != QLatin1String("custom")) {
        return;
    }
    if (PlayModes::family(selected_play_mode) != group || router.screen() == Screen::FUN_SELECTION) {
        selected_play_mode = group == QLatin1String("main") ? QStringLiteral("quick") : QStringLiteral("rooms");
        play_selection_page();
    }
}

void MainController::launch_play_mode(const QString &id) {
    if (id != QLatin1String("quick") && queue_busy()) {
        message(QString::fromUtf8(CANCEL_SEARCH));
        return;
    }
    if (id == QLatin1String("bots")) {
        bot_selection_page();
    } else if (id == QLatin1String("fun")) {
        fun_selection_page();
    } else if (id == QLatin1String("practice")) {
        training_selection_page();
    } else if (id == QLatin1String("quick") || id == QLatin1String("ranked") || id == QLatin1String("cup") ||
               id == QLatin1String("rooms")) {
        online_from_menu(id);
    }
}

// The one way into every online destination: the release gate, the display name, then the sign-in routing.
// ---------------------------------------------------------------------------------------------------------
// Training pages

void MainController::bot_selection_page() {
    PageKit::Frame frame = router.show_frame(Screen::BOT_SELECTION, QStringLiteral("BOTLARLA OYNA"),
                                             QStringLiteral("Takımını ve rakibinin seviyesini belirle."),
                                             [this] { play_selection_page(); });
    auto *page = new BotSelectionPage(kit, frame, team_size, bot_level);
    connect(page, &BotSelectionPage::start_requested, this, [this](qint64 size, qint64 level) {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        start_bot_match(size, level);
    });
}

void MainController::training_selection_page() {
    PageKit::Frame frame = router.show_frame(Screen::TRAINING_SELECTION, QStringLiteral("Antrenman"),
                                       QStringLiteral("Kontrollerini öğren, ayarlarını dene ve maça hazırlan."),
                                       [this] { menu(); });
    auto *page = new TrainingSelectionPage(frame, int(team_size), int(bot_level));
    connect(page, &TrainingSelectionPage::free_practice_requested, this, [this] {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        start_practice();
    });
    connect(page, &TrainingSelectionPage::bot_match_requested, this, [this](int size, int difficulty) {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        start_bot_match(std::clamp<qint64>(size, 1, TrainingScreen::MAX_TEAM_SIZE), std::clamp<qint64>(difficulty, 0, 3));
    });
    connect(page, &TrainingSelectionPage::records_requested, this, [this] { practice_records_page(); });
}

void MainController::practice_records_page() {
    PageKit::Frame frame = router.show_frame(Screen::PRACTICE_RECORDS, QStringLiteral("Kendini Geç"),
                                       QStringLiteral("En iyi denemendeki hayalet diskle yarış."),
                                       [this] { training_selection_page(); });
    QVariantMap records;
    for (const QString &drill : PracticeRecord::DRILLS) {
        records.insert(drill, PracticeRecord(drill, settings_file.path(), QStringLiteral("local")).best);
    }
    auto *page = new PracticeRecordsPage(frame, records);
    connect(page, &PracticeRecordsPage::drill_requested, this, [this](const QString &drill) {
        if (queue_busy()) {
            message(QString::fromUtf8(CANCEL_SEARCH));
            return;
        }
        start_practice(false, drill);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Result page and training lobby

void MainController::result_page() {
    if (last_result.isEmpty()) {
        close_result();
        return;
    }
    const QVariantMap entry = last_result.value(QStringLiteral("entry")).toMap();
    if (!last_result.value(QStringLiteral("sound_played")).toBool()) {
        const QString outcome = MatchJournal::outcome(entry);
        parts->play_cue(outcome == u"Galibiyet"    ? QStringLiteral("victory")
                        : outcome == u"Mağlubiyet" ? QStringLiteral("defeat")
                                                   : QStringLiteral("draw"));
        last_result.insert(QStringLiteral("sound_played"), true);
    }
    PageKit::Frame frame =
        router.show_frame(Screen::MATCH_RESULT, QStringLiteral("MAÇ SONU"), QString(), [this] { close_result(); });
    ResultPage::Inputs inputs;
    inputs.result = last_result;
    inputs.history = journal.entries;
    inputs.clips = match_flow->goal_moments().clips;
    inputs.tab = result_tab;
    inputs.scorer_name = [this](const GoalClip &clip) { return replay_scorer(clip); };
    if (road && last_result.value(QStringLiteral("ranked")).toBool()) inputs.ranked_line = road->ranked.result_text();
    auto *page = new ResultPage(inputs, kit, frame);
    result_view = page;
    connect(page, &ResultPage::coins_refresh_requested, this, &MainController::refresh_wallet);
    connect(page, &ResultPage::friend_action, this, [this](const QString &kind, const QString &account) {
        if (!road || !road->lobby.available()) return;
        road->lobby.social_action(kind, account);
        road->lobby.social_action(QStringLiteral("get"));
    });
    connect(page, &ResultPage::player_requested, this, [this](const QString &actor) {
        // The next social view opens the co-player's card.
        if (!road || !road->lobby.available() || actor == road->actor()) return;
        pending_friend_actor = actor;
        road->lobby.social_action(QStringLiteral("get"));
    });
    refresh_result_friends();
    if (road && road->lobby.available() &&
        last_result.value(QStringLiteral("entry")).toMap().value(QStringLiteral("source")) == QStringLiteral("server")) {
        road->lobby.social_action(QStringLiteral("get"));
    }
    if (page->coin_line()) {
        update_result_coins();
        refresh_wallet();
    }
    if (page->experience_line()) {
        update_result_experience();
        const QString match = last_result.value(QStringLiteral("server_match")).toString();
        QTimer::singleShot(0, this, [this, match] { refresh_result_experience(match); });
    }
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
    } else if (last_result.value(QStringLiteral("cup")).toBool()) {
        cup_page();
    } else if (last_result.value(QStringLiteral("ranked")).toBool()) {
        ranked_page();
    } else if (last_result.value(QStringLiteral("queue")).toBool()) {
        quick_match_page();
    } else {
        play_selection_page();
    }
}

void MainController::training_lobby() {
    PageKit::Frame frame = router.show_frame(Screen::TRAINING_LOBBY, QStringLiteral("Antrenman lobisi"),
                                             QStringLiteral("Maç tamamlandı. Aynı botlarla yeniden sahaya çıkabilirsin."));
    auto *page = new TrainingLobbyPage(kit, frame, prefs.nickname, team_size, bot_level);
    connect(page, &TrainingLobbyPage::new_match_requested, this, [this] { start_training(); });
    connect(page, &TrainingLobbyPage::home_requested, this, &MainController::menu);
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
        if (router.screen() != Screen::MATCH_RESULT || exiting) {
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
// Back routing and quit

void MainController::handle_back(bool close) {
    if (!close && guided_training) {
        return;
    }
    if (_notice_back(close)) {
        return;
    }
    if (!close && hud && hud->close_overlay()) {
        return;
    }
    // A focused text field takes the back key for itself: it lets go of the focus and the page stays.
    if (!close) {
        if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget()); field && isAncestorOf(field)) {
            field->clearFocus();
            return;
        }
    }
    if (exiting) {
        return;
    }
    // The settings screen asks about unsaved changes before it goes back, in a match too.
    if (router.screen() == Screen::SETTINGS && router.back()) {
        return;
    }
    if (settings_flow->in_match()) {
        if (router.screen() == Screen::TOUCH_SETTINGS) {
            settings_page();
        } else {
            resume_practice();
        }
        return;
    }
    if (playing) {
        if (close) {
            // Closing the window during a queue match leaves it as the leave button does: the forfeit notice
            // keeps the match, and no cold recovery goes back into it.
            if (match_queue) {
                remember_unresolved_match();
                save_match_hint({});
            }
            stop_game();
            _leave_online_room();
            menu();
        } else if (hud && !guided_training) {
            hud->open_menu();
        }
        return;
    }
    // Every page names where the back key leads from it; a page that names nothing goes home.
    if (!router.back()) {
        _leave_online_room();
        if (road && road->reconnecting()) _close_road();
        menu();
    }
}

void MainController::quit_sequence() {
    if (exiting) {
        return;
    }
    exiting = true;
    stop_game();
    // The room is left first and the quit waits for the server's answer, at most QUIT_LEAVE_LIMIT_MS: a server
    // that does not answer does not keep the program open.
    if (_room_held()) {
        auto *waited = new QTimer(this);
        waited->setInterval(16);
        const qint64 limit = MonotonicClock::msec() + QUIT_LEAVE_LIMIT_MS;
        connect(waited, &QTimer::timeout, this, [this, waited, limit] {
            if (_room_held() && MonotonicClock::msec() < limit) return;
            waited->deleteLater();
            _quit_after_leave();
        });
        road->lobby.leave();
        waited->start();
        return;
    }
    _quit_after_leave();
}

void MainController::_quit_after_leave() {
    if (road) {
        road->close();
    }
    if (parts) {
        parts->shutdown_audio();
    }
    if (music) {
        music->shutdown();
    }
    _shutdown_voice();
    // Half a second and two more frames, so that the last sounds and pictures settle before the end.
    if (loop) {
        loop->call_after(this, 0.5, [this] { loop->call_after_frames(this, 2, [this] { _quit_finish(); }); });
    } else {
        _quit_finish();
    }
}

void MainController::_quit_finish() {
    Log::event(QStringLiteral("quit"));
    // The application's quit first asks every window to close, and one refused close cancels it: the window
    // would stay open with its sound already shut down. From here on a close is let through.
    quit_finished = true;
    if (notices) {
        notices->watch_window(nullptr);
    }
    if (quit_handler) {
        quit_handler();
    }
}

}  // namespace kovrat
