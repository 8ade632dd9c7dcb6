#include "bench_support.h"
#include "core/base/config_document.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/records/profile_store.h"
#include "core/bots/training_bot.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "engine/audio/recording_voice_backend.h"
#include "match/audio/game_audio.h"
#include "match/hud/touch_hud.h"
#include "shell/main_controller.h"
#include "shell/settings_file.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using kovrat::GameConfig;
using kovrat::MainController;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A headless 5v5 bot match (nine level-3 bots) through the controller's whole fixed-rate loop, beside the bare
// simulation and bots stepped by hand: the ratio is what the loop adds (command building, camera policy, goal
// moments, end-of-match handling). The frame's CPU is split by part; the stadium's share is 0 while no 3D
// stadium is drawn by a headless run.
void BM_BotMatch5v5ThroughTheLoop(benchmark::State &state) {
    kovrat::bench::application();
    QTemporaryDir data;
    qputenv("KOVRAT_DATA_DIR", data.path().toUtf8());
    kovrat::RemoteMarket market;
    MainController controller(market, nullptr);
    controller.set_quit_handler([] {});
    controller.start_up({QStringLiteral("kovrat")});
    auto open = [&] { controller.start_bot_match(5, 3); };
    open();
    // The peer: the same match stepped without the controller.
    auto peer_sim = std::make_unique<kovrat::MatchSimulation>();
    std::vector<std::pair<QString, kovrat::TrainingBot>> peer_bots;
    auto open_peer = [&] {
        peer_sim = std::make_unique<kovrat::MatchSimulation>();
        peer_bots.clear();
        peer_sim->add_player(QStringLiteral("local"), 0);
        for (int i = 0; i < 9; ++i) {
            const QString id = QStringLiteral("bot%1").arg(i);
            peer_sim->add_player(id, i < 5 ? 1 : 0);
            peer_bots.emplace_back(id, kovrat::TrainingBot(3, true));
        }
    };
    open_peer();
    // The HUD's logic and the match audio as the program runs them each frame (no widgets, no device).
    kovrat::RecordingVoiceBackend backend;
    kovrat::GameAudio audio(&backend);
    kovrat::TouchHUD hud;
    Clock::duration loop_time{}, sim_time{}, bot_time{}, hud_time{}, audio_time{}, end_time{};
    qint64 ticks = 0, peer_seq = 0, matches = 0;
    for (auto _ : state) {
        if (!controller.is_playing()) {
            open();
        }
        if (peer_sim->finished && peer_sim->celebration <= 0.0) {
            open_peer();
        }
        hud.set_sim(controller.simulation());
        if (!audio.bound()) {
            audio.bind_match(controller.simulation(), [&] { return double(controller.simulation()->tick); },
                             QStringLiteral("local"), [] { return true; });
        }
        Clock::time_point t0 = Clock::now();
        controller.match_tick(GameConfig::DT);
        Clock::time_point t1 = Clock::now();
        ++peer_seq;
        peer_sim->command(QStringLiteral("local"), kovrat::InputCommand::make(peer_seq, {}, 0.0, false, 0));
        for (auto &[id, bot] : peer_bots) {
            const QVariantMap command = bot.command(*peer_sim, id, peer_seq);
            if (!command.isEmpty()) {
                peer_sim->command(id, command);
            }
        }
        Clock::time_point t2 = Clock::now();
        peer_sim->step();
        Clock::time_point t3 = Clock::now();
        hud.process_frame(GameConfig::DT, kovrat::MonotonicClock::msec());
        Clock::time_point t4 = Clock::now();
        audio.process_frame(GameConfig::DT);
        Clock::time_point t5 = Clock::now();
        // The tick that ends a match also records it (a crash-safe file write) and builds the result page: it
        // is counted apart, so the per-tick figure is the steady loop.
        if (!controller.is_playing()) {
            end_time += t1 - t0;
            ++matches;
        } else {
            loop_time += t1 - t0;
        }
        bot_time += t2 - t1;
        sim_time += t3 - t2;
        hud_time += t4 - t3;
        audio_time += t5 - t4;
        ++ticks;
        if (!controller.is_playing()) {
            audio.stop_match();
        }
    }
    const double n = double(std::max<qint64>(ticks, 1));
    const double loop_us = micros(loop_time) / double(std::max<qint64>(ticks - matches, 1));
    const double peer_us = (micros(sim_time) + micros(bot_time)) / n;
    state.counters["loop_us_per_tick"] = loop_us;
    state.counters["peer_us_per_tick"] = peer_us;
    state.counters["loop_over_peer"] = peer_us > 0.0 ? loop_us / peer_us : 0.0;
    state.counters["loop_ticks_per_s"] = loop_us > 0.0 ? 1e6 / loop_us : 0.0;
    state.counters["target_ticks_per_s"] = double(GameConfig::TICK_RATE);
    state.counters["sim_us"] = micros(sim_time) / n;
    state.counters["bots_us"] = micros(bot_time) / n;
    state.counters["stadium_us"] = 0.0;
    state.counters["hud_us"] = micros(hud_time) / n;
    state.counters["audio_us"] = micros(audio_time) / n;
    state.counters["match_end_ms"] = matches > 0 ? micros(end_time) / 1000.0 / double(matches) : 0.0;
}
BENCHMARK(BM_BotMatch5v5ThroughTheLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A settings file as a device has it after a while: every preference, a few voice levels and drill records.
kovrat::ConfigDocument full_settings() {
    kovrat::ConfigDocument cfg;
    const char *reals[] = {"sensitivity", "render_scale", "sfx", "music", "crowd", "follow_speed", "rear_opacity",
                           "overview_angle", "practice_acceleration", "practice_turn", "practice_glide",
                           "practice_speed", "stick_scale", "shot_scale", "touch_horizontal", "touch_vertical"};
    for (const char *key : reals) {
        cfg.set_value("settings", key, 0.75);
    }
    cfg.set_value("settings", "name", "Deniz");
    cfg.set_value("settings", "fps", 60);
    cfg.set_value("settings", "practice_tuning_revision", 1);
    QVariantMap levels;
    for (int i = 0; i < 32; ++i) {
        levels.insert(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')), 0.5);
    }
    cfg.set_value("settings", "voice_levels", levels);
    cfg.set_value("onboarding", "completed", true);
    return cfg;
}

void BM_SettingsLoadAndRead(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.cfg");
    kovrat::ProfileStore::save(full_settings(), path);
    const kovrat::SettingsFile file(path);
    const kovrat::RemoteMarket market;
    const kovrat::CosmeticCatalog catalog(market);
    for (auto _ : state) {
        kovrat::ConfigDocument cfg;
        file.load(cfg);
        benchmark::DoNotOptimize(kovrat::SettingsFile::read(catalog, cfg));
    }
}
BENCHMARK(BM_SettingsLoadAndRead)->Unit(benchmark::kMicrosecond);

// One single-key writer: load the whole file, change one key, save it crash-safely (with its backup).
void BM_SettingsUpdate(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.cfg");
    kovrat::ProfileStore::save(full_settings(), path);
    const kovrat::SettingsFile file(path);
    qint64 n = 0;
    for (auto _ : state) {
        file.update([&](kovrat::ConfigDocument &cfg) { cfg.set_value("settings", "last_played_mode", n++ % 2 ? "bots" : "practice"); });
    }
}
BENCHMARK(BM_SettingsUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
