// Long randomised runs of the match model in every gameplay: bots at every level, hostile but well-formed
// input commands, practice resets, players joining and leaving between steps, and a snapshot at every tick.
// Every snapshot the simulation produces must pass its own validation, restore into a fresh simulation as
// the very same record, and a restored copy stepped with the same commands must stay identical.
//
// The normal suite runs a short pass. KOVRAT_FUZZ_ITERATIONS sets the number of matches (each with its own
// seed, printed on failure) and KOVRAT_FUZZ_SEED the first seed, to repeat one failure.
#include "core/bots/training_bot.h"
#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "match_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

using kovrat::EventRules;
using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::PlayerMap;
using kovrat::PlayerState;
using kovrat::TrainingBot;
using kovrat::Vec2;

// An unset variable reads as an empty byte array, which does not parse, so it gives the fallback
// just as text that is no whole number does. Zero and negative numbers parse and are passed on as
// they are: zero iterations run no match at all.
qint64 env_number(const char *name, qint64 fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : fallback;
}

// Ids as rooms hand them out, plus the awkward ones an id may still be: non-ASCII, outside the BMP (where
// code point order and UTF-16 order differ) and the longest allowed.
const QStringList ID_POOL{QStringLiteral("local"),
                          QStringLiteral("bot0"),
                          QStringLiteral("bot1"),
                          QStringLiteral("bot2"),
                          QStringLiteral("bot3"),
                          QStringLiteral("bot4"),
                          QStringLiteral("bot5"),
                          QStringLiteral("bot6"),
                          QStringLiteral("bot7"),
                          QStringLiteral("bot8"),
                          QStringLiteral("Çağrı"),
                          QString::fromUtf8("\xF0\x9D\x94\xB8yıldız"),
                          QString::fromUtf8("\xEF\xBC\xA1tam"),
                          QString(64, QLatin1Char('z')),
                          QStringLiteral("a")};

// Bot asks its TrainingBot for a command each tick and Hostile builds random ones. Silent has no
// branch in feed(), so such a player stands in the match without ever sending anything.
enum class Driver { Bot, Hostile, Silent };

// What the test remembers about one player's sender between ticks. The counters carry on from
// command to command, and join() replaces the whole record, so an id that comes back starts
// counting from zero again.
struct Actor {
    Driver driver = Driver::Hostile;
    TrainingBot bot;
    qint64 seq = 0;
    qint64 kick = 0;
    qint64 skill = 0;
    // Drawn once on joining and read only by hostile(): when false, its commands leave out the
    // kick counter and the held button alone signals a press.
    bool counter = true;
    bool down = false;
};

// One object plays one match, since nothing resets its state between calls of run(). _sim is the
// simulation under test, _shadow receives the same joins, resets, commands and steps, and _client
// only restores snapshots. Every random choice comes from _rng in call order, including those made
// in check(), so adding or moving a draw changes the match that a given seed produces.
class Fuzz {
public:
    explicit Fuzz(quint64 seed) : _seed(seed), _rng(seed) {}

    // Runs one match; on a fault, returns its description (with seed and tick).
    std::string run(qint64 ticks) {
        configure();
        for (qint64 n = 0; n < ticks; ++n) {
            // churn() comes first and returns true only when the player list changed, so
            // validation here sees the new list before any command or step has touched it.
            if (churn() && !MatchSimulation::valid_snapshot(_sim.snapshot())) {
                return where() + "the snapshot right after a player joined or left is refused by validation";
            }
            // About once in 250 ticks of practice. Both simulations are reset, because a reset of
            // only one would show up in check() as a divergence.
            if (_sim.practice && chance(0.004)) {
                _sim.reset_positions();
                _shadow.reset_positions();
            }
            feed();
            // Validated between intake and step as well, so a value that a command stores and
            // step() would overwrite or clear is still seen by validation.
            if (!MatchSimulation::valid_snapshot(_sim.snapshot())) {
                return where() + "the snapshot after the tick's commands is refused by validation";
            }
            _sim.step();
            _shadow.step();
            if (std::string fault = check(); !fault.empty()) {
                return fault;
            }
            // A match that is over runs on for about 50 ticks on average, which gives
            // physical_faults() the chance to see that its tick stands still and that it does not
            // start again.
            if (_sim.finished && _sim.celebration <= 0.0 && chance(0.02)) {
                break;
            }
        }
        return {};
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(_rng) < p; }
    // Both ends are included and lo must not exceed hi. Callers that index a list pass size() - 1,
    // so the list must not be empty.
    qint64 pick(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(_rng); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }

    // The seed printed is that of this one match, not the first of the run. Given as
    // KOVRAT_FUZZ_SEED with one iteration it plays the match again, and the tick limit only has to
    // be high enough to reach the printed tick.
    std::string where() const {
        std::ostringstream out;
        out << "seed " << _seed << " gameplay " << _sim.gameplay.toStdString() << " players " << _sim.players.size()
            << " practice " << _sim.practice << " limit " << _sim.goal_limit << " tick " << _sim.tick << ": ";
        return out.str();
    }

    // The order matters: the gameplay decides whether practice is possible, which pitch is used
    // and how many players join, and the players are added only when the pitch is final. The fork
    // comes last, so that it takes over the complete setup.
    void configure() {
        const QStringList &modes = GameConfig::GAMEPLAY_MODES;
        _sim.gameplay = modes.at(pick(0, modes.size() - 1));
        _sim.room_id = chance(0.5) ? QStringLiteral("training") : QStringLiteral("oda-%1").arg(pick(0, 999));
        _sim.epoch = pick(1, 3);
        const double durations[] = {5.0, 30.0, 180.0, 900.0, MatchSnapshot::MAX_DURATION};
        _sim.duration = durations[pick(0, 4)];
        const qint64 limits[] = {0, 1, 3, 5, 99};
        _sim.goal_limit = limits[pick(0, 4)];
        // Practice runs on a plain pitch: the variants with rules of their own never start one.
        _sim.practice = !EventRules::enabled(_sim.gameplay) && _sim.gameplay != QLatin1String("split") && chance(0.2);
        // The remaining practice matches leave the tuning map untouched, so the path without any
        // tuning entries is covered too.
        if (_sim.practice && chance(0.7)) {
            _sim.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_ACCELERATION), real(0.0, 3.0));
            _sim.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_TURN), real(0.0, 3.0));
            _sim.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_GLIDE), real(0.0, 9.0));
            _sim.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_SPEED), real(0.0, 2.0));
        }
        // Three matches in ten are restless. Over 600 ticks a chance of 0.03 gives about 18
        // attempts to join or leave, against about two at 0.003.
        _churn = chance(0.3) ? 0.03 : 0.003;
        // Called before the presets are drawn, so that a preset has the last word. Futsal and
        // sniper are left out of that draw and keep the pitch set here.
        kovrat::testing::use_required_pitch(_sim);
        if (_sim.gameplay != QLatin1String("futsal") && _sim.gameplay != QLatin1String("sniper") && chance(0.3)) {
            // Field and goal are drawn separately, so their sizes mix freely instead of coming in
            // matching pairs.
            _sim.field = GameConfig::FIELD_PRESETS[static_cast<size_t>(pick(0, 2))];
            _sim.goal_width = GameConfig::GOAL_PRESETS[static_cast<size_t>(pick(0, 2))];
        }
        // Arena gets exactly four players and practice mostly one. Otherwise the number is even,
        // from 2 to 10, and i % 2 below deals equal teams: a draw of 3 gives six players, with
        // numbers 0, 2 and 4 on team 0.
        const qint64 count = _sim.gameplay == QLatin1String("arena") ? 4
                             : _sim.practice && chance(0.7)          ? 1
                                                                     : 2 * pick(1, 5);
        QStringList pool = ID_POOL;
        // Shuffled so that the awkward ids turn up in any seat and in any order. The pool holds 15
        // ids and at most ten are seated, so pool.at(i) stays in range.
        std::shuffle(pool.begin(), pool.end(), _rng);
        for (qint64 i = 0; i < count; ++i) {
            join(pool.at(i), i % 2);
        }
        // Replaces the _shadow that join() has been filling: that one has the players but none of
        // the settings drawn above.
        _shadow = fork();
        _client = _sim;
    }

    // Both simulations get the player in the same order and on the same team. _client is left out
    // on purpose: it has to learn of newcomers from the snapshots it restores.
    void join(const QString &id, qint64 team) {
        _sim.add_player(id, team);
        _shadow.add_player(id, team);
        Actor actor;
        const double roll = real(0.0, 1.0);
        // 55 in 100 players are bots, 40 hostile and 5 silent; a roll of 0.7, for example, gives a
        // hostile one.
        actor.driver = roll < 0.55 ? Driver::Bot : roll < 0.95 ? Driver::Hostile : Driver::Silent;
        actor.bot = TrainingBot(pick(0, 3), chance(0.5));
        actor.bot.beginner_opponents = chance(0.3);
        actor.counter = chance(0.6);
        _actors[id] = actor;
    }

    // Players leave and (re)join between steps, as a room's members do; never more than ten.
    bool churn() {
        // False means that nothing changed, which is also the answer when the match is full and
        // nobody can join.
        if (!chance(_churn)) return false;
        const bool arena = _sim.gameplay == QLatin1String("arena");
        // The last player never leaves. With one player left, or when the second draw fails, the
        // attempt turns into a join.
        if (_sim.players.size() > 1 && chance(0.5)) {
            const QString id = _sim.players.ids().at(pick(0, _sim.players.size() - 1));
            // The entry in _actors stays behind. It does no harm, since feed() goes by the ids in
            // the simulation and join() overwrites the entry when the id returns.
            _sim.players.remove(id);
            _shadow.players.remove(id);
            return true;
        }
        if (_sim.players.size() >= (arena ? 4 : 10)) return false;
        // Never empty when it is drawn from: at most nine players are seated here and the pool has
        // 15 ids.
        QStringList free;
        for (const QString &id : ID_POOL) {
            if (!_sim.players.contains(id)) free.append(id);
        }
        // A room seats a newcomer on the smaller team (at most five a side).
        qint64 sizes[2] = {0, 0};
        for (const PlayerMap::Entry &entry : _sim.players) ++sizes[entry.state.team == 1 ? 1 : 0];
        // Equal teams are decided by a coin toss; at three against two the newcomer goes to team
        // 1.
        const qint64 team = sizes[0] == sizes[1] ? pick(0, 1) : sizes[0] < sizes[1] ? 0 : 1;
        join(free.at(pick(0, free.size() - 1)), team);
        return true;
    }

    // Every component is finite, but the vector need not lie in the unit circle: even the mild
    // case reaches a length of about 1.41. The extremes aim at length calculations, because
    // squaring 1e30f overflows a float to infinity and squaring 1e-30f gives zero.
    QVariant hostile_vector() {
        const float extremes[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f, 0.0f, -0.0f, 1e-30f};
        const double roll = real(0.0, 1.0);
        if (roll < 0.6) return Vec2(static_cast<float>(real(-1.0, 1.0)), static_cast<float>(real(-1.0, 1.0))).to_variant();
        if (roll < 0.8) return Vec2(extremes[pick(0, 7)], extremes[pick(0, 7)]).to_variant();
        return Vec2(static_cast<float>(real(-1e6, 1e6)), static_cast<float>(real(-1e6, 1e6))).to_variant();
    }

    // Finite angles far outside one turn, or right at its seam. nextafter gives the largest double
    // below M_PI, the last value before the wrap. physical_faults() demands a yaw in [-pi, pi)
    // whatever was sent.
    QVariant hostile_yaw() {
        const double extremes[] = {1e300, -1e300, 1e18, -1e18, std::numeric_limits<double>::denorm_min(), -0.0,
                                   M_PI, -M_PI, std::nextafter(M_PI, 0.0), 2.0 * M_PI, -2.0 * M_PI,
                                   std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
        const double roll = real(0.0, 1.0);
        if (roll < 0.5) return real(-M_PI, M_PI);
        if (roll < 0.75) return extremes[pick(0, 12)];
        if (roll < 0.9) return real(-1e9, 1e9);
        // A whole number stored as an integer instead of a double, so intake also meets the other
        // numeric type.
        return QVariant(pick(-1000, 1000));
    }

    // Builds one command from the actor's running counters. Keys are left out now and then and
    // numbers may repeat or go back, so the simulation may refuse it; feed() accepts either answer
    // as long as a refusal changes nothing.
    QVariantMap hostile(Actor &actor) {
        QVariantMap command;
        const double roll = real(0.0, 1.0);
        // Three quarters of the commands count up by one. The rest repeat the number, fall back by
        // up to 50, leap ahead or jump close to MAX_WHOLE; a roll of 0.975 or more also leaves it
        // as it was. A fall back may go below zero: 1 less 50 is -49. What is drawn here is the
        // base for the next command.
        if (roll < 0.75) {
            actor.seq += 1;
        } else if (roll < 0.83) {
            // repeated
        } else if (roll < 0.9) {
            actor.seq -= pick(1, 50);
        } else if (roll < 0.97) {
            actor.seq += pick(2, 100000);
        } else if (roll < 0.975) {
            actor.seq = MatchSnapshot::MAX_WHOLE - pick(0, 3);
        }
        if (!chance(0.02)) {
            // One number in ten travels as a double, the form a whole number may take when its
            // integer type is lost on the way.
            command.insert(QLatin1String(InputCommand::SEQ),
                           chance(0.1) ? QVariant(static_cast<double>(actor.seq)) : QVariant(actor.seq));
        }
        if (!chance(0.05)) command.insert(QLatin1String(InputCommand::MOVE), hostile_vector());
        if (!chance(0.05)) command.insert(QLatin1String(InputCommand::YAW), hostile_yaw());
        // The button changes state in about three commands out of ten, so a press or a release
        // lasts a little over three commands on average.
        if (chance(0.3)) actor.down = !actor.down;
        if (!chance(0.05)) command.insert(QLatin1String(InputCommand::DOWN), actor.down);
        // In most commands the counter stays as it is, meaning no new kick. It can step up, jump
        // close to its maximum or fall back, and it is held between 0 and MAX_KICK: one more at
        // the maximum stays at the maximum.
        if (actor.counter) {
            const double kick = real(0.0, 1.0);
            if (kick < 0.1) {
                actor.kick += 1;
            } else if (kick < 0.12) {
                actor.kick = InputCommand::MAX_KICK - pick(0, 2);
            } else if (kick < 0.14) {
                actor.kick = std::max<qint64>(0, actor.kick - pick(1, 5));
            }
            actor.kick = std::min(actor.kick, InputCommand::MAX_KICK);
            if (!chance(0.03)) command.insert(QLatin1String(InputCommand::KICK), actor.kick);
        }
        const bool split = _sim.gameplay == QLatin1String("split");
        // Commands in split carry a skill number most of the time. The small second chance lets
        // the key turn up in the other gameplays too.
        if ((split && chance(0.6)) || chance(0.005)) {
            if (chance(0.05)) actor.skill += 1;
            // The skill number sent never exceeds the sequence number. The floor of zero is needed
            // because seq can be negative, and pick() must not get an upper end below its lower
            // one: at seq -49 the only number left is 0.
            const qint64 top = std::max<qint64>(0, actor.seq);
            command.insert(QLatin1String(InputCommand::SKILL), chance(0.9) ? std::min(actor.skill, top) : pick(0, top));
        }
        return command;
    }

    // Compares what intake works with, field by field, and is used only after a refusal.
    // budget_tick is not compared, so a refused command may move it, but not the budget itself. A
    // new intake field has to be added here to be covered.
    static bool same_intake_state(const PlayerState &a, const PlayerState &b) {
        const auto same_input = [](const std::optional<kovrat::PlayerInput> &x,
                                   const std::optional<kovrat::PlayerInput> &y) {
            // Two absent inputs count as equal; the fields are read only when both are present.
            return x.has_value() == y.has_value() &&
                   (!x || (x->move == y->move && x->yaw == y->yaw && x->down == y->down &&
                           x->counter_driven == y->counter_driven));
        };
        return a.sequence == b.sequence && same_input(a.input, b.input) && a.last_input == b.last_input &&
               a.press_pending == b.press_pending && a.press_until == b.press_until &&
               a.charge.serial == b.charge.serial && a.skill_serial == b.skill_serial &&
               a.skill_pending == b.skill_pending && a.budget == b.budget;
    }

    // Bots are held to stricter rules than hostile players. The move may exceed length 1 only by
    // float rounding, and kick and skill may be absent but must be in range when present. Yaw may
    // equal +pi here, which a player's stored yaw may not.
    static bool well_formed_bot_command(const QVariantMap &command, qint64 seq) {
        const std::optional<Vec2> move = Vec2::from_variant(command.value(QLatin1String(InputCommand::MOVE)));
        const QVariant yaw = command.value(QLatin1String(InputCommand::YAW));
        const QVariant kick = command.value(QLatin1String(InputCommand::KICK));
        const QVariant skill = command.value(QLatin1String(InputCommand::SKILL));
        return command.size() <= InputCommand::MAX_KEYS && command.value(QLatin1String(InputCommand::SEQ)).toLongLong() == seq &&
               move && move->is_finite() && move->length() <= 1.0001f && std::isfinite(yaw.toDouble()) &&
               yaw.toDouble() >= -M_PI && yaw.toDouble() <= M_PI &&
               (!kick.isValid() || (kick.toLongLong() >= 0 && kick.toLongLong() <= InputCommand::MAX_KICK)) &&
               (!skill.isValid() || (skill.toLongLong() >= 0 && skill.toLongLong() <= seq));
    }

    // Collects each player's commands for the tick and gives the same ones to both simulations.
    // Faults are only noted in _command_fault, and check() reports them after the step; a later
    // fault in the same tick replaces an earlier one.
    void feed() {
        for (const QString &id : _sim.players.ids()) {
            Actor &actor = _actors[id];
            std::vector<QVariantMap> commands;
            if (actor.driver == Driver::Bot) {
                // Counts up even when the bot has nothing to send, so a bot's sequence numbers may
                // have gaps.
                actor.seq += 1;
                const QVariantMap command = actor.bot.command(_sim, id, actor.seq);
                if (!command.isEmpty()) {
                    if (!well_formed_bot_command(command, actor.seq)) {
                        QString text;
                        for (auto it = command.constBegin(); it != command.constEnd(); ++it) {
                            // A value that reads as a vector is printed as a pair of numbers; the
                            // others go through toString().
                            const std::optional<Vec2> v = Vec2::from_variant(it.value());
                            text += it.key() + QLatin1Char('=') +
                                    (v ? QStringLiteral("(%1, %2)").arg(v->x).arg(v->y) : it.value().toString()) +
                                    QLatin1Char(' ');
                        }
                        _command_fault = "bot " + id.toStdString() + " produced a malformed command: " +
                                         text.toStdString();
                    }
                    commands.push_back(command);
                }
            } else if (actor.driver == Driver::Hostile) {
                // Mostly one command a tick. Otherwise none to three, which covers both gaps and
                // bursts within a single tick.
                const qint64 count = chance(0.9) ? 1 : pick(0, 3);
                for (qint64 i = 0; i < count; ++i) commands.push_back(hostile(actor));
            }
            for (const QVariantMap &command : commands) {
                // A copy rather than a reference, because command() may change the stored state
                // that it is compared with.
                const PlayerState before = *_sim.players.find(id);
                const bool taken = _sim.command(id, command);
                if (!taken && !same_intake_state(before, *_sim.players.find(id))) {
                    _command_fault = "a refused command changed " + id.toStdString() + "'s input state";
                }
                // The copy gets refused commands as well: it has to refuse exactly the same ones,
                // not just end up alike after the accepted ones.
                const bool shadow_taken = _shadow.command(id, command);
                if (taken != shadow_taken) {
                    _command_fault = "command acceptance differs between the simulation and its restored copy";
                }
            }
        }
    }

    // A fresh simulation configured by the same creator, holding the same players in the same order, with
    // the snapshot restored and the state that snapshots do not carry copied over.
    MatchSimulation fork() const {
        MatchSimulation copy;
        copy.room_id = _sim.room_id;
        copy.epoch = _sim.epoch;
        copy.practice = _sim.practice;
        copy.practice_tuning = _sim.practice_tuning;
        for (const PlayerMap::Entry &entry : _sim.players) copy.add_player(entry.id, entry.state.team);
        copy.tick = -1;  // so that a snapshot of tick 0 is newer
        // On failure the copy goes back with its tick still at -1, which check() recognises by
        // comparing ticks.
        if (!copy.restore(_sim.snapshot())) return copy;
        copy.last_contact_tick = _sim.last_contact_tick;
        copy.last_ball_contact_tick = _sim.last_ball_contact_tick;
        for (const PlayerMap::Entry &entry : _sim.players) {
            const PlayerState &from = entry.state;
            PlayerState &to = *copy.players.find(entry.id);
            // A field of PlayerState that affects later ticks but is missing from the snapshot has
            // to be copied here. Otherwise the next copy taken as _shadow drifts away from _sim
            // and is reported as diverged.
            to.input = from.input;
            to.press_pending = from.press_pending;
            to.press_until = from.press_until;
            to.last_input = from.last_input;
            to.budget_tick = from.budget_tick;
            to.budget = from.budget;
            to.skill_serial = from.skill_serial;
            to.skill_pending = from.skill_pending;
        }
        return copy;
    }

    // Runs once after every step and returns the first fault, or an empty string. The checks build
    // on each other: validity and plain physics first, then restoring, then agreement between the
    // copies, so the message names the simplest rule broken.
    std::string check() {
        if (!_command_fault.empty()) return where() + _command_fault;
        const QVariantMap snapshot = _sim.snapshot();
        if (!MatchSimulation::valid_snapshot(snapshot)) {
            return where() + "the simulation's own snapshot is refused by validation";
        }
        const QString digest = MatchSnapshot::digest(snapshot);
        // Returns on the first entry, so only one physical fault is reported per match, although
        // the function gathers them all.
        for (const std::string &fault : physical_faults()) return where() + fault;

        MatchSimulation fresh = fork();
        if (fresh.tick != _sim.tick) return where() + "a fresh simulation refuses the snapshot";
        if (MatchSnapshot::digest(fresh.snapshot()) != digest) {
            return where() + "a restored simulation's snapshot differs from the one restored";
        }
        // Compared before _shadow can be replaced further down, so a new fork never hides a
        // divergence that has already happened.
        if (MatchSnapshot::digest(_shadow.snapshot()) != digest) {
            return where() + "a restored copy stepped with the same commands diverged (forked at tick " +
                   std::to_string(_forked_at) + ")";
        }
        // A client's copy holds only what the snapshot carries (no inputs, no presses); stepped on its own
        // it still produces snapshots that pass validation.
        if (chance(0.02)) {
            // No players are added here, so they come from the snapshot alone. Only validity is
            // checked and not the digest, since a copy without the inputs may rightly play on
            // differently.
            MatchSimulation client;
            client.room_id = _sim.room_id;
            client.tick = -1;
            client.restore(snapshot);
            for (qint64 i = 0, n = pick(1, 90); i < n; ++i) {
                client.step();
                if (!MatchSimulation::valid_snapshot(client.snapshot())) {
                    return where() + "a restored client copy stepped " + std::to_string(i + 1) +
                           " ticks on its own produced a snapshot refused by validation";
                }
            }
        }
        // About every 20 ticks the copy is taken anew, so that restoring is tested from many
        // moments of a match and each copy is then stepped for a while. Without this only the fork
        // at the start would ever be stepped.
        if (chance(0.05)) {
            _shadow = std::move(fresh);
            _forked_at = _sim.tick;
        }
        // An online client restores every third snapshot into the simulation it already has.
        if (_sim.tick % 3 == 0 && _sim.tick > _client.tick) {
            // The condition above leaves out a tick the client already has, as happens when a
            // finished match stands still, because a refusal is a fault only for a newer snapshot.
            if (!_client.restore(snapshot)) return where() + "a client refuses a newer snapshot";
            // The client still holds state from earlier ticks, such as players who have since
            // left; anything restore() fails to replace and the snapshot carries shows up here.
            if (MatchSnapshot::digest(_client.snapshot()) != digest) {
                return where() + "a client's snapshot after restoring differs from the one restored";
            }
        }
        return {};
    }

    // Must run exactly once per step, because it also records the values that the next call
    // compares with.
    std::vector<std::string> physical_faults() {
        std::vector<std::string> faults;
        const auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
        // The pitch is centred on the origin, so half its size is the distance from the centre to
        // each line.
        const double half_x = _sim.field.x / 2.0;
        const double half_y = _sim.field.y / 2.0;
        const double slack = 0.01;
        // Needed besides the range checks: a comparison with NaN is false, so a NaN position would
        // pass them.
        if (!finite(_sim.ball) || !finite(_sim.ball_velocity)) faults.push_back("ball not finite");
        // Along x the centre may go past the end line by the depth of a goal. Along y the whole
        // ball has to stay inside the side line, hence the radius.
        if (std::fabs(_sim.ball.x) > half_x + GameConfig::GOAL_DEPTH + slack ||
            std::fabs(_sim.ball.y) > half_y - GameConfig::BALL_RADIUS + slack) {
            std::ostringstream out;
            out << "ball off the pitch at (" << _sim.ball.x << ", " << _sim.ball.y << ")";
            faults.push_back(out.str());
        }
        // Beyond an end line a body stands only in a goal mouth (dodgeball has none).
        const Vec2 ends = _sim.goal_end_widths();
        // Anything up to the end line passes, whatever its y. Beyond it the centre must lie within
        // half the goal's width of the nearest goal: with a width of 7 and the goal at y 0, up to
        // 3.51 either way.
        const auto in_mouth = [&](Vec2 at, double radius) {
            if (std::fabs(at.x) <= half_x + slack) return true;
            if (_sim.gameplay == QLatin1String("dodgeball")) return std::fabs(at.x) <= half_x - radius + slack;
            const double width = GameConfig::goal_width_at(at, _sim.gameplay, _sim.field,
                                                           kovrat::DiscPhysics::side_width(_sim.goal_width, ends, at.x));
            return std::fabs(at.y - GameConfig::nearest_goal_y(at, _sim.gameplay, _sim.field)) <= width / 2.0 + slack;
        };
        if (!in_mouth(_sim.ball, GameConfig::BALL_RADIUS)) {
            std::ostringstream out;
            out << "ball beyond the end line outside a goal mouth at (" << _sim.ball.x << ", " << _sim.ball.y << ")";
            faults.push_back(out.str());
        }
        for (const PlayerMap::Entry &entry : _sim.players) {
            const PlayerState &p = entry.state;
            // Discs with a position that is not finite are left to the next check, so they are not
            // also reported as outside a goal.
            if (finite(p.position) && !in_mouth(p.position, GameConfig::PLAYER_RADIUS)) {
                std::ostringstream out;
                out << "disc " << entry.id.toStdString() << " beyond the end line outside a goal mouth at ("
                    << p.position.x << ", " << p.position.y << ")";
                faults.push_back(out.str());
            }
            if (!finite(p.position) || !finite(p.velocity) || !std::isfinite(p.yaw)) {
                faults.push_back("disc " + entry.id.toStdString() + " not finite");
            } else if (std::fabs(p.position.x) > half_x + GameConfig::GOAL_DEPTH + slack ||
                       std::fabs(p.position.y) > half_y - GameConfig::PLAYER_RADIUS + slack) {
                std::ostringstream out;
                out << "disc " << entry.id.toStdString() << " off the pitch at (" << p.position.x << ", "
                    << p.position.y << ")";
                faults.push_back(out.str());
            }
            if (p.yaw < -M_PI || p.yaw >= M_PI) faults.push_back("disc yaw outside [-pi, pi)");
            // While the kickoff restriction holds: everyone in the own half, the other side off the circle.
            if (_sim.kickoff_active() && EventRules::active(_sim, entry.id)) {
                // Team 0 has the negative half. Multiplying by side makes a player's own half
                // positive for both teams, so one comparison serves both, and the radius keeps the
                // whole disc behind the line.
                const double side = p.team == 0 ? -1.0 : 1.0;
                const bool own_half = p.position.x * side >= GameConfig::PLAYER_RADIUS - slack;
                const bool off_circle = p.team == _sim.kickoff_team ||
                                        p.position.length() >= GameConfig::CENTER_RADIUS + GameConfig::PLAYER_RADIUS - slack;
                if (!own_half || !off_circle) {
                    std::ostringstream out;
                    out << "disc " << entry.id.toStdString() << " of team " << p.team << " breaks the kickoff of team "
                        << _sim.kickoff_team << " at (" << p.position.x << ", " << p.position.y << ")";
                    faults.push_back(out.str());
                }
            }
            // The half barrier of sniper and dodgeball: no centre past the line on the rivals' side.
            const bool halves = _sim.gameplay == QLatin1String("sniper") || _sim.gameplay == QLatin1String("dodgeball");
            // The limit is mirrored for the two teams: team 0 may not go above edge and team 1 not
            // below -edge.
            const double edge = GameConfig::SNIPER_LINE - GameConfig::PLAYER_RADIUS;
            if (halves && (p.team == 0 ? p.position.x > edge + slack : p.position.x < -edge - slack)) {
                std::ostringstream out;
                out << "disc " << entry.id.toStdString() << " of team " << p.team << " past the half line at x "
                    << p.position.x;
                faults.push_back(out.str());
            }
            // Penalty: keepers on their line, strikers between 3 and 11 m from the goal (outside the pause
            // that follows an attempt, when the discs still stand as the attempt left them).
            if (_sim.gameplay == QLatin1String("penalty") && !_sim.event_state.empty() && _sim.celebration <= 0.0 &&
                !_sim.finished) {
                // The teams strike in turn: turn 4 belongs to team 0 and turn 5 to team 1.
                const qint64 striking = _sim.event_state.value(QStringLiteral("turn")).toLongLong() % 2;
                const double x = p.position.x;
                // Both teams play at the goal on the positive side. On a pitch 48 long strikers
                // stand between x 13 and 21 and keepers at 22.9, give or take the slack.
                const bool placed = p.team == striking ? x >= half_x - 11.0 - slack && x <= half_x - 3.0 + slack
                                                       : std::fabs(x - (half_x - 1.1)) <= slack;
                if (!placed) {
                    std::ostringstream out;
                    out << "penalty disc " << entry.id.toStdString() << " of team " << p.team << " at x " << x << " field " << _sim.field.x << " striking " << striking << " celebration " << _sim.celebration << " until " << _sim.event_state.value(QStringLiteral("until")).toLongLong() << " play " << (_sim.tick - _sim.stoppage_ticks);
                    faults.push_back(out.str());
                }
            }
        }
        if (_sim.practice && _sim.finished) faults.push_back("a practice match finished");
        // Equal values are allowed, because a finished match stands still and many ticks bring no
        // effect.
        if (_sim.tick < _last_tick || _sim.effect_sequence < _last_effect) faults.push_back("tick or effects went back");
        // Uses the state recorded by the previous call, so the very step in which the celebration
        // runs out may still count its tick.
        if (_was_done && _sim.tick != _last_tick) faults.push_back("a finished match still ticks");
        if (_was_finished && !_sim.finished) faults.push_back("a finished match is running again");
        // Updated only after the comparisons above, which need the values of the step before.
        _last_tick = _sim.tick;
        _last_effect = _sim.effect_sequence;
        _was_finished = _sim.finished;
        _was_done = _sim.finished && _sim.celebration <= 0.0;
        if (_sim.effects.size() > MatchSimulation::MAX_EFFECTS) faults.push_back("more than 8 effects");
        for (qsizetype i = 1; i < _sim.effects.size(); ++i) {
            if (_sim.effects.at(i).sequence != _sim.effects.at(i - 1).sequence + 1) {
                faults.push_back("effect sequences not rising by one");
            }
        }
        return faults;
    }

    quint64 _seed;
    std::mt19937_64 _rng;
    MatchSimulation _sim;
    MatchSimulation _shadow;
    MatchSimulation _client;
    std::map<QString, Actor> _actors;
    std::string _command_fault;
    // Only for the message about a divergence: it tells how far back the copy was taken, with 0
    // for the one made in configure().
    qint64 _forked_at = 0;
    double _churn = 0.003;  // chance per tick that a player joins or leaves
    qint64 _last_tick = 0;
    qint64 _last_effect = 0;
    bool _was_finished = false;
    bool _was_done = false;
};

TEST(MatchFuzz, EveryGameplayKeepsItsSnapshotsValidRestorableAndDeterministic) {
    const qint64 iterations = env_number("KOVRAT_FUZZ_ITERATIONS", 12);
    const quint64 first = static_cast<quint64>(env_number("KOVRAT_FUZZ_SEED", 1));
    const qint64 ticks = env_number("KOVRAT_FUZZ_TICKS", 600);
    qint64 failures = 0;
    // Match i uses the seed first + i, so a run from 7 plays 7, 8, 9 and so on. ADD_FAILURE does
    // not end the test, so several bad seeds show in one run, and the loop stops at the tenth to
    // keep the output short.
    for (qint64 i = 0; i < iterations && failures < 10; ++i) {
        Fuzz fuzz(first + static_cast<quint64>(i));
        const std::string fault = fuzz.run(ticks);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            ++failures;
        }
    }
}

}  // namespace
