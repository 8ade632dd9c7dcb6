// The settings flow: the settings record the settings screen edits, storing and applying it, the settings page
// (also inside a match, which an offline match waits out paused), the touch-layout page and the updates page.

#include "shell/settings_flow.h"
#include "shell/match_flow.h"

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
//   5. the controller's entries into the flow

namespace kovrat {

namespace {

// Edited values make a round trip: the flow builds a record from the preferences in memory, the
// settings screen edits it, and saving writes it to the settings file, reads the file back into
// the preferences and pushes the result to the running parts. Two pieces of state tie the pages
// together: the draft, which carries unsaved edits over a visit to the touch-layout or updates
// page, and the flag for settings opened inside a match, which decides whether leaving returns to
// the match or to the menu. That flag must be set before the page is built, because both the page
// and the saving step read it. The controller methods at the end forward to this flow.
const QString SETTINGS = QString::fromLatin1(SettingsFile::SETTINGS);

// Turns the touch fields of the preferences into the key and value form that the settings file and
// the preview both take, so the key names stay in TouchLayout alone.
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
    // The slider counts whole steps, not the value itself: 0.7 to 1.3 in steps of 0.05 gives
    // positions 0 to 12. Rounding matters because the floating-point quotient can land just below
    // a whole number, and a plain cast would then lose the last step.
    slider->setRange(0, int(std::lround((maximum - minimum) / step)));
    line->addWidget(slider, 1);
    QLabel *amount = PageKit::label(line, QString(), 18);
    // Reads through the field pointer on each call, so the text follows the layout's current value
    // and not the one at creation.
    auto show = [=] {
        amount->setText(maximum < 2.0 ? QStringLiteral("%1%").arg(std::lround(*field * 100.0))
                                      : QString::number(std::lround(*field)));
    };
    // Set before the signal is connected, so opening the page doesn't write the rounded position
    // back. A scale of 0.92 gives position 4 and still shows 92%; it becomes 0.90 only if the user
    // moves the slider away and back.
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

// Builds the record in the screen's units, which differ from the preferences: sensitivity is
// multiplied by 1000, and volumes and mirror opacity become percentages, so an sfx of 0.8 is shown
// as 80. SettingsValues::to_stored is applied on the way back to the file.
QVariantMap SettingsFlow::values() const {
    QVariantMap record{
        {QStringLiteral("sensitivity"), host.prefs.sensitivity * 1000.0},
        {QStringLiteral("fps"), host.prefs.fps_limit},
        {QStringLiteral("render_scale"), host.prefs.render_scale},
        {QStringLiteral("auto_render"), host.prefs.auto_render},
        {QStringLiteral("bot_level"), host.bot_level},
        {QStringLiteral("sfx"), host.prefs.sfx * 100.0},
        {QStringLiteral("music"), host.prefs.music * 100.0},
        {QStringLiteral("crowd"), host.prefs.crowd * 100.0},
        {QStringLiteral("follow_ball"), host.prefs.follow_ball},
        {QStringLiteral("follow_speed"), host.prefs.follow_speed},
        {QStringLiteral("rear_enabled"), host.prefs.rear_enabled},
        {QStringLiteral("rear_opacity"), host.prefs.rear_opacity * 100.0},
        {QStringLiteral("ball_arrow"), host.prefs.show_ball_arrow},
        {QStringLiteral("connection_mode"), host.connection_mode},
        {QStringLiteral("server_url"), host.server_url},
        {QStringLiteral("camera_view"), host.prefs.camera_view},
        {QStringLiteral("overview_angle"), host.prefs.overview_angle},
        {QStringLiteral("reduce_motion"), host.prefs.reduce_motion},
        {QStringLiteral("share_match_diagnostics"), host.prefs.share_match_diagnostics},
    };
    // Practice tuning and notification choices join the same flat record under their own keys. An
    // insert replaces an existing key, so a name shared with an entry above would override it.
    for (auto it = host.prefs.practice_tuning.cbegin(); it != host.prefs.practice_tuning.cend(); ++it) {
        record.insert(it.key(), it.value());
    }
    for (auto it = host.prefs.notifications.cbegin(); it != host.prefs.notifications.cend(); ++it) {
        record.insert(it.key(), it.value());
    }
    return SettingsValues::repaired(record);
}

// Saves a record and puts it in force. Returns false, after showing a message, when the file could
// not be written; the preferences and the running parts are then left as they were.
bool SettingsFlow::apply(const QVariantMap &given) {
    QVariantMap values = given;
    // The connection always goes to the built-in server; inside a match the one in use stays.
    values.insert(QStringLiteral("connection_mode"), match_open ? host.connection_mode : QStringLiteral("server"));
    values.insert(QStringLiteral("server_url"), match_open ? host.server_url : BuildIdentity::DEFAULT_SERVER_URL);
    // Holds the converted values. A key missing from this map is written below exactly as the
    // screen gave it.
    const QVariantMap stored = SettingsValues::to_stored(values);
    const QVariantMap layout = touch_layout_of(host.prefs);
    const bool saved = host.settings_file.update([&](ConfigDocument &cfg) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            cfg.set_value(SETTINGS, it.key(), stored.contains(it.key()) ? stored.value(it.key()) : it.value());
        }
        // Written after the loop on purpose: the nickname, the revisions and the touch layout in
        // force win over entries of the same name in the given record.
        cfg.set_value(SETTINGS, QStringLiteral("name"), host.prefs.nickname);
        cfg.set_value(SETTINGS, QStringLiteral("practice_tuning_revision"), SettingsValues::PRACTICE_TUNING_REVISION);
        cfg.set_value(SETTINGS, QStringLiteral("online_defaults_revision"), SettingsValues::ONLINE_DEFAULTS_REVISION);
        cfg.set_value(SETTINGS, QStringLiteral("official_endpoint_revision"),
                      SettingsValues::OFFICIAL_ENDPOINT_REVISION);
        for (const QString &key : TouchLayout::value_keys()) {
            cfg.set_value(SETTINGS, key, layout.value(key));
        }
    });
    if (!saved) {
        host.message(QString::fromUtf8(MainController::SETTINGS_NOT_SAVED));
        return false;
    }
    // The file is loaded again so that the preferences come from what was written. This has to
    // precede _apply_running, which reads nothing but the preferences.
    ConfigDocument cfg;
    host.settings_file.load(cfg);
    _read_back(cfg);
    _apply_running();
    // A kind of notice switched off drops its waiting toasts at once.
    host.refresh_notification_visibility();
    return true;
}

// The fields take what the file now holds, repaired as on start-up, never what the screen sent.
void SettingsFlow::_read_back(const ConfigDocument &cfg) {
    // The next read replaces the whole preferences object, so the nickname and the last played
    // mode are set aside here and restored afterwards.
    const QString name = host.prefs.nickname;
    const QString last_mode = host.prefs.last_played_mode;
    host.prefs = SettingsFile::read(host.catalog, cfg, host.journal.entries);
    host.prefs.nickname = name;
    host.prefs.last_played_mode = last_mode;
    // The host keeps its own copy of the bot level, which values() and resume_match() read;
    // without this line both would go on using the old level.
    host.bot_level = host.prefs.bot_level;
}

// Pushes the preferences into whatever exists at the moment. Settings can be saved from the menu
// or during a match, so each part is checked first and skipped when absent. Sensitivity, the ball
// arrow, mirror opacity and the touch layout are not handled here; resume_match() hands them to
// the HUD.
void SettingsFlow::_apply_running() {
    if (host.loop) {
        host.loop->set_max_fps(int(host.prefs.fps_limit));
    }
    if (host.music) {
        host.music->set_volume(host.prefs.music);
    }
    if (host.parts) {
        host.parts->set_volumes(host.prefs.sfx, host.prefs.crowd);
    }
    // Custom tuning reaches the simulation in free practice only; any other match keeps the tuning
    // it already has.
    if (host.free_practice && host.sim) {
        host.sim->practice_tuning = host.prefs.practice_tuning;
    }
    if (host.stadium) {
        host.stadium->set_overview_angle(host.prefs.overview_angle);
        // The view is switched before the camera reset and the button text, since the text asks
        // the stadium which view is now on.
        host.stadium->set_overview(host.prefs.camera_view == QLatin1String("field"));
        host.match_flow->reset_camera();
        if (host.hud) {
            host.hud->update_rear_view(false);
            // The text names the view the player can switch to, not the current one: while the
            // overview is on, it offers the player camera.
            host.hud->set_camera_text(host.stadium->overview() ? QStringLiteral("Oyuncu kamerası") : QStringLiteral("Saha görünümü"));
        }
    }
}

// --- settings pages ---

void SettingsFlow::settings_page() {
    auto *page = new SettingsScreen;
    // A draft exists when the player comes back from the touch-layout or updates page, and its
    // unsaved edits are shown again. The baseline still takes the values in force, so those edits
    // continue to differ from it.
    page->configure(draft_values.isEmpty() ? values() : draft_values);
    page->baseline = values();
    if (match_open) {
        // The first argument is true for an online match, the second for free practice.
        page->in_match(!host.offline, host.free_practice);
    }
    host.router.show(Screen::SETTINGS, page, page->note, [page] { page->request_back(); });
    page->raise();
    // In guided training the page runs a walkthrough; its end closes the settings and moves the
    // tutorial on to step 4. The match is resumed first, so the HUD is active again when the
    // tutorial advances.
    if (match_open && host.guided_training) {
        QObject::connect(page, &SettingsScreen::walkthrough_finished, &host, [this] {
            resume_match();
            if (host.hud) {
                host.hud->advance_tutorial(4);
            }
        });
        page->begin_walkthrough();
    }
    // Changes the sound being heard but not the preference, so finish() can restore the stored
    // volume if the player leaves without saving. A slider at 40 gives a volume of 0.4.
    QObject::connect(page, &SettingsScreen::music_preview_requested, &host, [this](double percent) {
        if (host.music) {
            host.music->set_volume(percent / 100.0);
        }
    });
    QObject::connect(page, &SettingsScreen::crowd_preview_requested, &host, [this](double percent) {
        if (host.playing && host.parts) {
            host.parts->set_crowd_preview(percent / 100.0);
        }
    });
    // Tied to the page's destruction and not to a button, so the crowd preview ends however the
    // page goes away, including a move to the touch-layout page. The value -1 lies outside the 0
    // to 1 range of real levels.
    QObject::connect(page, &QObject::destroyed, &host, [this] {
        if (host.parts) {
            host.parts->set_crowd_preview(-1.0);
        }
    });
    QObject::connect(page, &SettingsScreen::back_requested, &host, [this] { finish(); });
    QObject::connect(page, &SettingsScreen::save_requested, &host, [this](const QVariantMap &values) {
        // When saving fails, the page stays open with the edits still in it. On success finish()
        // runs last, so it sets the music from the newly stored preference.
        if (apply(values)) {
            host.parts->play_cue(QStringLiteral("click"));
            finish();
        }
    });
    // The edits are put aside before the other page replaces this one; settings_page() picks them
    // up on the way back.
    QObject::connect(page, &SettingsScreen::controls_requested, &host, [this](const QVariantMap &values) {
        draft_values = values;
        touch_settings_page();
    });
    QObject::connect(page, &SettingsScreen::updates_requested, &host, [this](const QVariantMap &values) {
        draft_values = values;
        updates_page(true);
    });
}

// Stores the touch layout and takes it into the preferences; false with the status text when the file could not
// be written.
bool SettingsFlow::_save_touch_layout(const TouchLayout &layout) {
    // Taken before the update starts, so the values used to fill missing keys are those in force
    // before this save.
    const QVariantMap in_force = values();
    const QVariantMap chosen = layout.values();
    const bool saved = host.settings_file.update([&](ConfigDocument &cfg) {
        // Keys the file lacks are written with the values in force, so the first save of a new device keeps
        // them; keys it holds stay as they are (the settings page's unsaved edits are not stored here).
        for (auto it = in_force.cbegin(); it != in_force.cend(); ++it) {
            if (!cfg.has_value(SETTINGS, it.key())) {
                cfg.set_value(SETTINGS, it.key(), SettingsValues::to_stored(it.key(), it.value()));
            }
        }
        for (const QString &key : TouchLayout::value_keys()) {
            cfg.set_value(SETTINGS, key, chosen.value(key));
        }
    });
    if (!saved) {
        host.message(QString::fromUtf8(MainController::LAYOUT_NOT_SAVED));
        return false;
    }
    // The preferences change only after the file was written, so a failed save leaves memory and
    // file in agreement.
    host.prefs.stick_right = layout.right_handed_stick;
    host.prefs.stick_scale = layout.stick_scale;
    host.prefs.shot_scale = layout.shot_scale;
    host.prefs.touch_horizontal = layout.horizontal;
    host.prefs.touch_vertical = layout.vertical;
    return true;
}

// The controls edit the preview's own copy of the layout. Nothing reaches the preferences or the
// file until the save button is pressed; going back drops the changes. Both ways out lead to
// settings_page(), which restores the draft of the other settings.
void SettingsFlow::touch_settings_page() {
    PageKit::Frame frame = host.router.show_frame(
        Screen::TOUCH_SETTINGS, QStringLiteral("Dokunmatik kontroller"),
        QStringLiteral("Önizlemedeki joystick'i sürükleyebilirsin. Kaydettiğinde maçlarda bu düzen kullanılır."));
    host.router.set_back([this] { settings_page(); });
    frame.root->raise();
    QHBoxLayout *line = PageKit::row(frame.page);
    auto *options = new QVBoxLayout;
    line->addLayout(options);
    auto *preview = new TouchPreview;
    preview->setObjectName(QStringLiteral("TouchPreview"));
    preview->setMinimumSize(320, 180);
    preview->layout.load_values(touch_layout_of(host.prefs));
    line->addWidget(preview, 1);

    PageKit::label(options, QStringLiteral("JOYSTICK KONUMU"), 22, QColor(0xe4, 0xc7, 0x7e));
    auto *side = new QComboBox;
    side->setObjectName(QStringLiteral("JoystickSide"));
    side->addItems({QStringLiteral("Sol • şut ve kamera sağda"), QStringLiteral("Sağ • şut ve kamera solda")});
    side->setCurrentIndex(preview->layout.right_handed_stick ? 1 : 0);
    MenuStyle::choice(side);
    side->setMinimumHeight(48);
    options->addWidget(side);
    // Index 1 is the right-hand stick. A drag in progress is ended and the stick centred, because
    // its offset belonged to the old side.
    QObject::connect(side, &QComboBox::currentIndexChanged, preview, [preview](int index) {
        preview->layout.right_handed_stick = index == 1;
        preview->dragging = false;
        preview->movement = QPointF();
        preview->update();
    });
    // The sliders keep pointers to fields of this object, so the layout must be changed in place
    // and the preview must live as long as they do.
    TouchLayout &layout = preview->layout;
    QSlider *sliders[] = {
        touch_slider(options, QStringLiteral("Joystick boyutu"), "stick_scale", 0.7, 1.3, 0.05, &layout.stick_scale, preview),
        touch_slider(options, QStringLiteral("Pas / şut boyutu"), "shot_scale", 0.7, 1.3, 0.05, &layout.shot_scale, preview),
        touch_slider(options, QStringLiteral("Yan kenarlardan uzaklık"), "horizontal", 0.0, 90.0, 5.0, &layout.horizontal, preview),
        touch_slider(options, QStringLiteral("Alt kenardan uzaklık"), "vertical", 0.0, 80.0, 5.0, &layout.vertical, preview),
    };
    host.kit.button(options, QStringLiteral("Varsayılan düzen"), [preview, side, sliders] {
        // Assigning over the existing object keeps the sliders' field pointers valid. The controls
        // are moved afterwards, and their handlers write the same defaults again: position 6 gives
        // 0.7 + 6 × 0.05 = 1.0.
        preview->layout = TouchLayout();
        side->setCurrentIndex(0);
        const int defaults[] = {6, 6, 0, 0};  // scale 1.0 in 0.05 steps from 0.7; distances 0
        for (int i = 0; i < 4; ++i) {
            sliders[i]->setValue(defaults[i]);
        }
        // Repeated here because Qt sends no change signal when the side is already index 0, so the
        // handler above may not have run.
        preview->dragging = false;
        preview->movement = QPointF();
        preview->update();
    })->setObjectName(QStringLiteral("DefaultTouchLayout"));
    host.kit.button(frame.footer, QStringLiteral("‹ Geri"), [this] { settings_page(); })
        ->setObjectName(QStringLiteral("TouchBack"));
    host.kit.button(frame.footer, QStringLiteral("Düzeni kaydet"), [this, preview] {
        // A failed save keeps this page open, so the arrangement is not lost and can be saved
        // again.
        if (_save_touch_layout(preview->layout)) settings_page();
    })->setObjectName(QStringLiteral("SaveTouchLayout"));
}

// --- updates page ---

void SettingsFlow::updates_page(bool from_settings) {
    // Remembered for leave_updates(), which may be called from the page's button or from the
    // router's back action.
    updates_from_settings = from_settings;
    const QString version = QString::fromLatin1(BuildIdentity::BUILD_VERSION);
    PageKit::Frame frame =
        host.router.show_frame(Screen::UPDATES, QStringLiteral("Güncellemeler"), QStringLiteral("Kovrat · ") + version);
    host.router.set_back([this] { leave_updates(); });
    auto *page = new UpdatesPage(host.kit, frame, version,
                                 QStringLiteral("r%1 · %2").arg(ContentCatalog::revision()).arg(ContentCatalog::last_result));
    QObject::connect(page, &UpdatesPage::check_requested, &host, [this] {
        // A check asked for by button passes true and does not depend on release_checks_allowed(),
        // unlike the automatic one at the end of this method.
        if (host.release_check) {
            host.release_check->check_now(true);
        }
    });
    QObject::connect(page, &UpdatesPage::download_requested, &host, [this] { open_update_download(); });
    QObject::connect(page, &UpdatesPage::back_requested, &host, [this] { leave_updates(); });
    // Shows the state already known before a new check begins, so the page isn't blank while
    // waiting. It must follow the page's creation, since refresh_updates() looks the page up
    // through the router.
    refresh_updates();
    if (host.release_check && MainController::release_checks_allowed()) {
        host.release_check->check_now();
    }
}

// Returning to the settings also brings back the draft stored when the updates page was opened
// from there.
void SettingsFlow::leave_updates() {
    if (updates_from_settings) {
        settings_page();
    } else {
        host.menu();
    }
}

// Brings the visible page in line with the release state. Only the menu and the updates page show
// it; on any other screen, during exit or without a release checker the call does nothing, so it
// can be made at any time.
void SettingsFlow::refresh_updates() {
    if (host.exiting || !host.router.page() || !host.release_check) {
        return;
    }
    if (host.router.screen() == Screen::MENU) {
        if (auto *home = host.router.page_as<MainMenu>()) {
            home->show_release(*host.release_check);
        }
        return;
    }
    if (host.router.screen() != Screen::UPDATES) {
        return;
    }
    if (auto *page = host.router.page_as<UpdatesPage>()) {
        page->show_release(*host.release_check);
    }
}

void SettingsFlow::open_update_download() {
    if (!host.release_check) {
        return;
    }
    // The download opens only when a newer release is offered or demanded; in any other state the
    // request is ignored.
    const ReleaseCheck::State state = host.release_check->state();
    if (state != ReleaseCheck::State::AVAILABLE && state != ReleaseCheck::State::REQUIRED) {
        return;
    }
    if (!host.launch_update_url(BuildIdentity::UPDATE_DOWNLOAD_URL)) {
        // If no browser could be started, the message gives just the host name of the home
        // address, which is short enough to type by hand.
        host.message(QStringLiteral("Tarayıcı açılamadı. ") + QUrl(BuildIdentity::HOME_SERVER_URL).host() +
                QStringLiteral(" adresinden güncel sürümü indirebilirsin."));
    }
}

// --- settings inside a match ---

void SettingsFlow::open_in_match() {
    // A second call while the settings are open is ignored; it would otherwise discard the draft
    // and build the page again.
    if (!host.playing || match_open || !host.hud) {
        return;
    }
    match_open = true;
    // Only an offline match can wait. An online one goes on behind the page, which is also why the
    // stadium stays active for it below.
    host.practice_paused = host.offline;
    host.hud->clear_input();
    if (host.offline && host.sim) {
        // No shot may fire on return: the held button, a buffered press and the press serial are settled now.
        if (PlayerState *player = host.sim->players.find(host.hud->actor())) {
            player->input.reset();
            player->press_pending = false;
            player->press_until = -1;
            player->charge.was_down = false;
            // The HUD takes over the simulation's current press count, so the two agree and an
            // earlier press isn't taken for a new one.
            host.hud->set_kick_serial(player->charge.serial);
        }
    }
    host.hud->update_rear_view(false);
    host.hud->set_active(false);
    if (host.stadium) {
        host.stadium->set_active(!host.offline);
    }
    // Opening from a match starts from the values in force, not from edits left by an earlier
    // visit.
    draft_values.clear();
    settings_page();
}

// Closes the page and hands control back to the match. Does nothing unless settings were opened
// inside a match that is still being played.
void SettingsFlow::resume_match() {
    if (!match_open || !host.playing) {
        return;
    }
    host.router.drop();
    host.router.cover_with_match();
    host._release_page_focus();
    host.practice_paused = false;
    match_open = false;
    draft_values.clear();
    if (host.hud) {
        // The HUD receives the control preferences here, on return, whether or not anything was
        // saved.
        host.hud->apply_controls(host.prefs.sensitivity, host.prefs.show_ball_arrow, host.prefs.rear_opacity, touch_layout_of(host.prefs));
    }
    // The cast gives null for a driver of any other kind, so the bots are retuned in offline
    // matches only.
    if (auto *offline_match = dynamic_cast<OfflineMatchDriver *>(host.driver.get())) {
        offline_match->retune_bots(host.bot_level);
    }
    if (host.hud) {
        // The press count is matched again before input is cleared and switched on, because an
        // online match kept running meanwhile and its count may have moved.
        if (const PlayerState *player = host.sim ? host.sim->players.find(host.hud->actor()) : nullptr) {
            host.hud->set_kick_serial(player->charge.serial);
        }
        host.hud->clear_input();
        host.hud->set_active(true);
    }
    if (host.stadium) {
        host.stadium->set_active(true);
        if (QWidget *view = host.stadium->widget()) {
            // The stadium view is raised first and the HUD after it; in the opposite order the
            // view would cover the HUD.
            view->raise();
        }
    }
    if (host.hud && host.hud->widget()) {
        host.hud->widget()->raise();
    }
    host.match_flow->reset_camera();
}

// The common way out, after saving as well as after going back. Setting the music again undoes a
// preview that was not saved; after a save it simply applies the new volume.
void SettingsFlow::finish() {
    if (host.music) {
        host.music->set_volume(host.prefs.music);
    }
    if (match_open) {
        resume_match();
    } else {
        host.menu();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The controller's entries into the flow

QVariantMap MainController::settings_values() const { return settings_flow->values(); }
bool MainController::apply_settings(const QVariantMap &values) { return settings_flow->apply(values); }
void MainController::settings_page() { settings_flow->settings_page(); }
void MainController::touch_settings_page() { settings_flow->touch_settings_page(); }
void MainController::open_match_settings() { settings_flow->open_in_match(); }
// Despite its name this resumes whichever match the settings were opened in, online ones included.
void MainController::resume_practice() { settings_flow->resume_match(); }
void MainController::finish_settings() { settings_flow->finish(); }
// Passing false makes leaving the page lead to the menu; the settings page opens it with true.
void MainController::updates_page() { settings_flow->updates_page(false); }
void MainController::leave_updates() { settings_flow->leave_updates(); }
void MainController::refresh_updates() { settings_flow->refresh_updates(); }
void MainController::open_update_download() { settings_flow->open_update_download(); }

}  // namespace kovrat
