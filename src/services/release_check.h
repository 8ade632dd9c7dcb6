#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace kovrat {

class HttpRequest;
struct HttpReply;

// Fetches the Android release metadata from the release origin, validates it strictly and classifies the
// installed build against it. It never downloads anything: an update is offered by opening the download
// address in the system browser.
class ReleaseCheck : public QObject {
    Q_OBJECT

public:
    // In this order: the number is the one printed in the log line.
    enum class State { UNKNOWN, CHECKING, CURRENT, AVAILABLE, REQUIRED, UNAVAILABLE };
    Q_ENUM(State)

    static constexpr qint64 FRESH_MS = 600000;
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_BYTES = 8192;

    explicit ReleaseCheck(QObject *parent = nullptr);
    ~ReleaseCheck() override;

    // Starts a check; true when a request was sent. Unforced checks are spaced by FRESH_MS.
    bool check_now(bool force = false);
    State state() const;
    QString status_text() const;
    // Drops the request in flight (and emits `changed` when `notify`); the accepted release is kept.
    void cancel(bool notify = true);

    static State classify(const QVariantMap &packet, qint64 installed, qint64 protocol);
    static bool valid(const QVariant &packet);
    // Whether the value is a text that matches the whole pattern (false for a non-text or a bad pattern).
    static bool matches(const QVariant &value, const QString &pattern);

    // The metadata address (a seam a subclass may override).
    virtual QUrl endpoint() const;

    QVariantMap release() const { return accepted; }
    bool busy() const { return in_flight; }
    bool failed() const { return last_failed; }
    qint64 accepted_ms() const { return accepted_at; }
    qint64 last_attempt_ms() const { return attempted_at; }
    quint64 generation() const { return current_generation; }

public slots:
    // Losing focus or being paused cancels the check with notification.
    void on_focus_lost() { cancel(true); }
    void on_paused() { cancel(true); }

signals:
    void changed();

private:
    void _answered(quint64 bound_generation, const HttpReply &reply);
    void _failed();

    HttpRequest *request;
    QVariantMap accepted;
    bool in_flight = false;
    bool last_failed = false;
    qint64 accepted_at = -1;
    qint64 attempted_at = -1;
    quint64 current_generation = 0;
};

}  // namespace kovrat
