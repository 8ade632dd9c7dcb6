// Snapshots from the outside: whatever validation accepts restores, snapshots again as valid, and steps for
// ten seconds into states that are valid still (validation refuses any non-finite number).
#include "fuzz_support.h"

#include "core/sim/match_simulation.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QVariantMap snapshot = fuzz::json(data, size).toMap();
    if (!MatchSimulation::valid_snapshot(snapshot)) {
        return 0;
    }
    MatchSimulation simulation;
    fuzz::require(simulation.restore(snapshot));
    fuzz::require(MatchSimulation::valid_snapshot(simulation.snapshot()));
    for (int tick = 0; tick < 600; ++tick) {
        simulation.step();
    }
    fuzz::require(MatchSimulation::valid_snapshot(simulation.snapshot()));
    return 0;
}
