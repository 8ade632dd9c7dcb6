/*
 * Drives the start of the program as a chain of steps that return to the event loop while they
 * wait. `start_loading` is the one way in, for the first start, the guard's decision and the
 * buttons; its flags decide which step is still due, so a retry resumes where the boot stopped.
 * From there control passes through `_release_gate`, `_after_release` and `_request_scene` to
 * `advance`, which polls the loader until `_open_game` can build the menu. The screen removes
 * itself once both the warm-up and the fade have ended, in either order.
 */
#include "menu/boot_loading.h"

#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/content_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/records/profile_store.h"
#include "core/sim/game_config.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/ui_motion.h"
#include "platform/phone_os.h"
#include "services/content_update.h"
#include "services/internet_guard.h"
#include "services/market_update.h"
#include "core/base/build_identity.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// Sections:
//   1. construction and the small queries the tests and shell read
//   2. status and progress: status text, busy state and the start of loading
//   3. release gate: the version decision, offline continuation and optional app updates
//   4. content offers: checking, applying and dismissing content and market updates
//   5. scene loading: requesting the scene, advancing, failure and opening the game
//   6. hand-over: first paint, warm-up and the end of boot
//   7. application state: pause, resume and focus loss

namespace kovrat {
namespace {

constexpr int COLUMN_WIDTH = 720;
constexpr int BUTTON_HEIGHT = 52;
// The fade begins this long after the warm-up was started and then takes FADE_MS, so with motion
// on the screen stays for at least about half a second over the built menu.
constexpr int FADE_DELAY_MS = 300;
constexpr int FADE_MS = 200;

// One "KOVRAT boot stage=… ms=…" line per step of the boot, in milliseconds of the application's clock (from
// process start), so that a slow start shows where its time went.
void mark(const char *stage) {
    Log::event(QStringLiteral("boot"), {{QStringLiteral("stage"), QString::fromLatin1(stage)},
                                        {QStringLiteral("ms"), MonotonicClock::msec()}});
}

// Decimal megabytes with one digit: 52428800 bytes read "52.4". A release without a size reads
// "0.0".
QString megabytes(const QVariantMap &release) {
    return QString::number(release.value(QStringLiteral("bytes")).toDouble() / 1000000.0, 'f', 1);
}

// Watches one widget for its first paint and marks the stage right after that paint has gone out.
class FirstPaintWatch : public QObject {
public:
    // Owned by the watched widget, so a scene that is destroyed unpainted takes its watch along.
    explicit FirstPaintWatch(QObject *watched) : QObject(watched) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The filter runs before the widget has painted, so the stage can't be marked here yet.
        // `seen` keeps a second paint from posting the call again.
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            watched->removeEventFilter(this);
            // A posted call, not a zero timer: it runs as soon as the paint has returned, before any timer that
            // fell due meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    mark("menu_painted");
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // False lets the event through; true would swallow the paint.
        return false;
    }

private:
    bool seen = false;
};

}  // namespace

BootLoading::BootLoading(RemoteMarket &market, BootSceneLoader *loader, QWidget *parent)
    : QWidget(parent), loader(loader), frame_timer(new QTimer(this)), _remote_market(market) {
    setObjectName(QStringLiteral("BootLoading"));
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(0xf4, 0xf1, 0xea));
    light.setColor(QPalette::WindowText, QColor(0x1d, 0x24, 0x2c));
    setPalette(light);

    auto *outer = new QVBoxLayout(this);
    auto *column = new QWidget(this);
    column->setFixedWidth(COLUMN_WIDTH);
    auto *layout = new QVBoxLayout(column);
    AppStyle::brand(column, COLUMN_WIDTH);
    auto *title = new QLabel(QStringLiteral("KOVRAT"), column);
    title->setAlignment(Qt::AlignCenter);
    QFont title_font = title->font();
    title_font.setPointSize(40);
    title_font.setBold(true);
    title->setFont(title_font);
    status_line = new QLabel(QStringLiteral("Oyun paketleri yükleniyor…"), column);
    status_line->setTextFormat(Qt::PlainText);
    status_line->setWordWrap(true);
    status_line->setAlignment(Qt::AlignCenter);
    bar = new QProgressBar(column);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFixedHeight(6);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    continue_button = _update_action(QStringLiteral("Devam Et"), QStringLiteral("ContinueWithoutAppUpdate"),
                                     &BootLoading::_dismiss_offer);
    download_button = _update_action(QStringLiteral("Yeni Sürümü İndir"), QStringLiteral("DownloadBootUpdate"),
                                     &BootLoading::download_update);
    retry_button = _update_action(QStringLiteral("Yeniden Dene"), QStringLiteral("RetryBootUpdate"),
                                  &BootLoading::start_loading);
    offline_button = _update_action(QStringLiteral("Çevrimdışı Oyna"), QStringLiteral("ContinueOffline"),
                                    &BootLoading::_continue_offline);
    for (QPushButton *action : {continue_button, download_button, retry_button, offline_button}) {
        actions->addWidget(action);
    }
    actions->addStretch();
    layout->addWidget(title);
    layout->addWidget(status_line);
    layout->addWidget(bar);
    layout->addLayout(actions);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();

    frame_timer->setInterval(FRAME_MS);
    connect(frame_timer, &QTimer::timeout, this, [this] {
        // The measured time since the last tick, not FRAME_MS, because a busy event loop delivers
        // the ticks late.
        const double seconds = frame_clock.isValid() ? frame_clock.restart() / 1000.0 : 0.0;
        advance(seconds);
    });
}

BootLoading::~BootLoading() = default;

QPushButton *BootLoading::_update_action(const QString &caption, const QString &name, void (BootLoading::*action)()) {
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setFixedHeight(BUTTON_HEIGHT);
    BoutiqueStyle::apply(button, name == QLatin1String("DownloadBootUpdate"));
    // Hidden explicitly, so showing the screen doesn't reveal it. The handlers test `isHidden`,
    // which reports just this own state, to tell whether their action is on offer; `isVisible`
    // would also depend on the screen being shown.
    button->setVisible(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

QPushButton *BootLoading::button(const QString &name) const {
    return findChild<QPushButton *>(name);
}

bool BootLoading::version_gate_enabled() const {
    return PhoneOs::android();
}

ReleaseCheck *BootLoading::create_release_check() {
    return new ReleaseCheck(this);
}

ContentUpdate *BootLoading::create_content_update() {
    return new ContentUpdate(this);
}

MarketUpdate *BootLoading::create_market_update() {
    return new MarketUpdate(_remote_market, this);
}

QString BootLoading::guard_origin() const {
    return BuildIdentity::DEFAULT_SERVER_URL;
}

QString BootLoading::saved_match_url() const {
    // The server match hint: {"actor", "url", "room", "epoch", "result_id"} under "target" of "match_recovery".
    ConfigDocument settings;
    ProfileStore::load_cfg(settings, DataFolder::file(QStringLiteral("settings.cfg")));
    const QVariant target = settings.value(QStringLiteral("match_recovery"), QStringLiteral("target"));
    const QVariant url = target.toMap().value(QStringLiteral("url"));
    // Both types are checked because the settings file may hold anything under this key. Whatever
    // doesn't fit gives an empty string, which `begin` takes as no match to return to.
    return target.typeId() == QMetaType::QVariantMap && url.typeId() == QMetaType::QString ? url.toString() : QString();
}

bool BootLoading::headless() const {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool BootLoading::open_url(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

QString BootLoading::status() const {
    return status_line->text();
}

int BootLoading::progress() const {
    return bar->value();
}

bool BootLoading::progress_busy() const {
    return bar->maximum() == 0;
}

// --- status and progress ---

void BootLoading::_set_status(const QString &text) {
    status_line->setText(text);
}

void BootLoading::_set_busy(bool busy) {
    // A range of 0 to 0 is how QProgressBar shows a moving bar without a value; `progress_busy`
    // reads the same state back from the maximum.
    bar->setRange(0, busy ? 0 : 100);
}

void BootLoading::begin() {
    mark("boot_screen");
    ConfigDocument settings;
    ProfileStore::load_cfg(settings, DataFolder::file(QStringLiteral("settings.cfg")));
    const QVariant motion = settings.value(QStringLiteral("settings"), QStringLiteral("reduce_motion"), false);
    UiMotion::configure(motion);
    reduce_motion = UiMotion::reduced;
    const QVariantMap defaults = BuildIdentity::online_defaults();
    // The short road needs the gated platform, the server mode and a saved match on the very
    // address this build uses. It then takes cached content, makes no optional offer and skips the
    // warm-up and the fade. It doesn't skip the release gate.
    fast_road = version_gate_enabled() && defaults.value(QStringLiteral("mode")) == QLatin1String("server") &&
                !saved_match_url().isEmpty() && saved_match_url() == defaults.value(QStringLiteral("address")).toString();
    began.start();

    guard = new InternetGuard(this);
    // Either decision ends the wait: online goes on as usual, offline goes on to offline play.
    const auto decided = [this] {
        // A decision that arrives while nobody waits is ignored here, since `start_loading` asks
        // the guard itself when it runs. `waiting` is cleared first, so later changes of the
        // connection don't start the loading again.
        if (!waiting) return;
        waiting = false;
        QTimer::singleShot(0, this, &BootLoading::start_loading);
    };
    connect(guard, &InternetGuard::restored, this, decided);
    connect(guard, &InternetGuard::lost, this, decided);
    // Started after both connections are made, so a decision reported during the call would still
    // reach them.
    guard->start(guard_origin());
    QTimer::singleShot(0, this, &BootLoading::start_loading);
}

void BootLoading::start_loading() {
    // Makes repeated calls harmless: a click or a guard signal during a check, a load or the
    // hand-over does nothing. Before `begin` there is no guard, and the call returns as well.
    if (load_requested || hand_over_running || checking_release || done || !guard) return;
    if (!guard->online()) {
        // Not online has two meanings. While the guard has no answer yet, the boot waits for its
        // signal; once the answer is known, it goes on offline.
        if (!guard->known()) {
            waiting = true;
            return;
        }
        // Nothing in this class sets this back to false, so a connection that returns later
        // doesn't bring online play back within this boot.
        offline = true;
    }
    retry_button->hide();
    offline_button->hide();
    if (version_gate_enabled() && !cleared && !offline) {
        _release_gate();
        return;
    }
    _after_release();
}

// --- release gate ---

void BootLoading::_release_gate() {
    // The check is kept for the retries and for the later optional offer, which reads its state
    // and release again.
    if (!check) {
        check = create_release_check();
        check->setParent(this);
    }
    // Must stay true until the decision is shown; it is what makes `start_loading` refuse a second
    // entry meanwhile.
    checking_release = true;
    download_button->hide();
    _set_status(QStringLiteral("Oyun sürümü kontrol ediliyor…"));
    _set_busy(true);
    check->check_now(true);
    // The check can end within `check_now`. Its signal would then have come before the connection
    // below exists, so the result is taken directly.
    if (!check->busy()) {
        checking_release = false;
        _show_version_decision(check->state());
        if (cleared) _after_release();
        return;
    }
    // The lambda has to end its own connection, but the handle exists only after `connect` has
    // returned. It therefore lives on the heap, where the lambda reads it later and frees it.
    // Without the disconnect each retry would add another listener.
    auto *wait = new QMetaObject::Connection;
    *wait = connect(check, &ReleaseCheck::changed, this, [this, wait] {
        // The signal also counts for changes during the check; only one that finds it idle carries
        // the decision.
        if (check->busy()) return;
        disconnect(*wait);
        delete wait;
        checking_release = false;
        _show_version_decision(check->state());
        if (cleared) _after_release();
    });
}

void BootLoading::_show_version_decision(ReleaseCheck::State state) {
    _set_busy(false);
    cleared = false;
    continue_button->hide();
    download_button->hide();
    offline_button->hide();
    const QVariantMap release = check ? check->release() : QVariantMap();
    // A required update offers download and retry but no offline button, which is what holds the
    // game back. `cleared` stays false, so a retry runs the check again.
    if (state == ReleaseCheck::State::REQUIRED) {
        _set_status(QStringLiteral("Zorunlu güncelleme · %1\nOyuna girmek için yeni sürümü indirip kur. (%2 MB)")
                        .arg(release.value(QStringLiteral("version")).toString(), megabytes(release)));
        download_button->show();
        retry_button->show();
    } else if (state == ReleaseCheck::State::CURRENT || state == ReleaseCheck::State::AVAILABLE) {
        // An available update clears the gate too; it is offered later by
        // `_show_optional_app_update`, after the content step.
        cleared = true;
    } else {
        _set_status(QStringLiteral("Sürüm uyumluluğu doğrulanamadı. Bağlantını kontrol edip yeniden dene."));
        retry_button->show();
        offline_button->show();
    }
}

void BootLoading::_continue_offline() {
    if (offline_button->isHidden()) return;
    // With this set `start_loading` goes past the gate although `cleared` is still false.
    offline = true;
    offline_button->hide();
    start_loading();
}

void BootLoading::_after_release() {
    // Passed twice on a first boot: the first pass starts the content step, whose end calls this
    // again with `checked_content` true. A retry after a failed scene load finds it true already
    // and goes straight to the scene.
    if (!checked_content) {
        checking_release = true;
        _check_content_offers();
        return;
    }
    if (_show_optional_app_update()) return;
    _request_scene();
}

// --- content offers ---

void BootLoading::_check_content_offers() {
    content = create_content_update();
    market = create_market_update();
    content->setParent(this);
    market->setParent(this);
    if (version_gate_enabled() && !fast_road && !offline) {
        _set_status(QStringLiteral("Yeni görünümler ve market kontrol ediliyor…"));
        _set_busy(true);
        const auto both_ended = [this] {
            // Connected to both services, so the one that finishes last carries the boot on.
            // `checked_content` keeps a further signal from doing it twice.
            if (checked_content || !content || !market || !content->complete() || !market->complete()) return;
            checked_content = true;
            _content_step_done();
        };
        connect(content, &ContentUpdate::finished, this, both_ended);
        connect(market, &MarketUpdate::finished, this, both_ended);
        content->start(true);
        market->start(true);
        return;
    }
    content->load_cached();
    _remote_market.load_cached();
    checked_content = true;
    _content_step_done();
}

void BootLoading::_content_step_done() {
    // Installed before the boot moves on, because `_request_scene` reads the catalogue revision
    // for its status line and the scene is loaded after that.
    _apply_pending_content();
    checking_release = false;
    _after_release();
}

void BootLoading::_apply_pending_content() {
    if (content && !content->pending_body().isEmpty()) {
        content->activate(content->pending_body());
        // Cleared only after the activation, which still reads the pending body.
        content->clear_pending();
    }
    if (market && !market->pending_envelope().isEmpty()) market->install_pending();
}

bool BootLoading::_show_optional_app_update() {
    // An offline boot or a dismissed offer goes on without asking. Returning true stops the chain
    // until a button is pressed.
    if (!version_gate_enabled() || fast_road || offline || offer_dismissed || !check ||
        check->state() != ReleaseCheck::State::AVAILABLE) {
        return false;
    }
    _set_busy(false);
    _set_status(QStringLiteral("Yeni uygulama sürümü hazır.\nSürüm %1 · %2 MB")
                    .arg(check->release().value(QStringLiteral("version")).toString(), megabytes(check->release())));
    download_button->show();
    continue_button->show();
    return true;
}

void BootLoading::_dismiss_offer() {
    if (continue_button->isHidden()) return;
    // `start_loading` then runs through the steps already done: `cleared` skips the gate,
    // `checked_content` the downloads and this flag the offer, which leaves the scene request.
    offer_dismissed = true;
    start_loading();
}

void BootLoading::download_update() {
    if (download_button->isHidden() || !check || !check->release().value(QStringLiteral("available")).toBool()) return;
    // Opening the page changes nothing in the boot: the buttons stay, so the player can come back
    // and press again, also after a failure.
    if (!open_url(QUrl(BuildIdentity::UPDATE_DOWNLOAD_URL))) {
        _set_status(QStringLiteral("İndirme bağlantısı açılamadı. Yeniden dene."));
    }
}

// --- scene loading ---

void BootLoading::_request_scene() {
    download_button->hide();
    continue_button->hide();
    _set_busy(false);
    // Left over from an attempt whose menu could not be built. One that has been given another
    // parent is no longer this screen's to delete. The QPointer turns null by itself.
    if (warmup && warmup->parent() == this) delete warmup.data();
    elapsed = 0.0;
    loaded = false;
    hand_over_running = false;
    retry_button->hide();
    const qint64 revision = ContentCatalog::revision();
    _set_status(revision != 0 ? QStringLiteral("İçerik r%1 hazır · Oyun paketleri yükleniyor…").arg(revision)
                              : QStringLiteral("Oyun paketleri yükleniyor…"));
    bar->setValue(0);
    mark("scene_request");
    // Set before the request, because `_loading_failed` clears it again to let a retry through.
    load_requested = true;
    if (!loader || !loader->request()) {
        _loading_failed();
        return;
    }
    frame_clock.start();
    frame_timer->start();
}

void BootLoading::advance(double seconds) {
    if (!load_requested || hand_over_running) return;
    elapsed += seconds;
    // Once loaded, the loader isn't polled again, even if later frames still have to wait for
    // MINIMUM_SECONDS.
    if (!loaded) {
        double fraction = 0.0;
        const BootSceneLoader::LoadStatus state = loader->poll(fraction);
        if (state == BootSceneLoader::LoadStatus::FAILED) {
            _loading_failed();
            return;
        }
        // Clamped first, so a fraction outside 0 to 1 can't leave the bar's range: 0.426 shows 43
        // and 1.2 shows 100.
        bar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0)));
        if (state != BootSceneLoader::LoadStatus::LOADED) return;
        loaded = true;
        mark("scene_loaded");
        bar->setValue(100);
        _set_status(QStringLiteral("Paketler hazır · Ana menü hazırlanıyor…"));
    }
    // With a minimum of 0.0 the hand-over follows in the same frame that finds the scene loaded.
    // The flag is set before the timer, so a further `advance` can't queue a second opening.
    if (fast_road || elapsed >= MINIMUM_SECONDS) {
        hand_over_running = true;
        frame_timer->stop();
        QTimer::singleShot(0, this, &BootLoading::_open_game);
    }
}

void BootLoading::_loading_failed() {
    // Without this `start_loading` would take the load as still running and the retry button would
    // do nothing.
    load_requested = false;
    frame_timer->stop();
    _set_status(QStringLiteral("Oyun paketleri yüklenemedi. Yeniden deneyin."));
    retry_button->show();
}

void BootLoading::_open_game() {
    // A connection lost after loading no longer holds the game: it opens for offline play.
    if (!guard->online()) offline = true;
    _set_status(QStringLiteral("Paketler hazır · Arayüz hazırlanıyor…"));
    // The menu comes first and the stadium warm-up runs behind it: the warm-up's two off-screen pictures cost
    // far more than the menu, and nobody waits for them unless a match is asked for at once (the match then
    // builds and draws its own stadium, and the warm-up gives way).
    warmup = loader->create_warmup(_remote_market, this);
    BootSceneLoader::HandOver hand_over;
    hand_over.market_entry_checked = true;
    hand_over.online_allowed = !offline;
    hand_over.warmup = warmup;
    QWidget *scene = loader->instantiate(hand_over);
    if (!scene) {
        // Has to be cleared along with `load_requested`; either one left set would block the
        // retry.
        hand_over_running = false;
        _loading_failed();
        return;
    }
    mark("menu_built");
    _mark_first_paint(scene);
    warm_done = fast_road || !warmup;
    fade_done = false;
    // Two turns of the event loop pass before the warm-up starts, which gives the new menu's
    // pending events a chance to be handled before the heavy work.
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!warm_done) _start_warmup();
            // Reduced motion drops just the fade; the screen still waits for a running warm-up. On
            // the fast road nothing is left to wait for, and the hand-over ends here.
            if (fast_road || reduce_motion) {
                fade_done = true;
                _finish_hand_over();
                return;
            }
            QTimer::singleShot(FADE_DELAY_MS, this, [this] {
                auto *effect = new QGraphicsOpacityEffect(this);
                setGraphicsEffect(effect);
                auto *fade = new QPropertyAnimation(effect, "opacity", this);
                fade->setDuration(FADE_MS);
                fade->setStartValue(1.0);
                fade->setEndValue(0.0);
                connect(fade, &QPropertyAnimation::finished, this, [this] {
                    fade_done = true;
                    _finish_hand_over();
                });
                fade->start();
            });
        });
    });
}

// --- hand-over ---

void BootLoading::_mark_first_paint(QWidget *scene) {
    // "menu_painted" once the main scene's first paint has been handed to the window system: the moment the
    // player sees the menu. A scene that is never painted (no display) leaves no line.
    auto *watch = new FirstPaintWatch(scene);
    scene->installEventFilter(watch);
}

void BootLoading::_start_warmup() {
    mark("warmup_start");
    // The callback may come after this screen is gone, so it holds a guarded pointer instead of
    // `this`. `warm_done` makes a second call harmless.
    QPointer<BootLoading> self(this);
    loader->prepare_warmup(warmup, [self](bool rendered) {
        if (!self || self->warm_done) return;
        mark("warmup_done");
        self->warm_done = true;
        self->warm_rendered = rendered;
        self->_finish_hand_over();
    });
}

void BootLoading::_finish_hand_over() {
    // Called at the end of the warm-up and at the end of the fade; the earlier call returns here
    // and the later one finishes the boot.
    if (done || !warm_done || !fade_done) return;
    done = true;
    mark("handed_over");
    // Nanoseconds to milliseconds with one decimal: 1234567890 becomes 12345.68 tenths, rounded to
    // 12346, so 1234.6 is logged.
    const double ms = std::round(began.nsecsElapsed() / 100000.0) / 10.0;
    Log::event(QStringLiteral("boot"),
               {{QStringLiteral("menu_ready_ms"), ms}, {QStringLiteral("warm_rendered"), warm_rendered}});
    // Deferred because the call can come from the fade animation's own signal, and the animation
    // is a child of this screen. The guard, the release check and both update services are
    // children too and end with it.
    deleteLater();
}

// --- application state ---

void BootLoading::on_paused() {
    // The services are created step by step, so a notification can come before any of them exists.
    if (guard) guard->on_paused();
    if (check) check->on_paused();
    if (content) content->on_paused();
    if (market) market->on_paused();
}

void BootLoading::on_resumed() {
    if (guard) guard->on_resumed();
}

void BootLoading::on_focus_lost() {
    if (check) check->on_focus_lost();
    if (content) content->on_focus_lost();
}

}  // namespace kovrat
