#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace kovrat {

// The colours a gameplay gives the pitch and the arena variant's four players. Never instantiated.
class MatchPalette {
public:
    MatchPalette() = delete;

    // The pitch colours (first and second stripe, then any others unchanged) tinted toward the gameplay's own.
    static QList<QColor> gameplay_palette(const QList<QColor> &colours, const QString &gameplay);
    // The colour of arena slot `index`, clamped to 0..3.
    static QColor arena_player_color(qint64 index);
};

}  // namespace kovrat
