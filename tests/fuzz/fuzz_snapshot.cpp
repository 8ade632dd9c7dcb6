// Snapshots from the outside, as ordered JSON text: what the reader takes it writes back and reads again the
// same; whatever validation accepts restores, snapshots again as valid, and steps for ten seconds into states
// that are valid still (validation refuses any non-finite number).
#include "fuzz_support.h"

#include "core/base/ordered_record.h"
#include "core/sim/match_simulation.h"
#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Result<QVariant> read = JsonReader::read(fuzz::bytes(data, size), JsonLimits::document());
    if (!read.ok()) {
        return 0;
    }
    const Result<QByteArray> written = JsonWriter::write(*read, JsonLimits::document());
    fuzz::require(written.ok());
    const Result<QVariant> again = JsonReader::read(*written, JsonLimits::document());
    fuzz::require(again.ok() && JsonWriter::write(*again, JsonLimits::document()).value() == *written);
    if (read->metaType() != QMetaType::fromType<OrderedRecord>()) {
        return 0;
    }
    const QVariantMap snapshot = read->value<OrderedRecord>().to_map();
    if (!MatchSimulation::valid_snapshot(snapshot)) {
        return 0;
    }
    // A receiver of this room and epoch that has seen no tick yet: restore refuses other rooms, older epochs and
    // ticks it already has, so only such a receiver must take every valid snapshot.
    MatchSimulation simulation;
    simulation.room_id = snapshot.value(QStringLiteral("room")).toString();
    simulation.epoch = snapshot.value(QStringLiteral("epoch")).toLongLong();
    simulation.tick = -1;
    fuzz::require(simulation.restore(snapshot));
    fuzz::require(MatchSimulation::valid_snapshot(simulation.snapshot()));
    for (int tick = 0; tick < 600; ++tick) {
        simulation.step();
    }
    fuzz::require(MatchSimulation::valid_snapshot(simulation.snapshot()));
    return 0;
}
