/*
 * Mixes the first two pitch colours toward a gameplay's own pair and picks a fixed colour for an
 * arena slot. The tinting works on a copy, so a gameplay without a branch gets its input back
 * unchanged.
 */
#include "core/catalog/match_palette.h"

#include "core/catalog/color_hex.h"

#include <algorithm>

namespace kovrat {

namespace {

// Each channel moves linearly, alpha included: t 0 keeps `from`, t 1 gives `to`, and a red of 118
// blended toward 36 at 0.5 gives 77.
QColor blend(const QColor &from, const QColor &to, double t) {
    QColor result;
    result.setRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                   static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                   static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                   static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
    return result;
}

QColor hex(const char *rgb) { return ColorHex::color(QString::fromLatin1(rgb)); }

}  // namespace

QList<QColor> MatchPalette::gameplay_palette(const QList<QColor> &colours, const QString &gameplay) {
    QList<QColor> result = colours;
    // The size tests let an empty or one-colour list pass without an out-of-range access.
    const auto apply = [&result](const QColor &first, const QColor &second, double t) {
        if (result.size() > 0) result[0] = blend(result[0], first, t);
        if (result.size() > 1) result[1] = blend(result[1], second, t);
    };
    if (gameplay == QLatin1String("futsal")) {
        // Replaces the stripes outright, so nothing of the incoming colours remains.
        if (result.size() > 0) result[0] = hex("76503a");
        if (result.size() > 1) result[1] = hex("815b40");
    } else if (gameplay == QLatin1String("power")) {
        apply(hex("24244b"), hex("302854"), 0.5);
    } else if (gameplay == QLatin1String("split")) {
        apply(hex("203e58"), hex("385a72"), 0.78);
    } else if (gameplay == QLatin1String("ice")) {
        apply(hex("386e8d"), hex("447f9f"), 0.82);
    } else if (gameplay == QLatin1String("turbo")) {
        apply(hex("1a3560"), hex("254471"), 0.55);
    }
    return result;
}

QColor MatchPalette::arena_player_color(qint64 index) {
    static const char *const colours[] = {"f45f65", "f2ce61", "55b7fa", "bb88ed"};
    // Keeps the array index in range: -1 gives the first colour, 7 the last.
    return hex(colours[std::clamp<qint64>(index, 0, 3)]);
}

}  // namespace kovrat
