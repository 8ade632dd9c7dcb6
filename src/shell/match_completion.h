#pragma once

#include "core/base/result.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

class MatchJournal;
class MatchSimulation;

// Turns a finished match into its history entry (`JournalEntry`) and the record the result page shows
// (`LastResult`), and stores the entry in the local match history.
class MatchCompletion {
public:
    // How the match was played, as the controller knew it when the match opened.
    struct Context {
        QVariantMap match_record;  // MatchRecord: id, at, source, size, team
        QString local_actor;
        bool ranked = false;
        bool queue = false;
        bool cup = false;  // the room was a cup room
        QString server_match;
        QVariantMap roster;
    };

    // The JournalEntry of a finished match: the record's keys, the score and playing time, and the forfeit
    // winner, the local player's goals and assists and the arena outcome where they apply.
    static QVariantMap entry(const MatchSimulation &sim, const Context &context);

    // The LastResult of a recorded match, and whether the history stored its entry: when it did not, the
    // failure carries the history's error text (empty for an entry it refused). The LastResult is built either
    // way; its `saved` says the same.
    struct Recorded {
        QVariantMap last_result;
        Outcome saved;
    };

    // Records the entry in `journal` and builds the LastResult.
    static Recorded record(MatchJournal &journal, const MatchSimulation &sim, const Context &context);
};

}  // namespace kovrat
