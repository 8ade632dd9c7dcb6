#pragma once

#include "core/sim/vec2.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kovrat {

class MatchSimulation;

// One attempt of a timed record drill in free practice ("shot": score as fast as possible; "dribble": take the
// ball through three rings in order; "pass": kick the ball into a marked zone) on a practice simulation with
// the single disc "local". It measures the attempt in ticks, gives the HUD line, and keeps the player's best
// time with the path of that run (for the ghost disc) in the settings file, section "practice_record_" +
// owner, key = drill id, as a `DrillBest` {"time": ticks, "trace": packed array of 2D vectors}.
class PracticeRecord {
public:
    static const QStringList DRILLS;  // "shot", "dribble", "pass": the training cards' order
    // Drill id to title and to description, in DRILLS order.
    static const QList<std::pair<QString, QString>> TITLES;
    static const QList<std::pair<QString, QString>> DETAILS;
    static QString title(const QString &drill);
    static QString detail(const QString &drill);
    // Where the ball starts, and the rings (dribble, in order) or the pass zone (pass) of each drill.
    static const QHash<QString, Vec2> START_BALL;
    static const QHash<QString, QList<Vec2>> GATES;
    static constexpr qint64 SAMPLE_TICKS = 6;
    static constexpr qint64 TIME_LIMIT = 45 * 60;
    static constexpr double GATE_RADIUS = 1.4;
    static constexpr double DRIBBLE_REACH = 2.15;  // the disc's distance to the ball when a ring counts
    static constexpr qint64 RINGS = 3;

    static constexpr const char *FAILED = "Deneme bitti. Yeniden dene.";
    static constexpr const char *NOT_SAVED = "Tamamlandı · Rekor kaydedilemedi.";

    // Loads the stored best of `drill` for `owner` (the account id, or "local") from the settings file at
    // `path`; a missing, damaged or inconsistent best leaves none.
    PracticeRecord(const QString &drill, const QString &path, const QString &owner);

    QString mode;
    QString path;
    QString section;
    qint64 best = 0;  // ticks, 0 for none
    QList<Vec2> best_trace;
    QList<Vec2> trace;
    qint64 stage = 0;  // the next ring (dribble)
    qint64 ticks = 0;
    bool finished = false;
    QString outcome;

    // Places the ball and the "local" disc for the drill and starts the attempt's path there.
    void start(MatchSimulation &sim);
    // Places the ball and the "local" disc (still, facing +x) where the drill starts.
    void place(MatchSimulation &sim) const;
    // Once after every simulation step.
    void advance(const MatchSimulation &sim);
    // Where the best run's disc was at the current time; only called when a best trace exists.
    Vec2 ghost_position() const;
    QString hud_text() const;
    // "12,57 sn" for 754 ticks.
    static QString time_text(qint64 ticks);

    // A stored DrillBest that is consistent: an integer time with 0 < time <= TIME_LIMIT and exactly
    // 1 + time / SAMPLE_TICKS points.
    static bool valid_best(const QVariant &value);

private:
    bool _succeeded(const MatchSimulation &sim);
    void _finish(bool success);
    Vec2 start_position;
};

}  // namespace kovrat
