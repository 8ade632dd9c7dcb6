#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

class SeededRandom;

// The packaged table of player-like profiles (account code, display name, disc skin) that bots seated in
// online rooms wear. The table is read once per process; text that is not JSON, a value that is not an array,
// or an array of another length than ROW_COUNT counts as empty (and is read again on the next call, so a fixed
// file is picked up).
//
// A row is {"account": 32 lower-case hex digits, "name": display text of 1 to NAME_LENGTH characters,
// "skin": a skin id (a lower-case letter, then up to 31 of a-z, 0-9 and "_")}. One bad row never empties the
// table: its name is cut to NAME_LENGTH characters or becomes FALLBACK_NAME, its skin becomes FALLBACK_SKIN, and
// a row without a usable, distinct account is kept but never drawn.
class BotProfiles {
public:
    static constexpr qsizetype ROW_COUNT = 250;
    static constexpr qsizetype NAME_LENGTH = 24;
    static constexpr qsizetype ACCOUNT_LENGTH = 32;
    static inline const QString FALLBACK_NAME = QStringLiteral("Bot");
    static inline const QString FALLBACK_SKIN = QStringLiteral("plain");
    static inline const QString DEFAULT_SOURCE = QStringLiteral(":/assets/data/bot_profiles.json");

    // Every row, in table order; empty while no valid table could be read.
    static QVariantList all();
    // A uniformly chosen row whose "account" is not in `excluded`, as a copy; an empty map when none is left.
    static QVariantMap choose(SeededRandom &rng, const QStringList &excluded);

    // The table held in `json`, its rows repaired; empty when it is not a table of ROW_COUNT rows.
    static QVariantList parse(const QByteArray &json);
    // Reads the table from another file from now on and forgets the cached one (tests and tools).
    static void set_source(const QString &path);
};

}  // namespace kovrat
