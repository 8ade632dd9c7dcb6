#pragma once

#include <QString>

namespace kovrat {

// What the connectivity guard's blocking notice shows. The guard decides it; the screen that owns the guard
// presents it with the visual kit's modal notice and routes the notice's button to InternetGuard::notice_action.
struct GuardNotice {
    bool visible = false;
    QString title;
    QString body;
    QString caption;
    bool connection_icon = false;
};

}  // namespace kovrat
