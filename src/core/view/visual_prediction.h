#pragma once

#include "core/sim/disc_body.h"
#include "core/sim/event_state.h"
#include "core/sim/game_config.h"
#include "core/sim/pending_input.h"
#include "core/sim/pose_map.h"
#include "core/sim/vec2.h"

#include <QString>

#include <vector>

namespace kovrat {

class MatchSimulation;

// Predicts the local player's disc in an online match so it answers the stick at once although the
// authoritative simulation runs elsewhere: each command is applied locally with the simulation's movement
// model and kept until the authority acknowledges it; every snapshot restarts the disc from the authoritative
// state and replays the commands still pending. Small corrections are hidden by a decaying render offset,
// large ones snap. The other discs are obstacles that move on at their last known velocity.
//
// The static functions let the stadium blend the predicted disc with the buffered picture of the others
// near contacts.
class VisualPrediction {
public:
    static constexpr qsizetype MAX_PENDING = 120;
    // A correction longer than this snaps instead of being faded out.
    static constexpr double SNAP_DISTANCE = 3.0;
    // Fade rate of the hidden correction, per second.
    static constexpr double RENDER_OFFSET_RATE = 14.0;

    Vec2 position;
    Vec2 velocity;
    bool initialized = false;
    bool kickoff_restricted = false;
    bool kickoff_center_restricted = false;
    qint64 team = 0;
    bool actor_active = true;
    EventState event_state;
    QString gameplay = QStringLiteral("classic");
    double goal_width = GameConfig::GOAL_WIDTH;
    Vec2 goal_ends;
    QString split_actor;
    qint64 split_tick = 0;
    std::vector<Vec2> contacts;
    std::vector<Vec2> contact_velocities;
    Vec2 contact_field = GameConfig::FIELD;
    qint64 last_sequence = -1;
    std::vector<PendingInput> unacknowledged;  // oldest first
    Vec2 previous_position;
    Vec2 render_offset;
    bool render_ready = false;
    bool replaying = false;
    qint64 reconcile_count = 0;
    Vec2 last_correction;
    bool last_reconcile_reset = false;

    // Copies the rules context (variant state, kickoff restriction, the other discs) from a simulation.
    void configure_kickoff(const MatchSimulation &simulation, const QString &actor);
    // Adopts the authoritative state, drops the commands up to `sequence` and replays the later ones.
    void reconcile(Vec2 authoritative_position, Vec2 authoritative_velocity, qint64 sequence);
    // Predicts one command; a sequence of 0 or more keeps it for replay.
    void step(Vec2 move, double yaw, double dt, Vec2 field, qint64 sequence = -1, bool down = false);
    // Where to draw the disc: `alpha` is the elapsed fraction of the current fixed step, `dt` the frame time.
    Vec2 sample_render(double alpha, double dt);

    void apply_kickoff();
    void apply_contacts();
    // In "arena": keeps a disc out of a goal that no live player defends.
    void close_arena_goal(DiscBody &body) const;

    // Settles the poses so no two discs overlap; `pinned_actor` (when present) does not move.
    static PoseMap contact_safe_poses(const PoseMap &poses, Vec2 field, double goal_width = GameConfig::GOAL_WIDTH,
                                      const QString &pinned_actor = QString());
    // Another actor lies within `distance` of the actor's buffered pose or of the predicted position.
    static bool contact_near(const PoseMap &poses, const QString &actor, Vec2 predicted, double distance);
    // Moves the blend weight toward 1 near a contact and toward 0 away from one.
    static double contact_weight(double current, bool near, Vec2 predicted, Vec2 buffered, Vec2 velocity, double dt);
    // The drawn position between prediction and buffer, eased and speed-limited from `prior`.
    static Vec2 contact_presentation(Vec2 prior, Vec2 predicted, Vec2 buffered, double weight, double dt);
    // The buffered poses with the actor's pose replaced by its contact presentation.
    static PoseMap network_contact_poses(const PoseMap &buffered, const QString &actor, Vec2 predicted, Vec2 prior,
                                         double weight, double dt);
    // How far the first-person view may shift the buffered opponents toward the shown local disc.
    static Vec2 shared_fps_shift(Vec2 shown_local, Vec2 buffered_local, Vec2 local_velocity, Vec2 opponent_velocity);
    // The largest fraction of `shift` that keeps a point at `separation` from an obstacle at least
    // `clearance` away.
    static double contact_safe_fraction(Vec2 separation, Vec2 shift, double clearance);

private:
    // The kickoff, sniper-line and penalty restrictions of the local disc.
    void _restrict(DiscBody &body) const;
    // The kickoff barrier of the local disc's team, when the kickoff restricts it.
    void _kickoff_barrier(DiscBody &body) const;
};

}  // namespace kovrat
