#include "core/actor_order.h"

#include <algorithm>

namespace kovrat {

namespace {

// UTF-16 code units reordered so that comparing them compares code points: surrogates (U+D800..U+DFFF, which
// only occur in pairs for U+10000 and above) move above U+E000..U+FFFF.
char16_t code_point_rank(char16_t unit) {
    if (unit >= 0xE000u) {
        return static_cast<char16_t>(unit - 0x800u);
    }
    if (unit >= 0xD800u) {
        return static_cast<char16_t>(unit + 0x2000u);
    }
    return unit;
}

}  // namespace

bool ActorOrder::less(const QString &a, const QString &b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y) {
            return code_point_rank(x) < code_point_rank(y);
        }
    }
    return a.size() < b.size();
}

void ActorOrder::sort(QStringList &ids) { std::sort(ids.begin(), ids.end(), &ActorOrder::less); }

QStringList ActorOrder::sorted_ids(const PlayerMap &players) {
    QStringList ids = players.ids();
    sort(ids);
    return ids;
}

}  // namespace kovrat
