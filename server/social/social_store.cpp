/*
 * Stores what accounts know of each other in SQL tables: names, friends, requests, blocks, reports
 * and notices. A change asked for by a player first checks its arguments and the stored rows, then
 * writes, and answers an empty string or REJECTED. Changes of several steps run between
 * ServerDatabase::begin and a commit, often through _finish, which undoes them if one fails. Two
 * helpers keep notifications and recent players on the same connection, so their writes join the
 * open transaction. view gathers the lists into one map.
 */
#include "server/social/social_store.h"

#include "server/server_database.h"

#include "core/base/strict.h"
#include "server/social/social_query.h"

namespace kovrat::server {

namespace {

// Account codes have one form, lower case: an upper-case copy would be a second account for the same player.
bool account_code(const QString &value) { return Strict::hex(value, 32).has_value(); }

}  // namespace

// Copies of a QSqlDatabase share one connection, so what notices and recent write inside a
// transaction opened here is committed or undone with it. A separate connection would break that.
SocialStore::SocialStore(QSqlDatabase database) : db(database), notices(database), recent(database) {}

bool SocialStore::_exec(const QString &sql, const QVariantList &values) const {
    return SocialQuery::exec(db, sql, values);
}

qint64 SocialStore::_count(const QString &sql, const QVariantList &values) const {
    return SocialQuery::number(db, sql, values);
}

// Ends the transaction that a change opened: kept when every step was done, otherwise undone whole.
bool SocialStore::_finish(bool done) {
    // A commit that fails falls through to the rollback, so true means that the changes are
    // stored.
    if (done && db.commit()) return true;
    db.rollback();
    return false;
}

void SocialStore::remember_name(const QString &account, const QString &name, qint64 now) {
    if (!account_code(account) || name.isEmpty()) return;
    ServerDatabase::begin(db);
    _exec(QStringLiteral("DELETE FROM social_names WHERE account = ?"), {account});
    _exec(QStringLiteral("INSERT INTO social_names (account, name, updated_at) VALUES (?, ?, ?)"), {account, name, now});
    db.commit();
}

// An actor is resolved to its account first, so asking by actor or by account code finds the same
// name.
QString SocialStore::name_of(const QString &account) const {
    const QList<QVariantList> rows =
        SocialQuery::rows(db, QStringLiteral("SELECT name FROM social_names WHERE account = ?"), {account_of(account)}, 1);
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// Admitting the same actor again succeeds without a change: the conflict clause keeps the row and
// its first_seen.
bool SocialStore::remember_actor(const QString &actor, qint64 now) {
    if (!account_code(actor)) return false;
    return _exec(QStringLiteral("INSERT INTO seen_actors (actor, first_seen) VALUES (?, ?) ON CONFLICT (actor) DO NOTHING"),
                 {actor, now});
}

// Adds up the matches in three places: admitted actors, either side of the actor bindings, and the
// accounts. One match is enough; an actor admitted and bound once gives 1 + 1 + 0 = 2. A malformed
// code is turned away before the query.
bool SocialStore::known(const QString &account) const {
    return account_code(account) &&
           _count(QStringLiteral("SELECT (SELECT COUNT(*) FROM seen_actors WHERE actor = ?) + "
                                 "(SELECT COUNT(*) FROM account_actors WHERE actor = ? OR account = ?) + "
                                 "(SELECT COUNT(*) FROM accounts WHERE id = ?)"),
                  {account, account, account, account}) > 0;
}

QString SocialStore::account_of(const QString &id) const {
    const QList<QVariantList> rows =
        SocialQuery::rows(db, QStringLiteral("SELECT account FROM account_actors WHERE actor = ?"), {id}, 1);
    return rows.isEmpty() ? id : rows.first().value(0).toString();
}

// The answer holds at least one id, so a caller needs no case for unbound accounts. At most
// MAX_LIST actors are read.
QStringList SocialStore::actors_of(const QString &account) const {
    QStringList actors;
    for (const QVariantList &row : SocialQuery::rows(db, QStringLiteral("SELECT actor FROM account_actors WHERE account = ? "
                                                                        "ORDER BY actor"),
                                                     {account}, MAX_LIST)) {
        actors.append(row.value(0).toString());
    }
    if (actors.isEmpty()) actors.append(account);
    return actors;
}

// Both take actors or account codes: a room or a party knows its members by actor.
bool SocialStore::friends(const QString &a, const QString &b) const {
    // One direction is enough to ask for: accept writes a row for each side in one transaction,
    // and remove deletes both.
    return _count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ? AND friend = ?"),
                  {account_of(a), account_of(b)}) > 0;
}

bool SocialStore::blocked_either(const QString &a, const QString &b) const {
    const QString first = account_of(a);
    const QString second = account_of(b);
    return _count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE (account = ? AND blocked = ?) OR "
                                 "(account = ? AND blocked = ?)"),
                  {first, second, second, first}) > 0;
}

std::optional<bool> SocialStore::read_blocked_either(const QString &a, const QString &b) const {
    // The lookup of account_of, except that a failed read (nullopt) stays apart from an empty
    // result, which means an unbound id that stands for itself.
    const auto account_of_either = [this](const QString &id) -> std::optional<QString> {
        const std::optional<QList<QVariantList>> rows =
            SocialQuery::try_rows(db, QStringLiteral("SELECT account FROM account_actors WHERE actor = ?"), {id}, 1);
        if (!rows) return std::nullopt;
        return rows->isEmpty() ? id : rows->first().value(0).toString();
    };
    const std::optional<QString> first = account_of_either(a);
    // A failed first lookup skips the second and leaves it empty, so the one check below covers
    // both before they are dereferenced.
    const std::optional<QString> second = first ? account_of_either(b) : std::nullopt;
    if (!second) return std::nullopt;
    const std::optional<QList<QVariantList>> count = SocialQuery::try_rows(
        db, QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE (account = ? AND blocked = ?) OR (account = ? AND blocked = ?)"),
        {*first, *second, *second, *first}, 1);
    if (!count || count->isEmpty()) return std::nullopt;
    return count->first().value(0).toLongLong() > 0;
}

// The id is used as given, without account_of, so the caller passes the account under which the
// blocks were stored. The read limit equals the cap that block checks before it inserts.
QSet<QString> SocialStore::blocked_by(const QString &account) const {
    QSet<QString> blocked;
    for (const QVariantList &row : SocialQuery::rows(db, QStringLiteral("SELECT blocked FROM social_blocks WHERE account = ?"),
                                                     {account}, MAX_LIST)) {
        blocked.insert(row.value(0).toString());
    }
    return blocked;
}

std::optional<QSet<QString>> SocialStore::read_blocked_by(const QString &account) const {
    const std::optional<QList<QVariantList>> rows = SocialQuery::try_rows(
        db, QStringLiteral("SELECT blocked FROM social_blocks WHERE account = ?"), {account}, MAX_LIST);
    if (!rows) return std::nullopt;
    QSet<QString> blocked;
    for (const QVariantList &row : *rows) blocked.insert(row.value(0).toString());
    return blocked;
}

QString SocialStore::request(const QString &sender, const QString &target, qint64 now) {
    // A block in either direction stops the request. friends and blocked_either resolve actors to
    // accounts themselves, while the request rows below use sender and target as given.
    if (!account_code(sender) || !known(target) || sender == target || friends(sender, target) ||
        blocked_either(sender, target)) {
        return REJECTED;
    }
    // A request to someone who already asked is their request accepted.
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ? AND target = ?"), {target, sender})) {
        // The roles swap, since sender is now the one who accepts. If B asked A and A then calls
        // request(A, B), the stored row is (B, A) and this becomes accept(A, B).
        return accept(sender, target, now);
    }
    // Both ends are capped: with 63 rows one more is taken, with 64 the request is refused.
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ?"), {sender}) >= MAX_LIST ||
        _count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE target = ?"), {target}) >= MAX_LIST) {
        return REJECTED;
    }
    // The steps stop at the first that fails, and _finish then brings back the old request. An
    // empty answer from add counts as a failure, so no request is stored without its notice.
    ServerDatabase::begin(db);
    // Asking again refreshes the request; its target is notified once while it stays unanswered.
    const bool done =
        _exec(QStringLiteral("DELETE FROM social_requests WHERE sender = ? AND target = ?"), {sender, target}) &&
        _exec(QStringLiteral("INSERT INTO social_requests (sender, target, created) VALUES (?, ?, ?)"),
              {sender, target, now}) &&
        (notices.open_request(target, sender) ||
         !notices.add(target, sender, SocialNotifications::REQUEST, now, now + SocialNotifications::NOTICE_SECONDS)
              .isEmpty());
    return _finish(done) ? QString() : REJECTED;
}

QString SocialStore::accept(const QString &account, const QString &sender, qint64 now) {
    if (!account_code(account) || !account_code(sender) ||
        !_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ? AND target = ?"), {sender, account})) {
        return REJECTED;
    }
    // A friendship adds a row to both lists, so both need room. One full list refuses the
    // acceptance and leaves the request pending.
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ?"), {account}) >= MAX_LIST ||
        _count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ?"), {sender}) >= MAX_LIST) {
        return REJECTED;
    }
    // Requests in both directions go, with their notices. The two mirrored friend rows must be
    // written together, because friends looks at only one of them.
    ServerDatabase::begin(db);
    const bool done =
        _exec(QStringLiteral("DELETE FROM social_requests WHERE (sender = ? AND target = ?) OR (sender = ? AND target = ?)"),
              {sender, account, account, sender}) &&
        _exec(QStringLiteral("INSERT INTO social_friends (account, friend, since) VALUES (?, ?, ?)"), {account, sender, now}) &&
        _exec(QStringLiteral("INSERT INTO social_friends (account, friend, since) VALUES (?, ?, ?)"), {sender, account, now}) &&
        notices.settle_requests(account, sender) && notices.settle_requests(sender, account) &&
        !notices.add(sender, account, SocialNotifications::ACCEPTED, now, now + SocialNotifications::NOTICE_SECONDS)
             .isEmpty();
    return _finish(done) ? QString() : REJECTED;
}

// Serves to end a friendship, refuse a request or withdraw one: it deletes what links the two in
// both directions. Two accounts with no link still get the empty answer.
QString SocialStore::remove(const QString &account, const QString &other) {
    if (!account_code(account) || !account_code(other)) return REJECTED;
    ServerDatabase::begin(db);
    _exec(QStringLiteral("DELETE FROM social_requests WHERE (sender = ? AND target = ?) OR (sender = ? AND target = ?)"),
          {account, other, other, account});
    _exec(QStringLiteral("DELETE FROM social_friends WHERE (account = ? AND friend = ?) OR (account = ? AND friend = ?)"),
          {account, other, other, account});
    notices.settle_requests(account, other);
    notices.settle_requests(other, account);
    db.commit();
    return QString();
}

QString SocialStore::block(const QString &account, const QString &other, qint64 now) {
    if (!account_code(account) || !known(other) || account == other) return REJECTED;
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other})) {
        return QString();
    }
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ?"), {account}) >= MAX_LIST) {
        return REJECTED;
    }
    // A block ends any friendship or request between the two. remove opens and commits a
    // transaction of its own, so none may be open on this connection here.
    remove(account, other);
    return _exec(QStringLiteral("INSERT INTO social_blocks (account, blocked, created) VALUES (?, ?, ?)"),
                 {account, other, now})
               ? QString()
               : REJECTED;
}

QString SocialStore::unblock(const QString &account, const QString &other) {
    // The lookup stands in for a check of the codes: a pair without a block finds no row and is
    // refused.
    if (!_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other})) {
        return REJECTED;
    }
    _exec(QStringLiteral("DELETE FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other});
    return QString();
}

QString SocialStore::report(const QString &reporter, const QString &target, const QString &reason, qint64 now) {
    static const QStringList reasons{QStringLiteral("abuse"), QStringLiteral("cheating"), QStringLiteral("afk"),
                                     QStringLiteral("name")};
    if (!account_code(reporter) || !known(target) || reporter == target || !reasons.contains(reason)) {
        return REJECTED;
    }
    // One row per target and reason, the latest: reporting the same again does not grow the table.
    const bool again = _count(QStringLiteral("SELECT COUNT(*) FROM social_reports WHERE reporter = ? AND target = ? "
                                             "AND reason = ?"),
                              {reporter, target, reason}) > 0;
    // A repeated report replaces its row and so passes even at the cap. With 64 rows stored,
    // repeating one of them works, while a new target or reason is refused.
    if (!again && _count(QStringLiteral("SELECT COUNT(*) FROM social_reports WHERE reporter = ?"), {reporter}) >= MAX_LIST) {
        return REJECTED;
    }
    ServerDatabase::begin(db);
    const bool done =
        _exec(QStringLiteral("DELETE FROM social_reports WHERE reporter = ? AND target = ? AND reason = ?"),
              {reporter, target, reason}) &&
        _exec(QStringLiteral("INSERT INTO social_reports (reporter, target, reason, created) VALUES (?, ?, ?, ?)"),
              {reporter, target, reason, now});
    return _finish(done) ? QString() : REJECTED;
}

QString SocialStore::mark_read(const QString &account) {
    return account_code(account) && notices.mark_read(account) ? QString() : REJECTED;
}

QString SocialStore::dismiss(const QString &account, const QString &notification) {
    return account_code(account) && notices.dismiss(account, notification) ? QString() : REJECTED;
}

QString SocialStore::invite_notice(const QString &account, const QString &sender, const QString &room,
                                   const QString &token, qint64 now, qint64 expires) {
    // The receiver must be known, while for sender only the form of the code is checked. The
    // caller sets the expiry, unlike the fixed NOTICE_SECONDS of requests.
    if (!known(account) || !account_code(sender)) return REJECTED;
    return notices.add(account, sender, SocialNotifications::INVITE, now, expires, room, token).isEmpty() ? REJECTED
                                                                                                          : QString();
}

void SocialStore::record_match(const QList<RecentPlayers::Player> &players, qint64 now) {
    QList<RecentPlayers::Player> accounts;
    for (const RecentPlayers::Player &player : players) {
        // Players whose id is not an account code are left out, and a match with none left opens
        // no transaction.
        if (account_code(player.account)) accounts.append(player);
    }
    if (accounts.isEmpty()) return;
    ServerDatabase::begin(db);
    _finish(recent.record(accounts, now));
}

// The query must have one placeholder, for the account, and its columns in this order: id, name
// and, where wanted, skin.
QVariantList SocialStore::_contacts(const QString &sql, const QString &account) const {
    QVariantList rows;
    for (const QVariantList &row : SocialQuery::rows(db, sql, {account}, MAX_LIST)) {
        // The outer join gives NULL where no name is stored, which reads as an empty string and
        // takes the fallback. A name of 30 characters is cut to its first 24.
        const QString name = row.value(1).toString();
        QVariantMap contact{{QStringLiteral("account"), row.value(0).toString()},
                            {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Oyuncu") : name.left(24)}};
        // The number of columns decides: the friends query selects three and gets a skin, the
        // other lists select two and have no such key.
        if (row.size() > 2) {
            const QString skin = row.value(2).toString();
            contact.insert(QStringLiteral("skin"), skin.isEmpty() ? QStringLiteral("plain") : skin);
        }
        rows.append(contact);
    }
    return rows;
}

QVariantMap SocialStore::view(const QString &account, qint64 now) const {
    // The join ends in an open comparison that each query completes with its own contact column,
    // such as f.friend. It is an outer join so that a contact without a stored name is still
    // listed. The id as second sort key fixes the order of rows with equal times.
    const QString names = QStringLiteral(" LEFT JOIN social_names n ON n.account = ");
    return {{QStringLiteral("code"), account},
            {QStringLiteral("friends"),
             _contacts(QStringLiteral("SELECT f.friend, n.name, k.skin FROM social_friends f") + names +
                           QStringLiteral("f.friend LEFT JOIN social_skins k ON k.account = f.friend "
                                          "WHERE f.account = ? ORDER BY f.since, f.friend"),
                       account)},
            {QStringLiteral("requests"),
             _contacts(QStringLiteral("SELECT r.sender, n.name FROM social_requests r") + names +
                           QStringLiteral("r.sender WHERE r.target = ? ORDER BY r.created, r.sender"),
                       account)},
            {QStringLiteral("sent"),
             _contacts(QStringLiteral("SELECT r.target, n.name FROM social_requests r") + names +
                           QStringLiteral("r.target WHERE r.sender = ? ORDER BY r.created, r.target"),
                       account)},
            {QStringLiteral("blocked"),
             _contacts(QStringLiteral("SELECT b.blocked, n.name FROM social_blocks b") + names +
                           QStringLiteral("b.blocked WHERE b.account = ? ORDER BY b.created, b.blocked"),
                       account)},
            {QStringLiteral("recent"), recent.rows(account)},
            {QStringLiteral("notifications"), notices.rows(account, now)},
            {QStringLiteral("party_invites"), QVariantList{}}};
}

}  // namespace kovrat::server
