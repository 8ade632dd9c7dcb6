#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kovrat {

// The one acceptance check for the player's own name, whoever sets it (the settings file, the account's username, the
// nickname page): trimmed, line feeds, carriage returns and tabs made spaces, then 2 to 24 characters free of
// control and bidirectional-format characters.
class PlayerName {
public:
    static constexpr qsizetype MIN_LENGTH = 2;
    static constexpr qsizetype MAX_LENGTH = 24;
    static inline const QString DEFAULT = QStringLiteral("Oyuncu");
    static inline const QString GUEST = QStringLiteral("Misafir");

    // The trimmed name when it passes, else nothing.
    static std::optional<QString> accepted(const QVariant &value);
};

}  // namespace kovrat
