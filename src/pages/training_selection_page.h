#pragma once

#include "shell/page_kit.h"

#include <QObject>

namespace kovrat {

// The training hub ("training-selection"): the entry to the record drills, the free-practice card and the bot
// match card with its team size and bot level. It is built into a page-kit frame, lives with it and starts
// nothing itself: each choice leaves through its signal.
class TrainingSelectionPage : public QObject {
    Q_OBJECT
public:
    // `team_size` (1 to 5) and `bot_level` (clamped to 0 to 3) preselect the bot match's choices.
    TrainingSelectionPage(const PageKit::Frame &frame, int team_size, int bot_level);

signals:
    void free_practice_requested();
    void bot_match_requested(int team_size, int bot_level);
    void records_requested();
};

}  // namespace kovrat
