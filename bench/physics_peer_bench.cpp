// The 5v5 classic step side by side with a general physics engine (Box2D 2.4, from Debian's libbox2d-dev)
// stepping the same eleven discs on a walled pitch of the same size at 60 Hz, once as Box2D leaves them and
// once settled to the match's overlap tolerance. All run interleaved in one process, so machine load weighs on
// them alike; the figures of interest are the means, their ratios and the overlap each leaves.
#include "scripted_match.h"

#include "core/base/strict.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/wire/input_command_codec.h"
#include "core/wire/match_snapshot.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchMath;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::Vec2;
using kovrat::bench::five_a_side;
using kovrat::bench::ScriptedPlayers;
using kovrat::bench::TickFigures;
using kovrat::bench::tick_figures;

namespace {

using Clock = std::chrono::steady_clock;

// The middle of the 28-30 us that a 5v5 classic step took before the step was made cheaper.
constexpr double ISSUE_STEP_US = 29.0;

MatchSimulation long_five_a_side() { return five_a_side(0, MatchSnapshot::MAX_DURATION); }

// The deepest overlap left after a step: of two discs (the sum of their radii less their distance) or of a
// player disc and the pitch's rectangle. The ball may enter a goal in the match, so its walls are left out, and
// so may a player's disc within the goal mouth (the match's goal pockets), so the end walls count beside it only.
struct Overlap {
    double deepest_sum = 0.0;  // sum over steps of each step's deepest overlap
    double deepest = 0.0;      // deepest over all steps
    qint64 steps = 0;

    void add(double step_deepest) {
        deepest_sum += step_deepest;
        deepest = std::max(deepest, step_deepest);
        steps += 1;
    }
    double mean() const { return steps > 0 ? deepest_sum / static_cast<double>(steps) : 0.0; }
};

struct Circle {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    bool player = false;
};

double deepest_overlap(const std::vector<Circle> &circles) {
    const double half_x = GameConfig::FIELD.x / 2.0;
    const double half_y = GameConfig::FIELD.y / 2.0;
    double deepest = 0.0;
    for (size_t i = 0; i < circles.size(); ++i) {
        const Circle &a = circles[i];
        if (a.player) {
            const bool in_mouth = std::abs(a.y) < GameConfig::GOAL_WIDTH / 2.0;
            deepest = std::max({deepest, in_mouth ? 0.0 : std::abs(a.x) + a.radius - half_x,
                                std::abs(a.y) + a.radius - half_y});
        }
        for (size_t j = i + 1; j < circles.size(); ++j) {
            const Circle &b = circles[j];
            deepest = std::max(deepest, a.radius + b.radius - std::hypot(b.x - a.x, b.y - a.y));
        }
    }
    return deepest;
}

double deepest_overlap(const MatchSimulation &sim) {
    std::vector<Circle> circles;
    for (const kovrat::PlayerMap::Entry &entry : sim.players) {
        circles.push_back({entry.state.position.x, entry.state.position.y, GameConfig::PLAYER_RADIUS, true});
    }
    circles.push_back({sim.ball.x, sim.ball.y, GameConfig::BALL_RADIUS, false});
    return deepest_overlap(circles);
}

// Ten player discs and a ball in a closed box of the pitch's size, with the match's radii, inverse masses,
// damping and bounces; the players are pushed toward the ball with the match's acceleration, so they crowd
// and collide as in play. The walls are a chain wound clockwise: a chain collides on the right of its edges
// only, so that winding faces the pitch and keeps the discs in (wound the other way they pass out through it).
//
// With `settle`, each step ends as the match's settling ends its step: a loop over Box2D's touching contacts
// and the walls pushes overlapping bodies apart, weighted by inverse mass, until no overlap is deeper than the
// match's contact tolerance (or the match's iteration cap is used up). Box2D's own solver stops at its linear
// slop (5 mm) by design, so without this the two would not do the same work.
class PeerWorld {
public:
    explicit PeerWorld(bool settle = false) : _world(b2Vec2(0.0f, 0.0f)), _settle(settle) {
        const float half_x = GameConfig::FIELD.x / 2.0f;
        const float half_y = GameConfig::FIELD.y / 2.0f;
        b2BodyDef wall_def;
        b2Body *walls = _world.CreateBody(&wall_def);
        const b2Vec2 corners[4] = {{-half_x, -half_y}, {-half_x, half_y}, {half_x, half_y}, {half_x, -half_y}};
        b2ChainShape loop;
        loop.CreateLoop(corners, 4);
        b2FixtureDef wall_fixture;
        wall_fixture.shape = &loop;
        wall_fixture.restitution = static_cast<float>(GameConfig::WALL_BOUNCE);
        walls->CreateFixture(&wall_fixture);
        for (int i = 0; i < 10; ++i) {
            const float x = i % 2 == 0 ? -7.0f : 7.0f;
            const float y = static_cast<float>(2 * (i / 2 - 1));
            _players.push_back(_disc({x, y}, GameConfig::PLAYER_RADIUS, GameConfig::PLAYER_INV_MASS,
                                     GameConfig::DISC_BOUNCE, 1.0 - GameConfig::PLAYER_DAMPING));
        }
        _ball = _disc({0.0f, 0.0f}, GameConfig::BALL_RADIUS, GameConfig::BALL_INV_MASS, GameConfig::BALL_PLAYER_BOUNCE,
                      1.0 - GameConfig::BALL_DAMPING);
        for (b2Body *body : _bodies) body->GetFixtureList()->GetUserData().pointer = _index(body) + 1;
    }

    void step() {
        const b2Vec2 ball = _ball->GetPosition();
        for (b2Body *player : _players) {
            b2Vec2 toward = ball - player->GetPosition();
            toward.Normalize();
            player->ApplyForceToCenter(player->GetMass() * static_cast<float>(GameConfig::ACCELERATION) * toward, true);
        }
        _world.Step(static_cast<float>(GameConfig::DT), 8, 3);
        if (_settle) _settle_contacts();
    }

    b2Vec2 ball() const { return _ball->GetPosition(); }

    double deepest_overlap() const {
        std::vector<Circle> circles;
        for (size_t i = 0; i < _bodies.size(); ++i) {
            const b2Vec2 p = _bodies[i]->GetPosition();
            circles.push_back({p.x, p.y, _radius[i], _bodies[i] != _ball});
        }
        return ::deepest_overlap(circles);
    }

private:
    b2Body *_disc(b2Vec2 at, double radius, double inverse_mass, double restitution, double damping_per_tick) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = at;
        def.bullet = false;
        def.linearDamping = static_cast<float>(damping_per_tick * GameConfig::TICK_RATE);
        b2Body *body = _world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = static_cast<float>(radius);
        b2FixtureDef fixture;
        fixture.shape = &circle;
        const double area = MatchMath::PI * radius * radius;
        fixture.density = static_cast<float>(1.0 / inverse_mass / area);
        fixture.restitution = static_cast<float>(restitution);
        fixture.friction = 0.0f;
        body->CreateFixture(&fixture);
        _bodies.push_back(body);
        _radius.push_back(radius);
        _inverse_mass.push_back(inverse_mass);
        return body;
    }

    size_t _index(const b2Body *body) const {
        return static_cast<size_t>(std::find(_bodies.begin(), _bodies.end(), body) - _bodies.begin());
    }

    // Positions pushed apart over Box2D's touching disc contacts and against the walls, in double as the
    // match's settling works, then written back once per moved body.
    void _settle_contacts() {
        const double half_x = GameConfig::FIELD.x / 2.0;
        const double half_y = GameConfig::FIELD.y / 2.0;
        const size_t count = _bodies.size();
        _x.resize(count);
        _y.resize(count);
        for (size_t i = 0; i < count; ++i) {
            _x[i] = _bodies[i]->GetPosition().x;
            _y[i] = _bodies[i]->GetPosition().y;
        }
        _pairs.clear();
        for (b2Contact *contact = _world.GetContactList(); contact; contact = contact->GetNext()) {
            const uintptr_t a = contact->GetFixtureA()->GetUserData().pointer;
            const uintptr_t b = contact->GetFixtureB()->GetUserData().pointer;
            if (a > 0 && b > 0) _pairs.push_back({a - 1, b - 1});
        }
        bool moved = false;
        for (qint64 iteration = 0; iteration < GameConfig::CONTACT_ITERATIONS; ++iteration) {
            double deepest = 0.0;
            for (const auto &[a, b] : _pairs) {
                const double dx = _x[b] - _x[a];
                const double dy = _y[b] - _y[a];
                const double distance = std::hypot(dx, dy);
                const double overlap = _radius[a] + _radius[b] - distance;
                if (overlap <= 0.0 || distance <= 0.0) continue;
                deepest = std::max(deepest, overlap);
                const double share = overlap / (_inverse_mass[a] + _inverse_mass[b]) / distance;
                _x[a] -= dx * share * _inverse_mass[a];
                _y[a] -= dy * share * _inverse_mass[a];
                _x[b] += dx * share * _inverse_mass[b];
                _y[b] += dy * share * _inverse_mass[b];
                moved = true;
            }
            for (size_t i = 0; i < count; ++i) {
                const double reach_x = half_x - _radius[i];
                const double reach_y = half_y - _radius[i];
                const double x = std::clamp(_x[i], -reach_x, reach_x);
                const double y = std::clamp(_y[i], -reach_y, reach_y);
                deepest = std::max({deepest, std::abs(_x[i] - x), std::abs(_y[i] - y)});
                moved = moved || x != _x[i] || y != _y[i];
                _x[i] = x;
                _y[i] = y;
            }
            if (deepest <= GameConfig::CONTACT_EPSILON) break;
        }
        if (!moved) return;
        for (size_t i = 0; i < count; ++i) {
            const b2Vec2 at(static_cast<float>(_x[i]), static_cast<float>(_y[i]));
            if (at.x != _bodies[i]->GetPosition().x || at.y != _bodies[i]->GetPosition().y) {
                _bodies[i]->SetTransform(at, _bodies[i]->GetAngle());
            }
        }
    }

    b2World _world;
    bool _settle = false;
    std::vector<b2Body *> _players;
    b2Body *_ball = nullptr;
    std::vector<b2Body *> _bodies;
    std::vector<double> _radius;
    std::vector<double> _inverse_mass;
    std::vector<double> _x;
    std::vector<double> _y;
    std::vector<std::pair<size_t, size_t>> _pairs;
};

// Each iteration times one match step, one plain Box2D step and one Box2D step settled to the match's
// tolerance. Counters: the means and p99s in microseconds, the overlaps each leaves, and kovrat_per_box2d and
// kovrat_per_box2d_settled, our mean over each of Box2D's (the target is at most 0.8).
void BM_StepBesideBox2D(benchmark::State &state) {
    MatchSimulation sim = long_five_a_side();
    ScriptedPlayers script(sim);
    PeerWorld peer;
    PeerWorld settled(true);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> theirs_settled;
    ours.reserve(1 << 20);
    theirs.reserve(1 << 20);
    theirs_settled.reserve(1 << 20);
    Overlap our_overlap;
    Overlap their_overlap;
    Overlap settled_overlap;
    for (auto _ : state) {
        script.feed();
        const bool in_play = sim.celebration <= 0.0;
        const auto a = Clock::now();
        sim.step();
        const auto b = Clock::now();
        peer.step();
        const auto c = Clock::now();
        settled.step();
        const auto d = Clock::now();
        if (in_play) ours.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        theirs.push_back(std::chrono::duration<double, std::micro>(c - b).count());
        theirs_settled.push_back(std::chrono::duration<double, std::micro>(d - c).count());
        benchmark::DoNotOptimize(sim.ball);
        benchmark::DoNotOptimize(peer.ball());
        benchmark::DoNotOptimize(settled.ball());
        if (in_play) our_overlap.add(deepest_overlap(sim));
        their_overlap.add(peer.deepest_overlap());
        settled_overlap.add(settled.deepest_overlap());
    }
    const TickFigures mine = tick_figures(ours);
    const TickFigures box2d = tick_figures(theirs);
    const TickFigures box2d_settled = tick_figures(theirs_settled);
    const double ratio = box2d.mean > 0.0 ? mine.mean / box2d.mean : 0.0;
    const double settled_ratio = box2d_settled.mean > 0.0 ? mine.mean / box2d_settled.mean : 0.0;
    state.counters["kovrat_mean_us"] = mine.mean;
    state.counters["kovrat_p99_us"] = mine.p99;
    state.counters["box2d_mean_us"] = box2d.mean;
    state.counters["box2d_p99_us"] = box2d.p99;
    state.counters["box2d_settled_mean_us"] = box2d_settled.mean;
    state.counters["kovrat_per_box2d"] = ratio;
    state.counters["kovrat_per_box2d_settled"] = settled_ratio;
    state.counters["kovrat_overlap_mm"] = our_overlap.mean() * 1000.0;
    state.counters["box2d_overlap_mm"] = their_overlap.mean() * 1000.0;
    state.counters["box2d_settled_overlap_mm"] = settled_overlap.mean() * 1000.0;
    // Google Benchmark runs the function several times with rising iteration counts; the last run is printed.
    // This step took 28-30 us (Box2D about 12 us) before it was made cheaper; that code cannot run beside
    // this one, so its figure is printed beside ours.
    static char line[1024];
    std::snprintf(line, sizeof line,
                  "KOVRAT bench step_5v5_us=%.2f p99_us=%.2f (p99/mean %.2f, target <= 2); box2d_11_discs_us=%.2f "
                  "ratio=%.2f (target <= 0.8); box2d_settled_us=%.2f ratio=%.2f (target <= 0.8); before 28-30 us "
                  "as measured then, now %.2f, x%.2f cheaper (target >= 2.5)\n"
                  "KOVRAT bench step_5v5_overlap deepest per step, mean/worst in mm: kovrat %.4f/%.4f, box2d "
                  "%.4f/%.4f, box2d settled %.4f/%.4f (tolerance %.4f)\n",
                  mine.mean, mine.p99, mine.mean > 0.0 ? mine.p99 / mine.mean : 0.0, box2d.mean, ratio,
                  box2d_settled.mean, settled_ratio, mine.mean, mine.mean > 0.0 ? ISSUE_STEP_US / mine.mean : 0.0,
                  our_overlap.mean() * 1000.0, our_overlap.deepest * 1000.0, their_overlap.mean() * 1000.0,
                  their_overlap.deepest * 1000.0, settled_overlap.mean() * 1000.0, settled_overlap.deepest * 1000.0,
                  GameConfig::CONTACT_EPSILON * 1000.0);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::fputs(line, stdout); });
    }
}
BENCHMARK(BM_StepBesideBox2D)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The intake as the tick took commands before they were decoded in one pass at the wire: the knock-out test
// by id, then every key looked up twice in the dictionary (contains, then value). Kept only as the reference
// the current figure is printed beside.
std::optional<InputCommand> previous_intake(const MatchSimulation &sim, const QString &id, const QVariantMap &data) {
    using kovrat::Strict;
    if (!kovrat::EventRules::active(sim, id) || data.size() > InputCommand::MAX_KEYS || !sim.players.find(id)) {
        return std::nullopt;
    }
    InputCommand command;
    if (data.contains(QLatin1String(InputCommand::SEQ))) {
        const auto value = Strict::whole(data.value(QLatin1String(InputCommand::SEQ)), -Strict::MAX_WHOLE,
                                         Strict::MAX_WHOLE);
        if (!value) return std::nullopt;
        command.seq = *value;
    }
    if (data.contains(QLatin1String(InputCommand::MOVE))) {
        const auto value = Vec2::from_variant(data.value(QLatin1String(InputCommand::MOVE)));
        if (!value || !value->is_finite()) return std::nullopt;
        command.move = *value;
    }
    if (data.contains(QLatin1String(InputCommand::YAW))) {
        const auto value = Strict::finite(data.value(QLatin1String(InputCommand::YAW)));
        if (!value) return std::nullopt;
        command.yaw = *value;
    }
    if (data.contains(QLatin1String(InputCommand::DOWN))) {
        const auto value = Strict::boolean(data.value(QLatin1String(InputCommand::DOWN)));
        if (!value) return std::nullopt;
        command.down = *value;
    }
    if (data.contains(QLatin1String(InputCommand::KICK))) {
        command.kick = Strict::whole(data.value(QLatin1String(InputCommand::KICK)), 0, InputCommand::MAX_KICK);
        if (!command.kick) return std::nullopt;
    }
    if (data.contains(QLatin1String(InputCommand::SKILL))) {
        command.skill = Strict::whole(data.value(QLatin1String(InputCommand::SKILL)), 0, command.seq);
        if (!command.skill) return std::nullopt;
    }
    return command;
}

// Command intake: the ten InputCommand records of one tick, built outside the timed part as they arrive from
// the network, taken three ways side by side, each into its own match (a player may send two commands a tick):
//   previous  the reference above, then MatchSimulation::apply;
//   record    MatchSimulation::command: InputCommandCodec's one-pass decode, then apply;
//   typed     InputCommand::valid and apply, for commands that never become records (the touch controls of
//             this device hand over a typed command) or were decoded once where they arrived.
void BM_CommandIntake(benchmark::State &state) {
    std::array<MatchSimulation, 3> sims{long_five_a_side(), long_five_a_side(), long_five_a_side()};
    std::vector<QVariantMap> commands(10);
    std::vector<InputCommand> typed(10);
    std::vector<QString> ids;
    for (const kovrat::PlayerMap::Entry &entry : sims[0].players) ids.push_back(entry.id);
    std::array<double, 3> seconds{};
    std::array<qint64, 3> accepted{};
    qint64 sequence = 0;
    for (auto _ : state) {
        ++sequence;
        for (size_t i = 0; i < commands.size(); ++i) {
            commands[i] = InputCommand::make(sequence, Vec2(0.3f, -0.8f), 0.25 * static_cast<double>(i), i % 3 == 0,
                                             sequence / 20);
            typed[i] = *kovrat::InputCommandCodec::decode(commands[i]);
        }
        const auto t0 = Clock::now();
        for (size_t i = 0; i < commands.size(); ++i) {
            const std::optional<InputCommand> command = previous_intake(sims[0], ids[i], commands[i]);
            accepted[0] += command && sims[0].apply(ids[i], *command) ? 1 : 0;
        }
        const auto t1 = Clock::now();
        for (size_t i = 0; i < commands.size(); ++i) {
            accepted[1] += sims[1].command(ids[i], commands[i]) ? 1 : 0;
        }
        const auto t2 = Clock::now();
        for (size_t i = 0; i < typed.size(); ++i) {
            accepted[2] += typed[i].valid() && sims[2].apply(ids[i], typed[i]) ? 1 : 0;
        }
        const auto t3 = Clock::now();
        for (MatchSimulation &sim : sims) sim.tick += 1;
        seconds[0] += std::chrono::duration<double>(t1 - t0).count();
        seconds[1] += std::chrono::duration<double>(t2 - t1).count();
        seconds[2] += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ticks = static_cast<double>(state.iterations());
    const double previous_us = seconds[0] * 1e6 / ticks;
    const double record_us = seconds[1] * 1e6 / ticks;
    const double typed_us = seconds[2] * 1e6 / ticks;
    state.counters["previous_us"] = previous_us;
    state.counters["record_us"] = record_us;
    state.counters["typed_us"] = typed_us;
    state.counters["accepted_per_tick"] = static_cast<double>(accepted[1]) / ticks;
    if (accepted[0] != accepted[1] || accepted[1] != accepted[2]) state.SkipWithError("the paths took different commands");
    static char line[256];
    std::snprintf(line, sizeof line,
                  "KOVRAT bench command_intake_10_per_tick previous_us=%.2f record_us=%.2f (%.1fx cheaper) "
                  "typed_us=%.2f (%.1fx cheaper; target >= 5x)\n",
                  previous_us, record_us, record_us > 0.0 ? previous_us / record_us : 0.0, typed_us,
                  typed_us > 0.0 ? previous_us / typed_us : 0.0);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::fputs(line, stdout); });
    }
}
BENCHMARK(BM_CommandIntake)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
