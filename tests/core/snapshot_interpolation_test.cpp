/*
 * Feeds snapshots of a simulated match into SnapshotInterpolation and checks the frames it returns
 * on a hand-driven clock. Data goes one way: the match steps, a snapshot is pushed, the clock
 * advances, and sample turns the stored samples into a frame at a fractional tick. Online buffers
 * show the past and may guess a little beyond the newest snapshot, while offline buffers run
 * without delay and hold at the newest tick. A buffer has to be reset to the room and epoch of the
 * match before it takes that match's snapshots. Many checks read the buffer's public counters and
 * cursor next to the frame.
 */
#include "core/base/monotonic_clock.h"
#include "core/sim/game_config.h"
#include "core/view/snapshot_interpolation.h"
#include "presentation_match.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <deque>

using kovrat::EffectKind;
using kovrat::GameConfig;
using kovrat::ManualClock;
using kovrat::MatchSimulation;
using kovrat::PoseMap;
using kovrat::RenderSample;
using kovrat::SnapshotInterpolation;
using kovrat::Vec2;
using kovrat::VisualFrame;
using kovrat::testing::PresentationMatch;

namespace {

// Display frames at 60 per second on a millisecond clock: 17, 17, 16 ms, repeating.
qint64 frame_step(qint64 index) { return index % 3 == 2 ? 16 : 17; }

// Holds one match and one clock for each test. Nothing ties the two together: match steps do not
// advance the clock, so a test chooses how simulation and display time relate.
class SnapshotInterpolationTest : public ::testing::Test {
protected:
    SnapshotInterpolationTest() : clock(10000) {
        match.add("a", 0);
        match.add("b", 1);
        match.add("c", 0);
        match.add("d", 1);
    }

    // Leaves delay_ticks at its default, so frames trail the newest snapshot, and allows guessed
    // motion once snapshots run out.
    SnapshotInterpolation online_buffer() const {
        SnapshotInterpolation buffer;
        buffer.continue_motion = true;
        buffer.reset(match.sim.room_id, match.sim.epoch);
        return buffer;
    }
    // With no delay the cursor aims at the newest tick itself, and continue_motion keeps its
    // default, under which these tests see no continued frames.
    SnapshotInterpolation offline_buffer() const {
        SnapshotInterpolation buffer;
        buffer.delay_ticks = 0;
        buffer.reset(match.sim.room_id, match.sim.epoch);
        return buffer;
    }
    // Advances the clock before sampling. The counter is incremented as it is read, so afterwards
    // the step just taken is frame_step(frames - 1) and the coming one is frame_step(frames).
    VisualFrame next_frame(SnapshotInterpolation &buffer) {
        clock.advance(frame_step(frames++));
        return buffer.sample(clock.now());
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            match.step_chasing();
        }
    }

    ManualClock clock;
    qint64 frames = 0;
    PresentationMatch match;
};

// The fastest a disc of the newest sample may be shown to move in one frame.
double frame_speed_limit(const SnapshotInterpolation &buffer) {
    const RenderSample &newest = buffer.samples.back();
    // Starts from the mode's scaled running speed, so the limit does not collapse to zero when the
    // discs stand still. A disc moving faster than it can run, for example after a push, raises
    // the limit through its own velocity.
    double speed = GameConfig::PLAYER_SPEED * GameConfig::mode_player_scale(newest.motion.gameplay);
    for (const PoseMap::Entry &entry : newest.motion.velocities) {
        speed = std::max(speed, static_cast<double>(entry.second.length()));
    }
    // The margin of 15 percent lets the picture play slightly faster than the match while it
    // catches up.
    return speed * 1.15;
}

TEST_F(SnapshotInterpolationTest, OnlineStreamEveryThirdTickWithJitterStaysSmoothAndClose) {
    SnapshotInterpolation buffer = online_buffer();
    struct Pending {
        qint64 arrival;
        QVariantMap snapshot;
    };
    // Snapshots already taken but not yet delivered, oldest first.
    std::deque<Pending> in_flight;
    std::vector<PoseMap> truth;  // simulated positions by tick
    qint64 arrival = clock.now();
    // A fixed seed makes the jitter the same on each run, so a failure can be repeated.
    quint32 noise = 12345;
    VisualFrame previous;
    qint64 previous_resets = buffer.resets;
    double worst = 0.0;
    double error_sum = 0.0;
    int error_count = 0;
    const qint64 start_ms = clock.now();

    for (int tick = 0; tick < 1800; ++tick) {
        match.step_chasing();
        PoseMap poses;
        for (const auto &entry : match.sim.players) {
            poses.set(entry.id, entry.state.position);
        }
        truth.push_back(poses);
        if (match.sim.tick % 3 == 0) {
            noise = noise * 1103515245u + 12345u;
            // Yields 0 to 44 ms. The high bits are used because the low bits of such a generator
            // repeat with short periods.
            const qint64 jitter = static_cast<qint64>((noise >> 16) % 45);
            // Three ticks are 50 ms, so the snapshot of tick 3 arrives 80 to 124 ms after the
            // start and that of tick 6 after 130 to 174 ms. Arrivals are thus 6 to 94 ms apart,
            // and the maximum keeps them in order should the jitter ever exceed the spacing.
            arrival = std::max(arrival, start_ms + match.sim.tick * 1000 / 60 + 30 + jitter);
            in_flight.push_back({arrival, match.sim.snapshot()});
        }
        // One display frame per tick on average: the clock runs at 60 frames per second.
        const VisualFrame frame = next_frame(buffer);
        // Delivery comes after the frame was sampled, so a snapshot due now can influence the next
        // frame at the earliest.
        while (!in_flight.empty() && in_flight.front().arrival <= clock.now()) {
            EXPECT_TRUE(buffer.push(in_flight.front().snapshot));
            in_flight.pop_front();
        }
        // The display runs before the first snapshot has arrived, and those frames have nothing to
        // compare.
        if (frame.empty()) {
            continue;
        }
        ASSERT_FALSE(buffer.samples.empty());
        // The samples are read after the deliveries above, so this also demands that a push keeps
        // history reaching back to the tick on screen.
        EXPECT_GE(frame.tick, buffer.samples.front().tick);
        EXPECT_LE(frame.tick, buffer.samples.back().tick + GameConfig::RENDER_CONTINUE_TICKS);
        // A reset restarts the stream and may move the picture at once, so the speed limit applies
        // just between two frames of the same stream.
        if (!previous.empty() && buffer.resets == previous_resets) {
            // Speed is per second and the step in milliseconds: at 10 units per second a 17 ms
            // frame allows 0.17 units. The small constant absorbs rounding of float positions.
            const double limit = frame_speed_limit(buffer) * frame_step(frames - 1) / 1000.0 + 1e-4;
            for (const PoseMap::Entry &entry : frame.poses) {
                if (const Vec2 *before = previous.poses.find(entry.first)) {
                    const double moved = before->distance_to(entry.second);
                    worst = std::max(worst, moved / limit);
                    EXPECT_LE(moved, limit) << entry.first.toStdString() << " at frame tick " << frame.tick;
                }
            }
        }
        // True positions exist for whole ticks alone, so a frame counts when it lies within 0.2 of
        // one. Frame tick 41.9 rounds to 42 and is compared with truth[41], because tick 1 is
        // stored at index 0.
        const qint64 at = static_cast<qint64>(std::llround(frame.tick));
        if (at >= 1 && at <= static_cast<qint64>(truth.size()) && std::fabs(frame.tick - at) < 0.2) {
            for (const PoseMap::Entry &entry : frame.poses) {
                error_sum += entry.second.distance_to(truth[static_cast<size_t>(at - 1)].value(entry.first));
                error_count += 1;
            }
        }
        previous = frame;
        previous_resets = buffer.resets;
    }
    // Out of 1800 frames and 600 snapshots, the bounds leave room for the empty frames at the
    // start and the snapshots still under way at the end.
    EXPECT_GT(buffer.rendered_frames, 1500);
    EXPECT_GT(buffer.accepted_samples, 550);
    ASSERT_GT(error_count, 200);
    // Six ticks behind the newest snapshot, the interpolated discs stand where the match had them.
    EXPECT_LT(error_sum / error_count, 0.15);
    // This is a ratio of movement to limit, so 1.0 means a disc used up exactly what was allowed.
    EXPECT_LE(worst, 1.0);
}

TEST_F(SnapshotInterpolationTest, SnapshotOfTheSameTickIsRefusedAndAGapOfThirtyOneResets) {
    SnapshotInterpolation buffer = online_buffer();
    run(5);
    const QVariantMap first = match.sim.snapshot();
    ASSERT_TRUE(buffer.push(first));
    // A repeated tick is refused without being counted, so a snapshot delivered twice does no harm
    // to the stream.
    EXPECT_FALSE(buffer.push(first));
    EXPECT_EQ(buffer.accepted_samples, 1);

    QVariantMap other_room = match.sim.snapshot();
    other_room["room"] = "elsewhere";
    // The tick is raised so that the refusal cannot be blamed on a repeated tick. The copies below
    // inherit it.
    other_room["tick"] = match.sim.tick + 1;
    EXPECT_FALSE(buffer.push(other_room));
    QVariantMap other_epoch = other_room;
    // Each copy repairs the previous fault before adding its own: here the room is right again and
    // the epoch is wrong.
    other_epoch["room"] = match.sim.room_id;
    other_epoch["epoch"] = match.sim.epoch + 1;
    EXPECT_FALSE(buffer.push(other_epoch));
    QVariantMap broken = other_epoch;
    broken["epoch"] = match.sim.epoch;
    // Room, epoch and tick are acceptable by now, so the malformed ball alone must cause the
    // refusal.
    broken["ball"] = QVariantList{1, 2};
    EXPECT_FALSE(buffer.push(broken));
    // Switching the buffer off refuses snapshots and yields empty frames, but the sample it
    // already holds survives, as the size check below shows.
    buffer.enabled = false;
    EXPECT_FALSE(buffer.push(match.sim.snapshot()));
    EXPECT_TRUE(buffer.sample(clock.now()).empty());
    buffer.enabled = true;
    EXPECT_EQ(buffer.accepted_samples, 1);
    EXPECT_EQ(buffer.samples.size(), 1u);

    const qint64 resets = buffer.resets;
    run(30);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));  // a gap of exactly 30 ticks continues the stream
    EXPECT_EQ(buffer.resets, resets);
    // A lower bound, since kicks during the 30 ticks may add contact samples between the two
    // snapshots.
    EXPECT_GE(buffer.samples.size(), 2u);
    run(31);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));
    EXPECT_EQ(buffer.resets, resets + 1);
    // After the reset the new snapshot stands alone; nothing from before the gap is left to blend
    // with.
    ASSERT_EQ(buffer.samples.size(), 1u);
    EXPECT_EQ(buffer.samples.front().tick, static_cast<double>(match.sim.tick));
}

TEST_F(SnapshotInterpolationTest, AGoalResetsTheBufferAndItsKicksAreNeverPresented) {
    SnapshotInterpolation buffer = online_buffer();
    run(3);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));
    const qint64 resets = buffer.resets;
    ASSERT_TRUE(kovrat::testing::score_goal(match, "a"));
    // The goal's own kick is in the snapshot's effects, yet the restarted buffer holds only the snapshot.
    const QVariantMap scored = match.sim.snapshot();
    ASSERT_TRUE(buffer.push(scored));
    EXPECT_EQ(buffer.resets, resets + 1);
    ASSERT_EQ(buffer.samples.size(), 1u);
    EXPECT_FALSE(buffer.samples.front().is_contact);
    // The reset marks the effects up to this sequence number as already presented, so the kick
    // that scored cannot turn up in a later frame.
    EXPECT_EQ(buffer.presented_contact, match.sim.effect_sequence);
    EXPECT_TRUE(buffer.samples.front().celebrating);
    // Start and end of the celebration and the new kickoff each restart the stream too.
    kovrat::testing::finish_stoppage(match);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));
    // One reset for the goal and one more here. No snapshot was pushed during the stoppage, so its
    // several changes reach the buffer as a single restart.
    EXPECT_EQ(buffer.resets, resets + 2);
}

// Sets up a kick that both discs of a face-off take on the same tick.
TEST_F(SnapshotInterpolationTest, TwoKicksOnOneTickGiveTwoContactSamplesInEffectOrder) {
    SnapshotInterpolation buffer = online_buffer();
    MatchSimulation &sim = match.sim;
    // The other two discs are moved away so that just "a" and "b" can reach the ball.
    sim.players.find("c")->position = Vec2(-7.0f, 8.0f);
    sim.players.find("d")->position = Vec2(7.0f, 8.0f);
    sim.ball = Vec2(2.0f, 0.0f);
    sim.players.find("a")->position = Vec2(2.0f - 1.05f, 0.0f);
    sim.players.find("b")->position = Vec2(2.0f + 1.05f, 0.0f);
    sim.step();
    // Pushed before the kicks, so that both fall between two snapshots and have to be rebuilt from
    // the effects of the second one.
    ASSERT_TRUE(buffer.push(sim.snapshot()));
    const double prior = buffer.samples.back().tick;
    match.send("a", Vec2(), kovrat::testing::yaw_toward(Vec2(1.0f, 0.0f)), true);
    match.send("b", Vec2(), kovrat::testing::yaw_toward(Vec2(-1.0f, 0.0f)), true);
    sim.step();
    const qint64 kick_tick = sim.tick;
    // Two further steps put the kick inside the gap instead of on the tick of the next snapshot.
    sim.step();
    sim.step();
    ASSERT_TRUE(buffer.push(sim.snapshot()));

    std::vector<RenderSample> contacts;
    for (const RenderSample &entry : buffer.samples) {
        if (entry.is_contact) {
            contacts.push_back(entry);
        }
    }
    ASSERT_EQ(contacts.size(), 2u);
    // A contact is placed half a tick before the tick that recorded it, and a second one on that
    // tick follows 0.0001 later to keep the ticks rising. Kicks on tick 50 give 49.5 and 49.5001.
    EXPECT_DOUBLE_EQ(contacts[0].tick, kick_tick - 0.5);
    EXPECT_DOUBLE_EQ(contacts[1].tick, kick_tick - 0.5 + 0.0001);
    EXPECT_LT(contacts[0].contact, contacts[1].contact);
    EXPECT_GT(contacts[0].tick, prior);
    // The kicker stands where it kicked from; the ball where the kick left it.
    for (const kovrat::EffectEvent &event : sim.effects) {
        if (event.kind == EffectKind::KICK) {
            const RenderSample &contact = event.actor == "a" ? contacts[0] : contacts[1];
            EXPECT_EQ(contact.poses.value(event.actor), event.origin);
            EXPECT_EQ(contact.ball, event.at);
        }
    }
    // Two snapshots plus two contacts, with the newer snapshot last.
    EXPECT_EQ(buffer.samples.size(), 4u);
    EXPECT_FALSE(buffer.samples.back().is_contact);
}

// Two discs kicking a ball pinned against the side wall in one tick: the second kick records the ball where
// the first kicker's push left it, beyond the wall, before the tick's wall pass puts it back. The offline
// frame that stops on that kick must still show the ball on the pitch.
TEST_F(SnapshotInterpolationTest, KickAgainstTheSideWallIsShownWithTheBallOnThePitch) {
    SnapshotInterpolation buffer = offline_buffer();
    MatchSimulation &sim = match.sim;
    // The largest y the ball's centre can have while the whole ball is inside the side wall.
    const float limit = sim.field.y * 0.5f - static_cast<float>(GameConfig::BALL_RADIUS);
    sim.kickoff_until = 0;
    sim.players.find("c")->position = Vec2(-7.0f, -8.0f);
    sim.players.find("d")->position = Vec2(7.0f, -8.0f);
    sim.ball = Vec2(0.0f, limit);
    sim.players.find("a")->position = Vec2(-0.1f, limit - 0.9f);
    sim.players.find("b")->position = Vec2(0.1f, limit - 1.0f);
    ASSERT_TRUE(buffer.push(sim.snapshot()));
    // This first frame sets the cursor on the tick before the kicks, so the following frames have
    // to pass through them.
    ASSERT_FALSE(buffer.sample(clock.now()).empty());
    const double up = kovrat::testing::yaw_toward(Vec2(0.0f, 1.0f));
    match.send("a", Vec2(0.0f, -1.0f), up, true);
    match.send("b", Vec2(0.0f, -1.0f), up, true);
    sim.step();
    float deepest = 0.0f;
    qint64 last_kick = 0;
    for (const kovrat::EffectEvent &event : sim.effects) {
        if (event.kind == EffectKind::KICK) {
            deepest = std::max(deepest, event.at.y);
            last_kick = event.sequence;
        }
    }
    // Guards the setup: unless a kick is recorded clearly beyond the wall, the frame checks below
    // would pass without testing anything.
    ASSERT_GT(deepest, limit + 0.05f) << "the match no longer records a kick beyond the wall";
    ASSERT_TRUE(buffer.push(sim.snapshot()));
    for (int i = 0; i < 4; ++i) {
        const VisualFrame frame = next_frame(buffer);
        EXPECT_LE(frame.ball.y, limit) << "frame at tick " << frame.tick;
    }
    // Shows that the frames did reach the second kick and did not merely stay in front of it.
    EXPECT_EQ(buffer.presented_contact, last_kick);
}

TEST_F(SnapshotInterpolationTest, OfflineFrameStopsExactlyAtAKickAndHoldsAtTheNewestTick) {
    SnapshotInterpolation buffer = offline_buffer();
    MatchSimulation &sim = match.sim;
    sim.ball = Vec2(0.0f, 0.0f);
    sim.players.find("a")->position = Vec2(-1.05f, 0.0f);
    std::vector<double> cursors;
    qint64 kick_sequence = -1;
    double kick_tick = -1.0;
    for (int tick = 0; tick < 40; ++tick) {
        match.send("a", Vec2(), kovrat::testing::yaw_toward(Vec2(1.0f, 0.0f)), tick == 10);
        sim.step();
        // The stadium pushes whenever the tick advanced and samples once per displayed frame; a slow
        // display frame (50 ms) crosses three ticks at once.
        ASSERT_TRUE(buffer.push(sim.snapshot()));
        // The contact is noted as soon as it appears, because the buffer may have dropped it by
        // the time the loop ends.
        for (const RenderSample &entry : buffer.samples) {
            if (entry.is_contact && kick_sequence < 0) {
                kick_sequence = entry.contact;
                kick_tick = entry.tick;
            }
        }
        // The match gains one tick per pass while the display usually gains one and every fifth
        // time three, so the cursor catches up with the newest tick and has to hold there.
        clock.advance(tick % 5 == 4 ? 50 : 17);
        const VisualFrame frame = buffer.sample(clock.now());
        ASSERT_FALSE(frame.empty());
        EXPECT_LE(frame.tick, buffer.samples.back().tick);
        cursors.push_back(frame.tick);
        // On the newest tick nothing is left to blend, so the frame must equal the simulation
        // exactly.
        if (frame.tick == buffer.samples.back().tick) {
            EXPECT_EQ(frame.ball, sim.ball);
            EXPECT_EQ(frame.poses.value("a"), sim.players.find("a")->position);
        }
    }
    ASSERT_GE(kick_sequence, 1);
    EXPECT_EQ(buffer.presented_contact, kick_sequence);
    // One frame stands exactly on the kick; the next one moves on from there.
    auto at_kick = std::find(cursors.begin(), cursors.end(), kick_tick);
    // Exact comparison of doubles works because the cursor takes over the contact's own tick when
    // it stops there.
    ASSERT_NE(at_kick, cursors.end());
    ASSERT_NE(at_kick + 1, cursors.end());
    EXPECT_GT(*(at_kick + 1), kick_tick);
    EXPECT_GT(buffer.held_frames, 0);
    EXPECT_EQ(buffer.continued_frames, 0);
    // Held frames count as rendered too, so all 40 passes are included.
    EXPECT_EQ(buffer.rendered_frames, 40);
}

TEST_F(SnapshotInterpolationTest, OfflineFrameAtTheNewestTickCountsAsHeld) {
    SnapshotInterpolation buffer = offline_buffer();
    run(2);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));
    // With a single sample the oldest tick is also the newest, which is why this very first frame
    // already counts as held.
    EXPECT_EQ(buffer.sample(clock.now()).tick, static_cast<double>(match.sim.tick));  // first frame: oldest
    EXPECT_EQ(buffer.held_frames, 1);
    for (int i = 0; i < 10; ++i) {
        const VisualFrame frame = next_frame(buffer);
        EXPECT_EQ(frame.tick, static_cast<double>(match.sim.tick));
        ASSERT_TRUE(frame.kickoff_active.has_value());
    }
    EXPECT_EQ(buffer.held_frames, 11);
    EXPECT_EQ(buffer.continued_frames, 0);
}

TEST_F(SnapshotInterpolationTest, ContinuationRunsAheadOnlyOutsideStoppagesAndKickoffs) {
    // One situation per entry: prepare brings a fresh match into it, and continues says whether
    // the picture may run past the newest snapshot.
    struct Case {
        const char *name;
        std::function<void(PresentationMatch &)> prepare;
        bool continues;
        const char *gameplay = "classic";
    };
    const auto moving = [](PresentationMatch &m) { m.sim.players.find("a")->velocity = Vec2(3.0f, 0.0f); };
    const std::vector<Case> cases = {
        {"penalty", moving, false, "penalty"},
        {"arena", moving, false, "arena"},
        {"power", moving, true, "power"},
        {"open play", [](PresentationMatch &m) { m.sim.players.find("a")->velocity = Vec2(3.0f, 0.0f); }, true},
        {"celebration", [](PresentationMatch &m) { ASSERT_TRUE(kovrat::testing::score_goal(m, "a")); }, false},
        {"kickoff window",
         [](PresentationMatch &m) {
             ASSERT_TRUE(kovrat::testing::score_goal(m, "a"));
             kovrat::testing::finish_stoppage(m);
         },
         false},
        {"finished",
         [](PresentationMatch &m) {
             m.sim.goal_limit = 1;
             ASSERT_TRUE(kovrat::testing::score_goal(m, "a"));
             kovrat::testing::finish_stoppage(m);
         },
         false},
    };
    for (const Case &c : cases) {
        // Each case builds its own match, since the game mode is fixed on construction and prepare
        // leaves goals and stoppages behind.
        PresentationMatch local(QString::fromLatin1(c.gameplay));
        local.add("a", 0);
        local.add("b", 1);
        local.add("c", 0);
        local.add("d", 1);
        for (int i = 0; i < 3; ++i) {
            local.sim.step();
        }
        c.prepare(local);
        SnapshotInterpolation buffer;
        buffer.continue_motion = true;
        buffer.reset(local.sim.room_id, local.sim.epoch);
        ASSERT_TRUE(buffer.push(local.sim.snapshot())) << c.name;
        const qint64 first_tick = local.sim.tick;
        // Three steps give the usual spacing between online snapshots, so the buffer has two
        // samples to work from where the match still ticks.
        local.sim.step();
        local.sim.step();
        local.sim.step();
        // A finished match no longer ticks: its one snapshot is all there is.
        EXPECT_EQ(buffer.push(local.sim.snapshot()), local.sim.tick > first_tick) << c.name;
        qint64 now = 5000;
        double furthest = 0.0;
        // Sixty frames of 17 ms cover about 61 ticks with no further push, long enough to use up
        // any delay and the whole continuation.
        for (int i = 0; i < 60; ++i) {
            const VisualFrame frame = buffer.sample(now);
            now += 17;
            furthest = std::max(furthest, frame.tick - buffer.samples.back().tick);
            if (frame.tick > buffer.samples.back().tick) {
                // Whether a kickoff is active is not guessed: a frame beyond the newest snapshot
                // leaves the value unset.
                EXPECT_FALSE(frame.kickoff_active.has_value());
            }
        }
        if (c.continues) {
            // The picture runs up to the limit and then stands there, which is why continued and
            // held frames must both occur.
            EXPECT_DOUBLE_EQ(furthest, GameConfig::RENDER_CONTINUE_TICKS) << c.name;
            EXPECT_GT(buffer.continued_frames, 0) << c.name;
            EXPECT_GT(buffer.held_frames, 0) << c.name;
        } else {
            // Since furthest starts at zero, this says that no frame went past the newest sample.
            EXPECT_LE(furthest, 0.0) << c.name;
            EXPECT_EQ(buffer.continued_frames, 0) << c.name;
            EXPECT_TRUE(buffer.continuation_path.empty()) << c.name;
        }
    }
}

TEST_F(SnapshotInterpolationTest, CorrectionAfterAGuessedFrameDoesNotMakeDiscsJump) {
    SnapshotInterpolation buffer = online_buffer();
    MatchSimulation &sim = match.sim;
    sim.players.find("b")->position = Vec2(6.0f, 6.0f);
    sim.players.find("c")->position = Vec2(-6.0f, 6.0f);
    sim.players.find("d")->position = Vec2(6.0f, -6.0f);
    const double east = kovrat::testing::yaw_toward(Vec2(1.0f, 0.0f));
    const double west = kovrat::testing::yaw_toward(Vec2(-1.0f, 0.0f));
    // Disc "a" runs east at top speed; snapshots stop arriving, so the buffer guesses it runs on.
    for (int i = 0; i < 60; ++i) {
        // Movement is relative to the view direction, with (0, -1) as forward, so changing the yaw
        // from east to west is enough to turn the disc round.
        match.send("a", Vec2(0.0f, -1.0f), east);
        sim.step();
        if (sim.tick % 3 == 0) {
            ASSERT_TRUE(buffer.push(sim.snapshot()));
        }
        next_frame(buffer);
    }
    VisualFrame shown;
    // Nothing is pushed while the disc runs back west. Thirty ticks is the longest gap that still
    // continues the stream; one more would reset it and skip the correction under test.
    for (int i = 0; i < 30; ++i) {
        match.send("a", Vec2(0.0f, -1.0f), west);
        sim.step();
        shown = next_frame(buffer);
    }
    // The picture must be ahead of the last snapshot at this point, otherwise there is no wrong
    // guess to correct.
    ASSERT_GT(shown.tick, buffer.samples.back().tick);
    ASSERT_TRUE(buffer.last_extrapolated);
    // The late snapshot says it turned back long ago: the picture must carry on from where it was.
    ASSERT_TRUE(buffer.push(sim.snapshot()));
    const double limit = frame_speed_limit(buffer);
    VisualFrame previous = shown;
    double remaining = 1e9;
    for (int i = 0; i < 90; ++i) {
        // Read before next_frame increments the counter, so this is the step about to be taken.
        const qint64 step = frame_step(frames);
        const VisualFrame frame = next_frame(buffer);
        const double moved = previous.poses.value("a").distance_to(frame.poses.value("a"));
        EXPECT_LE(moved, limit * step / 1000.0 + 1e-5) << "frame " << i;
        previous = frame;
        // The offset is the distance between where the disc is drawn and where the samples put it.
        // It begins as the full error and shrinks over the frames, so the disc glides back within
        // its speed limit.
        remaining = buffer.output_offsets.value("a").length();
        if (i == 0) {
            // The error is there, hidden, not shown as a jump.
            EXPECT_GT(remaining, 0.5);
        }
        // Three steps after every third frame keep the match at one tick per frame on average
        // while snapshots arrive three ticks apart again.
        if (i % 3 == 2) {
            match.send("a", Vec2(0.0f, -1.0f), west);
            sim.step();
            match.send("a", Vec2(0.0f, -1.0f), west);
            sim.step();
            match.send("a", Vec2(0.0f, -1.0f), west);
            sim.step();
            ASSERT_TRUE(buffer.push(sim.snapshot()));
        }
    }
    // The hidden error has faded out.
    EXPECT_LT(remaining, 0.01);
}

// Snapshots stop while the ball lies still; the guessed picture runs past a kick that only the next, late
// snapshot reveals. The ball must then be shown where the kick put it, not drift there from the guess.
TEST_F(SnapshotInterpolationTest, KickRevealedLateAfterAGuessedFrameShowsTheBallExactly) {
    SnapshotInterpolation buffer = online_buffer();
    MatchSimulation &sim = match.sim;
    sim.kickoff_until = 0;
    sim.players.find("b")->position = Vec2(6.0f, 6.0f);
    sim.players.find("c")->position = Vec2(-6.0f, 6.0f);
    sim.players.find("d")->position = Vec2(6.0f, -6.0f);
    sim.ball = Vec2(0.0f, 0.0f);
    sim.players.find("a")->position = Vec2(-1.05f, 0.0f);
    const double east = kovrat::testing::yaw_toward(Vec2(1.0f, 0.0f));
    for (int i = 0; i < 30; ++i) {
        match.send("a", Vec2(), east);
        sim.step();
        if (sim.tick % 3 == 0) {
            ASSERT_TRUE(buffer.push(sim.snapshot()));
        }
        next_frame(buffer);
    }
    const double last_pushed = buffer.samples.back().tick;
    for (int i = 0; i < 14; ++i) {
        // The kick is sent on the second step after the snapshots stopped, so the guess runs on
        // for about twelve more ticks without knowing of it.
        match.send("a", Vec2(), east, i == 1);
        sim.step();
        next_frame(buffer);
    }
    ASSERT_TRUE(buffer.last_extrapolated);
    const double guessed_cursor = buffer.cursor;
    const Vec2 guessed_ball = buffer.last_output.ball;
    ASSERT_TRUE(buffer.push(sim.snapshot()));
    // Just the reset from starting the stream: the late push continued it, so the smoothing is
    // what gets tested and not a restart.
    ASSERT_EQ(buffer.resets, 1);
    const RenderSample *kick = nullptr;
    for (const RenderSample &entry : buffer.samples) {
        if (entry.is_contact) {
            kick = &entry;
        }
    }
    ASSERT_NE(kick, nullptr);
    ASSERT_GT(kick->tick, last_pushed);
    ASSERT_LT(kick->tick, guessed_cursor);  // the picture had already passed the kick
    // Copied now because the pointer leads into buffer.samples, which the next frame may trim.
    const qint64 kick_sequence = kick->contact;

    const VisualFrame frame = next_frame(buffer);
    EXPECT_EQ(buffer.presented_contact, kick_sequence);
    // Passing a contact drops the ball's correction offset, whereas the discs keep theirs and fade
    // it out.
    EXPECT_EQ(buffer.ball_offset, Vec2());
    EXPECT_EQ(frame.ball, buffer.frame_at(buffer.cursor).ball);
    // The ball visibly left the guessed place, which shows that the exact position was not simply
    // the same as the guess.
    EXPECT_GT(frame.ball.distance_to(guessed_ball), 0.2f);
    // The discs still carry on from where they were shown.
    EXPECT_LE(buffer.last_output.poses.value("a").distance_to(frame.poses.value("a")),
              frame_speed_limit(buffer) * 0.017 + 1e-5);
}

TEST_F(SnapshotInterpolationTest, PausedFramesAreIdenticalAndCountNothing) {
    SnapshotInterpolation buffer = online_buffer();
    for (int i = 0; i < 12; ++i) {
        match.step_chasing();
        if (match.sim.tick % 3 == 0) {
            ASSERT_TRUE(buffer.push(match.sim.snapshot()));
        }
        next_frame(buffer);
    }
    const VisualFrame last = next_frame(buffer);
    buffer.motion_paused = true;
    const qint64 rendered = buffer.rendered_frames;
    const qint64 held = buffer.held_frames;
    const double cursor = buffer.cursor;
    for (int i = 0; i < 20; ++i) {
        // The clock keeps advancing inside next_frame, yet the paused buffer returns the same
        // frame.
        EXPECT_EQ(next_frame(buffer), last);
    }
    EXPECT_EQ(buffer.rendered_frames, rendered);
    EXPECT_EQ(buffer.held_frames, held);
    EXPECT_EQ(buffer.cursor, cursor);
    // The frame clock follows along during the pause, so paused time is not made up for
    // afterwards.
    EXPECT_EQ(buffer.last_frame_ms, clock.now());
    // A clock that runs backwards never lowers the frame clock.
    EXPECT_EQ(buffer.sample(clock.now() - 500), last);
    EXPECT_EQ(buffer.last_frame_ms, clock.now());
    // Resumed after a long pause, the cursor moves on by at most a quarter of a second.
    buffer.motion_paused = false;
    clock.advance(5000);
    buffer.sample(clock.now());
    // A quarter second is 15 ticks, and playback may run up to 8 percent fast, which allows 16.2
    // ticks although five seconds have passed.
    EXPECT_LE(buffer.cursor - cursor, 0.25 * 60 * 1.08 + 1e-9);
}

TEST_F(SnapshotInterpolationTest, ResetEmptiesTheStreamButKeepsTheSettings) {
    SnapshotInterpolation buffer = online_buffer();
    // A value set by hand, so that the check after the reset can tell a kept setting from a
    // restored default.
    buffer.delay_ticks = 4;
    run(3);
    ASSERT_TRUE(buffer.push(match.sim.snapshot()));
    next_frame(buffer);
    EXPECT_FALSE(next_frame(buffer).empty());
    buffer.reset("other", 9);
    EXPECT_TRUE(buffer.samples.empty());
    EXPECT_TRUE(buffer.sample(clock.now()).empty());
    // -1 means that no frame has been timed yet. Sampling the empty stream just above did not
    // start the frame clock.
    EXPECT_EQ(buffer.last_frame_ms, -1);
    EXPECT_EQ(buffer.delay_ticks, 4);
    EXPECT_TRUE(buffer.continue_motion);
    // The counter covers the buffer's whole life and not just the current stream.
    EXPECT_EQ(buffer.accepted_samples, 1);
    EXPECT_EQ(buffer.room, "other");
    // The buffer now belongs to another room and epoch, so a late snapshot of the old match cannot
    // enter the new stream.
    EXPECT_FALSE(buffer.push(match.sim.snapshot()));
}

}  // namespace
