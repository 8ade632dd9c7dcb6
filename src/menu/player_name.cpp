/*
 * Accepts only values that hold a string, so a number is refused and not converted;
 * Strict::display_text() makes the final decision.
 */
#include "menu/player_name.h"

#include "core/base/strict.h"

namespace kovrat {

std::optional<QString> PlayerName::accepted(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    QString text = value.toString().trimmed();
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    }
    return Strict::display_text(text, MAX_LENGTH, MIN_LENGTH);
}

}  // namespace kovrat
