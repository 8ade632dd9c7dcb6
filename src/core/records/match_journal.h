#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The device's own record of finished matches: "match-history.json" in the user data folder, newest first, at
// most MAX_ENTRIES entries, written crash-safely. A file that fails validation in any part is refused as a
// whole and never overwritten while the program runs.
//
// A `JournalEntry` is a QVariantMap of 8 to 10 members: "id" (64 hex digits), "at" (Unix seconds), "source"
// (one of SOURCES), "size" (team size), "team" (0 or 1), "red", "blue" (goals), "seconds" (time played) and
// optionally "stats" ([goals, assists]), "arena_result" (0 loss, 1 draw, 2 win; team size 2 only) and
// "forfeit_winner" (0 or 1; online matches
// only, any team size: a forfeited match keeps its place in the history with the side that won it).
class MatchJournal {
public:
    static constexpr int MAX_ENTRIES = 100;
    static constexpr qint64 MAX_BYTES = 131072;
    static const QStringList SOURCES;

    static constexpr const char *UNREADABLE = "Maç geçmişi okunamadı; mevcut dosya korunuyor.";
    static constexpr const char *UNWRITABLE = "Maç geçmişi kaydedilemedi.";
    static constexpr const char *SET_ASIDE = "Maç geçmişi okunamadı; eski dosya %1 adıyla saklandı, yeni bir geçmiş başladı.";

    // The journal of the history file in the user data folder, or of another file.
    MatchJournal();
    explicit MatchJournal(const QString &path);

    QString path;
    QVariantList entries;
    bool writable = true;
    QString error;

    // An integer or an integral finite real from 0 to `maximum`; booleans, texts and null are not.
    static bool whole(const QVariant &value, qint64 maximum);
    // An array of exactly two whole numbers from 0 to 99.
    static bool valid_stats(const QVariant &pair);
    static bool valid_entry(const QVariant &value);

    // Reads the file into `entries`; a missing file is an empty history. False (journal read-only, `error`
    // set, file untouched) when the file is unreadable or any part of it is invalid.
    bool load_history();
    // After a refused load: moves the damaged file aside under a dated name beside it (kept, never deleted)
    // and starts a new, empty and writable history; `error` then says where the old file went (SET_ASIDE).
    // False, with nothing changed, when the history is not read-only or the file cannot be moved.
    bool set_aside(const QDateTime &now);
    // Adds a finished match first. False when the journal is read-only, the entry is invalid (silently) or the
    // write fails (`error` set, `entries` unchanged). An id already stored counts as recorded.
    bool record(const QVariantMap &entry);

    // "Galibiyet", "Beraberlik" or "Mağlubiyet" for the local player.
    static QString outcome(const QVariantMap &entry);
    // JournalStatistics over the entries of one source: "matches", "wins", "draws", "losses", "for",
    // "against", "goals", "assists", "stat_matches".
    QVariantMap statistics(const QString &source) const;

private:
    static QVariantMap _normalised(const QVariantMap &entry);
};

}  // namespace kovrat
