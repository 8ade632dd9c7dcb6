#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QVariantMap>

namespace kovrat {

// The record drills ("practice-records"): one card per timed drill with the player's best time and its start
// button. It is built into a page-kit frame, lives with it and starts nothing itself.
class PracticeRecordsPage : public QObject {
    Q_OBJECT
public:
    // `records` holds the best time in ticks of each drill ("shot", "dribble", "pass"; 0 or less: none).
    PracticeRecordsPage(const PageKit::Frame &frame, const QVariantMap &records);

signals:
    void drill_requested(const QString &drill);
};

}  // namespace kovrat
