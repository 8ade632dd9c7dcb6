#pragma once

#include "menu/boot_scene_loader.h"
#include "services/release_check.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kovrat {

class ContentUpdate;
class InternetGuard;
class MarketUpdate;
class RemoteMarket;

// The first screen: waits for the connectivity decision, on the phone runs the release gate and the content
// and market downloads (elsewhere it installs their cached copies), offers an optional update, loads the main
// scene in the background with a progress bar, hands over to it and then warms the stadium up behind it.
//
// Offline play stays reachable: a boot that finds no network, or whose release check cannot verify the
// version, goes on to the menu with online play withheld (HandOver::online_allowed false); only a required
// update blocks the game. The screen never downloads a package: the download offer opens the release page.
class BootLoading : public QWidget {
    Q_OBJECT

public:
    static constexpr double MINIMUM_SECONDS = 0.0;
    static constexpr int FRAME_MS = 16;

    // Installs the cached or downloaded market catalogue into `market` (which must outlive it).
    explicit BootLoading(RemoteMarket &market, BootSceneLoader *loader, QWidget *parent = nullptr);
    ~BootLoading() override;

    // The screen enters the application: reads the settings, starts the guard and, on the next idle moment,
    // the loading.
    void begin();
    // One frame of the per-frame update (a timer drives it; tests may call it).
    void advance(double seconds);

    void start_loading();
    void download_update();

    // Gates the release check, the downloads and the optional offer.
    virtual bool version_gate_enabled() const;
    // Seams a subclass may override: the children it creates, the guard's origin, the saved match hint, the
    // headless test and the browser.
    virtual ReleaseCheck *create_release_check();
    virtual ContentUpdate *create_content_update();
    virtual MarketUpdate *create_market_update();
    virtual QString guard_origin() const;
    virtual QString saved_match_url() const;
    virtual bool headless() const;
    virtual bool open_url(const QUrl &url);

    // State, for the shell and the tests.
    QString status() const;
    bool fast_match_return() const { return fast_road; }
    bool version_cleared() const { return cleared; }
    bool content_checked() const { return checked_content; }
    bool offline_road() const { return offline; }
    bool waiting_for_internet() const { return waiting; }
    bool requested() const { return load_requested; }
    bool opening() const { return hand_over_running; }
    bool handed_over() const { return done; }
    int progress() const;
    bool progress_busy() const;
    InternetGuard *internet() const { return guard; }
    ReleaseCheck *release_check() const { return check; }
    QPushButton *button(const QString &name) const;
    // The market the boot fills (the creator of a market update hands it on).
    RemoteMarket &remote_market() const { return _remote_market; }

public slots:
    // Application notifications from the platform.
    void on_paused();
    void on_resumed();
    void on_focus_lost();

private:
    QPushButton *_update_action(const QString &caption, const QString &name, void (BootLoading::*action)());
    void _release_gate();
    void _after_release();
    void _show_version_decision(ReleaseCheck::State state);
    void _check_content_offers();
    void _content_step_done();
    void _apply_pending_content();
    bool _show_optional_app_update();
    void _request_scene();
    void _loading_failed();
    void _open_game();
    void _mark_first_paint(QWidget *scene);
    void _start_warmup();
    void _finish_hand_over();
    void _continue_offline();
    void _dismiss_offer();
    void _set_status(const QString &text);
    void _set_busy(bool busy);

    BootSceneLoader *loader;
    InternetGuard *guard = nullptr;
    QPointer<ReleaseCheck> check;
    QPointer<ContentUpdate> content;
    QPointer<MarketUpdate> market;
    QPointer<QObject> warmup;
    QLabel *status_line;
    QProgressBar *bar;
    QPushButton *continue_button;
    QPushButton *download_button;
    QPushButton *retry_button;
    QPushButton *offline_button;
    QTimer *frame_timer;
    QElapsedTimer began;
    QElapsedTimer frame_clock;

    bool fast_road = false;
    bool reduce_motion = false;
    bool cleared = false;
    bool checked_content = false;
    bool offer_dismissed = false;
    bool checking_release = false;
    bool waiting = false;
    bool offline = false;
    bool load_requested = false;
    bool hand_over_running = false;
    bool loaded = false;
    bool done = false;
    bool warm_done = false;
    bool warm_rendered = false;
    bool fade_done = false;
    double elapsed = 0.0;
    RemoteMarket &_remote_market;
};

}  // namespace kovrat
