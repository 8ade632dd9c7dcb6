// Counts the heap allocations made inside MatchSimulation::step once a match is under way. The counting
// replaces the global operator new of this test executable; it counts only while a step runs on this thread.
#include "core/sim/event_state.h"
#include "core/sim/match_simulation.h"

#include "match_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

}  // namespace

void *operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void *memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }

namespace {

using kovrat::MatchSimulation;

class MatchAllocationTest : public testing::TestWithParam<const char *> {};

// After a warm-up (the effect list and the per-tick buffers at their size), a step allocates nothing, except
// in the step where a player first enters the goal statistics. The event and split variants count too: their
// state is typed, its per-actor tables inline.
TEST_P(MatchAllocationTest, StepAllocatesNothingOnceTheMatchRuns) {
    MatchSimulation sim;
    sim.gameplay = QString::fromLatin1(GetParam());
    sim.goal_limit = 0;
    sim.duration = 3600.0;
    kovrat::testing::use_required_pitch(sim);
    kovrat::testing::add_teams(sim, 5);
    kovrat::testing::MatchScript script(sim);
    for (int i = 0; i < 600; ++i) script.step();
    const bool split = sim.gameplay == QLatin1String("split");
    long total = 0;
    bool ability_used = false;
    for (int i = 0; i < 1200; ++i) {
        qint64 index = 0;
        for (const QString &id : sim.players.ids()) {
            QVariantMap command = script.command(id, index);
            if (split) {
                // Every disc is handed an ability now and then and uses it soon after, so activations,
                // freezes, goal changes and waiting goal abilities all run in the counted steps.
                if (i % 300 == 0) {
                    sim.event_state.held.set(id, 1 + (index + i / 300) % 5);
                    sim.event_state.mark(kovrat::EventState::HELD);
                }
                command.insert(QStringLiteral("skill"), sim.tick / 45);
            }
            sim.command(id, command);
            ++index;
        }
        const qsizetype scorers = sim.match_stats.entries.size();
        allocations = 0;
        counting = true;
        sim.step();
        counting = false;
        if (sim.match_stats.entries.size() == scorers) total += allocations;
        ability_used = ability_used || !sim.event_state.active.empty();
    }
    EXPECT_EQ(total, 0);
    EXPECT_EQ(ability_used, split);
}

INSTANTIATE_TEST_SUITE_P(Gameplays, MatchAllocationTest,
                         testing::Values("classic", "sniper", "turbo", "ice", "spacebounce", "futsal", "power",
                                         "dodgeball", "penalty", "arena", "split"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
