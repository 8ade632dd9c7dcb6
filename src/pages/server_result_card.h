#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QBoxLayout;
class QVBoxLayout;

namespace kovrat {

// One online match as the game server recorded it, drawn as a card: the headline (ranked mark, format,
// outcome, score), the opponents, the end time in Turkish time and the player's own figures. The history tab
// of the profile and the match history page both draw records with it.
class ServerResultCard {
public:
    static inline const QString TEAL{QStringLiteral("#7fd6d0")};

    // The card's texts, top to bottom; the optional lines are empty when the record has no such data.
    struct Lines {
        QString headline;
        QString opponents;
        QString date;
        QString stats;
        QString defense;
        QString aborted;
    };

    // "Galibiyet", "Beraberlik", "Mağlubiyet" or "Tamamlanmadı", overridden by a forfeit or a left match.
    static QString outcome_text(const QVariantMap &entry);
    // "%02d.%02d.%04d · %02d:%02d (TSİ)" of a Unix time, in Turkish time (UTC+3, no daylight saving).
    static QString match_date(qint64 unix_seconds);
    static Lines lines(const QVariantMap &entry);
    // Adds the card (named "ServerMatchCard") to `parent` and returns its column.
    static QVBoxLayout *render(QBoxLayout *parent, const QVariantMap &entry);
};

}  // namespace kovrat
