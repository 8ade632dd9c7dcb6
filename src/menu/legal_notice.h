#pragma once

#include <QString>

class QWidget;

namespace kovrat {

// The app's two legal texts, the user agreement and the personal-data information notice, and the modal reading
// dialog that shows either. Never instantiated.
class LegalNotice {
public:
    static const QString TERMS;
    static const QString PRIVACY;
    static constexpr const char *DIALOG_NAME = "KovratLegalNotice";

    // Shows the agreement, or the notice when `privacy`, over `parent`; does nothing while `parent` already shows
    // one. Closing the dialog frees it.
    static void show_on(QWidget *parent, bool privacy);

    // The dialog's size on a window of `visible` pixels: 740 × 540, less where the window is smaller.
    static int dialog_width(int visible_width);
    static int dialog_height(int visible_height);
};

}  // namespace kovrat
