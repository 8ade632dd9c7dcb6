/*
 * Records frame timing, sampled values and motion during a match as one report, keeps finished
 * reports in a queue on disk, and uploads them between matches. The owner calls configure, then
 * begin, then process for each frame, and finish; process also drives saving and, while no match
 * is active, uploading. The live report sits in `active` and checkpoint copies it into `pending`,
 * the list that is both saved and sent. Disk writes run on a worker thread that gets its own copy
 * of the queue.
 */
#include "services/match_diagnostics.h"

#include "core/base/build_identity.h"
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/base/monotonic_clock.h"
#include "core/records/profile_store.h"
#include "platform/http_request.h"
#include "services/account_request.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace kovrat {
namespace {

QVariantList deep_copy(const QVariantList &list) {
    return QJsonDocument::fromVariant(list).toVariant().toList();
}

qint64 clamp(qint64 value, qint64 low, qint64 high) {
    return std::max(low, std::min(high, value));
}

// The report's members in their documented order (the uploaded JSON keeps it).
QByteArray report_json(const QVariantMap &report) {
    QByteArray out = "{";
    bool first = true;
    for (const char *key : {"schema", "id", "at", "build", "platform", "mode", "size", "end", "variant", "samples"}) {
        if (!first) out += ',';
        first = false;
        // QJsonDocument takes an array or object at the top level, so each value is wrapped in a
        // one-element array and the brackets are cut off: 2 becomes [2], then 2. A missing member
        // comes out as null.
        out += '"' + QByteArray(key) + "\":" +
               QJsonDocument::fromVariant(QVariantList{report.value(key)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    return out + '}';
}

}  // namespace

MatchDiagnostics::MatchDiagnostics(QObject *parent)
    : QObject(parent), storage_path(QDir(DataFolder::path()).filePath(QString::fromLatin1(FILE_NAME))),
      request(new HttpRequest(this)) {}

MatchDiagnostics::~MatchDiagnostics() {
    // The first pass stores the live match; the steps below then write a queue still marked dirty,
    // and no worker outlives the object.
    if (enabled) checkpoint(true);
    wait_for_save();
    _start_save();
    wait_for_save();
}

QUrl MatchDiagnostics::endpoint() const {
    return QUrl(BuildIdentity::DEFAULT_SERVER_URL + QStringLiteral("/diagnostics"));
}

qint64 MatchDiagnostics::unix_now() {
    return QDateTime::currentSecsSinceEpoch();
}

bool MatchDiagnostics::uploading() const {
    return request->busy();
}

void MatchDiagnostics::configure(bool collect) {
    if (!collect) {
        enabled = false;
        // The worker must finish before the files are removed, or its rename could bring the queue
        // back.
        wait_for_save();
        save_dirty = false;
        active.clear();
        pending.clear();
        // Makes the reply to an upload under way stale, so _answered ignores it.
        ++upload_generation;
        request->cancel();
        for (const QString &suffix : {QString(), QStringLiteral(".tmp"), QStringLiteral(".bak")}) {
            QFile::remove(storage_path + suffix);
        }
        return;
    }
    if (enabled) return;
    enabled = true;
    ConfigDocument config;
    ProfileStore::load_cfg(config, storage_path);
    for (const QVariant &entry : config.value(QStringLiteral("queue"), QStringLiteral("reports")).toList()) {
        if (entry.typeId() == QMetaType::QVariantMap && entry.toMap().contains("id") && pending.size() < LIMIT) {
            pending.append(entry);
        }
    }
}

void MatchDiagnostics::reset_frames() {
    last_frame = -1;
    longest = frame_sum = frame_count = 0;
}

void MatchDiagnostics::begin(const QString &mode, int size, std::function<QVariantList()> measure,
                             const QString &variant, std::function<QVariantMap()> positions) {
    if (!enabled) return;
    if (!active.isEmpty()) finish(QStringLiteral("interrupted"));
    // A full queue means the new match is not recorded; older reports are not pushed out. As a
    // match adds at most one entry, `pending` stays within LIMIT.
    if (pending.size() >= LIMIT) return;
#ifdef Q_OS_ANDROID
    const QString platform = QStringLiteral("android");
#else
    const QString platform = QStringLiteral("desktop");
#endif
    // "end" starts as "interrupted", so a checkpoint left behind by a killed app already tells how
    // the match ended; finish() overwrites it.
    active = {{"schema", 2},         {"id", AccountRequest::request_id()}, {"at", unix_now()},
              {"build", BuildIdentity::ANDROID_VERSION_CODE}, {"platform", platform}, {"mode", mode},
              {"size", size},        {"end", "interrupted"},          {"variant", variant},
              {"samples", QVariantList()}};
    sampler = std::move(measure);
    relative_positions = std::move(positions);
    motion.reset();
    start_ms = MonotonicClock::msec();
    // The first process() call of the match is due for a sample at once, with zero frame times.
    next_sample = start_ms;
    next_checkpoint = start_ms + CHECKPOINT_MS;
    reset_frames();
}

void MatchDiagnostics::finish(const QString &reason) {
    if (active.isEmpty()) return;
    active.insert("end", reason);
    // Must run before `active` is cleared, since it copies the final reason into the queue.
    checkpoint();
    active.clear();
    sampler = nullptr;
    relative_positions = nullptr;
    motion.reset();
    next_upload = MonotonicClock::msec();
}

void MatchDiagnostics::checkpoint(bool durable) {
    // A match without a single sample leaves nothing in the queue.
    if (!active.isEmpty() && !active.value("samples").toList().isEmpty()) {
        const QString id = active.value("id").toString();
        const QVariantMap copy = QJsonDocument::fromVariant(active).toVariant().toMap();
        bool replaced = false;
        for (QVariant &entry : pending) {
            // Repeated checkpoints of one match replace their earlier copy instead of adding
            // another.
            if (entry.toMap().value("id") == id) {
                entry = copy;
                replaced = true;
            }
        }
        if (!replaced) pending.append(copy);
        _persist();
    }
    if (durable) {
        // A running save may hold an older queue, so it is waited out before the newest one is
        // written and waited for in turn.
        wait_for_save();
        _start_save();
        wait_for_save();
    }
}

void MatchDiagnostics::process(qint64 now) {
    if (!enabled) return;
    _start_save();
    if (active.isEmpty()) {
        if (now >= next_upload && !pending.isEmpty()) _upload(now);
        return;
    }
    qint64 gap = 0;
    // The first frame has no predecessor (last_frame is -1) and adds no gap.
    if (last_frame >= 0 && now > last_frame) {
        gap = now - last_frame;
        longest = std::max(longest, gap);
        frame_sum += gap;
        ++frame_count;
    }
    last_frame = now;
    if (relative_positions) motion.observe(relative_positions(), gap);
    QVariantList rows = active.value("samples").toList();
    if (now >= next_sample && sampler && rows.size() < MAX_ROWS) {
        const QVariantList values = sampler();
        if (values.size() == 10) {
            // Each row opens with elapsed time, longest gap and mean gap in ms, followed by the
            // ten sampler values and the motion window. Three gaps adding up to 50 give a mean of
            // 17; with no gaps, the divisor of 1 gives 0.
            QVariantList row{clamp(now - start_ms, 0, 7200000), clamp(longest, 0, 60000),
                             clamp(qint64(std::llround(double(frame_sum) / double(std::max<qint64>(frame_count, 1)))), 0, 60000)};
            row += values;
            row += motion.take_window();
            rows.append(QVariant(row));
            active.insert("samples", rows);
            checkpoint();
        }
        reset_frames();
        // Restored after the reset so that the gap to the next frame counts in the new window.
        last_frame = now;
        next_sample = now + SAMPLE_MS;
    }
    if (now >= next_checkpoint) {
        checkpoint();
        next_checkpoint = now + CHECKPOINT_MS;
    }
}

void MatchDiagnostics::_upload(qint64 now) {
    // Set before the early returns, so a missing token or a busy request also waits RETRY_MS
    // instead of retrying each frame.
    next_upload = now + RETRY_MS;
    if (request->busy() || !copy_token) return;
    QByteArray token = copy_token().toLatin1();
    if (token.isEmpty()) return;
    // Reports take turns, so one that keeps failing does not block the rest. The caller has
    // checked that `pending` is not empty, which the modulo needs.
    const int index = upload_index % int(pending.size());
    upload_index = index + 1;
    const QVariantMap report = pending.at(index).toMap();
    const QString id = report.value("id").toString();
    const quint64 bound = ++upload_generation;
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound, id](const HttpReply &reply) { _answered(bound, id, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::BEARER_JSON;
    options.token = token;
    token.fill('\0');
    request->post(endpoint(), report_json(report), options);
}

void MatchDiagnostics::_answered(quint64 bound, const QString &id, const HttpReply &reply) {
    if (bound != upload_generation) return;
    int at = -1;
    for (int i = 0; i < pending.size(); ++i) {
        if (pending.at(i).toMap().value("id") == id) at = i;
    }
    if (at < 0) return;
    // A refusal the server answered counts against the report; a network failure does not (the phone may be
    // offline for a while).
    const bool confirmed = reply.ok(204);
    // The counter rises only for a transferred reply that is not a 204, because the && stops
    // earlier otherwise.
    const bool refused = reply.transferred() && !confirmed && ++refusals[id] >= MAX_REFUSALS;
    if (!confirmed && !refused) return;
    refusals.remove(id);
    pending.removeAt(at);
    // The next report has slid into this place: after removing index 1 of three, index 1 is the
    // former third. Past the end, the modulo in _upload wraps to 0.
    upload_index = at;
    _persist();
}

void MatchDiagnostics::_persist() {
    save_dirty = true;
    _start_save();
}

void MatchDiagnostics::_start_save() {
    if (save_task.valid()) {
        // One worker at a time. While it runs, save_dirty stays set and a later process() call
        // starts the next save, so several changes can share one write.
        if (save_task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        save_task.get();
    }
    if (!save_dirty) return;
    save_dirty = false;
    save_task = std::async(std::launch::async, &MatchDiagnostics::write_queue, storage_path, deep_copy(pending));
}

void MatchDiagnostics::wait_for_save() {
    if (save_task.valid()) save_task.get();
}

bool MatchDiagnostics::write_queue(const QString &path, const QVariantList &reports) {
    ConfigDocument config;
    config.set_value(QStringLiteral("queue"), QStringLiteral("reports"), reports);
    const QString temporary = path + QStringLiteral(".tmp");
    // The save goes to the temporary file, so a failure here leaves the stored queue as it was.
    if (config.save(temporary) != ConfigDocument::Error::OK) return false;
    // rename() replaces the file in one step: a crash leaves the old queue or the new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) return false;
    QFile::remove(path + QStringLiteral(".bak"));
    return true;
}

}  // namespace kovrat
