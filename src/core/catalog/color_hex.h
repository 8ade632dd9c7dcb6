#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace kovrat {

// Colours as the game writes them: six hexadecimal digits RRGGBB, or eight RRGGBBAA with the alpha byte last
// (Qt's "#AARRGGBB" puts it first; never hand these strings to QColor directly).
class ColorHex {
public:
    // The colour of exactly 6 or 8 hexadecimal digits (either case, no "#"); nothing for anything else.
    static std::optional<QColor> parse(QStringView text);
    // The colour for a text that is known to be valid (a constant in the code); magenta shows a mistake.
    static QColor color(QStringView text);
    // Lower-case RRGGBB, or RRGGBBAA when `with_alpha`.
    static QString format(const QColor &color, bool with_alpha = false);
};

}  // namespace kovrat
