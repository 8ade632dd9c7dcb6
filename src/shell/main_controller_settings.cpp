// The main controller's settings: the settings record the settings screen edits, storing and applying it, the
// settings page (also inside a match, which an offline match waits out paused), and the touch-layout page.

#include "shell/main_controller.h"
#include "pages/updates_page.h"

#include "core/base/log.h"
#include "menu/menu_music_controller.h"
#include "engine/loop/frame_loop.h"
#include "match/hud/touch_layout.h"
#include "match/hud/touch_preview.h"
#include "core/catalog/content_catalog.h"
#include "menu/main_menu.h"
#include "menu/menu_style.h"
#include "menu/settings_screen.h"
#include "services/release_check.h"
#include "menu/settings_values.h"
#include "shell/match_hud.h"
#include "shell/match_parts.h"
#include "shell/match_stage.h"
#include "core/base/build_identity.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

// Sections:
//   1. settings record: the values the settings screen edits, applying, reading back and live settings
//   2. settings pages: the settings page and the touch-layout page
//   3. updates page: release state, refresh and the download link
//   4. settings inside a match: opening them, resuming practice and finishing

namespace kovrat {

namespace {

const QString SETTINGS = QString::fromLatin1(SettingsFile::SETTINGS);

QVariantMap touch_layout_of(const ShellPreferences &prefs) {
    TouchLayout layout;
    layout.right_handed_stick = prefs.stick_right;
    layout.stick_scale = prefs.stick_scale;
    layout.shot_scale = prefs.shot_scale;
    layout.horizontal = prefs.touch_horizontal;
    layout.vertical = prefs.touch_vertical;
    return layout.values();
}

// One labelled slider bound to a property of the preview's layout; the amount shows in percent for the scales
// (maximum below 2) and in whole pixels for the distances.
QSlider *touch_slider(QBoxLayout *parent, const QString &title, const char *property, double minimum, double maximum,
                      double step, double *field, TouchPreview *preview) {
    QHBoxLayout *line = PageKit::row(parent);
    PageKit::label(line, title, 18);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(property));
    slider->setRange(0, int(std::lround((maximum - minimum) / step)));
    line->addWidget(slider, 1);
    QLabel *amount = PageKit::label(line, QString(), 18);
    auto show = [=] {
        amount->setText(maximum < 2.0 ? QStringLiteral("%1%").arg(std::lround(*field * 100.0))
                                      : QString::number(std::lround(*field)));
    };
    slider->setValue(int(std::lround((*field - minimum) / step)));
    show();
    QObject::connect(slider, &QSlider::valueChanged, slider, [=](int position) {
        *field = minimum + position * step;
        show();
        preview->update();
    });
    return slider;
}

}  // namespace

QVariantMap MainController::settings_values() const {
    QVariantMap values{
        {QStringLiteral("sensitivity"), prefs.sensitivity * 1000.0},
        {QStringLiteral("fps"), prefs.fps_limit},
        {QStringLiteral("render_scale"), prefs.render_scale},
        {QStringLiteral("auto_render"), prefs.auto_render},
        {QStringLiteral("bot_level"), bot_level},
        {QStringLiteral("sfx"), prefs.sfx * 100.0},
        {QStringLiteral("music"), prefs.music * 100.0},
        {QStringLiteral("crowd"), prefs.crowd * 100.0},
        {QStringLiteral("follow_ball"), prefs.follow_ball},
        {QStringLiteral("follow_speed"), prefs.follow_speed},
        {QStringLiteral("rear_enabled"), prefs.rear_enabled},
        {QStringLiteral("rear_opacity"), prefs.rear_opacity * 100.0},
        {QStringLiteral("ball_arrow"), prefs.show_ball_arrow},
        {QStringLiteral("connection_mode"), connection_mode},
        {QStringLiteral("server_url"), server_url},
        {QStringLiteral("camera_view"), prefs.camera_view},
        {QStringLiteral("overview_angle"), prefs.overview_angle},
        {QStringLiteral("reduce_motion"), prefs.reduce_motion},
        {QStringLiteral("share_match_diagnostics"), prefs.share_match_diagnostics},
    };
    for (auto it = prefs.practice_tuning.cbegin(); it != prefs.practice_tuning.cend(); ++it) {
        values.insert(it.key(), it.value());
    }
    for (auto it = prefs.notifications.cbegin(); it != prefs.notifications.cend(); ++it) {
        values.insert(it.key(), it.value());
    }
    return SettingsValues::repaired(values);
}

bool MainController::apply_settings(const QVariantMap &given) {
    QVariantMap values = given;
    // The connection always goes to the built-in server; inside a match the one in use stays.
    values.insert(QStringLiteral("connection_mode"), match_settings_open ? connection_mode : QStringLiteral("server"));
    values.insert(QStringLiteral("server_url"), match_settings_open ? server_url : BuildIdentity::DEFAULT_SERVER_URL);
    const QVariantMap stored = SettingsValues::to_stored(values);
    const QVariantMap layout = touch_layout_of(prefs);
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            cfg.set_value(SETTINGS, it.key(), stored.contains(it.key()) ? stored.value(it.key()) : it.value());
        }
        cfg.set_value(SETTINGS, QStringLiteral("name"), prefs.nickname);
        cfg.set_value(SETTINGS, QStringLiteral("practice_tuning_revision"), SettingsValues::PRACTICE_TUNING_REVISION);
        cfg.set_value(SETTINGS, QStringLiteral("online_defaults_revision"), SettingsValues::ONLINE_DEFAULTS_REVISION);
        cfg.set_value(SETTINGS, QStringLiteral("official_endpoint_revision"),
                      SettingsValues::OFFICIAL_ENDPOINT_REVISION);
        for (const QString &key : TouchLayout::value_keys()) {
            cfg.set_value(SETTINGS, key, layout.value(key));
        }
    });
    if (!saved) {
        message(QString::fromUtf8(SETTINGS_NOT_SAVED));
        return false;
    }
    ConfigDocument cfg;
    settings_file.load(cfg);
    _read_back_settings(cfg);
    _apply_running_settings();
    // A kind of notice switched off drops its waiting toasts at once.
    refresh_notification_visibility();
    return true;
}

// The fields take what the file now holds, repaired as on start-up, never what the screen sent.
void MainController::_read_back_settings(const ConfigDocument &cfg) {
    const QString name = prefs.nickname;
    const QString last_mode = prefs.last_played_mode;
    prefs = SettingsFile::read(catalog, cfg, journal.entries);
    prefs.nickname = name;
    prefs.last_played_mode = last_mode;
    bot_level = prefs.bot_level;
}

void MainController::_apply_running_settings() {
    if (loop) {
        loop->set_max_fps(int(prefs.fps_limit));
    }
    if (music) {
        music->set_volume(prefs.music);
    }
    if (parts) {
        parts->set_volumes(prefs.sfx, prefs.crowd);
    }
    if (free_practice && sim) {
        sim->practice_tuning = prefs.practice_tuning;
    }
    if (stadium) {
        stadium->set_overview_angle(prefs.overview_angle);
        stadium->set_overview(prefs.camera_view == QLatin1String("field"));
        camera_policy.reset();
        if (hud) {
            hud->update_rear_view(false);
            hud->set_camera_text(stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
        }
    }
}

// --- settings pages ---

void MainController::settings_page() {
    auto *page = new SettingsScreen;
    page->configure(settings_draft.isEmpty() ? settings_values() : settings_draft);
    page->baseline = settings_values();
    if (match_settings_open) {
        page->in_match(!offline, free_practice);
    }
    router.show(Screen::SETTINGS, page, page->note, [page] { page->request_back(); });
    page->raise();
    if (match_settings_open && guided_training) {
        connect(page, &SettingsScreen::walkthrough_finished, this, [this] {
            resume_practice();
            if (hud) {
                hud->advance_tutorial(4);
            }
        });
        page->begin_walkthrough();
    }
    connect(page, &SettingsScreen::music_preview_requested, this, [this](double percent) {
        if (music) {
            music->set_volume(percent / 100.0);
        }
    });
    connect(page, &SettingsScreen::crowd_preview_requested, this, [this](double percent) {
        if (playing && parts) {
            parts->set_crowd_preview(percent / 100.0);
        }
    });
    connect(page, &QObject::destroyed, this, [this] {
        if (parts) {
            parts->set_crowd_preview(-1.0);
        }
    });
    connect(page, &SettingsScreen::back_requested, this, &MainController::finish_settings);
    connect(page, &SettingsScreen::save_requested, this, [this](const QVariantMap &values) {
        if (apply_settings(values)) {
            parts->play_cue(QStringLiteral("click"));
            finish_settings();
        }
    });
    connect(page, &SettingsScreen::controls_requested, this, [this](const QVariantMap &values) {
        settings_draft = values;
        touch_settings_page();
    });
    connect(page, &SettingsScreen::updates_requested, this, [this](const QVariantMap &values) {
        settings_draft = values;
        update_return = QStringLiteral("settings");
        updates_page();
    });
}

void MainController::touch_settings_page() {
    PageKit::Frame frame = router.show_frame(
        Screen::TOUCH_SETTINGS, QStringLiteral("Dokunmatik kontroller"),
        QStringLiteral("Önizlemedeki joystick'i sürükleyebilirsin. Kaydettiğinde maçlarda bu düzen kullanılır."));
    router.set_back([this] { settings_page(); });
    frame.root->raise();
    QHBoxLayout *line = PageKit::row(frame.page);
    auto *options = new QVBoxLayout;
    line->addLayout(options);
    auto *preview = new TouchPreview;
    preview->setObjectName(QStringLiteral("TouchPreview"));
    preview->setMinimumSize(320, 180);
    preview->layout.load_values(touch_layout_of(prefs));
    line->addWidget(preview, 1);

    PageKit::label(options, QStringLiteral("JOYSTICK KONUMU"), 22, QColor(0xe4, 0xc7, 0x7e));
    auto *side = new QComboBox;
    side->setObjectName(QStringLiteral("JoystickSide"));
    side->addItems({QStringLiteral("Sol • şut ve kamera sağda"), QStringLiteral("Sağ • şut ve kamera solda")});
    side->setCurrentIndex(preview->layout.right_handed_stick ? 1 : 0);
    MenuStyle::choice(side);
    side->setMinimumHeight(48);
    options->addWidget(side);
    connect(side, &QComboBox::currentIndexChanged, preview, [preview](int index) {
        preview->layout.right_handed_stick = index == 1;
        preview->dragging = false;
        preview->movement = QPointF();
        preview->update();
    });
    TouchLayout &layout = preview->layout;
    QSlider *sliders[] = {
        touch_slider(options, QStringLiteral("Joystick boyutu"), "stick_scale", 0.7, 1.3, 0.05, &layout.stick_scale, preview),
        touch_slider(options, QStringLiteral("Pas / şut boyutu"), "shot_scale", 0.7, 1.3, 0.05, &layout.shot_scale, preview),
        touch_slider(options, QStringLiteral("Yan kenarlardan uzaklık"), "horizontal", 0.0, 90.0, 5.0, &layout.horizontal, preview),
        touch_slider(options, QStringLiteral("Alt kenardan uzaklık"), "vertical", 0.0, 80.0, 5.0, &layout.vertical, preview),
    };
    kit.button(options, QStringLiteral("Varsayılan düzen"), [preview, side, sliders] {
        preview->layout = TouchLayout();
        side->setCurrentIndex(0);
        const int defaults[] = {6, 6, 0, 0};  // scale 1.0 in 0.05 steps from 0.7; distances 0
        for (int i = 0; i < 4; ++i) {
            sliders[i]->setValue(defaults[i]);
        }
        preview->dragging = false;
        preview->movement = QPointF();
        preview->update();
    })->setObjectName(QStringLiteral("DefaultTouchLayout"));
    kit.button(frame.footer, QStringLiteral("‹ Geri"), [this] { settings_page(); })
        ->setObjectName(QStringLiteral("TouchBack"));
    kit.button(frame.footer, QStringLiteral("Düzeni kaydet"), [this, preview] {
        const QVariantMap values = settings_values();
        const QVariantMap chosen = preview->layout.values();
        const bool saved = settings_file.update([&](ConfigDocument &cfg) {
            // Keys the file lacks are written with the values in force, so the first save of a new device keeps
            // them; keys it holds stay as they are (the settings page's unsaved edits are not stored here).
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                if (!cfg.has_value(SETTINGS, it.key())) {
                    cfg.set_value(SETTINGS, it.key(), SettingsValues::to_stored(it.key(), it.value()));
                }
            }
            for (const QString &key : TouchLayout::value_keys()) {
                cfg.set_value(SETTINGS, key, chosen.value(key));
            }
        });
        if (!saved) {
            message(QString::fromUtf8(LAYOUT_NOT_SAVED));
            return;
        }
        prefs.stick_right = preview->layout.right_handed_stick;
        prefs.stick_scale = preview->layout.stick_scale;
        prefs.shot_scale = preview->layout.shot_scale;
        prefs.touch_horizontal = preview->layout.horizontal;
        prefs.touch_vertical = preview->layout.vertical;
        settings_page();
    })->setObjectName(QStringLiteral("SaveTouchLayout"));
}

// --- updates page ---

void MainController::updates_page() {
    const QString version = QString::fromLatin1(BuildIdentity::BUILD_VERSION);
    PageKit::Frame frame =
        router.show_frame(Screen::UPDATES, QStringLiteral("Güncellemeler"), QStringLiteral("Kovrat · ") + version);
    router.set_back([this] { leave_updates(); });
    auto *page = new UpdatesPage(kit, frame, version,
                                 QStringLiteral("r%1 · %2").arg(ContentCatalog::revision()).arg(ContentCatalog::last_result));
    connect(page, &UpdatesPage::check_requested, this, [this] {
        if (release_check) {
            release_check->check_now(true);
        }
    });
    connect(page, &UpdatesPage::download_requested, this, &MainController::open_update_download);
    connect(page, &UpdatesPage::back_requested, this, &MainController::leave_updates);
    refresh_updates();
    if (release_check && release_checks_allowed()) {
        release_check->check_now();
    }
}

void MainController::leave_updates() {
    if (update_return == QLatin1String("settings")) {
        settings_page();
    } else {
        menu();
    }
}

void MainController::refresh_updates() {
    if (exiting || !router.page() || !release_check) {
        return;
    }
    if (router.screen() == Screen::MENU) {
        if (auto *home = router.page_as<MainMenu>()) {
            home->show_release(*release_check);
        }
        return;
    }
    if (router.screen() != Screen::UPDATES) {
        return;
    }
    if (auto *page = router.page_as<UpdatesPage>()) {
        page->show_release(*release_check);
    }
}

void MainController::open_update_download() {
    if (!release_check) {
        return;
    }
    const ReleaseCheck::State state = release_check->state();
    if (state != ReleaseCheck::State::AVAILABLE && state != ReleaseCheck::State::REQUIRED) {
        return;
    }
    if (!launch_update_url(BuildIdentity::UPDATE_DOWNLOAD_URL)) {
        message(QStringLiteral("Tarayıcı açılamadı. ") + QUrl(BuildIdentity::HOME_SERVER_URL).host() +
                QStringLiteral(" adresinden güncel sürümü indirebilirsin."));
    }
}

// --- settings inside a match ---

void MainController::open_match_settings() {
    if (!playing || match_settings_open || !hud) {
        return;
    }
    match_settings_open = true;
    practice_paused = offline;
    hud->clear_input();
    if (offline && sim) {
        // No shot may fire on return: the held button, a buffered press and the press serial are settled now.
        if (PlayerState *player = sim->players.find(hud->actor())) {
            player->input.reset();
            player->press_pending = false;
            player->press_until = -1;
            player->charge.was_down = false;
            hud->set_kick_serial(player->charge.serial);
        }
    }
    hud->update_rear_view(false);
    hud->set_active(false);
    if (stadium) {
        stadium->set_active(!offline);
    }
    settings_draft.clear();
    settings_page();
}

void MainController::resume_practice() {
    if (!match_settings_open || !playing) {
        return;
    }
    router.drop();
    router.cover_with_match();
    _release_page_focus();
    practice_paused = false;
    match_settings_open = false;
    settings_draft.clear();
    if (hud) {
        hud->apply_controls(prefs.sensitivity, prefs.show_ball_arrow, prefs.rear_opacity, touch_layout_of(prefs));
    }
    if (auto *offline_match = dynamic_cast<OfflineMatchDriver *>(driver.get())) {
        offline_match->retune_bots(bot_level);
    }
    if (hud) {
        if (const PlayerState *player = sim ? sim->players.find(hud->actor()) : nullptr) {
            hud->set_kick_serial(player->charge.serial);
        }
        hud->clear_input();
        hud->set_active(true);
    }
    if (stadium) {
        stadium->set_active(true);
        if (QWidget *view = stadium->widget()) {
            view->raise();
        }
    }
    if (hud && hud->widget()) {
        hud->widget()->raise();
    }
    camera_policy.reset();
}

void MainController::finish_settings() {
    if (music) {
        music->set_volume(prefs.music);
    }
    if (match_settings_open) {
        resume_practice();
    } else {
        menu();
    }
}

}  // namespace kovrat
