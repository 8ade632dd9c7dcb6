#pragma once

#include "core/base/result.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kovrat::server {

// The ranked queue's and the cups' times, from the server's settings (command line), so that tests and a
// person trying them by hand need not wait an hour for a test cup or a week for the Sunday one.
struct CompetitionTimings {
    qint64 ranked_offer_ms = 15000;  // the ranked ready check (at most 15000)
    // The test cups' period: one registers through each period and plays at its end; registration, the draw and
    // the start lie at fixed shares of the period. The Sunday cups keep the calendar.
    qint64 cup_period_s = 3600;
    qint64 cup_checkin_s = 90;       // a cup match's check-in window
    qint64 cup_ceremony_ms = 5000;   // from a cup room's opening to its kickoff (the cup ceremony)
    int cup_match_seconds = 120;     // a cup match's length

    // Reads the option at arguments[*index] when it is one of these (moving *index past its value): true when
    // taken, false when the option is not one of these, a failure when it is one with a missing or bad value.
    Result<bool> parse_option(const QStringList &arguments, qsizetype *index);
    static QString usage();
};

}  // namespace kovrat::server
