#pragma once

#include <QString>
#include <QStringList>

namespace kovrat {

// The Turkish names the screens show for pitch sizes, bot levels, gameplays and room formats. Never
// instantiated.
class MatchLabels {
public:
    MatchLabels() = delete;

    // Parallel to GameConfig::FIELD_PRESETS.
    static inline const QStringList FIELD_LABELS{QStringLiteral("Küçük"), QStringLiteral("Orta"), QStringLiteral("Büyük")};
    // One per bot level 0 to 3.
    static inline const QStringList BOT_LABELS{QStringLiteral("Kolay"), QStringLiteral("Normal"),
                                               QStringLiteral("Zor"), QStringLiteral("Efsane")};

    static QString gameplay_label(const QString &gameplay);
    static QString gameplay_description(const QString &gameplay);
    static QString room_format(const QString &gameplay, qint64 size);
};

}  // namespace kovrat
