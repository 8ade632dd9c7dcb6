/*
 * Writes a one-line summary of the finished match and adds two footer buttons whose clicks go out
 * as signals, leaving the next step to the receiver.
 */
#include "pages/training_lobby_page.h"

#include "core/records/match_labels.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

// The level is clamped before the label lookup, so 7 reads as level 3 and -1 as level 0. A team
// size of 2 becomes "2v2".
TrainingLobbyPage::TrainingLobbyPage(const PageKit &kit, const PageKit::Frame &frame, const QString &player,
                                     qint64 team_size, qint64 bot_level)
    : QObject(frame.root),
      line(QStringLiteral("%1 · %2v%2 · %3")
               .arg(player)
               .arg(team_size)
               .arg(MatchLabels::BOT_LABELS.value(int(std::clamp<qint64>(bot_level, 0, 3))))) {
    PageKit::label(frame.page, line, 22);
    kit.button(frame.footer, QStringLiteral("Yeni maç"), [this] { emit new_match_requested(); })
        ->setObjectName(QStringLiteral("NewMatch"));
    kit.button(frame.footer, QStringLiteral("Ana menü"), [this] { emit home_requested(); })
        ->setObjectName(QStringLiteral("HomeButton"));
}

}  // namespace kovrat
