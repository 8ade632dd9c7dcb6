// Input commands from the outside: taken or refused, they never bring the match into an invalid state.
#include "fuzz_support.h"

#include "core/sim/match_simulation.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QVariantList commands = fuzz::json(data, size).toList();
    MatchSimulation simulation;
    simulation.add_player(QStringLiteral("red"), 0);
    simulation.add_player(QStringLiteral("blue"), 1);
    for (const QVariant &command : commands.mid(0, 64)) {
        simulation.command(QStringLiteral("red"), command.toMap());
        simulation.step();
    }
    fuzz::require(MatchSimulation::valid_snapshot(simulation.snapshot()));
    return 0;
}
