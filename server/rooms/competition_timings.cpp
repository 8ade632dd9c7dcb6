/*
 * Checks the command-line options for ranked and cup times against a table of inclusive ranges and
 * stores each accepted number in its field. A name outside the table gives false and leaves the
 * index alone, so the caller can try it elsewhere; a missing or bad value gives a failure and
 * changes no field.
 */
#include "server/rooms/competition_timings.h"

namespace kovrat::server {

namespace {

struct Option {
    const char *name;
    qint64 lowest;
    qint64 highest;
};

// A name added here also needs an assignment in parse_option; the table by itself only checks the
// range.
const Option OPTIONS[] = {
    {"--ranked-offer-ms", 1, 15000},
    {"--cup-period-seconds", 8, 3600},
    {"--cup-checkin-seconds", 1, 600},
    {"--cup-ceremony-ms", 0, 60000},
    {"--cup-match-seconds", 1, 1800},
};

}  // namespace

Result<bool> CompetitionTimings::parse_option(const QStringList &arguments, qsizetype *index) {
    const QString &argument = arguments.at(*index);
    for (const Option &option : OPTIONS) {
        if (argument != QLatin1String(option.name)) continue;
        if (*index + 1 >= arguments.size()) {
            return Failure{QStringLiteral("%1 needs a value").arg(argument)};
        }
        // The index moves onto the value before it is checked, so it has advanced even when the
        // value is refused.
        const QString value = arguments.at(++*index);
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // toLongLong accepts a leading plus sign, so "+90" is refused separately.
        if (!ok || value.startsWith(u'+') || number < option.lowest || number > option.highest) {
            return Failure{QStringLiteral("bad value for %1: %2").arg(argument, value)};
        }
        if (argument == QLatin1String("--ranked-offer-ms")) ranked_offer_ms = number;
        if (argument == QLatin1String("--cup-period-seconds")) cup_period_s = number;
        if (argument == QLatin1String("--cup-checkin-seconds")) cup_checkin_s = number;
        if (argument == QLatin1String("--cup-ceremony-ms")) cup_ceremony_ms = number;
        // The range check caps the number at 1800, so the narrowing to int loses nothing.
        if (argument == QLatin1String("--cup-match-seconds")) cup_match_seconds = int(number);
        return true;
    }
    return false;
}

QString CompetitionTimings::usage() {
    return QStringLiteral(
        "  --ranked-offer-ms N     how long a ranked ready check waits for both players (default 15000, at most 15000)\n"
        "  --cup-period-seconds N  the test cups' period (default 3600: one an hour; at least 8)\n"
        "  --cup-checkin-seconds N a cup match's check-in window (default 90)\n"
        "  --cup-ceremony-ms N     from a cup room's opening to its kickoff (default 5000)\n"
        "  --cup-match-seconds N   length of a cup match (default 120)\n");
}

}  // namespace kovrat::server
