#include "menu/player_name.h"

#include "core/base/strict.h"

namespace kovrat {

std::optional<QString> PlayerName::accepted(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return Strict::display_text(value.toString().trimmed(), MAX_LENGTH, MIN_LENGTH);
}

}  // namespace kovrat
