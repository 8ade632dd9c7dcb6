#pragma once

#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"

#include <QCryptographicHash>
#include <QString>

namespace kovrat::testing {

// A running hash over the snapshot digest of every tick: a checkpoint compares all the ticks before it, so a
// divergence that heals between two checkpoints (a value one unit off in the last place for a few ticks) still
// shows.
class GoldenDigest {
public:
    void fold(const MatchSimulation &sim) {
        _state = QCryptographicHash::hash(_state + MatchSnapshot::digest(sim.snapshot()).toLatin1(),
                                          QCryptographicHash::Sha256);
    }
    // The first 16 hex digits of the running hash.
    QString checkpoint() const { return QString::fromLatin1(_state.toHex().left(16)); }

private:
    QByteArray _state;
};

}  // namespace kovrat::testing
