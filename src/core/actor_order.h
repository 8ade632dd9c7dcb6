#pragma once

#include "core/player_map.h"

#include <QString>
#include <QStringList>

namespace kovrat {

// The one sorted order of actor ids in the match model: ascending by Unicode code point (not by UTF-16 code
// unit, which puts characters beyond U+FFFF before U+E000..U+FFFF). The variant rules use it wherever they
// visit players sorted (arena slots, split waves, pickups and freezes, the power charge owner).
class ActorOrder {
public:
    ActorOrder() = delete;

    static bool less(const QString &a, const QString &b);
    static void sort(QStringList &ids);
    static QStringList sorted_ids(const PlayerMap &players);
};

}  // namespace kovrat
