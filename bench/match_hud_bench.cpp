// The match screen's per-frame costs: the HUD's own painting with the minimap on a 1280 x 720 overlay, and
// match audio (effect events to cues, footsteps, crowd) with the mixer for a 5v5 bot match. Each prints its
// share of a 60 Hz frame (16.7 ms) beside the time.

#include "bench_support.h"
#include "core/bots/training_bot.h"
#include "core/sim/match_simulation.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/canvas/offscreen_canvas.h"
#include "engine/canvas/recording_canvas.h"
#include "match/audio/game_audio.h"
#include "match/hud/hud_painter.h"
#include "match/hud/touch_hud.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

using Clock = std::chrono::steady_clock;

// The mean timed seconds of one iteration as a share of a 60 Hz frame.
void frame_share(benchmark::State &state, double timed_seconds) {
    state.counters["frame_share"] =
        state.iterations() > 0 ? timed_seconds / static_cast<double>(state.iterations()) / FRAME_SECONDS : 0.0;
}

// A 5v5 bot match with the local player among the red team, stepped a few seconds into play.
struct BotMatch {
    BotMatch() {
        for (int i = 0; i < 5; ++i) {
            sim.add_player(i == 0 ? QStringLiteral("local") : QStringLiteral("r%1").arg(i), 0);
            sim.add_player(QStringLiteral("b%1").arg(i), 1);
        }
        for (const auto &entry : sim.players) bots.emplace(entry.id, kovrat::TrainingBot(2));
        for (int i = 0; i < 600; ++i) step();
    }
    void step() {
        ++sequence;
        for (auto &[id, bot] : bots) {
            const QVariantMap command = bot.command(sim, id, sequence);
            if (!command.isEmpty()) sim.command(id, command);
        }
        sim.step();
        if (sim.finished) {
            sim.finished = false;
            sim.tick = 600;
        }
    }
    kovrat::MatchSimulation sim;
    std::map<QString, kovrat::TrainingBot> bots;
    qint64 sequence = 0;
};

void hud_frame(benchmark::State &state, bool recording) {
    kovrat::bench::application();
    BotMatch match;
    kovrat::TouchHUD hud;
    hud.set_sim(&match.sim);
    hud.set_show_ball_arrow(true);
    hud.press_shot();  // the shot button held
    kovrat::RecordingCanvas record;
    kovrat::OffscreenCanvas image(QSize(1280, 720));
    double timed = 0.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (recording) {
            record.clear();
            kovrat::HudPainter::paint(record, hud.controls());
            benchmark::DoNotOptimize(record.commands().size());
        } else {
            kovrat::HudPainter::paint(image.canvas(), hud.controls());
        }
        timed += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    frame_share(state, timed);
}

// The HUD's paint with the minimap of a 5v5 match on the recording canvas (the paint's own work) and, as its
// peer, the same paint rasterised by the QPainter backend into a 1280 x 720 image.
void BM_HudPaintRecording1280x720(benchmark::State &state) { hud_frame(state, true); }
void BM_HudPaintPainter1280x720(benchmark::State &state) { hud_frame(state, false); }

// Match audio for one 60 Hz frame of a 5v5 match: observe, footsteps, crowd and the mixer rendering the
// frame's 800 output frames. The simulation's step is outside the timed part.
void BM_GameAudioFrame5v5(benchmark::State &state) {
    kovrat::bench::application();
    BotMatch match;
    kovrat::RecordingVoiceBackend backend;
    kovrat::GameAudio audio(&backend);
    audio.bind_match(&match.sim, {}, QStringLiteral("local"), [] { return true; });
    qint64 cues = 0;
    QObject::connect(&audio, &kovrat::GameAudio::cue_played, [&cues](const QString &) { ++cues; });
    double timed = 0.0;
    for (auto _ : state) {
        match.step();
        const auto begin = Clock::now();
        audio.process_frame(1.0 / 60.0);
        benchmark::DoNotOptimize(backend.render(800));
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        timed += seconds;
        if (backend.captured().size() > 48000 * 2 * 10) backend.clear();
    }
    state.counters["cues_per_frame"] = static_cast<double>(cues) / static_cast<double>(state.iterations());
    frame_share(state, timed);
}

}  // namespace

BENCHMARK(BM_HudPaintRecording1280x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudPaintPainter1280x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameAudioFrame5v5)->UseManualTime()->Unit(benchmark::kMicrosecond);
