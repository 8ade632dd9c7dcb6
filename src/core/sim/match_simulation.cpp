#include "core/sim/match_simulation.h"

#include "core/base/strict.h"
#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/sim/match_math.h"
#include "core/sim/split_rules.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

// Sections:
//   1. players and commands: adding players, start spots and applying input
//   2. the tick: step and the order of its passes
//   3. movement and collisions: movement, collision and player constraint passes, contact settling
//   4. queries: id order, elapsed time, active players, effects, kick-off window and tuning
//   5. ball passes: contacts, kicks, ball touches and stats
//   6. goals and restarts: scoring a goal and resetting positions

namespace kovrat {

namespace {


// The tolerance DiscPhysics::collide adds to the reach of two circles.
constexpr double CONTACT_REACH_TOLERANCE = 0.000001;
constexpr double TOUCH_REACH = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + CONTACT_REACH_TOLERANCE;
constexpr double KICK_REACH = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + 0.0001;
// The reach within which a settled disc stops moving into the ball.
constexpr double BALL_CLEARANCE = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + GameConfig::CONTACT_EPSILON;
// Strongest ball contact that still counts as a dribble, and the weakest that makes a sound at all.
constexpr double DRIBBLE_LIMIT = 1.2;
constexpr double CONTACT_SOUND_MINIMUM = 0.04;
constexpr qint64 DISC_TOUCH_GAP_TICKS = 8;
constexpr qint64 SHOT_MEMORY_TICKS = 360;
constexpr qint64 STATS_CAP = 99;
constexpr qint64 PRACTICE_SCORE_CAP = 99;
// Per-tick disc lists live on the stack up to this many discs (a match holds ten).
constexpr qsizetype DISC_BUFFER = 16;

}  // namespace

void MatchSimulation::add_player(const QString &id, qint64 team) {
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

Vec2 MatchSimulation::start_spot(qint64 team, qint64 index) {
    return {team == 0 ? -7.0f : 7.0f, static_cast<float>(2 * (index - 1))};
}

double MatchSimulation::start_yaw(qint64 team) { return team == 0 ? -MatchMath::PI / 2.0 : MatchMath::PI / 2.0; }

bool MatchSimulation::apply(const QString &id, const InputCommand &command) {
    PlayerState *player = players.find(id);
    if (!player || !EventRules::not_out(*this, id) || command.seq <= player->sequence ||
        (command.skill && mode() != Gameplay::SPLIT)) {
        return false;
    }
    const qint64 seq = command.seq;
    const Vec2 move = command.move;
    const double yaw = command.yaw;
    const bool down = command.down;
    const std::optional<qint64> &kick = command.kick;
    const std::optional<qint64> &skill = command.skill;
    if (player->budget_tick != tick) {
        player->budget_tick = tick;
        player->budget = 0;
    }
    if (player->budget >= 2) {
        return false;
    }
    player->budget += 1;

    const bool may_shoot = !((mode() == Gameplay::SPLIT) && SplitRules::frozen(event_state, id, tick));
    if (skill && *skill > player->skill_serial) {
        player->skill_serial = *skill;
        player->skill_pending = !finished && celebration <= 0.0 && may_shoot;
    }
    const auto buffer_press = [this, player]() {
        player->press_pending = true;
        player->press_until = tick + GameConfig::SHOT_BUFFER_TICKS;
    };
    if (kick) {
        if (*kick > player->charge.serial) {
            if (may_shoot) buffer_press();
            player->charge.serial = *kick;
        }
    } else {
        const bool was_down = player->input ? player->input->down : player->charge.was_down;
        if (may_shoot && down && !was_down) buffer_press();
    }
    player->sequence = seq;
    player->input = PlayerInput{move.limit_length(1.0), MatchMath::wrap_angle(yaw), down, kick.has_value()};
    player->last_input = tick;
    return true;
}

// --- the tick ---

void MatchSimulation::step(double dt) {
    EventRules::ensure(*this);
    // An arena match without its four slot players stays unstarted at tick 0 (its snapshots stay valid).
    if (!EventRules::startable(*this)) {
        return;
    }
    if ((mode() == Gameplay::SPLIT) && event_state.empty()) {
        event_state = SplitRules::initial();
    }
    _tick(dt);
    EventRules::after_step(*this);
    if ((mode() == Gameplay::SPLIT)) {
        SplitRules::after_step(*this);
    }
}

void MatchSimulation::_tick(double dt) {
    if (finished && celebration <= 0.0) {
        return;
    }
    tick += 1;
    if (celebration > 0.0) {
        stoppage_ticks += 1;
        celebration = std::max(0.0, celebration - dt);
        if (celebration <= 0.0 && !finished) {
            reset_positions();
        }
        return;
    }
    if (!practice && elapsed_seconds() >= duration) {
        finished = true;
        emit_effect(EffectKind::FINISH, Vec2());
        return;
    }
    if (EventRules::prepare_step(*this)) {
        return;
    }
    if (kickoff_until > 0 && tick >= kickoff_until) {
        kickoff_until = 0;
    }
    if ((mode() == Gameplay::SPLIT)) {
        SplitRules::before_step(*this);
    }
    const Vec2 ends = goal_end_widths();
    _movement_pass(dt, ends);
    _collision_pass();
    // Constraining a disc changes nothing the kickoff test reads: it is taken once for the pass.
    const bool kickoff_on = kickoff_active();
    if (_constrains_players(kickoff_on)) {
        for (PlayerMap::Entry &entry : players) {
            _constrain_player(entry.state, kickoff_on);
        }
    }
    settle_player_contacts(false);

    DiscBody ball_body{ball, ball_velocity};
    _contact_strength = 0.0;
    _kicked = false;
    _contact_pass(ball_body);
    _kick_pass(ball_body, dt);

    const Vec2 travel_start = ball_body.position;
    ball_body.position += ball_body.velocity * dt;
    ball_body.velocity *= MatchMath::pow(GameConfig::mode_ball_damping(mode()),
                                         dt * static_cast<double>(GameConfig::TICK_RATE));

    _contact_pass(ball_body);
    _kick_pass(ball_body, 0.0);

    if (!_kicked && _contact_strength > CONTACT_SOUND_MINIMUM &&
        tick - last_ball_contact_tick >= GameConfig::BALL_CONTACT_SOUND_TICKS) {
        last_ball_contact_tick = tick;
        if (_contact_strength < DRIBBLE_LIMIT) {
            emit_effect(EffectKind::DRIBBLE, ball_body.position, std::clamp(0.35 + 0.2 * _contact_strength, 0.35, 0.6));
        } else {
            emit_effect(EffectKind::TOUCH, ball_body.position, std::clamp(_contact_strength / 8.0, 0.35, 1.0));
        }
    }

    const double wall_bounce = GameConfig::mode_wall_bounce(mode());
    if (GameConfig::event_bumpers(ball_body, travel_start, field, GameConfig::BALL_RADIUS, wall_bounce, mode())) {
        emit_effect(EffectKind::WALL, ball_body.position);
    }
    if (DiscPhysics::goal_posts(ball_body, travel_start, field, goal_width, GameConfig::BALL_RADIUS, wall_bounce,
                                Gameplay::CLASSIC, ends)) {
        emit_effect(EffectKind::WALL, ball_body.position,
                    std::clamp(ball_body.velocity.length() / GameConfig::KICK_SPEED, 0.25, 1.0));
    }
    ball = ball_body.position;
    ball_velocity = ball_body.velocity;

    // Goal test: the whole ball inside an open lane, and wholly across the line for a goal.
    const double aperture = DiscPhysics::side_width(goal_width, ends, ball.x);
    const bool open = EventRules::arena_open(*this, ball) && mode() != Gameplay::DODGEBALL &&
                      (mode() != Gameplay::PENALTY || ball.x > 0.0f) &&
                      std::fabs(ball.y - GameConfig::nearest_goal_y(ball, mode(), field)) <
                          GameConfig::goal_width_at(ball, mode(), field, aperture) / 2.0 - GameConfig::BALL_RADIUS;
    if (open && std::fabs(ball.x) > field.x / 2.0 + GameConfig::BALL_RADIUS) {
        if (mode() == Gameplay::ARENA) {
            EventRules::arena_goal(*this, ball);
        } else if (mode() == Gameplay::PENALTY) {
            EventRules::penalty_attempt(*this, true);
        } else {
            _score_goal();
        }
        return;
    }

    if (DiscPhysics::walls(ball_body, field, GameConfig::BALL_RADIUS, wall_bounce, open)) {
        emit_effect(EffectKind::WALL, ball_body.position, ball_body.velocity.length() / GameConfig::KICK_SPEED);
    }
    ball = ball_body.position;
    ball_velocity = mode() == Gameplay::CLASSIC ? ball_body.velocity
                                              : ball_body.velocity.limit_length(GameConfig::mode_ball_limit(mode()));
    settle_player_contacts(true);
}

// --- movement and collisions ---

void MatchSimulation::_movement_pass(double dt, Vec2 ends) {
    // Bumpers exist only in spacebounce: elsewhere event_bumpers leaves the disc as it is.
    const bool bumpers = mode() == Gameplay::SPACEBOUNCE;
    for (PlayerMap::Entry &entry : players) {
        if (!EventRules::not_out(event_state, entry.id)) {
            continue;
        }
        PlayerState &player = entry.state;
        const PlayerInput *input = _live_input(player);
        if (input) {
            player.yaw = input->yaw;
        }
        const Vec2 move = input ? input->move : Vec2();
        const Vec2 forward = GameConfig::aim(player.yaw);
        const Vec2 right(-forward.y, forward.x);
        const Vec2 desired = (right * move.x - forward * move.y) * GameConfig::PLAYER_SPEED;
        const bool down = input && input->down;
        if ((mode() == Gameplay::SPLIT)) {
            player.velocity = SplitRules::velocity(event_state, entry.id, tick, player.velocity, desired, dt, down);
        } else if (practice && !practice_tuning.isEmpty()) {
            player.velocity = GameConfig::practice_velocity(player.velocity, desired, dt, down, _tuning());
        } else {
            player.velocity = GameConfig::mode_velocity(player.velocity, desired, dt, down, mode());
        }
        const Vec2 previous = player.position;
        player.position += player.velocity * dt;
        if (bumpers) {
            GameConfig::event_bumpers(player, previous, field, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE,
                                      mode());
        }
        DiscPhysics::player_walls(player, previous, field, goal_width, GameConfig::DISC_BOUNCE, mode(), ends);
        DiscPhysics::goal_posts(player, previous, field, goal_width, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE,
                                Gameplay::CLASSIC, ends);
    }
}

void MatchSimulation::_collision_pass() {
    QVarLengthArray<PlayerState *, DISC_BUFFER> discs;
    for (PlayerMap::Entry &entry : players) {
        if (EventRules::not_out(event_state, entry.id)) {
            discs.append(&entry.state);
        }
    }
    for (qsizetype a = 0; a < discs.size(); ++a) {
        for (qsizetype b = a + 1; b < discs.size(); ++b) {
            PlayerState &first = *discs[a];
            PlayerState &second = *discs[b];
            // collide's own first test, without the call: apart, it changes nothing and closes at 0.
            if (DiscPhysics::apart(first.position, second.position,
                                   GameConfig::PLAYER_RADIUS + GameConfig::PLAYER_RADIUS + CONTACT_REACH_TOLERANCE)) {
                continue;
            }
            const double closing =
                DiscPhysics::collide(first, second, GameConfig::PLAYER_RADIUS, GameConfig::PLAYER_RADIUS,
                                     GameConfig::PLAYER_INV_MASS, GameConfig::PLAYER_INV_MASS,
                                     GameConfig::DISC_BOUNCE * GameConfig::DISC_BOUNCE);
            if (closing > 1.0 && tick - last_contact_tick >= DISC_TOUCH_GAP_TICKS) {
                last_contact_tick = tick;
                emit_effect(EffectKind::TOUCH, (first.position + second.position) * 0.5, closing / GameConfig::KICK_SPEED);
            }
        }
    }
}

bool MatchSimulation::_constrains_players(bool kickoff_on) const {
    return kickoff_on || mode() == Gameplay::SNIPER || EventRules::enabled(mode());
}

void MatchSimulation::_constrain_player(PlayerState &player, bool kickoff_on) {
    if (mode() == Gameplay::SNIPER) {
        GameConfig::sniper_barrier(player, player.team);
    }
    // The event rules' placing and walls are neutral for the gameplays without event rules.
    if (EventRules::enabled(mode())) {
        EventRules::constrain(player, player.team, mode(), event_state, field, goal_width);
        EventRules::arena_player_wall(*this, player);
    }
    if (kickoff_on) {
        if (player.team != kickoff_team) {
            GameConfig::kickoff_barrier(player, player.team);
        } else {
            GameConfig::kickoff_half_barrier(player, player.team);
        }
    }
}

void MatchSimulation::settle_player_contacts(bool avoid_ball) {
    // The active discs in ascending id order, in fixed buffers: the tick settles twice.
    QVarLengthArray<PlayerMap::Entry *, DISC_BUFFER> order;
    for (const qsizetype index : _id_order()) {
        PlayerMap::Entry &entry = *(players.begin() + index);
        if (EventRules::not_out(event_state, entry.id)) {
            order.append(&entry);
        }
    }
    const qsizetype count = order.size();
    const bool kickoff_on = kickoff_active();
    QVarLengthArray<Vec2, DISC_BUFFER> positions(count);
    QVarLengthArray<qint64, DISC_BUFFER> teams(count);
    QVarLengthArray<qint64, DISC_BUFFER> blocked(count);
    for (qsizetype i = 0; i < count; ++i) {
        const PlayerState &player = order[i]->state;
        positions[i] = player.position;
        teams[i] = player.team;
        blocked[i] = kickoff_on ? player.team : -1;
    }
    DiscPhysics::SettleInput input;
    input.field = field;
    input.goal_width = goal_width;
    input.blocked = blocked.data();
    input.teams = teams.data();
    input.ball = avoid_ball ? ball : DiscPhysics::NO_BALL;
    input.kickoff_taker = kickoff_team;
    input.gameplay = mode();
    input.ends = goal_end_widths();
    DiscPhysics::settle(positions.data(), count, input);
    // Bumpers exist only in spacebounce, and the constraints only where _constrains_players says: elsewhere
    // both calls leave every disc as it is.
    const bool bumpers = mode() == Gameplay::SPACEBOUNCE;
    const bool constrained = _constrains_players(kickoff_on);
    const bool clear_ball = !kickoff_on && avoid_ball;
    for (qsizetype i = 0; i < count; ++i) {
        PlayerState &player = order[i]->state;
        player.position = positions[i];
        // A disc left inside a bumper is pushed out without bounce.
        if (bumpers) {
            GameConfig::event_bumpers(player, player.position, field, GameConfig::PLAYER_RADIUS, 0.0, mode());
        }
        if (constrained) {
            _constrain_player(player, kickoff_on);
        }
        // A disc that apart() calls clear of the ball fails the distance test below: the root is skipped.
        if (clear_ball && !DiscPhysics::apart(player.position, ball, BALL_CLEARANCE) &&
            player.position.distance_to(ball) <= BALL_CLEARANCE) {
            const Vec2 normal = (player.position - ball).normalized();
            const float toward = player.velocity.dot(normal);
            if (toward < 0.0f) {
                player.velocity -= normal * toward;
            }
        }
    }
}

// --- queries ---

QVarLengthArray<qsizetype, MatchSimulation::ID_ORDER_CAPACITY> MatchSimulation::_id_order() const {
    const qsizetype count = players.size();
    // The kept order stands while every entry holds the id it was sorted with: the kept copies share their
    // characters with the entries' ids, and an id that is changed or replaced no longer does.
    bool kept = _order_count == count;
    for (qsizetype i = 0; kept && i < count; ++i) {
        const QString &id = (players.begin() + i)->id;
        const QString &copy = _order_ids[static_cast<size_t>(i)];
        kept = id.constData() == copy.constData() && id.size() == copy.size();
    }
    QVarLengthArray<qsizetype, ID_ORDER_CAPACITY> order;
    if (kept) {
        order.append(_order.data(), count);
        return order;
    }
    for (qsizetype i = 0; i < count; ++i) {
        order.append(i);
    }
    std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return PlayerMap::code_point_less((players.begin() + a)->id, (players.begin() + b)->id);
    });
    if (count <= ID_ORDER_CAPACITY) {
        for (qsizetype i = 0; i < count; ++i) {
            _order_ids[static_cast<size_t>(i)] = (players.begin() + i)->id;
            _order[static_cast<size_t>(i)] = order[i];
        }
        for (qsizetype i = count; i < ID_ORDER_CAPACITY; ++i) {
            _order_ids[static_cast<size_t>(i)] = QString();
        }
        _order_count = count;
    } else {
        _order_count = -1;
    }
    return order;
}

double MatchSimulation::elapsed_seconds() const {
    return static_cast<double>(tick - stoppage_ticks) * GameConfig::DT;
}

QStringList MatchSimulation::active_players() const {
    QStringList result;
    for (const PlayerMap::Entry &entry : players) {
        if (EventRules::active(*this, entry)) result.append(entry.id);
    }
    return result;
}

void MatchSimulation::emit_effect(EffectKind kind, Vec2 at, double gain, const QString &actor, Vec2 origin) {
    effect_sequence += 1;
    EffectEvent event;
    event.sequence = effect_sequence;
    event.tick = tick;
    event.kind = kind;
    event.at = at;
    event.gain = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
    if (kind == EffectKind::KICK && !actor.isEmpty()) {
        event.with_actor = true;
        event.actor = actor;
        event.origin = origin;
    }
    effects.append(event);
    while (effects.size() > MAX_EFFECTS) {
        effects.removeFirst();
    }
}

// Kicks, touches, goals and kickoff.

bool MatchSimulation::in_kickoff_window(const QString &gameplay, qint64 team, qint64 tick, qint64 until) {
    return in_kickoff_window(gameplay_from_name(gameplay), team, tick, until);
}

const PracticeTuning &MatchSimulation::_tuning() const {
    if (!_tuning_known || !practice_tuning.isSharedWith(_tuning_record)) {
        _tuning_record = practice_tuning;
        _tuning_value = PracticeTuning::from_record(practice_tuning);
        _tuning_known = true;
    }
    return _tuning_value;
}

Gameplay MatchSimulation::_read_mode() const {
    _mode_name = gameplay;
    _mode = gameplay_from_name(gameplay);
    _mode_known = true;
    return _mode;
}

Vec2 MatchSimulation::goal_end_widths() const {
    if ((mode() == Gameplay::SPLIT)) {
        return SplitRules::goal_widths(goal_width, event_state);
    }
    return {};
}

// --- ball passes ---

void MatchSimulation::_contact_pass(DiscBody &ball_body) {
    // Outside dodgeball the contact rule only repeats the knock-out test; nothing in the pass changes the
    // kickoff test but the touch that ends the kickoff, which clears `kickoff_on` with it.
    const bool dodgeball = mode() == Gameplay::DODGEBALL;
    bool kickoff_on = kickoff_active();
    for (PlayerMap::Entry &entry : players) {
        PlayerState &player = entry.state;
        // A knocked-out disc is never touched by the ball.
        if (!EventRules::not_out(event_state, entry.id) || (kickoff_on && player.team != kickoff_team) ||
            (dodgeball && !EventRules::contact(*this, entry, ball_body))) {
            continue;
        }
        // Beyond the reach of a touch and of the contact (the same reach): the rest leaves disc and ball alone.
        if (DiscPhysics::apart(player.position, ball_body.position, TOUCH_REACH)) {
            continue;
        }
        if (player.position.distance_to(ball_body.position) <= TOUCH_REACH) {
            record_ball_touch(entry.id, player.team);
            if (kickoff_on) {
                kickoff_until = 0;
                kickoff_on = false;
            }
        }
        _contact_strength = std::max(_contact_strength, DiscPhysics::player_ball_contact(player, ball_body));
    }
}

void MatchSimulation::_kick_pass(DiscBody &ball_body, double dt) {
    // The kick hooks add and remove no player, so the entries stand through the pass.
    for (PlayerMap::Entry &entry : players) {
        if (_try_kick(entry.id, &entry.state, ball_body, dt)) {
            _kicked = true;
        }
    }
}

bool MatchSimulation::try_player_kick(const QString &id, DiscBody &ball_body, double dt) {
    PlayerState *player = players.find(id);
    return player && _try_kick(id, player, ball_body, dt);
}

bool MatchSimulation::_try_kick(const QString &id, PlayerState *player, DiscBody &ball_body, double dt) {
    // The penalty rule is the only one that refuses a kick by the player's role; it is asked only there.
    const Gameplay gameplay = mode();
    if (!EventRules::not_out(event_state, id) ||
        (gameplay == Gameplay::PENALTY && !EventRules::can_kick(*this, *player))) {
        return false;
    }
    if (gameplay == Gameplay::SPLIT && SplitRules::frozen(event_state, id, tick)) {
        return false;
    }
    const PlayerInput *input = _live_input(*player);
    // A ball that apart() calls beyond KICK_RANGE (past KICK_REACH too) fails both reach tests: no root for it.
    bool near = false;
    if (!DiscPhysics::apart(player->position, ball_body.position, GameConfig::KICK_RANGE)) {
        const double distance = player->position.distance_to(ball_body.position);
        near = distance <= KICK_REACH;
        if (dt == 0.0 && !near && distance <= GameConfig::KICK_RANGE) {
            const Vec2 outward = (ball_body.position - player->position).normalized();
            near = ball_body.velocity.dot(outward) >= -1.0f;
        }
    }
    const bool blocked = kickoff_blocked(*player);
    const bool queued = player->press_pending || tick <= player->press_until;
    const double impulse = player->charge.step(dt, input && input->down, near && !blocked, queued,
                                               input && input->counter_driven);
    player->press_pending = false;
    if (impulse > 0.0 || blocked || player->charge.cooldown > 0.000001) {
        // A press that meets the cooldown (or a kickoff block) is dropped.
        player->press_until = -1;
    }
    if (impulse <= 0.0) {
        return false;
    }
    DiscPhysics::player_ball_contact(*player, ball_body);
    if (kickoff_active()) {
        kickoff_until = 0;
    }
    record_ball_touch(id, player->team);
    last_shot = LastShot{id, ball_body.position, tick};
    double shot_scale = EventRules::kick_scale(*this, id);
    if ((mode() == Gameplay::SPLIT) && SplitRules::time_left(event_state, id, tick, SplitRules::SHOT) > 0) {
        shot_scale = GameConfig::SPLIT_SHOT_SCALE;
    }
    const Vec2 direction = (ball_body.position - player->position).normalized();
    ball_body.velocity += direction * (GameConfig::KICK_SPEED * GameConfig::mode_kick_scale(mode()) * shot_scale *
                                       GameConfig::BALL_INV_MASS);
    EventRules::kicked(*this, id);
    // The kick hooks may not add or remove players, so `player` still stands.
    emit_effect(EffectKind::KICK, ball_body.position, 1.0, id, player->position);
    return true;
}

void MatchSimulation::record_ball_touch(const QString &id, qint64 team) {
    if (last_ball_touch && (last_ball_touch->actor != id || last_ball_touch->team != team)) {
        if (last_ball_touch->team == team) {
            assist_touch = *last_ball_touch;
        } else {
            assist_touch.reset();
        }
    }
    last_ball_touch = BallTouch{id, team, tick};
}

void MatchSimulation::credit_stat(const QString &id, qint64 index) {
    auto it = match_stats.entries.find(id);
    if (it == match_stats.entries.end()) {
        if (match_stats.entries.size() >= MatchStats::MAX_ACTORS) {
            return;
        }
        it = match_stats.entries.insert(id, {0, 0});
    }
    const qint64 cap = goal_limit == 0 ? tick : STATS_CAP;
    qint64 &count = (*it)[static_cast<size_t>(index)];
    if (count < cap) {
        count += 1;
    }
}

// --- goals and restarts ---

void MatchSimulation::_score_goal() {
    last_goal = ball.x > 0.0f ? 0 : 1;
    score[static_cast<size_t>(last_goal)] += 1;
    if (practice) {
        score[static_cast<size_t>(last_goal)] = std::min(score[static_cast<size_t>(last_goal)], PRACTICE_SCORE_CAP);
    }
    const QString scorer = last_ball_touch ? last_ball_touch->actor : QString();
    const bool own_goal = last_ball_touch && last_ball_touch->team != last_goal;
    goal_record = GoalRecord{tick, last_goal, scorer, own_goal, score[0], score[1]};
    goal_assist.clear();
    if (!scorer.isEmpty() && !own_goal) {
        credit_stat(scorer, MatchStats::GOALS);
        if (assist_touch && assist_touch->actor != scorer && assist_touch->team == last_goal &&
            tick - assist_touch->tick <= ASSIST_TICKS) {
            goal_assist = assist_touch->actor;
            credit_stat(goal_assist, MatchStats::ASSISTS);
        }
    }
    finished = !practice && goal_limit > 0 && score[static_cast<size_t>(last_goal)] >= goal_limit;

    QString lead;
    const PlayerState *scorer_state = players.find(scorer);
    if (!scorer.isEmpty() && scorer_state && scorer_state->team == last_goal) {
        lead = scorer;
    } else {
        for (const PlayerMap::Entry &entry : players) {
            if (entry.state.team == last_goal) {
                lead = entry.id;
                break;
            }
        }
    }
    const PlayerState *lead_state = lead.isEmpty() ? nullptr : players.find(lead);
    double distance = -1.0;
    if (last_shot && last_shot->actor == scorer && tick - last_shot->tick <= SHOT_MEMORY_TICKS) {
        const float goal_line = static_cast<float>(last_goal == 0 ? field.x / 2.0 : -field.x / 2.0);
        distance = last_shot->position.distance_to(Vec2(goal_line, ball.y));
    }
    goal_show = GoalShow{lead, lead_state ? lead_state->position : Vec2(), distance};
    if (practice) {
        celebration = 1.5;
    } else {
        celebration = GameConfig::GOAL_CELEBRATION_SECONDS;
        if (distance >= 0.4 * field.x) {
            celebration += GameConfig::GOAL_REPLAY_SECONDS;
        }
    }
    emit_effect(EffectKind::GOAL, ball);
    if (finished) {
        emit_effect(EffectKind::FINISH, ball);
    }
}

void MatchSimulation::reset_positions() {
    // Readers only look for a change of the counter. It wraps inside the range snapshots may carry, so that a
    // long practice or a match without a goal limit never makes its own snapshots invalid after 200 kickoffs.
    kickoff = kickoff >= MAX_KICKOFF ? 1 : kickoff + 1;
    last_ball_touch.reset();
    assist_touch.reset();
    last_shot.reset();
    kickoff_team = (last_goal == 0 || last_goal == 1) && !practice ? 1 - last_goal : -1;
    kickoff_until = kickoff_team >= 0 ? tick + GameConfig::KICKOFF_TICKS : 0;
    ball = Vec2();
    if (mode() == Gameplay::SNIPER) {
        ball = Vec2(kickoff_team == 1 ? 4.0f : -4.0f, 0.0f);
    }
    ball_velocity = Vec2();
    qint64 placed[2] = {0, 0};
    for (PlayerMap::Entry &entry : players) {
        PlayerState &player = entry.state;
        const qint64 team = player.team == 1 ? 1 : 0;
        player.position = start_spot(player.team, placed[team]++);
        player.velocity = Vec2();
        const qint64 serial = player.charge.serial;
        player.charge = ChargeState();
        player.charge.serial = serial;
        player.yaw = start_yaw(player.team);
        player.input.reset();
        player.press_pending = false;
        player.press_until = -1;
        if ((mode() == Gameplay::SPLIT)) {
            player.skill_pending = false;
        }
        player.last_input = tick;
    }
    EventRules::reset(*this);
    if ((mode() == Gameplay::SPLIT)) {
        SplitRules::clear_live(event_state, true);
    }
}

}  // namespace kovrat
