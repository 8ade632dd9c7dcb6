/*
 * Adds players on their team's side, measures play time from tick counters and lists who is
 * active. add_player() counts the team's present members and turns that count and the team number
 * into a starting state through start_spot() and start_yaw(). The lists built here follow the
 * order of the entries in the player map.
 */
#include "core/match_simulation.h"

#include "core/event_rules.h"
#include "core/match_math.h"
#include "core/split_rules.h"

namespace kovrat {

// Skeleton: bodies follow.
void MatchSimulation::add_player(const QString &id, qint64 team) {
    // The count is taken before the insert, so a team's first player gets index 0 and the next one
    // 1. Team 0's third player (count 2) starts at (-7, 2).
    qint64 count = 0;
    for (const PlayerMap::Entry &entry : players) {
        if (entry.state.team == team) ++count;
    }
    PlayerState state;
    state.position = start_spot(team, count);
    state.team = team;
    state.yaw = start_yaw(team);
    players.insert(id, state);
}
bool MatchSimulation::command(const QString &, const QVariantMap &) { return false; }
void MatchSimulation::step(double) {}
// Stoppage ticks come off as whole ticks before the scaling, so the result stands still while both
// counters rise together.
double MatchSimulation::elapsed_seconds() const {
    return static_cast<double>(tick - stoppage_ticks) * GameConfig::DT;
}
QStringList MatchSimulation::active_players() const {
    QStringList result;
    for (const PlayerMap::Entry &entry : players) {
        if (EventRules::active(*this, entry.id)) result.append(entry.id);
    }
    return result;
}
void MatchSimulation::emit_effect(EffectKind, Vec2, double, const QString &, Vec2) {}
void MatchSimulation::settle_player_contacts(bool) {}
bool MatchSimulation::kickoff_active() const { return false; }
bool MatchSimulation::kickoff_blocked(const PlayerState &) const { return false; }
bool MatchSimulation::in_kickoff_window(const QString &, qint64, qint64, qint64) { return false; }
Vec2 MatchSimulation::goal_end_widths() const { return {}; }
void MatchSimulation::reset_positions() {}
bool MatchSimulation::try_player_kick(const QString &, DiscBody &, double) { return false; }
void MatchSimulation::observe_ball_touch(const QString &, const PlayerState &, Vec2) {}
double MatchSimulation::apply_ball_contact(const QString &, PlayerState &, DiscBody &) { return 0.0; }
void MatchSimulation::record_ball_touch(const QString &, qint64) {}
void MatchSimulation::credit_stat(const QString &, qint64) {}
// Team 0 stands at x = -7, every other team value at x = 7. Index 0, 1 and 2 give -2, 0 and 2 as
// the second coordinate.
Vec2 MatchSimulation::start_spot(qint64 team, qint64 index) {
    return {team == 0 ? -7.0f : 7.0f, static_cast<float>(2 * (index - 1))};
}
double MatchSimulation::start_yaw(qint64 team) { return team == 0 ? -MatchMath::PI / 2.0 : MatchMath::PI / 2.0; }
QVariantMap MatchSimulation::snapshot() const { return {}; }
bool MatchSimulation::restore(const QVariantMap &) { return false; }
bool MatchSimulation::valid_snapshot(const QVariantMap &) { return false; }

}  // namespace kovrat
