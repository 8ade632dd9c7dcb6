/*
 * Puts a single back button on the page, captioned by whether onboarding runs, relays its press as
 * a signal and fills the space below with stretch.
 */
#include "pages/connection_setup_page.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

ConnectionSetupPage::ConnectionSetupPage(const PageKit &kit, const PageKit::Frame &frame, bool onboarding)
    : QObject(frame.root) {
    back = kit.button(frame.page, onboarding ? QStringLiteral("‹ Geri") : QStringLiteral("‹ Ana menü"),
                      [this] { emit back_requested(); });
    back->setObjectName(QStringLiteral("ConnectionBack"));
    frame.page->addStretch(1);
}

}  // namespace kovrat
