/*
 * Drives MatchJournal against real files in a temporary data folder, and its static rules on
 * values held in memory. The file tests share one fixture journal: they seed match-history.json
 * with raw bytes or go through record, then load a second journal to see what reached the disk. A
 * history is accepted or refused as a whole, and a refused one blocks record until set_aside moves
 * the file away. The rule tests need no folder, because they call the static checks or fill the
 * public entries list directly.
 */
#include "core/base/safe_file.h"
#include "core/records/match_journal.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include <limits>

using kovrat::MatchJournal;

namespace {

// Pads the hexadecimal form of n with zeros to 64 digits, so 10 becomes 63 zeros and an "a".
// Distinct numbers give distinct ids, which the duplicate checks depend on.
QString match_id(int n) {
    return QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('0'));
}

// Builds an entry with the eight required members and nothing optional; tests insert stats,
// arena_result or forfeit_winner themselves. The defaults describe a 2-1 win for team 0, and the
// time grows with n, so a higher n is also a later match.
QVariantMap entry(int n, const QString &source = QStringLiteral("server"), qint64 size = 1, qint64 team = 0,
                  qint64 red = 2, qint64 blue = 1, qint64 seconds = 180) {
    return {{"id", match_id(n)}, {"at", 1767000000 + n}, {"source", source}, {"size", size}, {"team", team},
            {"red", red},        {"blue", blue},         {"seconds", seconds}};
}

// The schema is a QVariant so that a test can store a wrong number or a text in its place. toJson
// indents by default, so a file seeded this way differs in bytes from the compact one the journal
// writes.
QByteArray history(const QVariantList &entries, const QVariant &schema = 1) {
    return QJsonDocument::fromVariant(QVariantMap{{"schema", schema}, {"entries", entries}}).toJson();
}

class MatchJournalTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // Must follow the base SetUp: the default journal takes its path from the data folder,
        // which has to be the temporary one by then.
        journal = MatchJournal();  // the history file of the temporary data folder
    }
    // Members are constructed before SetUp runs, so this starts with an empty path and is replaced
    // there.
    MatchJournal journal{QString()};
};

// A missing file counts as a successful load, unlike a damaged one: the first match of a new
// player has to be recordable.
TEST_F(MatchJournalTest, MissingFileIsAnEmptyWritableHistory) {
    EXPECT_TRUE(journal.load_history());
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_TRUE(journal.writable);
    EXPECT_EQ(journal.path.toStdString(), path("match-history.json").toStdString());
}

TEST_F(MatchJournalTest, RecordWritesNewestFirstAndReadsBack) {
    ASSERT_TRUE(journal.load_history());
    ASSERT_TRUE(journal.record(entry(1)));
    ASSERT_TRUE(journal.record(entry(2)));
    // A second journal shares no memory with the first, so what it holds can only have come from
    // the file.
    MatchJournal again;
    ASSERT_TRUE(again.load_history());
    ASSERT_EQ(again.entries.size(), 2);
    EXPECT_EQ(again.entries[0].toMap().value("id"), match_id(2));
    EXPECT_EQ(again.entries, journal.entries);
    // Written compactly: one line, no indentation.
    EXPECT_FALSE(read("match-history.json").contains('\n'));
}

TEST_F(MatchJournalTest, FullHistoryDropsTheOldestAndDuplicatesAreStoredOnce) {
    QVariantList hundred;
    // Newest first, the order the journal itself keeps: 100 at the front, 1 at the back. Recording
    // 101 then pushes out 1 and leaves 2 as the last.
    for (int n = 100; n >= 1; --n) hundred.append(entry(n));
    write("match-history.json", history(hundred));
    ASSERT_TRUE(journal.load_history());
    ASSERT_TRUE(journal.record(entry(101)));
    ASSERT_EQ(journal.entries.size(), 100);
    EXPECT_EQ(journal.entries.first().toMap().value("id"), match_id(101));
    EXPECT_EQ(journal.entries.last().toMap().value("id"), match_id(2));

    // Taken after the journal's own write, since the seeded file was indented and would not
    // compare equal.
    const QByteArray before = read("match-history.json");
    EXPECT_TRUE(journal.record(entry(101)));
    // The duplicate is found anywhere in the list, not just at the front. Recording it again
    // reports success but changes neither the order nor the file.
    EXPECT_TRUE(journal.record(entry(50)));
    EXPECT_EQ(journal.entries.size(), 100);
    EXPECT_EQ(read("match-history.json"), before);
}

TEST_F(MatchJournalTest, UnreadableHistoryIsRefusedWholeAndNeverOverwritten) {
    QVariantMap extra_member = entry(3);
    extra_member.insert("note", "x");
    QVariantMap arena_wrong_size = entry(3, "server", 3);
    arena_wrong_size.insert("arena_result", 2);
    QVariantMap forfeit_training = entry(3, "training");
    forfeit_training.insert("forfeit_winner", 1);
    // 63 digits, one short of a full id.
    QVariantMap short_id = entry(3);
    short_id.insert("id", match_id(3).left(63));
    // The ids are all distinct, so the count, one above the hundred that are kept, is what gets
    // this list refused.
    QVariantList hundred_one;
    for (int n = 1; n <= 101; ++n) hundred_one.append(entry(n));

    const std::pair<const char *, QByteArray> cases[] = {
        {"not json", "{\"schema\": 1, \"entries\": ["},
        {"array root", "[]"},
        {"schema 2", history({}, 2)},
        {"schema as text", history({}, "1")},
        {"extra root member", "{\"schema\":1,\"entries\":[],\"x\":0}"},
        {"101 entries", history(hundred_one)},
        {"duplicate id", history({entry(1), entry(1)})},
        {"63-digit id", history({short_id})},
        {"member outside the list", history({extra_member})},
        {"arena_result with size 3", history({arena_wrong_size})},
        {"forfeit_winner on a training match", history({forfeit_training})},
        {"too large", QByteArray(MatchJournal::MAX_BYTES + 1, ' ')},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        write("match-history.json", bytes);
        // A fresh journal for each case, so no state from the case before can hide a wrong result.
        MatchJournal damaged;
        EXPECT_FALSE(damaged.load_history());
        EXPECT_TRUE(damaged.entries.isEmpty());
        EXPECT_FALSE(damaged.writable);
        EXPECT_EQ(damaged.error, QString::fromUtf8(MatchJournal::UNREADABLE));
        // The entry itself is valid; it is refused because the journal is not writable. The byte
        // comparison that follows proves the player's damaged file was left for set_aside to keep.
        EXPECT_FALSE(damaged.record(entry(9)));
        EXPECT_EQ(read("match-history.json"), bytes);
    }
}

// A refused history is moved aside under a dated name, byte for byte, and a new one begins that records
// matches again; a second damaged file in the same second gets a name of its own, never overwriting the first.
TEST_F(MatchJournalTest, ADamagedHistoryIsKeptAsideAndANewOneBegins) {
    // A fixed time makes the file name predictable. Both rounds use it, so the second one meets a
    // name already taken and has to add "-2".
    const QDateTime now(QDate(2026, 12, 31), QTime(21, 30, 5), Qt::UTC);
    EXPECT_FALSE(journal.set_aside(now));  // nothing refused: nothing to move
    const QStringList names{"match-history.damaged-20261231-213005.json", "match-history.damaged-20261231-213005-2.json"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A list cut off in the middle, ending in the round number, so that the two damaged files
        // can be told apart by their last byte.
        const QByteArray damaged = "{\"schema\": 1, \"entries\": [" + QByteArray::number(round);
        write("match-history.json", damaged);
        MatchJournal refused;
        ASSERT_FALSE(refused.load_history());
        ASSERT_TRUE(refused.set_aside(now));
        EXPECT_TRUE(refused.writable);
        EXPECT_TRUE(refused.entries.isEmpty());
        // After a successful move the error text is not empty: it tells the player the new file
        // name, although the journal is writable again.
        EXPECT_EQ(refused.error, QString::fromUtf8(MatchJournal::SET_ASIDE).arg(names[round]));
        EXPECT_EQ(read(names[round]), damaged);
        EXPECT_FALSE(QFile::exists(path("match-history.json")));
        // Creates match-history.json anew; the next round overwrites it with damaged bytes.
        ASSERT_TRUE(refused.record(entry(round + 1)));
        MatchJournal reloaded;
        ASSERT_TRUE(reloaded.load_history());
        EXPECT_EQ(reloaded.entries.size(), 1);
    }
    EXPECT_EQ(read(names[0]).right(1), "0");  // the first one kept as it was
}

TEST_F(MatchJournalTest, FailedWriteKeepsEntriesAndStaysWritable) {
    // Recording works without a load before it, as the fixture's journal starts out writable.
    ASSERT_TRUE(journal.record(entry(1)));
    const QByteArray before = read("match-history.json");
    kovrat::SafeFile::fail_next_write_after(10);
    EXPECT_FALSE(journal.record(entry(2)));
    EXPECT_EQ(journal.error, QString::fromUtf8(MatchJournal::UNWRITABLE));
    // The entry that could not be written is not kept in memory either, so the list and the file
    // still agree.
    EXPECT_EQ(journal.entries.size(), 1);
    EXPECT_EQ(read("match-history.json"), before);
    EXPECT_TRUE(journal.writable);
    // The injected failure applies to one write only. Repeating the same entry succeeds, as it was
    // never stored and so is no duplicate, and success clears the error.
    EXPECT_TRUE(journal.record(entry(2)));
    EXPECT_TRUE(journal.error.isEmpty());
    // An invalid entry is refused silently.
    EXPECT_FALSE(journal.record(entry(3, "lan")));
    // A false result with an empty error therefore means a rejected entry, while a failed write
    // leaves its message.
    EXPECT_TRUE(journal.error.isEmpty());
}

TEST_F(MatchJournalTest, LoadTurnsEveryNumberIntoAWholeNumber) {
    // Reals as another writer might store them, the optional results included.
    write("match-history.json",
          "{\"schema\":1.0,\"entries\":[{\"id\":\"" + match_id(1).toUtf8() +
              "\",\"at\":5.0,\"source\":\"server\",\"size\":1.0,\"team\":1.0,\"red\":3.0,\"blue\":0.0,"
              "\"seconds\":60.0,\"stats\":[1.0,0.0],\"forfeit_winner\":1.0}]}");
    ASSERT_TRUE(journal.load_history());
    const QVariantMap loaded = journal.entries.first().toMap();
    for (const char *key : {"at", "size", "team", "red", "blue", "seconds", "forfeit_winner"}) {
        // The type is checked, not the value, because a QVariant holding 5.0 compares equal to one
        // holding 5.
        EXPECT_EQ(loaded.value(key).typeId(), QMetaType::LongLong) << key;
    }
    EXPECT_EQ(loaded.value("stats").toList().first().typeId(), QMetaType::LongLong);
    EXPECT_EQ(MatchJournal::outcome(loaded), "Galibiyet");  // a forfeit win with fewer goals

    // A caller's entry with reals in it is stored and kept in memory with whole numbers, the arena result too.
    QVariantMap arena{{"id", match_id(2)}, {"at", 9.0},    {"source", "peer"}, {"size", 2.0}, {"team", 0.0},
                      {"red", 1.0},        {"blue", 1.0},  {"seconds", 90.0},  {"stats", QVariantList{2.0, 1.0}},
                      {"arena_result", 2.0}};
    ASSERT_TRUE(journal.record(arena));
    MatchJournal reloaded;
    ASSERT_TRUE(reloaded.load_history());
    // The first journal shows what record kept in memory, the second what came back from the file;
    // both must be normalised.
    for (const MatchJournal *source : {&journal, &reloaded}) {
        const QVariantMap kept = source->entries.first().toMap();
        for (const char *key : {"at", "size", "team", "red", "blue", "seconds", "arena_result"}) {
            EXPECT_EQ(kept.value(key).typeId(), QMetaType::LongLong) << key;
        }
        EXPECT_EQ(kept.value("stats").toList().last().typeId(), QMetaType::LongLong);
        EXPECT_EQ(MatchJournal::outcome(kept), "Galibiyet");  // the arena result, not the level score
    }
}

// whole takes a value and its upper limit, with zero as the lower one. A real passes if it has no
// fraction; booleans and texts fail although QVariant could convert them to numbers.
TEST(MatchJournalRules, WholeNumbersAndStats) {
    EXPECT_TRUE(MatchJournal::whole(3.0, 5));
    EXPECT_TRUE(MatchJournal::whole(qint64(0), 5));
    EXPECT_FALSE(MatchJournal::whole(3.5, 5));
    EXPECT_FALSE(MatchJournal::whole(true, 5));
    EXPECT_FALSE(MatchJournal::whole("3", 5));
    EXPECT_FALSE(MatchJournal::whole(-1, 5));
    EXPECT_FALSE(MatchJournal::whole(6, 5));
    EXPECT_FALSE(MatchJournal::whole(std::numeric_limits<double>::infinity(), 5));
    EXPECT_FALSE(MatchJournal::whole(QVariant(), 5));
    EXPECT_TRUE(MatchJournal::valid_stats(QVariantList{0, 99}));
    EXPECT_FALSE(MatchJournal::valid_stats(QVariantList{0, 100}));
    EXPECT_FALSE(MatchJournal::valid_stats(QVariantList{1}));
}

TEST(MatchJournalRules, EntryValidation) {
    QVariantMap arena = entry(1, "peer", 2);
    arena.insert("stats", QVariantList{2, 1});
    arena.insert("arena_result", 2);
    EXPECT_TRUE(MatchJournal::valid_entry(arena));  // ten members
    // The size is compared as a number, so 2.0 still counts as the size that allows an
    // arena_result.
    QVariantMap size_as_real = entry(1, "peer", 2);
    size_as_real.insert("size", 2.0);
    size_as_real.insert("arena_result", 1);
    EXPECT_TRUE(MatchJournal::valid_entry(size_as_real));
    QVariantMap upper_id = entry(1);
    // The number has to contain letters, because upper case changes nothing in plain digits.
    upper_id.insert("id", match_id(0xabc).toUpper());
    EXPECT_TRUE(MatchJournal::valid_entry(upper_id));

    QVariantMap missing = entry(1);
    missing.remove("seconds");
    QVariantMap forfeit_size2 = entry(1, "server", 2);
    forfeit_size2.insert("forfeit_winner", 0);
    EXPECT_TRUE(MatchJournal::valid_entry(forfeit_size2));  // a forfeited team match stays in the history
    QVariantMap forfeit_offline = entry(1, "training", 1);
    forfeit_offline.insert("forfeit_winner", 0);
    QVariantMap bad_team = entry(1, "server", 1, 2);
    QVariantMap size6 = entry(1, "server", 6);
    QVariantMap late = entry(1);
    late.insert("at", 4102444801LL);
    // Size 1, team 0 and a 1-1 score are all valid, leaving the duration as the one fault.
    QVariantMap long_match = entry(1, "server", 1, 0, 1, 1, 86401);
    QVariantMap many_goals = entry(1, "server", 1, 0, 1001);
    for (const QVariantMap &bad : {missing, forfeit_offline, bad_team, size6, late, long_match, many_goals}) {
        EXPECT_FALSE(MatchJournal::valid_entry(bad)) << QJsonDocument::fromVariant(bad).toJson().toStdString();
    }
    EXPECT_FALSE(MatchJournal::valid_entry(QVariantList{}));
}

// The outcome texts are Turkish: "Galibiyet" is a win, "Beraberlik" a draw and "Mağlubiyet" a
// loss. A forfeit or an arena result decides before the score does; otherwise the score is read
// from the side of the entry's team.
TEST(MatchJournalRules, OutcomeAndStatistics) {
    QVariantMap forfeit_win = entry(1, "server", 1, 1, 3, 0);
    forfeit_win.insert("forfeit_winner", 1);
    // Team 0 leads 3-0 yet loses, because the forfeit went to team 1.
    QVariantMap forfeit_loss = entry(2, "server", 1, 0, 3, 0);
    forfeit_loss.insert("forfeit_winner", 1);
    QVariantMap arena_draw = entry(3, "server", 2, 0, 0, 5);
    arena_draw.insert("arena_result", 1);
    arena_draw.insert("stats", QVariantList{2, 3});
    const QVariantMap blue_win = entry(4, "server", 1, 1, 1, 2);
    const QVariantMap draw = entry(5, "server", 1, 0, 2, 2);
    const QVariantMap peer = entry(6, "peer");

    EXPECT_EQ(MatchJournal::outcome(forfeit_win), "Galibiyet");
    EXPECT_EQ(MatchJournal::outcome(forfeit_loss), "Mağlubiyet");
    EXPECT_EQ(MatchJournal::outcome(arena_draw), "Beraberlik");
    EXPECT_EQ(MatchJournal::outcome(blue_win), "Galibiyet");
    EXPECT_EQ(MatchJournal::outcome(draw), "Beraberlik");
    EXPECT_EQ(MatchJournal::outcome(entry(7, "server", 1, 0, 0, 1)), "Mağlubiyet");

    // Nothing here loads or records, so the path is never used.
    MatchJournal journal(QStringLiteral("/nonexistent/unused.json"));
    journal.entries = {forfeit_win, forfeit_loss, arena_draw, blue_win, draw, peer};
    const QVariantMap stats = journal.statistics("server");
    // Goals follow the player's team, also where a forfeit decided the match: the forfeit win was
    // played as blue at 3-0 and adds 0 for and 3 against. The peer match is left out, and the one
    // entry with stats supplies goals, assists and stat_matches.
    const QVariantMap expected{{"matches", 5}, {"wins", 2}, {"draws", 2}, {"losses", 1}, {"for", 0 + 3 + 0 + 2 + 2},
                               {"against", 3 + 0 + 5 + 1 + 2}, {"goals", 2}, {"assists", 3}, {"stat_matches", 1}};
    // The keys are compared first, since a missing key would read as 0 in the loop below.
    ASSERT_EQ(stats.keys(), expected.keys());
    for (const QString &key : expected.keys()) EXPECT_EQ(stats.value(key).toLongLong(), expected.value(key).toLongLong()) << key.toStdString();
    EXPECT_EQ(journal.statistics("training").value("matches").toLongLong(), 0);
}

}  // namespace
