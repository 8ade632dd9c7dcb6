// Per-tick cost of the match tick under the variant rules, with every disc scripted to chase and shoot the
// ball (split also presses its ability button), so the rules run their busy paths: knock-outs, arena goals,
// charges, waves, pickups and abilities. Compare with the plain tick of the classic gameplay.
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <array>

namespace {

using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchMath;
using kovrat::MatchSimulation;
using kovrat::PlayerMap;
using kovrat::Vec2;

const std::array<const char *, 7> GAMEPLAYS{"classic", "spacebounce", "split", "arena", "dodgeball", "power", "penalty"};

MatchSimulation fresh_match(const QString &gameplay, int players) {
    MatchSimulation sim;
    sim.gameplay = gameplay;
    sim.room_id = QStringLiteral("bench-room");
    sim.duration = 3600.0;
    for (int i = 0; i < players; ++i) {
        sim.add_player(QStringLiteral("p%1").arg(i), i % 2);
    }
    return sim;
}

void feed(MatchSimulation &sim, qint64 seq, QHash<QString, qint64> &kicks) {
    for (const PlayerMap::Entry &entry : sim.players) {
        const float attack = entry.state.team == 0 ? 1.0f : -1.0f;
        const Vec2 delta = sim.ball - Vec2(attack * 0.9f, 0.0f) - entry.state.position;
        qint64 &kick = kicks[entry.id];
        if (entry.state.position.distance_to(sim.ball) < GameConfig::KICK_RANGE + 0.2 && seq % 8 == 0) {
            ++kick;
        }
        std::optional<qint64> skill;
        if (sim.gameplay == QLatin1String("split") && seq % 40 == 0) skill = seq;
        sim.command(entry.id, InputCommand::make(seq, Vec2(0.0f, -1.0f), MatchMath::atan2(-delta.x, -delta.y), false,
                                                 kick, skill));
    }
}

// One tick (commands of every player plus step) of a 6-disc match (4 in arena, 2 in penalty).
void BM_VariantTick(benchmark::State &state) {
    const QString gameplay = QString::fromLatin1(GAMEPLAYS[static_cast<size_t>(state.range(0))]);
    const int players = gameplay == QLatin1String("arena") ? 4 : gameplay == QLatin1String("penalty") ? 2 : 6;
    state.SetLabel(gameplay.toStdString());
    MatchSimulation sim = fresh_match(gameplay, players);
    QHash<QString, qint64> kicks;
    qint64 seq = 0;
    for (auto _ : state) {
        if (sim.finished) {
            state.PauseTiming();
            sim = fresh_match(gameplay, players);
            kicks.clear();
            seq = 0;
            state.ResumeTiming();
        }
        feed(sim, ++seq, kicks);
        sim.step();
        benchmark::DoNotOptimize(sim.ball);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VariantTick)->DenseRange(0, static_cast<int>(GAMEPLAYS.size()) - 1)->Unit(benchmark::kMicrosecond);

// A snapshot of a running split match, taken and validated as a client would receive it.
void BM_SplitSnapshotValidate(benchmark::State &state) {
    MatchSimulation sim = fresh_match(QStringLiteral("split"), 6);
    QHash<QString, qint64> kicks;
    for (qint64 seq = 1; seq <= 700; ++seq) {
        feed(sim, seq, kicks);
        sim.step();
    }
    for (auto _ : state) {
        const QVariantMap snapshot = sim.snapshot();
        benchmark::DoNotOptimize(MatchSimulation::valid_snapshot(snapshot));
    }
}
BENCHMARK(BM_SplitSnapshotValidate)->Unit(benchmark::kMicrosecond);

}  // namespace
