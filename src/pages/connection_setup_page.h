#pragma once

#include "shell/page_kit.h"

#include <QObject>

class QPushButton;

namespace kovrat {

// The connection page ("connection"): shown while the device has no online-services configuration of its own
// yet, which the controller fetches from the game server once the page is up. It holds only the way back, "‹ Geri"
// to the welcome page during onboarding and "‹ Ana menü" otherwise; the progress and the setup's failure go
// to the frame's status line. It is built into a plain page-kit frame and lives with it.
class ConnectionSetupPage : public QObject {
    Q_OBJECT
public:
    ConnectionSetupPage(const PageKit &kit, const PageKit::Frame &frame, bool onboarding);

    QPushButton *back_button() const { return back; }

signals:
    void back_requested();

private:
    QPushButton *back = nullptr;
};

}  // namespace kovrat
