#pragma once

#include "server/rooms/competition_timings.h"
#include "server/rooms/queue_timings.h"

#include <QString>
#include <QStringList>

namespace kovrat::server {

// The command line of kovrat-server: [--port N] [--release-port N] [--data DIR] [--database URL] [--google-stand-in]
// [--issue-setup-code] [--add-promo-code CODE COINS HEARTS] [--queue-offer-ms N] [--queue-cooldown-ms N]
// [--queue-intro-ms N] [--queue-bot-after-ms N] [--queue-match-seconds N] [--ranked-offer-ms N]
// [--match-threads N] [--cup-period-seconds N] [--cup-checkin-seconds N] [--cup-ceremony-ms N] [--cup-match-seconds N]
// [--voice-url URL] [--voice-mode MODE]
// [--help].
// Defaults: the port of the built-in server address, the port after it for the release origin, and the
// server's own data folder (KOVRAT_DATA_DIR when set). Port 0 asks the system for a free port.
struct ServerOptions {
    // ISSUE_SETUP_CODE: store a new one-use set-up code in the database and print it, instead of serving.
    // ADD_PROMO_CODE: store the promo code `promo_code` worth `promo_coins` and `promo_hearts`, instead of serving.
    enum class Action { RUN, HELP, ERROR, ISSUE_SETUP_CODE, ADD_PROMO_CODE };
    // The longest promo code and the most coins or hearts one may give.
    static constexpr int MAX_PROMO_CHARACTERS = 32;
    static constexpr qint64 MAX_PROMO_AMOUNT = 1000000;
    static constexpr int MAX_MATCH_THREADS = 256;

    Action outcome = Action::RUN;
    QString message;  // usage for HELP, the complaint for ERROR
    quint16 port = 0;
    quint16 release_port = 0;
    QString data_folder;  // empty: the default data folder
    QString database;     // empty: the data folder's SQLite file; else a postgresql:// address
    bool google_stand_in = false;
    QueueTimings queue;
    int match_threads = 0;  // 0: one per core
    QString voice_url;      // empty: the voice face's default
    QString voice_mode;     // "direct" or "lobby"; empty: the voice face's default
    CompetitionTimings competition;
    QString promo_code;  // upper case, as redemption reads it
    qint64 promo_coins = 0;
    qint64 promo_hearts = 0;

    static ServerOptions parse(const QStringList &arguments);
    static QString usage();
    static quint16 default_port();
};

}  // namespace kovrat::server
