/*
 * Checks, loads, stores and evaluates the list of finished matches. load_history() and record()
 * send every entry through valid_entry() and then _normalised(), so the later readers can take
 * types and ranges for granted. The `writable` flag links the methods: a refused load clears it,
 * record() then declines to write, and set_aside() sets it again once the old file has been moved.
 * outcome() is the one place that decides win, draw or loss, and statistics() builds on it.
 */
#include "core/records/match_journal.h"

#include "core/base/data_folder.h"
#include "core/base/safe_file.h"
#include "core/base/strict.h"
#include "core/sim/game_config.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace kovrat {
namespace {

// The highest "at" value that valid_entry() accepts, in the same seconds as the field.
constexpr qint64 LATEST_TIME = 4102444800;

// The members that _normalised() turns into integers when they are present. "stats" is missing
// here because it is a list and is converted separately.
const char *const WHOLE_FIELDS[] = {"at", "size", "team", "red", "blue", "seconds", "arena_result", "forfeit_winner"};

// An absent key reads as 0, which is also a real team, score or result, so callers must test
// contains() first for the optional members.
qint64 number(const QVariantMap &entry, const char *key) {
    return entry.value(QLatin1String(key)).toLongLong();
}

}  // namespace

const QStringList MatchJournal::SOURCES = {QStringLiteral("training"), QStringLiteral("peer"), QStringLiteral("server")};

// Neither constructor reads the file. Call load_history() before record(): record() writes the
// whole list from memory, so without a load the file would end up with the new entry alone.
MatchJournal::MatchJournal() : MatchJournal(DataFolder::file(QStringLiteral("match-history.json"))) {}

MatchJournal::MatchJournal(const QString &path) : path(path) {}

bool MatchJournal::whole(const QVariant &value, qint64 maximum) {
    return Strict::whole(value, 0, maximum).has_value();
}

bool MatchJournal::valid_stats(const QVariant &pair) {
    const std::optional<QVariantList> items = Strict::list(pair, 2, 2);
    return items && whole(items->at(0), 99) && whole(items->at(1), 99);
}

// Eight members are required and three are optional, but the limit of 10 means that at most two of
// the optional ones can occur together. The steps run from the shape of the map to single values,
// since the later checks use `size` and `source`.
bool MatchJournal::valid_entry(const QVariant &value) {
    const std::optional<QVariantMap> entry = Strict::map(value);
    if (!entry || entry->size() < 8 || entry->size() > 10 ||
        !Strict::keys_within(*entry, {"id", "at", "source", "size", "team", "red", "blue", "seconds"},
                             {"stats", "arena_result", "forfeit_winner"})) {
        return false;
    }
    // The range only makes the value a proper integer; the search in GameConfig::MODES then
    // decides which team sizes exist.
    const std::optional<qint64> size = Strict::whole(entry->value(QStringLiteral("size")), 0, 1000);
    const std::optional<QString> source = Strict::text(entry->value(QStringLiteral("source")), 16);
    if (!size || std::find(GameConfig::MODES.begin(), GameConfig::MODES.end(), *size) == GameConfig::MODES.end() || !source || !SOURCES.contains(*source)) {
        return false;
    }
    if (entry->contains(QStringLiteral("stats")) && !valid_stats(entry->value(QStringLiteral("stats")))) {
        return false;
    }
    // An arena result is tied to team size 2; with any other size the whole entry is invalid.
    if (entry->contains(QStringLiteral("arena_result")) &&
        (!whole(entry->value(QStringLiteral("arena_result")), 2) || *size != 2)) {
        return false;
    }
    if (entry->contains(QStringLiteral("forfeit_winner")) &&
        (!whole(entry->value(QStringLiteral("forfeit_winner")), 1) || *source == QLatin1String("training"))) {
        return false;
    }
    return Strict::hex(entry->value(QStringLiteral("id")), 64, true) &&
           whole(entry->value(QStringLiteral("at")), LATEST_TIME) && whole(entry->value(QStringLiteral("team")), 1) &&
           whole(entry->value(QStringLiteral("red")), 1000) && whole(entry->value(QStringLiteral("blue")), 1000) &&
           whole(entry->value(QStringLiteral("seconds")), 86400);
}

// Expects an entry that has passed valid_entry(). The pair is indexed without a length check
// below, so a "stats" list with fewer than two items must not get here.
QVariantMap MatchJournal::_normalised(const QVariantMap &entry) {
    // Every number becomes an integer, the optional arena and forfeit results too, so that comparisons with
    // team numbers never meet a real.
    QVariantMap out = entry;
    for (const char *key : WHOLE_FIELDS) {
        if (out.contains(QLatin1String(key))) {
            out.insert(QLatin1String(key), number(entry, key));
        }
    }
    if (out.contains(QStringLiteral("stats"))) {
        const QVariantList pair = out.value(QStringLiteral("stats")).toList();
        out.insert(QStringLiteral("stats"), QVariantList{pair[0].toLongLong(), pair[1].toLongLong()});
    }
    return out;
}

// The state is reset first, so a second load never mixes with the result of an earlier one, and a
// failed load leaves an empty list.
bool MatchJournal::load_history() {
    entries.clear();
    writable = true;
    error.clear();
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    // Clearing `writable` is what protects the refused file: record() stops at that flag before it
    // reaches the write.
    auto unreadable = [this]() {
        writable = false;
        error = QString::fromUtf8(UNREADABLE);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_BYTES) {
        return unreadable();
    }
    // Asks for one byte more than allowed. If the file has grown since the size test, the read
    // yields 131073 bytes and is refused instead of being cut off unnoticed.
    const QByteArray bytes = file.read(MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MAX_BYTES) {
        return unreadable();
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        return unreadable();
    }
    const QVariantMap root = document.object().toVariantMap();
    const std::optional<QVariantList> list = Strict::list(root.value(QStringLiteral("entries")), 0, MAX_ENTRIES);
    if (!Strict::exact_keys(root, {"schema", "entries"}) || !Strict::whole(root.value(QStringLiteral("schema")), 1, 1) ||
        !list) {
        return unreadable();
    }
    QSet<QString> ids;
    QVariantList loaded;
    for (const QVariant &item : *list) {
        if (!valid_entry(item)) {
            return unreadable();
        }
        const QVariantMap entry = item.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        // Ids are unique in the journal because record() skips known ones, so a repeated id marks
        // the file as invalid.
        if (ids.contains(id)) {
            return unreadable();
        }
        ids.insert(id);
        loaded.append(_normalised(entry));
    }
    // Assigned only after the last item has passed; a bad item near the end therefore leaves
    // nothing half loaded.
    entries = loaded;
    return true;
}

bool MatchJournal::set_aside(const QDateTime &now) {
    if (writable) {
        return false;
    }
    // The move comes before any change of state. If it fails, the journal stays read-only and the
    // old file is still protected.
    const QString moved = SafeFile::set_aside(path, now);
    if (moved.isEmpty()) {
        return false;
    }
    entries.clear();
    writable = true;
    // `error` holds text after a success too, so callers must go by the return value. The next
    // successful record() clears it.
    error = QString::fromUtf8(SET_ASIDE).arg(QFileInfo(moved).fileName());
    return true;
}

bool MatchJournal::record(const QVariantMap &entry) {
    if (!writable || !valid_entry(entry)) {
        return false;
    }
    const QString id = entry.value(QStringLiteral("id")).toString();
    // A repeated id returns early without a write, and the stored version stays as it is even if
    // the new entry differs.
    for (const QVariant &stored : entries) {
        if (stored.toMap().value(QStringLiteral("id")).toString() == id) {
            return true;
        }
    }
    // The new entry takes the first place and old ones follow until the limit. With 100 stored,
    // indexes 0 to 98 are kept and the oldest, index 99, drops out.
    QVariantList next{_normalised(entry)};
    for (qsizetype i = 0; i < entries.size() && next.size() < MAX_ENTRIES; ++i) {
        next.append(entries[i]);
    }
    QVariantMap root;
    root.insert(QStringLiteral("schema"), 1);
    root.insert(QStringLiteral("entries"), next);
    const QByteArray text = QJsonDocument::fromVariant(root).toJson(QJsonDocument::Compact);
    // The file is replaced before `entries` changes, so after a failed write the list in memory
    // does not claim a match that was not saved.
    if (!SafeFile::replace(path, text)) {
        error = QString::fromUtf8(UNWRITABLE);
        return false;
    }
    entries = next;
    error.clear();
    return true;
}

// A forfeit outranks an arena result, and both outrank the goals. With team 1, red 3, blue 1 and
// "forfeit_winner" 1 the result is "Galibiyet" although the score reads 1 to 3.
QString MatchJournal::outcome(const QVariantMap &entry) {
    const qint64 team = number(entry, "team");
    if (entry.contains(QStringLiteral("forfeit_winner"))) {
        return number(entry, "forfeit_winner") == team ? QStringLiteral("Galibiyet") : QStringLiteral("Mağlubiyet");
    }
    if (entry.contains(QStringLiteral("arena_result"))) {
        switch (number(entry, "arena_result")) {
        case 2: return QStringLiteral("Galibiyet");
        case 1: return QStringLiteral("Beraberlik");
        default: return QStringLiteral("Mağlubiyet");
        }
    }
    const qint64 own = team == 0 ? number(entry, "red") : number(entry, "blue");
    const qint64 other = team == 0 ? number(entry, "blue") : number(entry, "red");
    if (own > other) return QStringLiteral("Galibiyet");
    if (own < other) return QStringLiteral("Mağlubiyet");
    return QStringLiteral("Beraberlik");
}

// "for" and "against" are team goals from the local player's side: team 1 with red 2 and blue 5
// adds 5 and 2. "goals" and "assists" come from "stats", which is optional, so "stat_matches"
// counts the entries behind them and may be lower than "matches".
QVariantMap MatchJournal::statistics(const QString &source) const {
    qint64 matches = 0, wins = 0, draws = 0, losses = 0, goals_for = 0, against = 0, goals = 0, assists = 0,
           stat_matches = 0;
    for (const QVariant &item : entries) {
        const QVariantMap entry = item.toMap();
        if (entry.value(QStringLiteral("source")).toString() != source) continue;
        ++matches;
        if (entry.contains(QStringLiteral("stats"))) {
            const QVariantList pair = entry.value(QStringLiteral("stats")).toList();
            goals += pair.value(0).toLongLong();
            assists += pair.value(1).toLongLong();
            ++stat_matches;
        }
        const QString result = outcome(entry);
        if (result == QLatin1String("Galibiyet")) ++wins;
        else if (result == QLatin1String("Beraberlik")) ++draws;
        else ++losses;
        const bool red = number(entry, "team") == 0;
        goals_for += red ? number(entry, "red") : number(entry, "blue");
        against += red ? number(entry, "blue") : number(entry, "red");
    }
    return {{QStringLiteral("matches"), matches}, {QStringLiteral("wins"), wins},
            {QStringLiteral("draws"), draws},     {QStringLiteral("losses"), losses},
            {QStringLiteral("for"), goals_for},   {QStringLiteral("against"), against},
            {QStringLiteral("goals"), goals},     {QStringLiteral("assists"), assists},
            {QStringLiteral("stat_matches"), stat_matches}};
}

}  // namespace kovrat
