/*
 * Polls a condition between slices of Qt event handling; a limit of zero or less returns false
 * without checking the condition at all.
 */
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kovrat::testing {

bool wait_until(const std::function<bool()> &done, qint64 limit_ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
    }
    return false;
}

}  // namespace kovrat::testing
