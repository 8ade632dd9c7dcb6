/*
 * Merges the plugin's answer and a probe of the game server into one online state that drives the
 * signals and the notice. The timer, the notice's button and resuming all lead to check_now, which
 * either decides at once or starts a probe whose reply reaches _probe_answered later. Once the
 * guard is enabled, accept_state is the one place where the state changes, and until a probe is
 * answered the last state stands.
 */
#include "services/internet_guard.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "platform/http_request.h"
#include "platform/server_address.h"

#include <QTimer>
#include <QUrl>

namespace kovrat {

InternetGuard::InternetGuard(QObject *parent) : QObject(parent), timer(new QTimer(this)) {
    timer->setInterval(CHECK_INTERVAL_MS);
    connect(timer, &QTimer::timeout, this, &InternetGuard::check_now);
}

InternetGuard::~InternetGuard() = default;

QObject *InternetGuard::connection_bridge() {
    return KovratGoogle::singleton();
}

bool InternetGuard::bridge_has_method(QObject *plugin, const char *method) {
    return KovratGoogle::has_method(plugin, method);
}

bool InternetGuard::probing() const {
    return health_request && health_request->busy();
}

void InternetGuard::start(const QString &server_url) {
    is_enabled = PhoneOs::android() && connection_bridge() != nullptr;
    if (!is_enabled) {
        is_online = true;
        is_known = true;
        return;
    }
    QString origin = server_url;
    if (origin.endsWith(u'/')) origin.chop(1);
    // The probe goes only to a game-server address the HTTP client may reach.
    if (ServerAddress::valid(origin)) {
        probe_url = origin + QStringLiteral("/healthz");
        health_request = new HttpRequest(this);
        connect(health_request, &HttpRequest::finished, this, &InternetGuard::_probe_answered);
    }
    timer->start();
    check_now();
}

void InternetGuard::check_now() {
    if (!is_enabled) return;
    QObject *plugin = connection_bridge();
    const bool offers = bridge_has_method(plugin, "hasInternetConnection");
    if (offers) {
        const auto answer = KovratGoogle::call(plugin, "hasInternetConnection");
        // Only a real boolean true counts as online; a missing answer or another type falls
        // through to the probe.
        if (answer && answer->typeId() == QMetaType::Bool && answer->toBool()) {
            // A probe still under way is dropped so that its late failure cannot turn this state
            // back to offline.
            if (health_request) health_request->cancel();
            accept_state(true);
            return;
        }
    }
    if (health_request) {
        const qint64 now = MonotonicClock::msec();
        // Returning here decides nothing. After a probe at 10000 ms the checks at 11000 to 14000
        // leave the state alone, and the one at 15000 may probe again.
        if (now < next_probe_at || health_request->busy()) return;
        next_probe_at = now + PROBE_SPACING_MS;
        HttpRequest::Options options;
        options.timeout_ms = PROBE_TIMEOUT_MS;
        options.max_bytes = PROBE_MAX_BYTES;
        options.headers = HttpRequest::Headers::NONE;
        // A request that did not start brings no reply to wait for, so the decision falls here.
        if (!health_request->get(QUrl(probe_url), options)) accept_state(false);
        return;
    }
    if (offers) {
        accept_state(false);
        return;
    }
    // With neither source, offline is recorded once; accept_state sets is_known, so later ticks
    // skip this and the log.
    if (!is_known) {
        accept_state(false);
        Log::event(QStringLiteral("internet"), {{QStringLiteral("native_check_unavailable"), true}});
    }
}

void InternetGuard::_probe_answered(const HttpReply &reply) {
    const auto object = reply.ok(200) ? reply.json_object() : std::nullopt;
    const QVariant ready = object ? object->value(QStringLiteral("ready")) : QVariant();
    accept_state(ready.typeId() == QMetaType::Bool && ready.toBool());
}

void InternetGuard::accept_state(bool connected) {
    // The first decision counts as a change even when it equals the initial false, so listeners
    // hear of an offline start.
    const bool changed = !is_known || is_online != connected;
    is_known = true;
    is_online = connected;
    if (connected) {
        _set_notice(false);
        if (changed) emit restored();
        return;
    }
    if (changed || !current_notice.visible) _set_notice(true);
    if (changed) emit lost();
}

void InternetGuard::_set_notice(bool visible) {
    if (!visible && !current_notice.visible) return;
    current_notice.visible = visible;
    if (visible) {
        current_notice.title = QString::fromUtf8(NOTICE_TITLE);
        current_notice.body = QString::fromUtf8(NOTICE_BODY);
        current_notice.caption = QString::fromUtf8(NOTICE_CAPTION);
        current_notice.connection_icon = true;
    }
    emit notice_changed();
}

void InternetGuard::notice_action() {
    // Lifts the spacing only; a probe already running is left to finish.
    next_probe_at = 0;
    check_now();
}

void InternetGuard::on_paused() {
    timer->stop();
    if (health_request) health_request->cancel();
}

void InternetGuard::on_resumed() {
    if (!is_enabled) return;
    next_probe_at = 0;
    timer->start();
    QTimer::singleShot(0, this, &InternetGuard::check_now);
}

}  // namespace kovrat
