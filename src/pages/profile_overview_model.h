#pragma once

#include <QString>
#include <QVariantMap>

namespace kovrat {

class MatchJournal;

// The ProfileOverview record the profile screen's overview draws: who the player is (account, own card,
// equipped skin), the local history's figures, the verified wins and the next title goal.
class ProfileOverviewModel {
public:
    static constexpr qint64 LEGEND_WINS = 50;

    struct Goal {
        QString title;
        QString next_title;
        qint64 next_required = 1;
        qint64 wins = -1;
    };

    // The current title and the next goal from the own card (empty: no card).
    static Goal goal(const QVariantMap &card);
    static QVariantMap build(const QVariantMap &account, const QVariantMap &card, const MatchJournal &journal,
                             const QString &nickname, const QString &disk_skin);
};

}  // namespace kovrat
