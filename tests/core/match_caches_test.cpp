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

// Discs piled on one spot: the settling resolves them in ascending id order, so the order decides where each
// one ends up.
MatchSimulation piled_match(const QStringList &ids) {
    MatchSimulation sim;
    sim.goal_limit = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) sim.add_player(ids[i], i % 2);
    qsizetype i = 0;
    for (kovrat::PlayerMap::Entry &entry : sim.players) {
        entry.state.position = Vec2(0.05f * static_cast<float>(i), 3.0f + 0.03f * static_cast<float>(i % 3));
        ++i;
    }
    return sim;
}

// The settling keeps its id order between steps; an id renamed in place or a player replaced must be
// sorted in at the next step exactly as in a simulation that never saw the old ids.
TEST(MatchCachesTest, SettlingOrderFollowsIdsChangedBetweenSteps) {
    const QStringList ids{"a1", "b2", "c3", "d4", "e5"};
    MatchSimulation kept = piled_match(ids);
    kept.step();
    // A simulation that never stepped, restored from the snapshot: nothing kept from before.
    const auto restored = [](const MatchSimulation &sim) {
        MatchSimulation copy;
        EXPECT_TRUE(copy.restore(sim.snapshot()));
        return copy;
    };
    // Pile them again, then move "a1" to the end of the order by renaming it in place.
    MatchSimulation piled = piled_match(ids);
    for (qsizetype i = 0; i < kept.players.size(); ++i) {
        (kept.players.begin() + i)->state.position = (piled.players.begin() + i)->state.position;
    }
    kept.players.begin()->id[0] = QLatin1Char('z');
    MatchSimulation fresh = restored(kept);
    kept.step();
    fresh.step();
    EXPECT_EQ(MatchSnapshot::digest(kept.snapshot()), MatchSnapshot::digest(fresh.snapshot()));
    MatchSimulation unrenamed = piled_match(ids);
    unrenamed.step();
    for (qsizetype i = 0; i < unrenamed.players.size(); ++i) {
        (unrenamed.players.begin() + i)->state.position = (piled.players.begin() + i)->state.position;
    }
    unrenamed.step();
    EXPECT_NE(kept.players.begin()->state.position, unrenamed.players.begin()->state.position)
        << "the pile settles alike in either order: the test shows nothing";

    // A player replaced by one of another id: the order is taken again.
    kept.players.remove(QStringLiteral("c3"));
    kept.add_player(QStringLiteral("0x"), 0);
    for (qsizetype i = 0; i < kept.players.size(); ++i) {
        (kept.players.begin() + i)->state.position = (piled.players.begin() + i)->state.position;
    }
    MatchSimulation replaced = restored(kept);
    kept.step();
    replaced.step();
    EXPECT_EQ(MatchSnapshot::digest(kept.snapshot()), MatchSnapshot::digest(replaced.snapshot()));
}

}  // namespace
