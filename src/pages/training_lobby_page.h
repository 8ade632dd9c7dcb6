#pragma once

#include "shell/page_kit.h"

#include <QObject>

namespace kovrat {

// The page after an offline bot match ("training_lobby"): who played in which format against which bots, a new
// match with the same bots, or home. It is built into a page-kit frame and lives with it.
class TrainingLobbyPage : public QObject {
    Q_OBJECT
public:
    TrainingLobbyPage(const PageKit &kit, const PageKit::Frame &frame, const QString &player, qint64 team_size,
                      qint64 bot_level);

    // "Ada · 2v2 · Zor" as shown.
    QString summary() const { return line; }

signals:
    void new_match_requested();
    void home_requested();

private:
    QString line;
};

}  // namespace kovrat
