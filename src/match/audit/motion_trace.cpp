/*
 * Turns one frame of a Stadium into a flat map of values for the motion log. frame puts the traced
 * player's shown, simulated and predicted positions side by side, while opponent_frame places the
 * other player of a two-player match relative to the local player's aim. Both only read the stage,
 * keep nothing between calls and return an empty map when the stage cannot supply a row.
 */
#include "match/audit/motion_trace.h"

#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/view/snapshot_interpolation.h"
#include "core/view/visual_prediction.h"
#include "engine/scene/camera3d.h"
#include "match/stadium/stadium.h"

#include <cmath>

namespace kovrat {

namespace {

// Rounds to the nearest multiple of step, which must not be zero: 1.23456 with step 0.01 becomes
// 123.456, then 123, then 1.23.
double rounded(double value, double step) { return std::round(value / step) * step; }

// The smoothed positions are three-dimensional; x and z form the ground plane and become x and y
// here. An unknown actor gives a default Vec2, which looks like a real position, so callers that
// care check first.
Vec2 shown(const Stadium &stage, const QString &actor) {
    const auto found = stage.smooth_positions().constFind(actor);
    return found == stage.smooth_positions().constEnd() ? Vec2() : Vec2(found->x(), found->z());
}

// A negative time means there is no snapshot, and -1 is passed on instead of a huge age. A
// snapshot at 1000 seen at 1040 gives 40.
qint64 snapshot_age(const MotionTrace::Source &source, qint64 now) {
    return source.last_snapshot_ms < 0 ? -1 : now - source.last_snapshot_ms;
}

// The predicted actor counts only while the simulation still has that player; otherwise the
// followed one is traced.
QString traced_actor(const Stadium &stage) {
    if (!stage.predicted_actor().isEmpty() && stage.sim() && stage.sim()->players.contains(stage.predicted_actor())) {
        return stage.predicted_actor();
    }
    return stage.followed();
}

}  // namespace

QJsonArray MotionTrace::xy(Vec2 value) {
    return QJsonArray{rounded(value.x, 0.0001), rounded(value.y, 0.0001)};
}

// The set of keys varies: the authority entries and ack need the actor in the simulation, and the
// entries from predicted to pending need a prediction. Whoever reads the rows must allow for their
// absence.
QVariantMap MotionTrace::frame(const Stadium &stage, const Source &source, double dt, qint64 now) {
    QVariantMap row;
    if (!stage.sim()) {
        return row;
    }
    const MatchSimulation &sim = *stage.sim();
    const QString actor = traced_actor(stage);
    row.insert(QStringLiteral("ms"), now);
    row.insert(QStringLiteral("dt_ms"), rounded(dt * 1000.0, 0.01));
    row.insert(QStringLiteral("tick"), sim.tick);
    row.insert(QStringLiteral("kickoff"), sim.kickoff);
    row.insert(QStringLiteral("celebration"), sim.celebration);
    row.insert(QStringLiteral("finished"), sim.finished);
    row.insert(QStringLiteral("field"), stage.overview());
    row.insert(QStringLiteral("shown"), xy(shown(stage, actor)));
    row.insert(QStringLiteral("shown_ball"), xy(stage.visual_ball()));
    row.insert(QStringLiteral("ball"), xy(sim.ball));
    row.insert(QStringLiteral("weight"), stage.contact_sync_weight());
    row.insert(QStringLiteral("alpha"), stage.step_fraction());
    row.insert(QStringLiteral("snapshot_age_ms"), snapshot_age(source, now));
    // A cursor of -1 marks a stage without interpolation; held is then 0.
    row.insert(QStringLiteral("cursor"), stage.interpolation() ? stage.interpolation()->cursor : -1.0);
    row.insert(QStringLiteral("held"), stage.interpolation() ? stage.interpolation()->held_frames : qint64(0));
    if (const PlayerState *player = sim.players.find(actor)) {
        row.insert(QStringLiteral("authority"), xy(player->position));
        row.insert(QStringLiteral("authority_velocity"), xy(player->velocity));
        row.insert(QStringLiteral("ack"), player->sequence);
    }
    if (const VisualPrediction *prediction = stage.prediction()) {
        row.insert(QStringLiteral("predicted"), xy(prediction->position));
        row.insert(QStringLiteral("velocity"), xy(prediction->velocity));
        row.insert(QStringLiteral("offset"), xy(prediction->render_offset));
        row.insert(QStringLiteral("corrections"), prediction->reconcile_count);
        row.insert(QStringLiteral("correction"), xy(prediction->last_correction));
        row.insert(QStringLiteral("reset"), prediction->last_reconcile_reset);
        row.insert(QStringLiteral("pending"), qint64(prediction->unacknowledged.size()));
    }
    return row;
}

QVariantMap MotionTrace::opponent_frame(const Stadium &stage, const Source &source, double dt, qint64 now) {
    // The audit does not append an empty row, so frames refused here leave a gap in the trace.
    if (!stage.sim() || stage.overview() || !stage.cinematic_phase().isEmpty() || !stage.camera()) {
        return {};
    }
    const MatchSimulation &sim = *stage.sim();
    const QStringList ids = sim.players.ids();
    // With exactly two players, one of them local, the opponent is unambiguous. This check also
    // ensures that both find calls below have a player to return.
    if (ids.size() != 2 || !ids.contains(stage.local_actor())) {
        return {};
    }
    const QString opponent = ids[0] == stage.local_actor() ? ids[1] : ids[0];
    // shown would hide a missing position behind its default value, so both are checked
    // beforehand.
    if (!stage.smooth_positions().contains(opponent) || !stage.smooth_positions().contains(stage.local_actor())) {
        return {};
    }
    const Vec2 at = shown(stage, opponent);
    const Vec2 local = shown(stage, stage.local_actor());
    const Vec2 aim = GameConfig::aim(stage.yaw());
    // The aim turned by a quarter: aim (0, 1) gives side (1, 0). An offset of (3, 4) then yields
    // ahead 4 and side 3, and a negative ahead means the opponent is behind the local player.
    const Vec2 side(aim.y, -aim.x);
    const Vec2 offset = at - local;
    QVariantMap row;
    row.insert(QStringLiteral("opponent"), true);
    row.insert(QStringLiteral("ms"), now);
    row.insert(QStringLiteral("dt"), rounded(dt * 1000.0, 0.01));
    row.insert(QStringLiteral("tick"), sim.tick);
    row.insert(QStringLiteral("pos"), xy(at));
    row.insert(QStringLiteral("local"), xy(local));
    row.insert(QStringLiteral("vel"), xy(sim.players.find(opponent)->velocity));
    row.insert(QStringLiteral("local_vel"), xy(sim.players.find(stage.local_actor())->velocity));
    row.insert(QStringLiteral("ahead"), rounded(offset.dot(aim), 0.001));
    row.insert(QStringLiteral("side"), rounded(offset.dot(side), 0.001));
    // The view test takes the full three-dimensional position, since the flat one has lost its
    // height.
    row.insert(QStringLiteral("visible"),
               stage.camera()->is_position_in_view(stage.smooth_positions().value(opponent), source.view_size));
    row.insert(QStringLiteral("age"), snapshot_age(source, now));
    return row;
}

}  // namespace kovrat
