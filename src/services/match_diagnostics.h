#pragma once

#include "services/fps_motion_metrics.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <future>

namespace kovrat {

class HttpRequest;
struct HttpReply;

// Opt-in performance reports of online matches on the game server: frame pacing, link and snapshot timing,
// device state and the jitter of nearby opponents, one row every SAMPLE_MS for the first MAX_ROWS rows. Reports
// wait in "match_diagnostics.cfg" (written on a worker thread) and are uploaded between matches to the
// built-in server origin; a report leaves the queue when the server confirms it with 204, or after
// MAX_REFUSALS answers that refused it, so a server that refuses reports cannot fill the queue and stop the
// recording for good. Per-frame work runs through process(now_ms).
class MatchDiagnostics : public QObject {
    Q_OBJECT

public:
    static constexpr int LIMIT = 12;
    static constexpr qint64 SAMPLE_MS = 2500;
    static constexpr qint64 CHECKPOINT_MS = 30000;
    static constexpr qint64 RETRY_MS = 30000;
    static constexpr int MAX_ROWS = 120;
    static constexpr int MAX_REFUSALS = 5;
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 1024;
    static constexpr const char *FILE_NAME = "match_diagnostics.cfg";

    explicit MatchDiagnostics(QObject *parent = nullptr);
    ~MatchDiagnostics() override;

    bool enabled = false;
    std::function<QString()> copy_token;
    QVariantList pending;
    QVariantMap active;
    std::function<QVariantList()> sampler;
    std::function<QVariantMap()> relative_positions;
    FpsMotionMetrics motion;
    qint64 start_ms = 0, next_sample = 0, next_checkpoint = 0, next_upload = 0;
    qint64 last_frame = -1, longest = 0, frame_sum = 0, frame_count = 0;
    int upload_index = 0;
    bool save_dirty = false;
    QString storage_path;

    void configure(bool collect);
    void begin(const QString &mode, int size, std::function<QVariantList()> measure, const QString &variant = {},
               std::function<QVariantMap()> positions = {});
    void finish(const QString &reason);
    void checkpoint(bool durable = false);
    void reset_frames();
    // One frame of the per-frame update, at `now_ms` on the monotonic clock.
    void process(qint64 now_ms);
    bool processing() const { return enabled; }
    bool uploading() const;
    void wait_for_save();

    static bool write_queue(const QString &path, const QVariantList &reports);
    static qint64 unix_now();

protected:
    // The built-in game-server origin's "/diagnostics": the bearer token goes nowhere else.
    virtual QUrl endpoint() const;

private:
    void _persist();
    void _start_save();
    void _upload(qint64 now_ms);
    void _answered(quint64 bound, const QString &id, const HttpReply &reply);

    HttpRequest *request;
    quint64 upload_generation = 0;
    std::future<bool> save_task;
    QHash<QString, int> refusals;  // answers that refused a report, by its id (this run only)
};

}  // namespace kovrat
