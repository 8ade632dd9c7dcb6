#pragma once

#include "core/wire/match_snapshot.h"

#include <QByteArray>

namespace kovrat::server {

// The wire text of a broadcast snapshot message, {"state": ..., "type": "snapshot"}, written straight from the
// typed snapshot instead of through its dictionary: what DedicatedWire::encode() writes for that dictionary,
// less the keys a reader takes at their default while they hold it ("match_stats" stays: its presence is
// itself read). Empty when the text would pass the wire's limits (its length, or a record nested too deep).
class SnapshotText {
public:
    static QByteArray message(const MatchSnapshot &snapshot);
};

}  // namespace kovrat::server
