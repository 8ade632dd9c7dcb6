#pragma once

#include <QtGlobal>

namespace kovrat::server {

// The quick match queues' times, from the server's settings (command line), so that tests and a person trying
// the road by hand need not wait the full times.
struct QueueTimings {
    qint64 offer_ms = 15000;            // how long an offer waits for every acceptance (at most 15000)
    qint64 cooldown_ms = 15000;         // the wait before a new search after a decline or a lapsed offer
    qint64 intro_ms = 5000;             // from a queue room's opening to its kickoff (the match intro)
    qint64 bot_fill_after_ms = 0;       // a search this old is completed with bots; 0: never
    qint64 search_limit_ms = 28800000;  // a search this old ends with "QUEUE_EXPIRED"
    int match_seconds = 0;              // length of a queue's match; 0: the room's default
    qint64 penalty_ms = 30000;          // the wait before the search of one who left a queue match (at most 30000)
};

}  // namespace kovrat::server
