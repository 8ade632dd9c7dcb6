#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QVariantMap>

namespace kovrat {

class RemoteMarket;

// The match intro ("match-intro"): the matched room's two teams, each member on a compact player card with
// the name they chose (plain text; "Oyuncu" when they chose none) and their disc, the device's own marked,
// while the server starts the match. It is built into a page-kit frame and lives with it.
class MatchIntroPage : public QObject {
    Q_OBJECT
public:
    // `members` is the room view's member records by actor id; `own` the actor this device plays.
    MatchIntroPage(const PageKit::Frame &frame, RemoteMarket &market, const QVariantMap &members, const QString &own);

    // The names on the red (0) and the blue (1) team's cards, in the order shown.
    QStringList team(int number) const { return number == 0 ? red : number == 1 ? blue : QStringList(); }

private:
    QStringList red;
    QStringList blue;
};

}  // namespace kovrat
