#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"

#include <gtest/gtest.h>

using kovrat::GameConfig;
using kovrat::Gameplay;
using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::Vec2;

namespace {

MatchSimulation practice_match() {
    MatchSimulation sim;
    sim.practice = true;
    sim.add_player(QStringLiteral("p"), 0);
    return sim;
}

void run(MatchSimulation &sim, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        sim.command(QStringLiteral("p"), InputCommand::make(sim.tick, Vec2(0.6f, -0.8f), 0.3, false));
        sim.step();
    }
}

// The tick reads the practice tuning and the gameplay through caches; a change made in place between two
// steps must reach the next step exactly as a freshly assigned record does.
TEST(MatchCachesTest, TuningAndGameplayChangedInPlaceTakeEffectAtTheNextStep) {
    MatchSimulation in_place = practice_match();
    in_place.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_SPEED), 0.6);
    run(in_place, 40);
    MatchSimulation assigned = in_place;
    in_place.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_SPEED), 1.6);
    assigned.practice_tuning = QVariantMap{{QLatin1String(GameConfig::PRACTICE_SPEED), 1.6}};
    run(in_place, 40);
    run(assigned, 40);
    EXPECT_EQ(MatchSnapshot::digest(in_place.snapshot()), MatchSnapshot::digest(assigned.snapshot()));
    MatchSimulation slow = practice_match();
    slow.practice_tuning.insert(QLatin1String(GameConfig::PRACTICE_SPEED), 0.6);
    run(slow, 80);
    EXPECT_GT(in_place.players.find(QStringLiteral("p"))->position.distance_to(
                  slow.players.find(QStringLiteral("p"))->position),
              1.0f);

    MatchSimulation sim;
    EXPECT_EQ(sim.mode(), Gameplay::CLASSIC);
    sim.gameplay[0] = QLatin1Char('x');  // "xlassic": no gameplay of ours
    EXPECT_EQ(sim.mode(), Gameplay::OTHER);
    sim.gameplay = QStringLiteral("ice");
    EXPECT_EQ(sim.mode(), Gameplay::ICE);
    sim.gameplay.clear();
    EXPECT_EQ(sim.mode(), Gameplay::OTHER);
}

}  // namespace
