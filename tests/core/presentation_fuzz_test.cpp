// Long randomised runs of the presentation classes, fed by real matches of every gameplay as an online client
// receives them: snapshots at irregular intervals with jitter, losses, duplicates and reordering, host
// migrations, lost and resumed streams, paused rooms, players joining and leaving, goals, finished matches,
// and a display clock that stalls, hitches and now and then runs backwards. The local disc is predicted from
// its own commands and reconciled against the lagging snapshots.
//
// The normal suite runs one short seed per gameplay. KOVRAT_FUZZ_ITERATIONS sets the seeds per gameplay,
// KOVRAT_FUZZ_SEED the first seed, KOVRAT_FUZZ_TICKS the host ticks of each run and KOVRAT_FUZZ_GAMEPLAY one
// gameplay alone. A failure names its gameplay and seed.
#include "core/base/seeded_random.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/view/ball_camera_policy.h"
#include "core/view/goal_cinematic.h"
#include "core/view/match_moments.h"
#include "core/view/snapshot_interpolation.h"
#include "core/view/visual_prediction.h"
#include "match_script.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace kovrat;

// An unset variable, an empty one and text that is not wholly a number, such as "12x", all give
// the fallback. Negative numbers are taken as they are.
qint64 env_number(const char *name, qint64 fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : fallback;
}

// Two overloads, so that vectors and plain numbers are tested in the same way; NaN and infinity
// both fail.
bool finite(Vec2 v) { return v.is_finite(); }
bool finite(double v) { return std::isfinite(v); }

// Compares entry by entry, so the order counts as well as the membership. _check_frame relies on
// this when it reads poses and velocities with one index.
bool same_keys(const PoseMap &a, const PoseMap &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).first != b.at(i).first) {
            return false;
        }
    }
    return true;
}

// Player counts each gameplay can be played with.
std::pair<int, int> team_sizes(const QString &gameplay) {
    // Lowest and highest number of players of both teams together; _open_team halves the second
    // for the size of one team.
    if (gameplay == QLatin1String("sniper") || gameplay == QLatin1String("penalty")) {
        return {2, 2};
    }
    if (gameplay == QLatin1String("arena")) {
        return {4, 4};  // an arena match starts with its four players; leaving ones may leave fewer
    }
    if (gameplay == QLatin1String("split")) {
        return {2, 6};
    }
    return {2, 10};
}

// One goal as the authority scored it.
struct Goal {
    // The host tick on which the score changed. The host's own clip must carry exactly this tick;
    // a client's clip may be later, because the client learns of the goal from a snapshot.
    qint64 tick = 0;
    // The score after the goal, which _check_clips uses as the key from a clip to its goal.
    std::array<qint64, 2> score{0, 0};
    qint64 team = 0;
    QString scorer;
    bool own_goal = false;
};

// A message on the way from the authority to the client.
struct Packet {
    // The kind decides which field counts: snapshot for SNAPSHOT, flag for PAUSE and value for
    // EPOCH. RESUME needs none of them.
    enum Kind { SNAPSHOT, PAUSE, EPOCH, RESUME } kind = SNAPSHOT;
    double arrival = 0.0;
    // Rises with each message sent and decides between two that arrive at the same moment, so a
    // seed replays in the same order.
    qint64 order = 0;
    QVariantMap snapshot;
    bool flag = false;
    qint64 value = 0;
    // The room at the time of sending; _receive drops a message whose room is no longer the
    // current one.
    QString room;
};

// One input of the local disc on its way to the host. Commands are delayed but, unlike snapshots,
// neither lost nor reordered.
struct Command {
    double arrival = 0.0;
    QVariantMap data;
};

// Counters for the printed summary. No check depends on them, but matches also names the room and
// is part of the offline stream's key, so it has to rise with each new match.
struct Stats {
    qint64 frames = 0, pushes = 0, accepted = 0, resets = 0, goals = 0, clips = 0, kicks_shown = 0,
           offline_kicks = 0, offline_contacts = 0, replay_without_clip = 0, replay_phases = 0, reconciles = 0,
           converged_checks = 0, offline_reset_lost = 0, offline_steady_lost = 0, matches = 0, epochs = 0, resumes = 0, pauses = 0, continued = 0;
    // Maxima over the whole run, which show how close it came to the limits even when nothing
    // failed.
    double worst_speed_ratio = 0.0, worst_silent_error = 0.0, worst_render_error = 0.0;
};

// Plays a host, a network and a client in one thread on simulated clocks. _frame advances the
// display time, runs the host ticks that are due, delivers the packets that have arrived, runs the
// client's fixed steps and then samples both buffers for the picture. The checks sit beside the
// step they judge and report through _fail. All chance comes from _rng, so one seed gives one
// course of events; adding, removing or moving a single draw changes everything that follows it
// for every seed.
class PresentationFuzz {
public:
    PresentationFuzz(const QString &gameplay, quint64 seed) : _gameplay(gameplay), _seed(seed), _rng(seed) {
        // Frame times of about 60, 120, 30 and 90 frames per second. uniform_int includes both
        // ends, so 0 to 3 covers the four entries.
        _frame_ms = std::array<double, 4>{16.667, 8.333, 33.333, 11.111}[_rng.uniform_int(0, 3)];
        _down_latency = _rng.uniform_real(15.0, 160.0);
        _down_jitter = _rng.uniform_real(0.0, 90.0);
        _up_latency = _rng.uniform_real(10.0, 120.0);
        _drop = _rng.uniform_real(0.0, 0.15);
        _duplicate = _rng.uniform_real(0.0, 0.08);
        // Three seeds in ten replace the ordinary downlink values; the uplink latency stays as
        // drawn.
        if (_rng.uniform_real(0, 1) < 0.3) {
            // A bad link: long and erratic delays, many losses.
            _down_latency = _rng.uniform_real(100.0, 400.0);
            _down_jitter = _rng.uniform_real(100.0, 300.0);
            _drop = _rng.uniform_real(0.2, 0.5);
            _duplicate = _rng.uniform_real(0.0, 0.3);
        }
        // The two buffers stand for two devices: the online one may carry motion on past its
        // newest snapshot, while the offline one shows the local simulation without delay.
        online.continue_motion = true;
        offline.delay_ticks = 0;
        // Comes last, because it resets the online buffer configured above and uses the gameplay
        // and the generator.
        _new_match();
    }

    // Added to each failure message: gameplay and seed are what a rerun needs, and the ticks tell
    // where to look.
    std::string where() const {
        std::ostringstream out;
        out << _gameplay.toStdString() << " seed " << _seed << " host tick " << _host.tick << " client tick "
            << _client.tick << " now " << _now;
        return out.str();
    }

    bool failed() const { return _failed; }
    const Stats &stats() const { return _stats; }

    // Counts ticks the host really simulated, so a paused room makes the run longer but not
    // emptier. The limit is looked at between frames only, and a frame after a long hitch may run
    // well past it.
    void run(qint64 host_ticks) {
        while (_host_steps < host_ticks && !_failed) {
            _frame();
        }
    }

private:
    // ---- the authority ---------------------------------------------------------------------------------------

    void _new_match() {
        // Counted before the room is named, so each match of a run gets a room of its own
        // ("oda-1", "oda-2") and the streams can be told apart by it.
        _stats.matches += 1;
        _room = QStringLiteral("oda-%1").arg(_stats.matches);
        _host = MatchSimulation();
        _host.gameplay = _gameplay;
        _host.room_id = _room;
        _host.epoch = _rng.uniform_int(1, 3);
        _host.duration = _rng.uniform_real(20.0, 70.0);
        _host.goal_limit = _rng.uniform_int(0, 4);
        kovrat::testing::use_required_pitch(_host);
        const auto [low, high] = team_sizes(_gameplay);
        const qint64 count = _rng.uniform_int(low, high);
        _host.add_player(QStringLiteral("local"), _rng.uniform_int(0, 1));
        // Starts at 1 because the local disc is already in. It ends early when both teams are
        // full, since _add_other needs a team with a free place.
        for (qint64 i = 1; i < count && _open_team() >= 0; ++i) {
            _add_other(_open_team());
        }
        // Grows within a match and never shrinks: a clip or replay may rightly show someone who
        // has left since, but nobody who never played.
        _ever_players.clear();
        for (const QString &id : _host.players.ids()) {
            _ever_players.insert(id);
        }
        _goals.clear();
        _paused = false;
        _finished_at = -1;
        // Whatever was still under way belonged to the old match, so both directions start empty.
        _uplink.clear();
        _downlink.clear();

        // The client opens the match: a fresh copy, moments and prediction; the buffers start the stream.
        _client = MatchSimulation();
        _client.room_id = _room;
        // Two recorders are kept, one fed by the client's restored state and one by the host's own
        // ticks, because the host's clips are held to stricter rules.
        _moments = MatchMoments();
        _host_moments = MatchMoments();
        _prediction = VisualPrediction();
        online.motion_paused = false;
        online.reset(_room, _host.epoch);
        // Drops the old match's kickoff number, so the first snapshot of the new match is not
        // compared with it.
        _last_client_kickoff = -1;
        _camera.reset();
        // Contacts presented in the old match must not make a kick of the new one look like a
        // repeat.
        _presented_online.clear();
        _presented_offline.clear();
        _seen_online_resets = online.resets;
        _silent_since = -1;
        _pending_empty_since = -1;
    }

    void _add_other(qint64 team) {
        // The number is never reused, not even in a later match, so a newcomer cannot inherit the
        // sequence or kick total kept under an older id.
        const QString id = QStringLiteral("p%1").arg(_next_id++);
        _host.add_player(id, team);
        _ever_players.insert(id);
    }

    // The team with fewer players, or -1 when both are full.
    qint64 _open_team() const {
        const auto [low, high] = team_sizes(_gameplay);
        (void)low;
        qint64 counts[2] = {0, 0};
        for (const PlayerMap::Entry &entry : _host.players) {
            counts[entry.state.team == 0 ? 0 : 1] += 1;
        }
        // With at most 10 players a team holds 5, so 3 against 4 gives team 0. A tie also goes to
        // team 0. Looking at the smaller team is enough: when that one is full, the other is too.
        const qint64 per_team = high / 2;
        const qint64 team = counts[0] <= counts[1] ? 0 : 1;
        return counts[team] < per_team ? team : -1;
    }

    // Rolls the rare events once per host tick, in a paused room as well. A chance of 0.0015 means
    // about one in 667 ticks, or some 11 seconds.
    void _host_events() {
        if (_rng.uniform_real(0, 1) < 0.0015 && _open_team() >= 0) {
            _add_other(_open_team());
        }
        if (_rng.uniform_real(0, 1) < 0.001 && _host.players.size() > 1) {
            QStringList others = _host.players.ids();
            // The local disc comes and goes by its own odds further down. Taking it out of the
            // list leaves the others, and the list may then be empty.
            others.removeAll(QStringLiteral("local"));
            if (!others.isEmpty()) {
                _host.players.remove(others[_rng.uniform_int(0, others.size() - 1)]);
            }
        }
        const bool local_in = _host.players.contains(QStringLiteral("local"));
        // The disc leaves only if somebody else stays. Coming back is ten times as likely per
        // tick, about one in 250, but needs a free place and may be in the other team.
        if (local_in && _host.players.size() > 1 && _rng.uniform_real(0, 1) < 0.0004) {
            _host.players.remove(QStringLiteral("local"));
        } else if (!local_in && _open_team() >= 0 && _rng.uniform_real(0, 1) < 0.004) {
            _host.add_player(QStringLiteral("local"), _open_team());
            _ever_players.insert(QStringLiteral("local"));
        }
        // The server pauses and resumes the room; the room view reaches the client like a snapshot.
        if (_rng.uniform_real(0, 1) < (_paused ? 0.01 : 0.0008)) {
            // A running room pauses about once in 1250 ticks and a paused one resumes after about
            // 100, so pauses stay a small part of a run.
            _paused = !_paused;
            _stats.pauses += _paused ? 1 : 0;
            Packet packet;
            packet.kind = Packet::PAUSE;
            packet.flag = _paused;
            _send(std::move(packet));
        }
        // The authority moves to another host: a new epoch, announced before its first snapshot.
        if (_rng.uniform_real(0, 1) < 0.0004) {
            // The announcement is sent first but has its own delay: a snapshot of the new epoch
            // can overtake it, and one of the old epoch can still arrive after it. The client has
            // to cope with both.
            _host.epoch += 1;
            _stats.epochs += 1;
            Packet packet;
            packet.kind = Packet::EPOCH;
            packet.value = _host.epoch;
            _send(std::move(packet));
        }
        // The link drops for a while; the stream resumes afterwards.
        if (_outage_until < 0 && _rng.uniform_real(0, 1) < 0.0004) {
            // Only the beginning is set here. The outage ends in _host_tick at the first snapshot
            // due after this time, with a RESUME sent ahead of that snapshot.
            _outage_until = _host_ms + _rng.uniform_real(300.0, 2500.0);
        }
    }

    // Scripted players for everybody but the local disc, whose commands come over the uplink.
    void _host_commands() {
        for (const PlayerMap::Entry &entry : _host.players) {
            if (entry.id == QLatin1String("local")) {
                continue;
            }
            const PlayerState &player = entry.state;
            const float attack = player.team == 0 ? 1.0f : -1.0f;
            // Team 0 attacks towards +x, so this point lies 0.9 m behind the ball as the team sees
            // it, and a disc that runs through it drives the ball forward.
            Vec2 target = _host.ball - Vec2(attack * 0.9f, 0.0f);
            // In one of five stretches of 97 ticks the discs run for random points drawn anew on
            // each tick. With _next_id at 4, for example, ticks 97 to 193 give (1 + 4) % 5 = 0.
            // This spreads the players out and breaks up the crowd around the ball.
            if ((_host.tick / 97 + _next_id) % 5 == 0) {
                target = Vec2(static_cast<float>(_rng.uniform_real(-8, 8)), static_cast<float>(_rng.uniform_real(-5, 5)));
            }
            Vec2 delta = target - player.position;
            // Close to its target a disc turns to the ball itself; the direction to a point it has
            // almost reached would flip from tick to tick.
            if (delta.length() < 0.3f) {
                delta = _host.ball - player.position;
            }
            // Yaw 0 faces -y, hence both signs: a target straight along +x gives -pi/2. The
            // command can then always push the stick fully forward with (0, -1).
            const double yaw = MatchMath::atan2(-delta.x, -delta.y);
            // operator[] starts an unknown player at 0. The references are used up within this
            // pass, which matters because a later insertion into a QHash may invalidate them.
            qint64 &seq = _other_seq[entry.id];
            qint64 &kick = _other_kicks[entry.id];
            seq += 1;
            if (player.position.distance_to(_host.ball) < GameConfig::KICK_RANGE + 0.2 && _rng.uniform_int(0, 7) == 0) {
                kick += 1;
            }
            // A skill is requested by sending the number of the command that asks for it; the
            // other commands carry no value. Only "split" uses it, about once in 40 commands.
            std::optional<qint64> skill;
            if (_gameplay == QLatin1String("split") && _rng.uniform_int(0, 39) == 0) {
                skill = seq;
            }
            _host.command(entry.id, InputCommand::make(seq, Vec2(0.0f, -1.0f), yaw, false, kick, skill));
        }
        qint64 taken = 0;
        // The host takes at most two commands per tick, so a batch that piled up on the uplink is
        // worked off over several ticks. Commands that arrive while the local disc is out of the
        // match are removed as well and have no effect.
        while (!_uplink.empty() && _uplink.front().arrival <= _host_ms && taken < 2) {
            if (_host.players.contains(QStringLiteral("local"))) {
                _host.command(QStringLiteral("local"), _uplink.front().data);
            }
            _uplink.pop_front();
            ++taken;
        }
    }

    // A paused room skips the commands and the simulation, but events, the offline stadium and the
    // snapshots go on, so the client keeps receiving the same tick.
    void _host_tick() {
        _host_events();
        if (!_paused) {
            _host_commands();
            // A goal is recognised by comparing the score before and after the step.
            const std::array<qint64, 2> before = _host.score;
            _host.step();
            _host_steps += 1;
            if (_host.score != before) {
                Goal goal;
                goal.tick = _host.tick;
                goal.score = _host.score;
                goal.team = _host.score[0] != before[0] ? 0 : 1;
                // Without a goal record the scorer stays empty and own_goal false, and the host's
                // clip is then expected to name nobody either.
                if (_host.goal_record) {
                    goal.scorer = _host.goal_record->scorer;
                    goal.own_goal = _host.goal_record->own_goal;
                }
                _goals.push_back(goal);
                _stats.goals += 1;
                _check_stoppage_length();
            }
            // Read before observe() adds the current tick. A recorder that has seen nothing yet
            // cannot be required to have a clip of a goal on its very first tick.
            const bool had_samples = !_host_moments.samples.empty();
            // Has to come after the goal was added to _goals, because _check_clips looks for the
            // goal behind each clip there.
            _host_moments.observe(_host);
            _check_clips(_host_moments, true);
            // The newest clip stands at the front, and after a goal its tick must be the tick just
            // simulated.
            if (_host.score != before && had_samples &&
                (_host_moments.clips.empty() || _host_moments.clips.front().tick != _host.tick)) {
                _fail("the host's own recorder made no clip of its goal");
                return;
            }
            if (!_host_moments.clips.empty()) {
                const GoalClip &clip = _host_moments.clips[_rng.uniform_int(0, _host_moments.clips.size() - 1)];
                // The fraction deliberately runs from -0.2 to 1.2: a request a little before or
                // after the replay must still give a usable frame.
                const std::optional<ReplayFrame> frame = GoalCinematic::replay_frame(clip, _rng.uniform_real(-0.2, 1.2));
                // Exact in both directions: two or more frames must give a picture, and fewer must
                // give none.
                if (frame.has_value() != (clip.frames.size() >= 2)) {
                    _fail("a replay frame of a clip of two or more frames is missing");
                    return;
                }
                if (frame) {
                    for (const PoseMap::Entry &entry : frame->poses) {
                        if (!finite(entry.second) || !_ever_players.contains(entry.first)) {
                            _fail("a host replay frame shows an actor that never played");
                            return;
                        }
                    }
                }
            }
        }
        _offline_stadium_push();
        // Snapshots go out every third tick, now and then more or less often.
        if (--_until_snapshot <= 0) {
            // Eight out of ten gaps are three ticks, which is 20 snapshots a second; the others
            // are anything from one to seven.
            _until_snapshot = _rng.uniform_real(0, 1) < 0.8 ? 3 : _rng.uniform_int(1, 7);
            if (_outage_until >= 0 && _host_ms >= _outage_until) {
                _outage_until = -1;
                Packet packet;
                packet.kind = Packet::RESUME;
                _send(std::move(packet));
            }
            // During an outage no snapshot leaves at all; otherwise each is lost with the chance
            // _drop. Only snapshots can be lost, while pause, epoch and resume messages always go
            // out.
            if (_outage_until < 0 && _rng.uniform_real(0, 1) >= _drop) {
                Packet packet;
                packet.snapshot = _host.snapshot();
                const bool twice = _rng.uniform_real(0, 1) < _duplicate;
                // Copied before the original is moved away. _send gives the copy its own delay and
                // order number, so either of the two may arrive first.
                Packet copy = packet;
                _send(std::move(packet));
                if (twice) {
                    _send(std::move(copy));
                }
            }
        }
        if (_host.finished && _host.celebration <= 0.0) {
            if (_finished_at < 0) {
                // The finished match stays up for 1.5 s of host time, so its last snapshots can
                // reach the client before the room changes.
                _finished_at = _host_ms;
            } else if (_host_ms - _finished_at > 1500.0) {
                _new_match();
            }
        }
    }

    // Gives each message a delay of its own, so a later one can overtake an earlier one by up to
    // the jitter. One in a hundred is held up by a further 100 to 600 ms.
    void _send(Packet packet) {
        packet.arrival = _host_ms + _down_latency + _rng.uniform_real(0.0, _down_jitter);
        if (_rng.uniform_real(0, 1) < 0.01) {
            packet.arrival += _rng.uniform_real(100.0, 600.0);  // a late straggler
        }
        packet.order = _order++;
        packet.room = _room;
        _downlink.push_back(std::move(packet));
    }

    // The stadium of the device that runs the simulation: its own buffer, no delay, a push whenever the tick
    // advanced, a reset on a respawn or another room or epoch.
    void _offline_stadium_push() {
        // A new match, epoch or kickoff begins a new stream. The kickoff is included because the
        // discs are put back to their places then, and blending across that would show them
        // sliding over the pitch.
        const std::array<qint64, 3> key{_stats.matches, _host.epoch, _host.kickoff};
        if (key != _offline_key) {
            _offline_key = key;
            offline.reset(_host.room_id, _host.epoch);
            _presented_offline.clear();
            // Kicks still waiting when the stream restarts can no longer be shown. They are
            // counted apart from the kicks lost in steady play.
            _stats.offline_reset_lost += static_cast<qint64>(_offline_pending.size());
            _offline_pending.clear();
        }
        if (offline.room != _host.room_id || offline.epoch != _host.epoch) {
            offline.reset(_host.room_id, _host.epoch);
            _presented_offline.clear();
        }
        // While the room is paused the tick stands still, so nothing is pushed.
        if (offline.samples.empty() || static_cast<double>(_host.tick) > offline.samples.back().tick) {
            const qint64 resets = offline.resets;
            const QVariantMap own = _host.snapshot();
            // Here nothing was delayed, lost or reordered, so a refusal is always a failure. The
            // message carries the whole snapshot and the buffer's state, since the moment is hard
            // to bring back otherwise.
            if (!offline.push(own)) {
                std::ostringstream out;
                out << "the offline buffer refused the simulation's own snapshot (valid "
                    << MatchSimulation::valid_snapshot(own) << ", newest "
                    << (offline.samples.empty() ? -1.0 : offline.samples.back().tick) << ", room "
                    << (offline.room == _host.room_id) << ", epoch " << (offline.epoch == _host.epoch) << "): "
                    << QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(own)).toJson(QJsonDocument::Compact)).toStdString();
                _fail(out.str());
                return;
            }
            // push() may itself restart the stream, which has to be treated like the explicit
            // reset above.
            if (offline.resets != resets) {
                _presented_offline.clear();
                _stats.offline_reset_lost += static_cast<qint64>(_offline_pending.size());
                _offline_pending.clear();
            }
            for (const RenderSample &sample : offline.samples) {
                // Picks the contacts of the step just pushed: at host tick 300 a contact counts if
                // its tick lies above 299. Older ones were collected by an earlier push and would
                // be counted again.
                if (sample.is_contact && sample.tick > static_cast<double>(_host.tick) - 1.0) {
                    _stats.offline_contacts += 1;
                    _offline_pending.insert(sample.contact);
                }
            }
        }
    }

    // ---- the client ----------------------------------------------------------------------------------------

    void _receive(const Packet &packet) {
        if (packet.room != _room) {
            return;  // a message of the previous match
        }
        switch (packet.kind) {
        case Packet::PAUSE:
            // The pause reaches only the picture buffer; the client's fixed steps go on, and so
            // does the local prediction.
            online.motion_paused = packet.flag;
            return;
        case Packet::EPOCH:
            // A new host starts from another state, so the buffer takes the announced epoch and
            // the prediction forgets even the last acknowledged command.
            online.reset(_room, packet.value);
            _lose_prediction(true);
            return;
        case Packet::RESUME:
            _stats.resumes += 1;
            // After an outage the host is the same, so epoch and acknowledged sequence stay valid
            // and only the motion starts afresh.
            online.reset(_room, online.epoch);
            _lose_prediction(false);
            return;
        case Packet::SNAPSHOT:
            break;
        }
        const QVariantMap &snapshot = packet.snapshot;
        _stats.pushes += 1;
        // Kept to notice a restart made inside push(), after which the set of presented kicks has
        // to be emptied.
        const qint64 resets = online.resets;
        if (online.push(snapshot)) {
            _stats.accepted += 1;
        }
        if (online.resets != resets) {
            _presented_online.clear();
        }
        // Buffer and client state judge the snapshot separately, so one may take what the other
        // refuses. A refused state ends here, and the prediction is never reconciled with it.
        if (!_client.restore(snapshot)) {
            return;
        }
        const PlayerState *local = _client.players.find(QStringLiteral("local"));
        // At a new kickoff, during a celebration and after the end the authority places the discs
        // itself. Commands still waiting for an answer belong to the earlier situation, and
        // replaying them would push the disc away from its new place.
        if (_client.kickoff != _last_client_kickoff || _client.celebration > 0.0 || _client.finished) {
            _prediction.unacknowledged.clear();
            _prediction.initialized = false;
        }
        // Stored after the comparison but before the return below, so a kickoff is also noted
        // while the local disc is out of the match.
        _last_client_kickoff = _client.kickoff;
        if (!local) {
            return;
        }
        // The kickoff limits of the restored state must be in place before the prediction is
        // brought into line with it.
        _prediction.configure_kickoff(_client, QStringLiteral("local"));
        _prediction.reconcile(local->position, local->velocity, local->sequence);
        _stats.reconciles += 1;
        if (!finite(_prediction.position) || !finite(_prediction.velocity) || !finite(_prediction.render_offset)) {
            _fail("the prediction left the finite numbers after a reconcile");
            return;
        }
        // On a bad link acknowledgements stay away for long; the list of waiting commands must
        // stop growing all the same.
        if (static_cast<qsizetype>(_prediction.unacknowledged.size()) > VisualPrediction::MAX_PENDING) {
            _fail("the prediction keeps more commands than its limit");
            return;
        }
        // With nothing left to replay the prediction is the authority's disc.
        if (_prediction.initialized && _prediction.unacknowledged.empty() && _silent_since >= 0 &&
            _prediction.last_sequence == local->sequence) {
            // Reached only when the stick is silent, nothing waits for an answer and the authority
            // has taken the last command sent. Nothing but the authority's motion is left then, so
            // the two positions may differ by 5 cm at most.
            const double error = _prediction.position.distance_to(local->position);
            _stats.worst_silent_error = std::max(_stats.worst_silent_error, error);
            _stats.converged_checks += 1;
            // Against another disc the prediction settles the contact its own way (the other disc is a
            // fixed obstacle), so only a disc in the clear must match.
            bool touching = false;
            // Two discs touch at a distance of two radii; the extra 0.2 m also takes in those
            // about to touch or just parted.
            for (const PlayerMap::Entry &entry : _client.players) {
                touching = touching || (entry.id != QLatin1String("local") &&
                                        entry.state.position.distance_to(local->position) <
                                            2.0 * GameConfig::PLAYER_RADIUS + 0.2);
            }
            if (error > 0.05 && !touching) {
                std::ostringstream out;
                out << "with every command acknowledged the prediction stands " << error
                    << " m from the authority: authority (" << local->position.x << ", " << local->position.y
                    << ") predicted (" << _prediction.position.x << ", " << _prediction.position.y << ") team "
                    << local->team << " active " << _prediction.actor_active << " kickoff "
                    << _prediction.kickoff_restricted << "/" << _prediction.kickoff_center_restricted
                    << " celebration " << _client.celebration << " event "
                    << QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(_client.event_state.to_map())).toJson(QJsonDocument::Compact)).toStdString();;
                for (const PlayerMap::Entry &entry : _client.players) {
                    out << " " << entry.id.toStdString() << "=(" << entry.state.position.x << ", "
                        << entry.state.position.y << ")";
                }
                _fail(out.str());
                return;
            }
            // As long as the authority's disc moves, the drawn one has nothing to settle on. Both
            // timers therefore start again, and _present_local asks for agreement only after they
            // have run long enough.
            if (!(local->position == _last_auth_local) || local->velocity.length() > 0.0f) {
                _auth_still_since = _now;
                _render_decay = 0.0;
            }
            _last_auth_local = local->position;
            _last_auth_speed = local->velocity.length();
        }
    }

    void _lose_prediction(bool new_host) {
        _prediction.unacknowledged.clear();
        _prediction.initialized = false;
        // Another host counts acknowledgements from its own state, so the old number must not make
        // its answers look outdated.
        if (new_host) {
            _prediction.last_sequence = -1;
        }
    }

    // One 60 Hz step of the client. It picks what the stick does, sends a command and predicts its
    // effect at once, and then lets the moments, the cinematic and the camera observe the state,
    // whether or not a new snapshot came.
    void _client_fixed_step() {
        // The local player's stick: chasing, released, or no commands at all for a while.
        if (--_mode_left <= 0) {
            // Six behaviours, each for half a second to five seconds. In 0 and 1 no commands are
            // sent, in 2 commands go out with the stick released, and 3 to 5 chase the ball.
            // Number 4 also holds the button down most of the time.
            _mode = static_cast<int>(_rng.uniform_int(0, 5));
            _mode_left = _rng.uniform_int(30, 300);
        }
        const PlayerState *local = _client.players.find(QStringLiteral("local"));
        const bool silent = _mode == 0 || _mode == 1;
        if (silent) {
            // Set on the first silent step only, so it marks the beginning of the silence and lets
            // _present_local measure how long it has lasted.
            if (_silent_since < 0) {
                _silent_since = _now;
                _auth_still_since = _now;
                _render_decay = 0.0;
            }
        } else {
            _silent_since = -1;
        }
        if (local && !silent) {
            // Aims from where the player sees the disc, which is the predicted place; the
            // authority's is older by the delay of the link.
            const Vec2 own = _prediction.initialized ? _prediction.position : local->position;
            const Vec2 delta = _client.ball - own;
            // Within a centimetre of the ball the direction means nothing, so the disc keeps its
            // last yaw.
            _yaw = delta.length() > 0.01f ? MatchMath::atan2(-delta.x, -delta.y) : _yaw;
            Vec2 move;
            if (_mode >= 3) {
                // Forward with a random sideways part, then cut to length 1: (0.4, -1) is about
                // 1.08 long and has to be shortened to what a stick can give.
                move = Vec2(static_cast<float>(_rng.uniform_real(-0.4, 0.4)), -1.0f).limit_length(1.0);
            } else if (_mode == 2) {
                move = Vec2();
            }
            if (delta.length() < GameConfig::KICK_RANGE + 0.3f && _rng.uniform_int(0, 5) == 0) {
                _local_kicks += 1;
            }
            const bool down = _mode == 4 && _rng.uniform_int(0, 3) != 0;
            std::optional<qint64> skill;
            if (_gameplay == QLatin1String("split") && _rng.uniform_int(0, 59) == 0) {
                // The number this command is about to get, as _local_seq is raised only below.
                skill = _local_seq + 1;
            }
            _local_seq += 1;
            Command command;
            // Never earlier than the command before it. If the last one arrives at 1100 ms and
            // this one would at 1090, it also gets 1100. The queue is thus sorted by itself, and
            // the host needs to look at its front only.
            command.arrival = std::max(_last_uplink, _now + _up_latency + _rng.uniform_real(0.0, 30.0));
            _last_uplink = command.arrival;
            command.data = InputCommand::make(_local_seq, move, _yaw, down, _local_kicks, skill);
            _uplink.push_back(std::move(command));
            // Predicts with the very move, yaw, sequence and button that were sent. Any difference
            // would show up as a correction once the authority answers.
            _prediction.step(move, _yaw, GameConfig::DT, _client.field, _local_seq, down);
            if (!finite(_prediction.position) || !finite(_prediction.velocity)) {
                _fail("the prediction left the finite numbers after a step");
                return;
            }
        }
        _moments.observe(_client);
        _check_clips(_moments, false);
        _check_cinematic();
        _step_camera();
    }

    void _step_camera() {
        const PlayerState *local = _client.players.find(QStringLiteral("local"));
        // Off in about one step of ten even when the match would allow it, so the policy is often
        // interrupted in the middle of an episode.
        const bool enabled = local && _rng.uniform_int(0, 9) != 0 && _client.celebration <= 0.0 && !_client.finished;
        const bool rear = _rng.uniform_int(0, 5) != 0;
        Vec2 toward = _last_ball - (_prediction.initialized ? _prediction.position : (local ? local->position : Vec2()));
        if (_rng.uniform_int(0, 500) == 0) {
            // A direction that is not finite, about once in 500 steps, has to count as a reset and
            // must not stay behind in the policy's state.
            toward = Vec2(std::nanf(""), 0.0f);
        }
        // Taken before the step, because the near band and the start of an episode can be judged
        // only against the state before.
        const bool was_nearby = _camera.nearby;
        const bool was_episode = _camera.rear_episode;
        _camera.step(GameConfig::DT, enabled, toward, _yaw, rear);
        // With neither view wanted, or without a usable direction, the policy must drop all four
        // of its decisions at once. There is then no distance to check, so the step ends here.
        if (!(enabled || rear) || !toward.is_finite()) {
            if (_camera.show_rear || _camera.may_follow || _camera.nearby || _camera.rear_episode) {
                _fail("the camera policy kept a decision after a reset");
            }
            _rear_shown = 0;
            return;
        }
        const double distance = toward.length();
        // At or inside FOLLOW_NEAR_STOP the ball is near, from FOLLOW_NEAR_RESUME on it is not,
        // and between the two the former answer stands. The third condition covers that band: a
        // ball that was not near may not become near there, or the camera would flicker at the
        // edge.
        if ((distance <= GameConfig::FOLLOW_NEAR_STOP && !_camera.nearby) ||
            (distance >= GameConfig::FOLLOW_NEAR_RESUME && _camera.nearby) ||
            (!was_nearby && distance > GameConfig::FOLLOW_NEAR_STOP && _camera.nearby)) {
            _fail("the camera's near band broke its hysteresis at " + std::to_string(distance) + " m");
        }
        if (_camera.may_follow && (!enabled || _camera.nearby || _camera.rear_episode)) {
            _fail("the camera may follow while it should not");
        }
        if (_camera.rear_episode && !was_episode) {
            // A new episode gets its full time again, whatever the last one used up.
            _rear_shown = 0;
        }
        if (_camera.show_rear) {
            _rear_shown += 1;
            // 2.5 s are 150 steps of 1/60 s; one more is allowed for rounding of the summed time.
            if (!rear || !_camera.rear_episode || _rear_shown > 151) {
                _fail("the rear view shows outside the first 2.5 s of an episode");
            }
        }
    }

    // Every clip of the moments recorder stands for a goal the authority scored.
    void _check_clips(const MatchMoments &moments, bool host_side) {
        if (static_cast<qsizetype>(moments.clips.size()) > MatchMoments::MAX_CLIPS) {
            _fail("more clips than the recorder keeps");
            return;
        }
        for (const GoalClip &clip : moments.clips) {
            const Goal *goal = nullptr;
            for (const Goal &candidate : _goals) {
                if (candidate.score == clip.score) {
                    // No break: if two goals had the same score, the later one would be taken.
                    goal = &candidate;
                }
            }
            if (!goal) {
                _fail("a clip of score " + std::to_string(clip.score[0]) + "-" + std::to_string(clip.score[1]) +
                      " that no goal produced");
                return;
            }
            if (clip.team != goal->team) {
                _fail("a clip credits the wrong team");
                return;
            }
            // A client that missed the details may leave the scorer empty. A name it does give has
            // to be the right one, together with the own-goal flag.
            if (!clip.scorer.isEmpty() && (clip.scorer != goal->scorer || clip.own_goal != goal->own_goal)) {
                _fail("a clip names a scorer that is not the goal's");
                return;
            }
            if (host_side && (clip.scorer != goal->scorer || clip.tick != goal->tick)) {
                _fail("the host's own recorder did not attribute its goal");
                return;
            }
            // A clip can be late on the client but never early, since nobody can know of a goal
            // before it is scored.
            if (clip.tick < goal->tick || clip.frames.empty() ||
                static_cast<qsizetype>(clip.frames.size()) > MatchMoments::MAX_SAMPLES) {
                _fail("a clip with a wrong tick or frame count");
                return;
            }
            for (size_t i = 0; i < clip.frames.size(); ++i) {
                const ClipFrame &frame = clip.frames[i];
                // Strictly ascending: two frames with the same tick would leave no time between
                // them to blend over.
                if ((i > 0 && frame.tick <= clip.frames[i - 1].tick) || !finite(frame.ball)) {
                    _fail("clip frames out of order or not finite");
                    return;
                }
                for (const ClipActor &actor : frame.actors) {
                    if (!_ever_players.contains(actor.id) || !finite(actor.position)) {
                        _fail("a clip frame holds an actor that never played");
                        return;
                    }
                }
            }
            // The only negative distance allowed is -1. A goal counts as long exactly from 0.4 of
            // the pitch length on, so on a pitch 30 m long from 12 m, and -1 never does.
            if (!(clip.distance == -1.0 || (finite(clip.distance) && clip.distance >= 0.0)) ||
                clip.long_goal != (clip.distance >= 0.4 * static_cast<double>(clip.field.x))) {
                _fail("a clip's shot distance is not a distance");
                return;
            }
        }
        if (!host_side) {
            // A maximum and not a sum, because the same clips are seen again on each step.
            _stats.clips = std::max<qint64>(_stats.clips, static_cast<qint64>(moments.clips.size()));
        }
    }

    void _check_stoppage_length() {
        // Practice and goals without a celebration have no stoppage to measure.
        if (_host.practice || _host.celebration <= 0.0) {
            return;
        }
        const double duration = GoalCinematic::duration(_host);
        // _check_cinematic needs this bound: a longer countdown would put the elapsed time below
        // zero. The small margin absorbs rounding.
        if (_host.celebration > duration + 1e-9) {
            _fail("the goal stoppage is longer than the cinematic's duration");
        }
    }

    void _check_cinematic() {
        const QString phase = GoalCinematic::phase(_client);
        // An empty phase means that no cinematic is running.
        if (phase.isEmpty()) {
            return;
        }
        const double elapsed = GoalCinematic::elapsed(_client);
        const double duration = GoalCinematic::duration(_client);
        if (!(elapsed >= 0.0 && elapsed <= duration)) {
            _fail("the cinematic's elapsed time lies outside its duration");
            return;
        }
        const Vec2 field = _client.field;
        // A snapshot may lack the details of the goal; the pose then starts from the centre and
        // team 0, and must still be valid.
        const Vec2 origin = _client.goal_show ? _client.goal_show->position : Vec2();
        const qint64 team = _client.goal_record ? _client.goal_record->team : 0;
        // Tries each style at the current moment and not only the scorer's own, so a few goals
        // already cover the whole catalogue.
        for (const QString &style : CosmeticCatalog::CELEBRATIONS) {
            const CelebrationPose pose = GoalCinematic::pose(origin, elapsed, field, team, style);
            // The celebrating disc stays 1.2 m inside the lines: on a pitch 30 m long x lies
            // between -13.8 and 13.8. The 0.0001 is for float rounding.
            if (!finite(pose.at) || !finite(pose.height) || !finite(pose.rotation.x) || !finite(pose.rotation.y) ||
                !finite(pose.rotation.z) || std::fabs(pose.at.x) > field.x * 0.5f - 1.2f + 1e-4f ||
                std::fabs(pose.at.y) > field.y * 0.5f - 1.2f + 1e-4f) {
                _fail("a celebration pose left the pitch or the numbers");
                return;
            }
            // The pitch's y becomes the depth axis z here, and the height takes the place of y.
            const CinematicVector camera =
                GoalCinematic::celebration_camera(CinematicVector{pose.at.x, pose.height, pose.at.y}, elapsed, field);
            if (!finite(camera.x) || !finite(camera.y) || !finite(camera.z)) {
                _fail("the celebration camera left the numbers");
                return;
            }
        }
        if (phase == QLatin1String("replay")) {
            _stats.replay_phases += 1;
            const GoalClip *clip = nullptr;
            for (const GoalClip &candidate : _moments.clips) {
                // The clip is found by the tick of the goal now being celebrated. Lost snapshots
                // can leave the client without one, so that case is counted and not failed.
                if (_client.goal_record && candidate.tick == _client.goal_record->tick) {
                    clip = &candidate;
                }
            }
            if (!clip) {
                _stats.replay_without_clip += 1;
                return;
            }
            // The celebration counts down to 0, so the fraction rises: 0 with GOAL_REPLAY_SECONDS
            // left, 0.5 at half of it and 1 at the end.
            const double fraction = 1.0 - _client.celebration / GameConfig::GOAL_REPLAY_SECONDS;
            const std::optional<ReplayFrame> frame = GoalCinematic::replay_frame(*clip, fraction);
            if (frame) {
                if (!finite(frame->ball)) {
                    _fail("a replay frame's ball is not finite");
                }
                for (const PoseMap::Entry &entry : frame->poses) {
                    if (!finite(entry.second) || !_ever_players.contains(entry.first)) {
                        _fail("a replay frame shows an actor that never played");
                        return;
                    }
                }
            }
        }
    }

    // ---- frames --------------------------------------------------------------------------------------------

    void _frame() {
        // The display clock: steady frames with jitter, stalls and hitches.
        const double roll = _rng.uniform_real(0, 1);
        double step = _frame_ms + _rng.uniform_real(-3.0, 3.0);
        if (roll < 0.01) {
            // One frame in a hundred takes no time at all; buffers and prediction must bear a step
            // of zero.
            step = 0.0;
        } else if (roll < 0.013) {
            // About three frames in a thousand hang for 0.15 to 1.5 s.
            step = _rng.uniform_real(150.0, 1500.0);
        } else if (roll < 0.0132) {
            step = _rng.uniform_real(5000.0, 40000.0);  // the application was in the background
        }
        _now += std::max(0.0, step);
        // Steady frames last 36.4 ms at most (33.333 + 3), so only the hitches drawn above get
        // past 60. _offline_frame forgives kicks lost within a second of one.
        if (step > 60.0) {
            _last_hitch = _now;
        }

        // The host never skips a tick. After 10 s in the background 600 ticks run here, and their
        // packets pile up for the delivery loop below.
        while (_host_ms + 1000.0 / 60.0 <= _now && !_failed) {
            _host_ms += 1000.0 / 60.0;
            _host_tick();
        }
        // Deliveries in arrival order.
        std::sort(_downlink.begin(), _downlink.end(), [](const Packet &a, const Packet &b) {
            // Packets are appended in the order of sending, but each has its own arrival time. The
            // order number makes the comparison decide ties, as std::sort would not keep them in
            // place.
            return a.arrival != b.arrival ? a.arrival < b.arrival : a.order < b.order;
        });
        while (!_downlink.empty() && _downlink.front().arrival <= _now && !_failed) {
            // Taken out of the queue before it is handled, as pop_front() destroys the element.
            const Packet packet = std::move(_downlink.front());
            _downlink.pop_front();
            _receive(packet);
        }
        int steps = 0;
        while (_client_ms + 1000.0 / 60.0 <= _now && !_failed) {
            _client_ms += 1000.0 / 60.0;
            // At most eight steps per frame. After a hitch of one second 60 are due: eight run,
            // and the clock then jumps to the present.
            if (++steps > 8) {
                _client_ms = _now;  // the engine drops steps it cannot catch up
                break;
            }
            _client_fixed_step();
        }
        if (_failed) {
            return;
        }
        // The buffers get whole milliseconds, so neighbouring frames can differ by a millisecond
        // from the true step.
        qint64 shown = static_cast<qint64>(_now);
        if (_rng.uniform_real(0, 1) < 0.005) {
            // Only the time handed to the buffers goes back; _now itself never does, so host and
            // client keep their pace.
            shown -= _rng.uniform_int(1, 40);  // a clock that runs backwards for a moment
        }
        _online_frame(shown);
        _offline_frame(shown);
        _stats.frames += 1;
    }

    // The checks both buffers share. False also stands for a rightly empty frame, so the callers
    // stop on it without reporting anything themselves.
    bool _check_frame(const SnapshotInterpolation &buffer, const VisualFrame &frame, const char *name) {
        const std::string label(name);
        if (!buffer.enabled || buffer.samples.empty()) {
            if (!frame.empty()) {
                _fail(label + ": a frame from an empty buffer");
            }
            return false;
        }
        if (frame.empty()) {
            _fail(label + ": an empty frame from a filled buffer");
            return false;
        }
        const RenderSample &newest = buffer.samples.back();
        // The newest sample decides who is on the pitch: a player who left vanishes at once, and a
        // new one appears at once. Equal order also lets the loop below read the velocities with
        // the index of the poses.
        if (!same_keys(frame.poses, newest.poses) || !same_keys(frame.velocities, newest.poses)) {
            _fail(label + ": the frame's actors are not those of the newest sample");
            return false;
        }
        if (!finite(frame.ball) || !finite(frame.tick)) {
            _fail(label + ": frame ball or tick not finite");
            return false;
        }
        const Vec2 field = newest.motion.field;
        for (qsizetype i = 0; i < frame.poses.size(); ++i) {
            const Vec2 at = frame.poses.at(i).second;
            if (!finite(at) || !finite(frame.velocities.at(i).second)) {
                _fail(label + ": a pose or velocity is not finite");
                return false;
            }
            // Along x a disc may stand up to 3 m behind the goal line, while across the pitch only
            // a centimetre is allowed. The same bounds hold for the ball below.
            if (std::fabs(at.x) > field.x * 0.5f + 3.0f || std::fabs(at.y) > field.y * 0.5f + 0.01f) {
                _fail(label + ": a disc shown off the pitch");
                return false;
            }
        }
        if (std::fabs(frame.ball.x) > field.x * 0.5f + 3.0f || std::fabs(frame.ball.y) > field.y * 0.5f + 0.01f) {
            std::ostringstream out;
            out << label << ": the ball shown off the pitch at (" << frame.ball.x << ", " << frame.ball.y << ") tick "
                << frame.tick << " samples";
            for (const RenderSample &sample : buffer.samples) {
                out << " [" << sample.tick << (sample.is_contact ? " contact" : "") << " (" << sample.ball.x << ", "
                    << sample.ball.y << ")]";
            }
            _fail(out.str());
            return false;
        }
        for (size_t i = 1; i < buffer.samples.size(); ++i) {
            // Blending divides the time between neighbouring samples, so equal ticks are as wrong
            // as descending ones.
            if (!(buffer.samples[i].tick > buffer.samples[i - 1].tick)) {
                _fail(label + ": buffer ticks not ascending");
                return false;
            }
        }
        if (static_cast<qint64>(buffer.samples.size()) > GameConfig::RENDER_BUFFER_SAMPLES) {
            _fail(label + ": buffer over its size");
            return false;
        }
        const QString &gameplay = newest.motion.gameplay;
        // Motion may run past the newest snapshot only in open play. In a pause, a celebration, a
        // finished match or a kickoff that is still waiting, the discs would be carried somewhere
        // the match never lets them go; penalty and arena are left out altogether.
        const bool may_continue = buffer.continue_motion && !buffer.motion_paused && !newest.celebrating &&
                                  !newest.finished && gameplay != QLatin1String("penalty") &&
                                  gameplay != QLatin1String("arena") &&
                                  static_cast<double>(newest.motion.kickoff_until) <= newest.tick;
        // Without leave to continue the horizon is 0, and the newest tick is then the last one
        // that may be shown.
        const double horizon = may_continue ? static_cast<double>(GameConfig::RENDER_CONTINUE_TICKS) : 0.0;
        if (frame.tick < buffer.samples.front().tick || frame.tick > newest.tick + horizon) {
            std::ostringstream out;
            out << label << ": the frame shows tick " << frame.tick << " outside " << buffer.samples.front().tick
                << " .. " << newest.tick << " + " << horizon;
            _fail(out.str());
            return false;
        }
        // Present exactly while the frame lies at or before the newest sample. Beyond that no
        // snapshot tells whether the kickoff still holds.
        if (frame.kickoff_active.has_value() != (frame.tick <= newest.tick)) {
            _fail(label + ": kickoff flag on the wrong side of the newest sample");
            return false;
        }
        return true;
    }

    // A kick contact is presented at most once, and only one the buffer holds.
    bool _check_contact(const SnapshotInterpolation &buffer, qint64 before, qint64 resets_before,
                        QSet<qint64> &presented, const char *name) {
        if (buffer.resets != resets_before) {
            // After a restart contact numbers may come again, so neither the old set nor the
            // number from before can be compared.
            presented.clear();
            return true;
        }
        if (buffer.presented_contact == before) {
            return true;
        }
        const std::string label(name);
        // Contacts are numbered in ascending order, so a smaller number would be an old kick shown
        // late.
        if (buffer.presented_contact < before) {
            _fail(label + ": the presented kick went backwards");
            return false;
        }
        const RenderSample *contact = nullptr;
        for (const RenderSample &sample : buffer.samples) {
            if (sample.is_contact && sample.contact == buffer.presented_contact) {
                contact = &sample;
            }
        }
        if (!contact) {
            _fail(label + ": a kick presented that the buffer does not hold");
            return false;
        }
        if (presented.contains(buffer.presented_contact)) {
            _fail(label + ": a kick presented twice");
            return false;
        }
        presented.insert(buffer.presented_contact);
        // A buffer that does not continue motion must stop its cursor on the tick of the kick
        // itself, so that sound and effect meet the picture of the contact.
        if (!buffer.continue_motion && buffer.cursor != contact->tick) {
            std::ostringstream out;
            out << label << ": the frame that presented a kick stands at " << buffer.cursor << ", the kick at "
                << contact->tick;
            _fail(out.str());
            return false;
        }
        return true;
    }

    void _online_frame(qint64 shown) {
        SnapshotInterpolation &buffer = online;
        // These values are read before sample(), which changes all of them. The previous frame is
        // kept as a copy for the same reason.
        const qint64 resets = buffer.resets;
        const qint64 contact = buffer.presented_contact;
        const qint64 rendered = buffer.rendered_frames;
        const bool had_output = buffer.last_output.valid;
        const VisualFrame previous = buffer.last_output;
        // The first frame, and one whose clock ran backwards, count as 0 s; long hitches count as
        // a quarter of a second at most. The speed limit below is worked out from this time, so a
        // hitch is no excuse for a leap.
        const double frame_time = buffer.last_frame_ms < 0
                                      ? 0.0
                                      : std::clamp(static_cast<double>(shown - buffer.last_frame_ms) / 1000.0, 0.0, 0.25);
        // Without an earlier output there is no picture to freeze, so a pause then goes through
        // the ordinary checks.
        const bool paused = buffer.enabled && !buffer.samples.empty() && buffer.continue_motion &&
                            buffer.motion_paused && had_output;
        const VisualFrame frame = buffer.sample(shown);
        if (paused) {
            // The picture freezes on what was shown, whatever arrived since.
            if (!(frame == previous) || buffer.rendered_frames != rendered) {
                _fail("online: a paused frame moved or counted");
                return;
            }
            // The local disc comes from the prediction, so it is still presented while the others
            // stand still.
            _present_local(frame, frame_time);
            return;
        }
        if (!_check_frame(buffer, frame, "online")) {
            return;
        }
        // A cursor past the newest sample shows that this frame was carried on; the count proves
        // that runs really reach this case.
        if (buffer.cursor > buffer.samples.back().tick) {
            _stats.continued += 1;
        }
        // Holds although the display clock itself sometimes runs backwards: the buffer has to wait
        // until the time catches up.
        if (had_output && buffer.resets == resets && frame.tick < previous.tick) {
            _fail("online: the picture went back in time within a stream");
            return;
        }
        if (!_check_contact(buffer, contact, resets, _presented_online, "online")) {
            return;
        }
        if (buffer.presented_contact != contact) {
            _stats.kicks_shown += 1;
        }
        // No disc is shown moving faster than 1.15 times what it may move, except across a restart.
        if (had_output && buffer.resets == resets) {
            const RenderSample &newest = buffer.samples.back();
            const double base = GameConfig::PLAYER_SPEED * GameConfig::mode_player_scale(newest.motion.gameplay);
            for (const PoseMap::Entry &entry : frame.poses) {
                const Vec2 *before = previous.poses.find(entry.first);
                // A player who was not in the last frame has no earlier place to measure from.
                if (!before) {
                    continue;
                }
                // The larger of the gameplay's normal speed and the disc's own velocity, times the
                // frame time and 1.15. With a base of 6 m/s, say, and a frame of 20 ms that makes
                // 6 * 0.02 * 1.15 = 0.138 m.
                const double limit =
                    std::max(base, static_cast<double>(newest.motion.velocities.value(entry.first).length())) *
                    frame_time * 1.15;
                const double moved = entry.second.distance_to(*before);
                if (limit > 0.0) {
                    _stats.worst_speed_ratio = std::max(_stats.worst_speed_ratio, moved / limit);
                }
                if (moved > limit + 1e-4) {
                    std::ostringstream out;
                    out << "online: " << entry.first.toStdString() << " moved " << moved << " m in a frame of "
                        << frame_time << " s (limit " << limit << ")";
                    _fail(out.str());
                    return;
                }
            }
        }
        _last_ball = frame.ball;
        _present_local(frame, frame_time);
    }

    // What the stadium does with the local disc on an online frame.
    void _present_local(const VisualFrame &frame, double dt) {
        const QString actor = QStringLiteral("local");
        // Without a running prediction, or with the local disc out of the frame, there is nothing
        // to merge.
        if (!_prediction.initialized || !frame.poses.contains(actor)) {
            return;
        }
        // How far the display is between two fixed steps: 8.33 ms after the last one gives 0.5.
        // The clamp holds it within a step when the clocks have drifted apart.
        const double alpha = std::clamp((_now - _client_ms) / (1000.0 / 60.0), 0.0, 1.0);
        const Vec2 predicted = _prediction.sample_render(alpha, dt);
        _render_decay += dt;
        const Vec2 buffered = frame.poses.value(actor);
        if (!finite(predicted)) {
            _fail("the prediction's drawn position is not finite");
            return;
        }
        // Looks for another disc within two radii plus 2 m, so the blend between prediction and
        // buffer can begin before the discs meet.
        const bool near = VisualPrediction::contact_near(frame.poses, actor, predicted, 2.0 * GameConfig::PLAYER_RADIUS + 2.0);
        // The weight feeds on its own last value, which makes it change over several frames and
        // not jump when a disc comes near.
        _sync_weight = VisualPrediction::contact_weight(_sync_weight, near, predicted, buffered, _prediction.velocity, dt);
        // The first time there is no drawn place yet, and the buffered one serves as the start.
        const Vec2 prior = _drawn_local.value_or(buffered);
        const PoseMap poses = VisualPrediction::network_contact_poses(frame.poses, actor, predicted, prior, _sync_weight, dt);
        const Vec2 drawn = poses.value(actor);
        // The drawn disc may go a tenth faster than PLAYER_SPEED. For very short frames 4 cm are
        // allowed, or a frame of 0 s would forbid even a small correction.
        if (!(_sync_weight >= 0.0 && _sync_weight <= 1.0) || !same_keys(poses, frame.poses) || !finite(drawn) ||
            drawn.distance_to(prior) > std::max(0.04, GameConfig::PLAYER_SPEED * dt * 1.1) + 1e-4) {
            _fail("the contact presentation of the local disc broke its bounds");
            return;
        }
        _drawn_local = drawn;
        for (const PoseMap::Entry &entry : frame.poses) {
            if (entry.first == actor) {
                continue;
            }
            const Vec2 shift =
                VisualPrediction::shared_fps_shift(drawn, buffered, _prediction.velocity, frame.velocities.value(entry.first));
            // The share of the shift that can be applied without pushing the other disc into the
            // drawn one; 0 leaves it in place and 1 moves it fully.
            const double fraction = VisualPrediction::contact_safe_fraction(entry.second - drawn, shift,
                                                                            2.0 * GameConfig::PLAYER_RADIUS);
            if (!finite(shift) || !(fraction >= 0.0 && fraction <= 1.0)) {
                _fail("the first-person shift left its bounds");
                return;
            }
        }
        // The final poses may be moved apart, but no actor may be added to them.
        const PoseMap safe = VisualPrediction::contact_safe_poses(poses, _client.field, _client.goal_width, actor);
        for (const PoseMap::Entry &entry : safe) {
            if (!finite(entry.second) || !poses.contains(entry.first)) {
                _fail("contact-safe poses not finite or of other actors");
                return;
            }
        }
        // With the stick left alone for a while, the drawn disc settles on the authority's.
        if (_silent_since >= 0 && _now - _silent_since > 2500.0 && _prediction.unacknowledged.empty() &&
            _auth_still_since >= 0 && _render_decay > 0.7 && _prediction.position == _last_auth_local) {
            // A time step of 0 reads the drawn position without letting the correction fade
            // further. By now the stick has been silent for 2.5 s and the correction has faded for
            // over 0.7 s of shown time, so no more than 1 cm may be left.
            const Vec2 settled = _prediction.sample_render(1.0, 0.0);
            const double error = settled.distance_to(_last_auth_local);
            _stats.worst_render_error = std::max(_stats.worst_render_error, error);
            if (error > 0.01) {
                _fail("with the stick left alone the drawn disc stays " + std::to_string(error) +
                      " m from the authority");
            }
        }
    }

    // The same picture checks for the device that runs the simulation, with stricter rules: no
    // motion past the newest tick, and an account of the kicks that were pushed but never shown.
    void _offline_frame(qint64 shown) {
        SnapshotInterpolation &buffer = offline;
        const qint64 resets = buffer.resets;
        const qint64 contact = buffer.presented_contact;
        const double cursor = buffer.cursor;
        const bool had_frame = buffer.last_frame_ms >= 0;
        const VisualFrame frame = buffer.sample(shown);
        if (!_check_frame(buffer, frame, "offline")) {
            return;
        }
        if (had_frame && buffer.resets == resets && frame.tick < cursor) {
            _fail("offline: the picture went back in time within a stream");
            return;
        }
        if (buffer.cursor > buffer.samples.back().tick) {
            _fail("offline: the cursor passed the newest tick");
            return;
        }
        if (!_check_contact(buffer, contact, resets, _presented_offline, "offline")) {
            return;
        }
        if (buffer.presented_contact != contact) {
            _stats.offline_kicks += 1;
            _offline_pending.erase(buffer.presented_contact);
        }
        // A kick that left the buffer unseen while the display kept its pace is a lost kick.
        for (auto it = _offline_pending.begin(); it != _offline_pending.end();) {
            bool held = false;
            for (const RenderSample &sample : buffer.samples) {
                // A waiting kick is still fine while its sample is in the buffer, as a later frame
                // can present it.
                held = held || (sample.is_contact && sample.contact == *it);
            }
            if (held) {
                ++it;
                continue;
            }
            // Right after a hitch samples may leave the buffer before any frame was drawn, so only
            // losses more than a second later are counted. They are reported and do not fail the
            // run.
            if (_now - _last_hitch > 1000.0) {
                _stats.offline_steady_lost += 1;
            }
            // erase() returns the next element, so the loop header must not advance the iterator
            // itself.
            it = _offline_pending.erase(it);
        }
    }

    // Reports the first failure only, since what follows is mostly its consequence. ADD_FAILURE
    // does not leave the function, so callers return on their own and the loops watch _failed.
    void _fail(const std::string &what) {
        if (_failed) {
            return;
        }
        _failed = true;
        ADD_FAILURE() << what << " (" << where() << ")";
    }

public:
    SnapshotInterpolation online;
    SnapshotInterpolation offline;

private:
    QString _gameplay;
    quint64 _seed;
    SeededRandom _rng;
    double _frame_ms = 16.667;
    double _down_latency = 50.0, _down_jitter = 20.0, _up_latency = 40.0, _drop = 0.0, _duplicate = 0.0;

    MatchSimulation _host;
    // Never stepped: it changes only through restore(), so between two snapshots the client's
    // match stands still.
    MatchSimulation _client;
    QString _room;
    MatchMoments _moments;
    MatchMoments _host_moments;
    VisualPrediction _prediction;
    BallCameraPolicy _camera;
    std::vector<Goal> _goals;
    QSet<QString> _ever_players;
    // Totals for each scripted player that has to keep rising from command to command, as the
    // local disc's own counters do.
    QHash<QString, qint64> _other_seq, _other_kicks;
    qint64 _next_id = 1;
    bool _paused = false;
    double _finished_at = -1;
    double _outage_until = -1;
    qint64 _until_snapshot = 0;
    qint64 _order = 0;
    std::deque<Packet> _downlink;
    std::deque<Command> _uplink;
    double _last_uplink = 0.0;
    // No real key equals this, because matches is at least 1 once a match exists; the first push
    // therefore always resets the buffer.
    std::array<qint64, 3> _offline_key{-1, -1, -1};

    // Display, host and client time in milliseconds, all from the same start. _now leads, and the
    // other two follow in steps of 1/60 s.
    double _now = 1000.0;
    double _host_ms = 1000.0;
    double _client_ms = 1000.0;
    // Goes on counting across matches, while the simulation's own tick belongs to one match; run()
    // measures its length by this.
    qint64 _host_steps = 0;
    qint64 _last_client_kickoff = -1;
    qint64 _local_seq = 0;
    qint64 _local_kicks = 0;
    double _yaw = 0.0;
    int _mode = 3;
    qint64 _mode_left = 0;
    double _silent_since = -1;
    double _pending_empty_since = -1;
    double _auth_still_since = -1;
    // Seconds of drawn frames since the authority's disc last moved or the silence began.
    double _render_decay = 0.0;
    double _last_hitch = 0.0;
    std::set<qint64> _offline_pending;  // kicks pushed into the offline buffer and not yet presented  // display time the prediction's offset has been fading since the authority stopped
    Vec2 _last_auth_local;
    double _last_auth_speed = 1.0;
    Vec2 _last_ball;
    std::optional<Vec2> _drawn_local;
    double _sync_weight = 0.0;
    qint64 _rear_shown = 0;
    qint64 _seen_online_resets = 0;
    QSet<qint64> _presented_online, _presented_offline;
    bool _failed = false;
    Stats _stats;
};

class PresentationFuzzTest : public ::testing::TestWithParam<const char *> {};

TEST_P(PresentationFuzzTest, OnlineClientStreamsKeepEveryPresentationInvariant) {
    const QString gameplay = QString::fromUtf8(GetParam());
    const QByteArray only = qgetenv("KOVRAT_FUZZ_GAMEPLAY");
    if (!only.isEmpty() && only != GetParam()) {
        GTEST_SKIP() << "KOVRAT_FUZZ_GAMEPLAY selects another gameplay";
    }
    const qint64 seeds = env_number("KOVRAT_FUZZ_ITERATIONS", 1);
    const qint64 first = env_number("KOVRAT_FUZZ_SEED", 20261231);
    const qint64 ticks = env_number("KOVRAT_FUZZ_TICKS", 900);
    const bool verbose = qEnvironmentVariableIsSet("KOVRAT_FUZZ_VERBOSE");
    for (qint64 i = 0; i < seeds; ++i) {
        // Seeds lie 7919 apart. To repeat a failure, set KOVRAT_FUZZ_SEED to the seed it printed
        // and leave the iterations at 1 and the ticks as they were.
        const quint64 seed = static_cast<quint64>(first + i * 7919);
        // A fresh object for each seed, so no run depends on the ones before it.
        PresentationFuzz fuzz(gameplay, seed);
        fuzz.run(ticks);
        if (verbose || fuzz.failed()) {
            const Stats &s = fuzz.stats();
            std::printf("%s seed %llu: frames %lld pushes %lld accepted %lld goals %lld clips %lld kicks %lld "
                        "offline kicks %lld/%lld continued %lld replay %lld (no clip %lld) reconciles %lld "
                        "converged %lld matches %lld epochs %lld resumes %lld pauses %lld speed %.3f silent %.4f "
                        "render %.4f offline lost at resets %lld, in steady play %lld\n",
                        GetParam(), static_cast<unsigned long long>(seed), static_cast<long long>(s.frames),
                        static_cast<long long>(s.pushes), static_cast<long long>(s.accepted),
                        static_cast<long long>(s.goals), static_cast<long long>(s.clips),
                        static_cast<long long>(s.kicks_shown), static_cast<long long>(s.offline_kicks),
                        static_cast<long long>(s.offline_contacts), static_cast<long long>(s.continued),
                        static_cast<long long>(s.replay_phases), static_cast<long long>(s.replay_without_clip),
                        static_cast<long long>(s.reconciles), static_cast<long long>(s.converged_checks),
                        static_cast<long long>(s.matches), static_cast<long long>(s.epochs),
                        static_cast<long long>(s.resumes), static_cast<long long>(s.pauses), s.worst_speed_ratio,
                        s.worst_silent_error, s.worst_render_error, static_cast<long long>(s.offline_reset_lost),
                        static_cast<long long>(s.offline_steady_lost));
        }
        // Stops at the first failing seed, so its report is the last thing printed.
        if (fuzz.failed()) {
            break;
        }
    }
}

// The gameplay name also becomes the end of the test's name, so a filter can pick one. GoogleTest
// wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryGameplay, PresentationFuzzTest,
                         ::testing::Values("classic", "sniper", "turbo", "ice", "dodgeball", "spacebounce", "penalty",
                                           "arena", "futsal", "power", "split"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
