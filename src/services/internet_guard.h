#pragma once

#include "services/guard_notice.h"

#include <QObject>
#include <QString>

class QTimer;

namespace kovrat {

class HttpRequest;
struct HttpReply;

// Decides whether the device is online and, while it is not, raises a blocking notice asking for the
// connection. It runs only on the phone with the plugin present; anywhere else start() reports online at once
// and the guard stays silent. It trusts the plugin's hasInternetConnection first and, while that says no,
// probes the server's /healthz at most every 5 s (at once after the notice's button).
class InternetGuard : public QObject {
    Q_OBJECT

public:
    static constexpr int CHECK_INTERVAL_MS = 1000;
    static constexpr qint64 PROBE_SPACING_MS = 5000;
    static constexpr int PROBE_TIMEOUT_MS = 3000;
    static constexpr qint64 PROBE_MAX_BYTES = 1024;

    static constexpr const char *NOTICE_TITLE = "İNTERNET BAĞLANTISI GEREKLİ";
    static constexpr const char *NOTICE_BODY =
        "İnternet bağlantını kontrol et. Bağlantın geldiğinde kaldığın yerden devam edeceğiz.";
    static constexpr const char *NOTICE_CAPTION = "YENİDEN DENE";

    explicit InternetGuard(QObject *parent = nullptr);
    ~InternetGuard() override;

    // Called once: enables the guard on the phone with the plugin, sets up the probe for an https origin (or
    // the loopback stand-in origin) and runs the first check.
    void start(const QString &server_url);
    // One connectivity decision (the timer, the notice's button and the main controller call it).
    void check_now();
    // Records a decision: signals on a change, shows or hides the notice.
    void accept_state(bool connected);

    bool online() const { return is_online; }
    bool known() const { return is_known; }
    bool enabled() const { return is_enabled; }
    QString health_url() const { return probe_url; }
    qint64 next_probe_ms() const { return next_probe_at; }
    bool probing() const;
    const GuardNotice &notice() const { return current_notice; }

    // Whether the plugin object offers the method (false when it is missing or gone).
    static bool bridge_has_method(QObject *plugin, const char *method);
    // The plugin object, or null.
    static QObject *connection_bridge();

public slots:
    // The notice's button: probe at once.
    void notice_action();
    // Application notifications: pausing stops the timer and drops a probe (which then decides nothing);
    // resuming checks again on the next idle moment without waiting for the probe spacing.
    void on_paused();
    void on_resumed();

signals:
    void restored();
    void lost();
    void notice_changed();

private:
    void _probe_answered(const HttpReply &reply);
    void _set_notice(bool visible);

    QTimer *timer;
    HttpRequest *health_request = nullptr;
    QString probe_url;
    qint64 next_probe_at = 0;
    bool is_online = false;
    bool is_known = false;
    bool is_enabled = false;
    GuardNotice current_notice;
};

}  // namespace kovrat
