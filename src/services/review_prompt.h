#pragma once

#include "core/records/review_policy.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace kovrat {

// Asks the store's in-app review (through the phone plugin) once the player has spent enough foreground time
// with the app, at a calm moment the main controller vouches for (`safe`), and then not for 90 days. The
// foreground time and the last attempt live in "review.cfg" (section "review") in the user data folder.
class ReviewPrompt : public QObject {
    Q_OBJECT

public:
    static constexpr int SAMPLE_MS = 2000;
    static constexpr qint64 SAVE_EVERY_MS = 30000;
    static constexpr const char *FILE_NAME = "review.cfg";

    // Reads the state file at `state_path` ("" for review.cfg in the user data folder) and starts sampling.
    explicit ReviewPrompt(QObject *parent = nullptr, const QString &state_path = {});
    ~ReviewPrompt() override;

    ReviewPolicy policy;
    QString path;
    std::function<bool()> safe;
    bool foreground = true;
    qint64 sampled = 0;
    qint64 save_at = 0;

    // One step of the 2 s timer, at `now_ms` on the monotonic clock and `unix_now` on the wall clock.
    void sample(qint64 now_ms, qint64 unix_now);
    bool save() const;

public slots:
    void on_focus(bool in_foreground);

private:
    QTimer *timer;
};

}  // namespace kovrat
