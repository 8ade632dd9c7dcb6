#pragma once

#include "match/hud/match_health.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace kovrat {

class FrameLoop;
class SceneView;
class Stadium;

// A developer's measuring tool, in debug builds and only while the switch file "render-audit.txt" exists in
// the user data folder. Every 5 s it prints one "KOVRAT audit_sample" JSON line (frame rate, frame times,
// render counters); the phase named in the file switches one costly feature of the stadium off (shadows,
// crowd, sky, anti-aliasing, ...) so runs can be compared, or records per-frame motion rows ("motion",
// "opponent"). Every change is recorded and put back when the phase changes, the file goes away, 20 minutes
// have passed or the audit ends. Nothing is stored or sent: the lines go to the log.
class MatchRenderAudit : public QObject {
public:
    static constexpr const char *FLAG = "render-audit.txt";
    static constexpr qint64 LIMIT_MS = 20 * 60 * 1000;
    static constexpr qint64 SAMPLE_MS = 5000;
    static constexpr qsizetype MAX_MOTION_ROWS = 600;
    static constexpr int FRAME_PRIORITY = 100;  // after every other per-frame update
    static const QStringList PHASES;

    // What the audit reads of the controller; every callable may answer null or empty.
    struct Host {
        std::function<Stadium *()> stadium;
        std::function<QVariantMap()> health_source;
        std::function<SceneView *()> view;
        std::function<void(bool)> set_hud_processing;
        std::function<bool()> hud_processing;
        std::function<qint64()> last_snapshot_ms;  // -1 without an authority
    };

    MatchRenderAudit(Host host, qint64 now_ms, QObject *parent = nullptr);
    ~MatchRenderAudit() override;

    // In a debug build with the switch file present: an audit owned by `owner`, run by `loop` last in every
    // frame. Null otherwise.
    static MatchRenderAudit *attach(QObject *owner, Host host, FrameLoop *loop);
    static QString switch_path();

    qint64 started_ms = 0;
    qint64 sampled_ms = 0;
    Stadium *stage = nullptr;
    QString phase;
    MatchHealth health;
    QVariantList motion_frames;
    bool ended = false;

    void select_phase(const QString &value);
    void restore();
    // One frame; false once the audit has ended (the file is gone or its time is up).
    bool frame(double dt, qint64 now);
    // The AuditSample of the current moment.
    QVariantMap sample(qint64 now);

private:
    struct Original {
        const Stadium *owner;  // null: the view or the HUD, which the host keeps alive
        std::function<void()> put_back;
    };
    void _apply(const QString &value);
    void _end();
    void _print_motion();
    Host host;
    std::vector<Original> originals;
    FrameLoop *loop = nullptr;
    int frame_id = 0;
};

}  // namespace kovrat
