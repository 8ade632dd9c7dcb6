/*
 * Drives the match audio with a simulation, a recording voice backend and a hand-moved clock, so
 * that cue order, loudness and timing can be checked exactly. A test binds the match, emits
 * effects into the simulation and calls process_frame, which takes up the new effects and starts
 * voices; the cue signal gives the order and the backend gives level, pitch and voice. Simulation
 * tick, presented tick and clock normally advance together through step_frame, and the tests on
 * resync, late kicks and debounce move them apart on purpose.
 */
#include "match/audio/game_audio.h"

#include "core/sim/match_simulation.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/split_rules.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/loop/application_notices.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

// Converts a linear level to decibels: 1.0 gives 0 and 0.5 about -6.02. The level must be above
// zero, as the logarithm of 0 is minus infinity.
double db(double level) { return 20.0 * std::log10(level); }

// A bound match on the recording backend with a hand-stepped clock; every cue started is listed with its
// level as the voice got it.
class AudioMatch : public ::testing::Test {
protected:
    // The cue signal is connected before any match is bound, so the opening whistle is caught as
    // well.
    void SetUp() override {
        sim.add_player(QStringLiteral("local"), 0);
        sim.add_player(QStringLiteral("bot0"), 1);
        sim.kickoff_until = 0;
        QObject::connect(&audio, &GameAudio::cue_played, [this](const QString &cue) { cues << cue; });
    }

    // Binding can blow the opening whistle, so both records are emptied afterwards. Tests that
    // check the whistle call bind_match themselves. The callback reads the member anew on each
    // call, so a test moves the presented tick by assigning it.
    void bind() {
        audio.bind_match(&sim, [this] { return presented; }, QStringLiteral("local"), {});
        cues.clear();
        backend.clear();
    }
    // One simulation tick followed by one frame at 60 Hz.
    void step_frame(int ticks = 1) {
        // Only the tick counter moves; players and ball stay where the test put them. The clock
        // gains 16 ms per tick while the frame time is 1/60 s, so clock sums in the tests count 16
        // for each step.
        sim.tick += ticks;
        presented = static_cast<double>(sim.tick);
        clock.advance(16 * ticks);
        audio.process_frame(ticks / 60.0);
    }
    Vec2 local() const { return sim.players.find(QStringLiteral("local"))->position; }
    // Level (dB) of the last start of a cue's sample.
    double level_of(const QString &cue) const {
        // Searches from the newest start backwards. Without a match the test fails but runs on
        // with 0 dB, which is full loudness, so a second failure may follow from the first.
        const QList<VoiceCall> starts = backend.starts();
        for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
            if (it->sample.endsWith(cue + QStringLiteral(".wav"))) return it->volume_db;
        }
        ADD_FAILURE() << "no start of " << cue.toStdString();
        return 0.0;
    }

    ManualClock clock{10000};
    RecordingVoiceBackend backend;
    // Declared after the backend it is given, so it is destroyed first.
    GameAudio audio{&backend};
    MatchSimulation sim;
    double presented = 0.0;
    QStringList cues;
};

TEST_F(AudioMatch, AllSamplesArePackaged) {
    for (const QString &cue : GameAudio::CLIPS) EXPECT_TRUE(audio.sample(cue).is_valid()) << cue.toStdString();
    ASSERT_TRUE(audio.bed()->sample().is_valid());
    EXPECT_TRUE(audio.bed()->sample().is_stream());
    EXPECT_TRUE(audio.bed()->sample().loops());
    ASSERT_TRUE(audio.drum()->sample().is_valid());
    // The drum's loop ends at the last frame, so the whole sample repeats.
    EXPECT_EQ(audio.drum()->sample().loop_end(), audio.drum()->sample().length_frames());
}

TEST_F(AudioMatch, ScriptedMatchGivesCuesAndLevels) {
    audio.volume = 0.5;
    audio.crowd_volume = 0.6;
    audio.bind_match(&sim, [this] { return presented; }, QStringLiteral("local"), {});
    EXPECT_EQ(cues, QStringList{QStringLiteral("whistle")});
    cues.clear();

    sim.emit_effect(EffectKind::KICK, local(), 1.0, QStringLiteral("local"), local());
    step_frame();
    EXPECT_NEAR(level_of("kick"), db(0.5), 1e-9);  // at the listener: full loudness

    clock.advance(100);
    sim.emit_effect(EffectKind::TOUCH, local() + Vec2(30, 0), 0.8);  // beyond 25 m: 0.42
    step_frame();
    // Volume 0.5, strength 0.8 and distance 0.42 multiply to 0.168, about -15.5 dB.
    EXPECT_NEAR(level_of("touch"), db(0.5 * 0.8 * 0.42), 1e-6);

    const double post_y = -sim.goal_width / 2.0;
    // Half a metre from the post along the goal line, so it sounds as a post although the effect
    // kind is the same as for the side wall below.
    sim.emit_effect(EffectKind::WALL, Vec2(16.0f, static_cast<float>(post_y + 0.5)), 0.2);  // within 0.7733 m
    sim.emit_effect(EffectKind::WALL, Vec2(0.0f, 10.0f), 0.9);                            // a side wall
    step_frame();
    EXPECT_EQ(cues.mid(2), (QStringList{QStringLiteral("post"), QStringLiteral("wall")}));

    sim.celebration = 3.0;
    sim.emit_effect(EffectKind::GOAL, Vec2(16, 0));
    sim.emit_effect(EffectKind::FINISH, Vec2());  // during the celebration: one second later
    step_frame();
    EXPECT_EQ(cues.last(), QStringLiteral("goal"));
    // The goal follows the crowd volume, not the general one: 0.6 × 0.83 = 0.498, about -6.1 dB.
    EXPECT_NEAR(level_of("goal"), db(0.6 * 0.83), 1e-6);
    // The frame that sees the finish already counts toward its second.
    for (int i = 0; i < 58; ++i) step_frame();
    EXPECT_FALSE(cues.contains(QStringLiteral("finish")));
    // The finish frame and the 58 after it make 59/60 s, just short of the second. Two more frames
    // are allowed because sixty rounded sixtieths may add up to slightly less than 1.
    step_frame();
    step_frame();
    EXPECT_EQ(cues.last(), QStringLiteral("finish"));
    EXPECT_EQ(cues, (QStringList{"kick", "touch", "post", "wall", "goal", "finish"}));
}

TEST_F(AudioMatch, ResyncDropsPendingEventsAndPlaysAgainAfterwards) {
    struct Case {
        const char *name;
        std::function<void(MatchSimulation &)> jump;
    };
    // Each case changes just one thing. The last one exceeds the permitted gap by a single tick.
    const Case cases[] = {
        {"epoch change", [](MatchSimulation &s) { s.epoch += 1; }},
        {"tick backwards", [](MatchSimulation &s) { s.tick -= 30; }},
        {"jump of more than 120 ticks", [](MatchSimulation &s) { s.tick += 121; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cues.clear();
        // High enough that going back 30 ticks still leaves a positive tick, 170.
        sim.tick = 200;
        bind();
        c.jump(sim);
        sim.emit_effect(EffectKind::WALL, Vec2(0, 10));
        // The presented tick follows the jump, so the silence comes from the resync and not from
        // an effect waiting for the screen.
        presented = static_cast<double>(sim.tick);
        audio.process_frame(1.0 / 60.0);
        EXPECT_TRUE(cues.isEmpty());
        // The next events after the resync are heard: tick and epoch were taken over.
        clock.advance(100);
        sim.emit_effect(EffectKind::KICK, local(), 1.0);
        step_frame();
        EXPECT_EQ(cues, QStringList{QStringLiteral("kick")});
    }
}

TEST_F(AudioMatch, EventsWhileUnfocusedAreNeverPlayedLate) {
    bind();
    step_frame();
    ASSERT_TRUE(audio.bed()->is_playing());
    ApplicationNotices notices;
    audio.follow(&notices);
    emit notices.focus_lost();
    EXPECT_FALSE(audio.bed()->is_playing());
    sim.emit_effect(EffectKind::WALL, Vec2(0, 10));
    // The frame without focus must still consume the effect; left pending, it would sound on the
    // first frame after focus returns.
    step_frame();
    emit notices.focus_gained();
    step_frame();
    EXPECT_TRUE(cues.isEmpty());
    clock.advance(100);
    sim.emit_effect(EffectKind::WALL, Vec2(0, 10));
    step_frame();
    EXPECT_EQ(cues, QStringList{QStringLiteral("wall")});
}

TEST_F(AudioMatch, KicksWaitForThePresentedTick) {
    bind();
    sim.tick = 100;
    sim.emit_effect(EffectKind::KICK, local(), 1.0, QStringLiteral("local"), local());
    // Emitted after the kick, so it may not overtake it: effects are heard in their order of
    // emission.
    sim.emit_effect(EffectKind::TOUCH, local(), 1.0);
    presented = 97;  // the screen is three ticks behind
    audio.process_frame(1.0 / 60.0);
    EXPECT_TRUE(cues.isEmpty());  // the kick and the touch after it wait
    presented = 100;
    audio.process_frame(1.0 / 60.0);
    EXPECT_EQ(cues, (QStringList{"kick", "touch"}));

    cues.clear();
    sim.emit_effect(EffectKind::KICK, local(), 1.0, QStringLiteral("local"), local());
    sim.tick += 9;
    presented = static_cast<double>(sim.tick);  // reached nine ticks late: silent
    audio.process_frame(1.0 / 60.0);
    EXPECT_TRUE(cues.isEmpty());
    // The late kick is used up, not kept, so it cannot sound on a later frame.
    EXPECT_EQ(audio.consumed_sequence(), sim.effect_sequence);
}

TEST_F(AudioMatch, DebounceIsPerCue) {
    bind();
    sim.emit_effect(EffectKind::TOUCH, local());
    step_frame();
    // The first touch sounds at 16 ms. This wait and the next step bring the clock to 66 ms, where
    // the second touch is still suppressed while the dribble, with its own timer, passes. The
    // third comes at 162 ms and is heard.
    clock.advance(34);  // 50 ms after the first
    sim.emit_effect(EffectKind::TOUCH, local());
    sim.emit_effect(EffectKind::DRIBBLE, local());
    step_frame();
    EXPECT_EQ(cues, (QStringList{"touch", "dribble"}));
    clock.advance(80);
    sim.emit_effect(EffectKind::TOUCH, local());
    step_frame();
    EXPECT_EQ(cues.last(), QStringLiteral("touch"));
}

TEST_F(AudioMatch, VoicesRotateAndCutTheOldest) {
    // The clock stands still, so direct plays are not debounced. The seventh kick takes the voice
    // of the first, which is the oldest.
    for (int i = 0; i < 7; ++i) audio.play(QStringLiteral("kick"));
    const QList<VoiceCall> starts = backend.starts();
    ASSERT_EQ(starts.size(), 7);
    EXPECT_EQ(starts[6].voice, starts[0].voice);
    for (int i = 1; i < 6; ++i) EXPECT_NE(starts[i].voice, starts[0].voice);
    backend.clear();
    for (const char *cue : {"victory", "found", "draw"}) audio.play(QString::fromLatin1(cue));
    const QList<VoiceCall> announcements = backend.starts();
    // Announcements rotate over two voices of their own: the third cuts the first, and they do not
    // take the voice the first kick used.
    EXPECT_EQ(announcements[2].voice, announcements[0].voice);
    EXPECT_NE(announcements[1].voice, announcements[0].voice);
    EXPECT_NE(announcements[0].voice, starts[0].voice);
}

TEST_F(AudioMatch, VolumesGateCues) {
    audio.crowd_volume = 0.0;
    audio.play(QStringLiteral("goal"));
    EXPECT_TRUE(cues.isEmpty());
    // The preview replaces the stored crowd volume of 0, giving 0.4 × 0.83 = 0.332, about -9.6 dB.
    // The general volume of 0 silences the kick but not the goal, and an unknown cue is ignored.
    audio.crowd_preview = 0.4;  // the slider being moved
    audio.volume = 0.0;
    audio.play(QStringLiteral("goal"));
    audio.play(QStringLiteral("kick"));
    audio.play(QStringLiteral("no-such-cue"));
    EXPECT_EQ(cues, QStringList{QStringLiteral("goal")});
    EXPECT_NEAR(level_of("goal"), db(0.4 * 0.83), 1e-6);
    audio.volume = 1.0;
    audio.set_focused(false);
    audio.play(QStringLiteral("kick"));
    EXPECT_EQ(cues.size(), 1);
}

TEST_F(AudioMatch, PenaltyBindsWithoutWhistle) {
    sim.gameplay = QStringLiteral("penalty");
    audio.bind_match(&sim, {}, QStringLiteral("local"), {});
    EXPECT_TRUE(cues.isEmpty());
    sim.gameplay = QStringLiteral("sniper");
    audio.bind_match(&sim, {}, QStringLiteral("local"), {});
    EXPECT_EQ(cues, QStringList{QStringLiteral("whistle")});
}

TEST_F(AudioMatch, PostsFollowEachEndsGoalWidth) {
    sim.gameplay = QStringLiteral("split");
    sim.event_state = SplitRules::initial();
    // Team 1's goal (the +x end) enlarged: its posts move out to ±4.2 m.
    sim.event_state.insert(QStringLiteral("goals"), QVariantList{QVariantList{0, 0}, QVariantList{SplitRules::ENLARGE, 0}});
    // The two widths share one vector: x holds the -x end, y the +x end.
    const Vec2 ends = sim.goal_end_widths();
    ASSERT_GT(ends.y, ends.x);
    const float wide_post = ends.y / 2.0f;
    EXPECT_TRUE(GameAudio::near_goal_post(sim, Vec2(16.0f, wide_post + 0.2f)));
    // The point lies at 4.4 m, 0.9 m from a post at 3.5 m and so outside the 0.7733 m reach.
    EXPECT_FALSE(GameAudio::near_goal_post(sim, Vec2(-16.0f, wide_post + 0.2f)));  // the other end keeps 3.5 m
    EXPECT_TRUE(GameAudio::near_goal_post(sim, Vec2(-16.0f, 3.5f)));
    // The same point that just counted as a post no longer does, because this mode has none to
    // hit.
    sim.gameplay = QStringLiteral("dodgeball");
    EXPECT_FALSE(GameAudio::near_goal_post(sim, Vec2(-16.0f, 3.5f)));
}

TEST_F(AudioMatch, FootstepsFollowSpeed) {
    audio.bind_match(&sim, {}, QStringLiteral("local"), [] { return true; });
    PlayerState *player = sim.players.find(QStringLiteral("local"));
    // Two seconds at 1.3 m/s cover 2.6 m, more than one stride of 1.7 m, so it is the low speed
    // that keeps the steps silent.
    player->velocity = Vec2(1.3f, 0);
    for (int i = 0; i < 120; ++i) audio.process_frame(1.0 / 60.0);
    EXPECT_FALSE(cues.contains(QStringLiteral("movement")));
    player->velocity = Vec2(static_cast<float>(GameConfig::PLAYER_SPEED), 0);
    // Drops the opening whistle's start, so the first start read below is a footstep.
    backend.clear();
    int steps = 0;
    QObject::connect(&audio, &GameAudio::cue_played, [&steps](const QString &cue) { steps += cue == "movement"; });
    // 1.7 m at 6.24 m/s is 0.272 s; a footstep voice still sounding is skipped, so render between frames.
    for (int i = 0; i < 60; ++i) {
        audio.process_frame(1.0 / 60.0);
        backend.render(800);
    }
    // One second holds 1 / 0.272 = 3.7 strides, so three or four steps depending on where in the
    // stride it began.
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 4);
    const QList<VoiceCall> pitches = [&] {
        QList<VoiceCall> list;
        for (const VoiceCall &call : backend.starts()) list << call;
        return list;
    }();
    ASSERT_FALSE(pitches.isEmpty());
    EXPECT_NEAR(pitches.first().pitch, 1.1, 1e-6);
    // Same speed, but the callback now returns false, and that alone must silence the steps.
    audio.bind_match(&sim, {}, QStringLiteral("local"), [] { return false; });
    steps = 0;
    for (int i = 0; i < 60; ++i) audio.process_frame(1.0 / 60.0);
    EXPECT_EQ(steps, 0);
}

TEST_F(AudioMatch, CrowdLoopsRunWithTheMatchAndStop) {
    bind();
    step_frame();
    EXPECT_TRUE(audio.bed()->is_playing());
    EXPECT_TRUE(audio.drum()->is_playing());
    // Ball racing at a goal raises the energy; the drum gets quieter as it rises.
    const double calm_drum = audio.drum()->volume_db();
    // Half a metre before the goal line at 16 and moving towards it. The ball is not simulated, so
    // this holds for the whole second in which the energy climbs.
    sim.ball = Vec2(15.5f, 0);
    sim.ball_velocity = Vec2(12.0f, 0);
    for (int i = 0; i < 60; ++i) step_frame();
    EXPECT_GT(audio.energy(), 0.5);
    EXPECT_LT(audio.drum()->volume_db(), calm_drum);
    audio.stop_match();
    EXPECT_FALSE(audio.bed()->is_playing());
    EXPECT_FALSE(audio.drum()->is_playing());
    EXPECT_FALSE(audio.bound());
}

}  // namespace
}  // namespace kovrat
