/*
 * Adds up foreground time on a repeating timer, keeps it in a small config file, and asks the
 * plugin for a review once all conditions in the sampling step hold. The constructor restores the
 * saved policy before the first tick, and each tick feeds the time since the last one to that
 * policy. Periodic saves, leaving the foreground and destruction write the state back.
 */
#include "services/review_prompt.h"

#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/base/monotonic_clock.h"
#include "core/records/profile_store.h"
#include "platform/kovrat_google.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

namespace kovrat {

ReviewPrompt::ReviewPrompt(QObject *parent, const QString &state_path)
    : QObject(parent),
      path(state_path.isEmpty() ? QDir(DataFolder::path()).filePath(QString::fromLatin1(FILE_NAME)) : state_path),
      timer(new QTimer(this)) {
    ConfigDocument config;
    if (ProfileStore::load_cfg(config, path) == ConfigDocument::Error::OK) {
        // Numbers from the file are pulled into range, so a stored -5 counts as 0.
        policy.active_ms = std::clamp<qint64>(config.value("review", "active_ms", 0).toLongLong(), 0,
                                              ReviewPolicy::MAX_ACTIVE_MS);
        policy.last_attempt = std::max<qint64>(0, config.value("review", "last_attempt", 0).toLongLong());
    }
    sampled = MonotonicClock::msec();
    save_at = sampled + SAVE_EVERY_MS;
    connect(timer, &QTimer::timeout, this,
            [this] { sample(MonotonicClock::msec(), QDateTime::currentSecsSinceEpoch()); });
    timer->start(SAMPLE_MS);
}

ReviewPrompt::~ReviewPrompt() {
    save();
}

bool ReviewPrompt::save() const {
    ConfigDocument config;
    config.set_value("review", "active_ms", policy.active_ms);
    config.set_value("review", "last_attempt", policy.last_attempt);
    return ProfileStore::save(config, path) == ConfigDocument::Error::OK;
}

void ReviewPrompt::sample(qint64 now_ms, qint64 unix_now) {
    // Credit the interval first and then move `sampled`, so no stretch of time is counted twice.
    policy.advance(now_ms - sampled, foreground);
    sampled = now_ms;
    if (now_ms >= save_at) {
        save();
        save_at = now_ms + SAVE_EVERY_MS;
    }
    QObject *plugin = KovratGoogle::singleton();
    // An unset `safe` counts as a no; it is tested before the call because calling an empty
    // std::function throws.
    if (!foreground || !safe || !safe() || !policy.eligible(unix_now, true) || !plugin ||
        !KovratGoogle::has_method(plugin, "isReviewAvailable")) {
        return;
    }
    const auto available = KovratGoogle::call(plugin, "isReviewAvailable");
    if (!available || !available->toBool()) return;
    // The attempt counts even when it cannot be saved: the 90-day pause starts either way.
    policy.last_attempt = unix_now;
    if (save()) KovratGoogle::call(plugin, "requestReview");
}

void ReviewPrompt::on_focus(bool in_foreground) {
    foreground = in_foreground;
    if (!in_foreground) {
        save();
    } else {
        // Restart the interval, so time spent in the background is not credited to the first
        // sample after the return.
        sampled = MonotonicClock::msec();
    }
}

}  // namespace kovrat
