#pragma once

#include "shell/page_kit.h"

#include <QObject>

class QComboBox;

namespace kovrat {

// The bot match choices ("bot-selection"): the team size and the bots' level, and the button that starts the
// match. It is built into a page-kit frame and lives with it.
class BotSelectionPage : public QObject {
    Q_OBJECT
public:
    // `team_size` and `bot_level` preselect the choices (a size the list lacks selects the first; the level is
    // clamped to 0 to 3).
    BotSelectionPage(const PageKit &kit, const PageKit::Frame &frame, qint64 team_size, qint64 bot_level);

    qint64 team_size() const;
    qint64 bot_level() const;
    // Chooses as the player would: a size the list lacks and a level outside 0 to 3 are ignored.
    void choose(qint64 team_size, qint64 bot_level);

signals:
    void start_requested(qint64 team_size, qint64 bot_level);

private:
    QComboBox *sizes = nullptr;
    QComboBox *levels = nullptr;
};

}  // namespace kovrat
