/*
 * Builds a two-column roster at construction: the member records are scanned once per team, and a
 * record whose team number matches adds a card to that column and its name to that team's list.
 */
#include "pages/match_intro_page.h"

#include "match/cards/match_player_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kovrat {

MatchIntroPage::MatchIntroPage(const PageKit::Frame &frame, RemoteMarket &market, const QVariantMap &members,
                               const QString &own)
    : QObject(frame.root) {
    auto *teams = PageKit::row(frame.page);
    for (int number : {0, 1}) {
        QVBoxLayout *column = PageKit::card(teams);
        PageKit::label(column, number == 0 ? QStringLiteral("KIRMIZI TAKIM") : QStringLiteral("MAVİ TAKIM"), 22);
        QStringList &names = number == 0 ? red : blue;
        // QVariantMap iterates in key order, so within a team the cards follow the sorted actor
        // ids.
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            const QVariantMap member = it.value().toMap();
            // A missing team reads as 0 and lands on the red side; a team of 2 gets no card.
            if (member.value(QStringLiteral("team")).toInt() != number) continue;
            QString name = member.value(QStringLiteral("name")).toString();
            if (name.isEmpty()) name = QStringLiteral("Oyuncu");
            // The card shows the name other players chose as plain text.
            auto *card = new MatchPlayerCard(market);
            card->configure(name, member.value(QStringLiteral("disk_skin")).toString(), number, it.key() == own);
            card->set_compact();
            column->addWidget(card);
            names.append(name);
        }
    }
}

}  // namespace kovrat
