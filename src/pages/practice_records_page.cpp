/*
 * Hands the record cards to the training screen to build into the frame, and re-emits the drill
 * pressed as this object's signal.
 */
#include "pages/practice_records_page.h"

#include "menu/training_screen.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kovrat {

PracticeRecordsPage::PracticeRecordsPage(const PageKit::Frame &frame, const QVariantMap &records) : QObject(frame.root) {
    TrainingScreen::populate_records(frame.page->parentWidget(), records,
                                     [this](const QString &drill) { emit drill_requested(drill); });
}

}  // namespace kovrat
