/*
 * Hands TrainingScreen the preselected choices and turns its three callbacks into signals.
 */
#include "pages/training_selection_page.h"

#include "menu/training_screen.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kovrat {

TrainingSelectionPage::TrainingSelectionPage(const PageKit::Frame &frame, int team_size, int bot_level)
    : QObject(frame.root) {
    // The screen gets the widget that holds the page's layout, not the layout.
    TrainingScreen::populate(
        frame.page->parentWidget(), team_size, bot_level, [this] { emit free_practice_requested(); },
        [this](int size, int level) { emit bot_match_requested(size, level); }, [this] { emit records_requested(); });
}

}  // namespace kovrat
