// The members of MatchSimulation that read or write records: the model itself (core/sim) never sees a
// dictionary of the wire.
#include "core/sim/match_simulation.h"

#include "core/wire/input_command_codec.h"
#include "core/wire/match_snapshot.h"

namespace kovrat {

bool MatchSimulation::command(const QString &id, const QVariantMap &data) {
    const std::optional<InputCommand> decoded = InputCommandCodec::decode(data);
    return decoded && apply(id, *decoded);
}

QVariantMap MatchSimulation::snapshot() const { return MatchSnapshot::take(*this); }

bool MatchSimulation::valid_snapshot(const QVariantMap &snapshot) { return MatchSnapshot::parse(snapshot).has_value(); }

namespace {

// A restore takes only a snapshot of this room that is newer than the match: a later epoch, or a later tick.
bool takes(const MatchSimulation &sim, const MatchSnapshot &snapshot) {
    return snapshot.room == sim.room_id && snapshot.epoch >= sim.epoch &&
           (snapshot.epoch != sim.epoch || snapshot.tick > sim.tick);
}

}  // namespace

bool MatchSimulation::restore(const QVariantMap &snapshot) {
    const std::optional<MatchSnapshot> parsed = MatchSnapshot::parse(snapshot);
    if (!parsed || !takes(*this, *parsed)) {
        return false;
    }
    parsed->apply(*this);
    return true;
}

bool MatchSimulation::restore(const MatchSnapshot &snapshot) {
    if (!takes(*this, snapshot) || !snapshot.valid()) {
        return false;
    }
    snapshot.apply(*this);
    return true;
}

}  // namespace kovrat
