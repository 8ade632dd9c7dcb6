#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

class SeededRandom;

// The packaged table of player-like profiles (account code, display name, disc skin) that bots seated in
// online rooms wear. The table is read once per process; a table that is not exactly ROW_COUNT valid rows
// with distinct accounts counts as empty (and is read again on the next call, so a fixed file is picked up).
//
// A row is {"account": 32 lower-case hex digits, "name": display text of 1 to NAME_LENGTH characters,
// "skin": a skin id (a lower-case letter, then up to 31 of a-z, 0-9 and "_")}.
class BotProfiles {
public:
    static constexpr qsizetype ROW_COUNT = 250;
    static constexpr qsizetype NAME_LENGTH = 24;
    static constexpr qsizetype ACCOUNT_LENGTH = 32;
    static inline const QString DEFAULT_SOURCE = QStringLiteral(":/assets/data/bot_profiles.json");

    // Every row, in table order; empty while no valid table could be read.
    static QVariantList all();
    // A uniformly chosen row whose "account" is not in `excluded`, as a copy; an empty map when none is left.
    static QVariantMap choose(SeededRandom &rng, const QStringList &excluded);

    // The table held in `json`, validated; empty when it is not a valid table.
    static QVariantList parse(const QByteArray &json);
    // Reads the table from another file from now on and forgets the cached one (tests and tools).
    static void set_source(const QString &path);
};

}  // namespace kovrat
