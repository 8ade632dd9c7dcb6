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

bool MatchSimulation::restore(const QVariantMap &snapshot) {
    const std::optional<MatchSnapshot> parsed = MatchSnapshot::parse(snapshot);
    if (!parsed || parsed->room != room_id || parsed->epoch < epoch ||
        (parsed->epoch == epoch && parsed->tick <= tick)) {
        return false;
    }
    parsed->apply(*this);
    return true;
}

}  // namespace kovrat
