/*
 * Walks the players of a finished match and turns the score into an outcome, a match entry,
 * experience and coins for each one's account. Within a player the order matters: the bonus cards
 * settle the coins first, then the experience decides whether a level was reached, then the
 * level's reward is added, and last the account and the entry are saved. One transaction spans the
 * whole loop, so a failure for one player also undoes those handled before. record() wraps this
 * work to free the store's statements and log a failure.
 */
#include "server/accounts/match_recorder.h"

#include "core/base/log.h"
#include "core/base/strict.h"
#include "server/accounts/account_face.h"
#include "server/accounts/bonus_cards.h"
#include "server/faces/shop_face.h"

#include <array>
#include <optional>

namespace kovrat::server {
namespace {

// Accepts a name of 1 to 32 UTF-16 units without line breaks.
bool shown_name(const QString &name) {
    return !name.isEmpty() && name.size() <= 32 && !name.contains(u'\n') && !name.contains(u'\r');
}

// [goals, assists] of a player of the room's result, each a whole number 0 to 99.
std::optional<std::array<qint64, 2>> own_stats(const QVariant &value) {
    // toList() also converts other list types, so the type is checked too; a missing or malformed
    // value gives nullopt, which the caller treats as counts unknown.
    const QVariantList pair = value.toList();
    if (value.typeId() != QMetaType::QVariantList || pair.size() != 2) return std::nullopt;
    std::array<qint64, 2> out{};
    for (int i = 0; i < 2; ++i) {
        const std::optional<qint64> count = Strict::whole(pair.at(i), 0, 99);
        if (!count) return std::nullopt;
        out[size_t(i)] = *count;
    }
    return out;
}

}  // namespace

MatchRecorder::MatchRecorder(QSqlDatabase database) : store(std::move(database)) {}

QString MatchRecorder::record(const QVariantMap &result, qint64 ended) {
    const QString recorded = _record(result, ended);
    // Runs on success and failure alike, after _record() has returned and its transaction object
    // is gone.
    store.release();
    if (recorded.isEmpty()) {
        Log::event(QStringLiteral("match_record_failed"), {{QStringLiteral("room"), result.value("room").toString()}});
    }
    return recorded;
}

QString MatchRecorder::_record(const QVariantMap &result, qint64 ended) {
    // A queue match names its result id from its start (its players' clients know it); other matches get one now.
    const QString given = result.value("result_id").toString();
    const bool named = given.size() == 32 &&
                       std::all_of(given.cbegin(), given.cend(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
    // new_code() gives "" when the random source fails, and the check below then stops before
    // anything is written.
    const QString result_id = named ? given : AccountStore::new_code();
    const QVariantMap players = result.value("players").toMap();
    if (result_id.isEmpty() || players.isEmpty()) return {};
    const qint64 size = result.value("size").toLongLong();
    const qint64 red = result.value("red").toLongLong();
    const qint64 blue = result.value("blue").toLongLong();
    const bool matchmaking = result.value("matchmaking").toBool();
    // Each early return below leaves this uncommitted, and its destructor rolls back.
    AccountStore::Transaction transaction(store.connection());
    if (!transaction.begun()) return {};
    for (auto it = players.cbegin(); it != players.cend(); ++it) {
        const QVariantMap player = it.value().toMap();
        const int team = player.value("team").toInt();
        const bool left = player.value("left").toBool();
        // Team 0 is red and any other number is read as blue.
        const qint64 own = team == 0 ? red : blue;
        const qint64 other = team == 0 ? blue : red;
        QString outcome = own > other ? QStringLiteral("win") : own < other ? QStringLiteral("loss") : QStringLiteral("draw");
        QString reason = QStringLiteral("normal");
        // Leaving overrides the score: a player who left the side that won 3 to 1 is still
        // recorded with a loss.
        if (left) {
            outcome = QStringLiteral("loss");
            reason = QStringLiteral("left_match");
        }
        // The start is counted back from the end and kept at 1 or more: ended 1000 with 300
        // seconds elapsed gives 700.
        QVariantMap entry{{"id", result_id},   {"size", size},       {"ended", ended},
                          {"team", team},      {"red", red},         {"blue", blue},
                          {"outcome", outcome}, {"reason", reason},  {"ranked", result.value("ranked").toBool()},
                          {"room", result.value("room")},
                          {"started", std::max<qint64>(1, ended - result.value("elapsed_s").toLongLong())}};
        QStringList opponents;
        for (auto o = players.cbegin(); o != players.cend(); ++o) {
            const QVariantMap rival = o.value().toMap();
            if (rival.value("team").toInt() != team) opponents.append(rival.value("name").toString());
        }
        // The names go in as a full set or not at all: with size 2, one empty rival name leaves
        // out the whole list.
        if (opponents.size() == size && std::all_of(opponents.cbegin(), opponents.cend(), shown_name)) {
            entry.insert("opponents", opponents);
        }
        const std::optional<std::array<qint64, 2>> stats = own_stats(player.value("stats"));
        if (stats) entry.insert("stats", QVariantList{(*stats)[0], (*stats)[1]});
        // A match the player took part in with a goal or an assist; without the counts, any finished match.
        const bool contributed = !stats || (*stats)[0] + (*stats)[1] > 0;
        const qint64 xp = left ? 0 : outcome == u"win" ? WIN_XP : outcome == u"draw" ? DRAW_XP : LOSS_XP;
        qint64 coins = left ? 0 : outcome == u"win" ? WIN_COINS : outcome == u"draw" ? DRAW_COINS : LOSS_COINS;
        // `true` tells the store that a transaction is already open. An actor without an account
        // gets a guest account here, so its match is kept as well.
        auto account = store.for_actor(it.key(), ended, true);
        if (!account) return {};
        if (!left && contributed) {
            // The player's active disk card covers every finished match with a goal or an assist, a victory
            // card only such a win.
            qint64 percent = 0;
            // The percents are summed before they are applied, so the cards do not compound: 50
            // and 20 on a win's 60 coins give 60 + 60 * 70 / 100 = 102. Each card found loses one
            // match, and a failed spend abandons the record for all players.
            for (const QString &family : {QStringLiteral("disk"), QStringLiteral("victory")}) {
                if (family == u"victory" && outcome != u"win") continue;
                const std::optional<BonusCards::Applied> applied = BonusCards::spend(store, account->id, family);
                if (!applied) return {};
                percent += applied->percent;
            }
            coins = BonusCards::boosted(coins, percent);
        }
        // Must be read before the experience is added, or a new level could not be noticed.
        const qint64 level_before = AccountFace::level_of(account->total_xp).level;
        account->total_xp += xp;
        account->earned = xp;
        account->last_match = result_id;
        // The balance stops at MAX_BALANCE; coins above it are dropped, while the match entry
        // still shows the full amount earned.
        account->coins = std::min(ShopFace::MAX_BALANCE, account->coins + coins);
        const qint64 level_after = AccountFace::level_of(account->total_xp).level;
        // The reward is worked out for the level reached and replaces the one noted earlier. Its
        // disks go straight into the coin balance, but not into `coins`, so the match reward
        // stored below leaves them out.
        if (level_after > level_before) {
            account->reward_level = level_after;
            account->reward_disks = AccountFace::level_disks(level_after);
            account->reward_chests = AccountFace::level_chests(level_after);
            account->coins = std::min(ShopFace::MAX_BALANCE, account->coins + account->reward_disks);
            if (!_grant_chests(account->id, account->reward_chests)) return {};
        }
        // Matches outside matchmaking still pay experience and coins, but do not raise the win
        // count.
        if (matchmaking && outcome == u"win" && !left) ++account->wins;
        if (!store.save(*account) || !store.add_match(account->id, result_id, coins, entry)) return {};
    }
    if (!transaction.commit()) return {};
    Log::event(QStringLiteral("match_recorded"), {{QStringLiteral("result"), result_id},
                                                  {QStringLiteral("players"), players.size()}});
    return result_id;
}

bool MatchRecorder::_grant_chests(const QString &account_id, qint64 count) {
    // No chests to grant counts as success and creates no row.
    if (count <= 0) return true;
    auto changed = store.run(QStringLiteral("UPDATE shop_chests SET count = count + ? WHERE account = ? AND kind = 'chest'"),
                             {count, account_id});
    if (!changed) return false;
    // One affected row means the account already had a chest row. With none affected, the INSERT
    // below creates it with `count` as its first stock.
    if (changed->numRowsAffected() == 1) return true;
    return bool(store.run(QStringLiteral("INSERT INTO shop_chests (account, kind, count) VALUES (?, 'chest', ?)"),
                          {account_id, count}));
}

}  // namespace kovrat::server
