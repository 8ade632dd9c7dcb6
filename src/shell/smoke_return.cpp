#include "shell/smoke_return.h"

#include "core/base/log.h"
#include "shell/main_controller.h"

namespace kovrat {

SmokeReturn::SmokeReturn(QObject *parent) : QObject(parent) {
    poll.setInterval(POLL_MS);
    connect(&poll, &QTimer::timeout, this, &SmokeReturn::_poll);
}

void SmokeReturn::watch(MainController *controller) {
    watched = controller;
    played_ms = 0;
    left = back = false;
    poll.start();
}

void SmokeReturn::_poll() {
    if (!watched) {
        poll.stop();
        return;
    }
    if (!left) {
        // Only time spent in the match counts: the match starts once the boot has handed over.
        if (watched->is_playing()) {
            played_ms += POLL_MS;
        }
        if (played_ms >= PLAY_MS) {
            left = true;
            watched->leave_match();
            Log::event(QStringLiteral("smoke_training"), {{QStringLiteral("left_match"), true}});
            poll.stop();
            // The stage and its view's copies go with the deferred deletions; the menu is given a moment to
            // settle behind them before it is reported.
            QTimer::singleShot(SETTLE_MS, this, [this] {
                back = true;
                Log::event(QStringLiteral("smoke_training"), {{QStringLiteral("back_at_menu"), true}});
                emit back_at_menu();
            });
        }
    }
}

}  // namespace kovrat
