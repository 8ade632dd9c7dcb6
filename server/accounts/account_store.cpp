/*
 * Stores accounts, their actor bindings and the rows that hang off them through one SQL
 * connection. Every statement goes through run, which keeps it prepared for the next call. Readers
 * tell failure from absence: nullopt means the statement failed, while a blank value, false or an
 * empty list means nothing was found. Apart from for_actor, which can open its own transaction,
 * the methods that write several rows rely on the caller to hold one and roll it back when they
 * report failure.
 */
#include "server/accounts/account_store.h"

#include "server/server_database.h"

#include "server/store_failure.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlRecord>

#include <openssl/rand.h>

namespace kovrat::server {
namespace {

// The order here is a contract: values_of fills the columns in it, account_of reads them by index,
// and the SET list in save follows it after id. A new column must be added in all of these, with
// one more placeholder in _insert. The separator must stay a comma and one space, since for_actor
// rewrites the list by that pattern.
const QString COLUMNS = QStringLiteral(
    "id, username, provider, email, google_subject, name_changes, revision, created_at, total_xp, earned, "
    "last_match, seen_level, reward_level, reward_disks, rename_cards, coins, hearts, wins, avatar, bio, title, "
    "frame, terms_version, terms_digest, name_key, reward_chests");

// A unique text column that may be absent: NULL (never "") so that any number of rows may lack it.
QVariant nullable(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A NOT NULL text column: an empty text is stored as "", never as NULL.
QVariant text(const QString &value) {
    // Qt binds a null QString as SQL NULL, so it is swapped for one that is empty but not null.
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

// The name key is derived here from the username instead of being kept in Account, so the two
// cannot drift apart. "Ada" is stored with the key "ada", and an account without a username gets
// NULL.
QVariantList values_of(const Account &a) {
    return {text(a.id),          text(a.username), text(a.provider),  nullable(a.email), nullable(a.google_subject),
            a.name_changes,      a.revision,       a.created_at,      a.total_xp,        a.earned,
            text(a.last_match),  a.seen_level,     a.reward_level,    a.reward_disks,    a.rename_cards,
            a.coins,             a.hearts,         a.wins,            text(a.avatar),    text(a.bio),
            text(a.title),       text(a.frame),    a.terms_version,   text(a.terms_digest),
            nullable(a.username.toLower()), a.reward_chests};
}

// Expects the columns in the order of COLUMNS, whether they are read plainly or through the join
// in for_actor. A NULL e-mail or subject comes back as an empty string.
Account account_of(const QSqlQuery &q) {
    Account a;
    a.id = q.value(0).toString();
    a.username = q.value(1).toString();
    a.provider = q.value(2).toString();
    a.email = q.value(3).toString();
    a.google_subject = q.value(4).toString();
    a.name_changes = q.value(5).toLongLong();
    a.revision = q.value(6).toLongLong();
    a.created_at = q.value(7).toLongLong();
    a.total_xp = q.value(8).toLongLong();
    a.earned = q.value(9).toLongLong();
    a.last_match = q.value(10).toString();
    a.seen_level = q.value(11).toLongLong();
    a.reward_level = q.value(12).toLongLong();
    a.reward_disks = q.value(13).toLongLong();
    a.rename_cards = q.value(14).toLongLong();
    a.coins = q.value(15).toLongLong();
    a.hearts = q.value(16).toLongLong();
    a.wins = q.value(17).toLongLong();
    a.avatar = q.value(18).toString();
    a.bio = q.value(19).toString();
    a.title = q.value(20).toString();
    a.frame = q.value(21).toString();
    a.terms_version = q.value(22).toLongLong();
    a.terms_digest = q.value(23).toString();
    // Index 24 is skipped because it holds the name key, which is worked out again from the
    // username on each write.
    a.reward_chests = q.value(25).toLongLong();
    return a;
}

}  // namespace

// Beginning can fail, so callers test begun() before they write; without an open transaction their
// statements would not be undone together.
AccountStore::Transaction::Transaction(QSqlDatabase db) : database(std::move(db)) {
    open = ServerDatabase::begin(database);
}

// Any return before commit undoes the work, which lets callers leave early on an error without
// cleaning up.
AccountStore::Transaction::~Transaction() {
    if (open) database.rollback();
}

// The flag is cleared first so that the destructor does not roll back a second time. SQLite can
// leave a transaction open when COMMIT fails, hence the rollback here. A second call returns
// false.
bool AccountStore::Transaction::commit() {
    if (!open) return false;
    open = false;
    if (database.commit()) return true;
    database.rollback();
    return false;
}

AccountStore::AccountStore(QSqlDatabase db) : database(std::move(db)) {}

// 16 random bytes give 32 hex digits. The result is empty when the random source fails, and it
// must be checked before it is used as an id.
QString AccountStore::new_code() {
    QByteArray random(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), int(random.size())) != 1) return {};
    return QString::fromLatin1(random.toHex());
}

// The returned query shares its result with the kept statement. Read all the rows needed from it
// before running the same SQL text again, because the next run finishes and rebinds that
// statement.
std::optional<QSqlQuery> AccountStore::run(const QString &sql, const QVariantList &values) const {
    // Each statement is prepared once and kept: parsing it cost as much as running it. A kept statement is
    // finished before it runs again, so it never holds a read open between requests.
    auto found = prepared.find(sql);
    if (found == prepared.end()) {
        // Forward-only means rows are visited once and in order, so the driver need not cache
        // them; callers step with next() and cannot go back.
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            // SQLite judges a statement against the schema as it prepares it: a missing table fails here.
            StoreFailure::log(sql, query.lastError());
            return std::nullopt;
        }
        found = prepared.insert(sql, query);
    }
    QSqlQuery &query = *found;
    query.finish();
    // Values are bound by position, so their order must match the question marks in the SQL.
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values.at(i));
    if (!query.exec()) {
        // The log names the statement only: a driver's message may quote the values (an e-mail address) that
        // broke a rule.
        StoreFailure::log(sql, query.lastError());
        // A statement that failed is dropped and prepared afresh next time. This comes after the
        // log line because query refers to the entry being erased.
        prepared.erase(found);
        return std::nullopt;
    }
    return query;
}

// Ends any read still open on a kept statement, such as one whose caller took only the first row.
// The statements stay prepared.
void AccountStore::release() {
    for (QSqlQuery &query : prepared) query.finish();
}

// Gives one of three results: nullopt when the query fails, an Account with an empty id when no
// row matches, or the row itself. The column name is pasted into the SQL, so it must come from
// this code and never from a request; the value is bound.
std::optional<Account> AccountStore::_one(const QString &where, const QVariant &value) {
    auto q = run(QStringLiteral("SELECT %1 FROM accounts WHERE %2 = ?").arg(COLUMNS, where), {value});
    if (!q) return std::nullopt;
    if (!q->next()) return Account{};
    return account_of(*q);
}

std::optional<Account> AccountStore::load(const QString &id) {
    return _one(QStringLiteral("id"), id);
}

std::optional<Account> AccountStore::by_email(const QString &email) {
    return _one(QStringLiteral("email"), email);
}

std::optional<Account> AccountStore::by_google(const QString &subject) {
    return _one(QStringLiteral("google_subject"), subject);
}

// An actor without a binding gives an empty string, not nullopt.
std::optional<QString> AccountStore::account_of_actor(const QString &actor) {
    auto q = run(QStringLiteral("SELECT account FROM account_actors WHERE actor = ?"), {actor});
    if (!q) return std::nullopt;
    return q->next() ? q->value(0).toString() : QString();
}

// The 26 placeholders must match the number of names in COLUMNS and of values from values_of.
bool AccountStore::_insert(const Account &account) {
    return run(QStringLiteral("INSERT INTO accounts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(COLUMNS),
               values_of(account))
        .has_value();
}

// Writes the whole row, so an Account loaded before somebody else's change would overwrite that
// change; load and save belong in one transaction. True means the statement ran, even if no row
// has this id.
bool AccountStore::save(const Account &account) {
    QVariantList values = values_of(account);
    // The id leads the list from values_of but comes last in the UPDATE, where it fills the WHERE
    // clause.
    values.removeFirst();
    values.append(account.id);
    return run(QStringLiteral("UPDATE accounts SET username = ?, provider = ?, email = ?, google_subject = ?, "
                              "name_changes = ?, revision = ?, created_at = ?, total_xp = ?, earned = ?, "
                              "last_match = ?, seen_level = ?, reward_level = ?, reward_disks = ?, rename_cards = ?, "
                              "coins = ?, hearts = ?, wins = ?, avatar = ?, bio = ?, title = ?, frame = ?, "
                              "terms_version = ?, terms_digest = ?, name_key = ?, reward_chests = ? WHERE id = ?"),
               values)
        .has_value();
}

// Finds the account bound to an actor or creates a guest for it. Pass inside as true when the
// caller already holds a transaction; the new rows then become lasting only with the caller's
// commit.
std::optional<Account> AccountStore::for_actor(const QString &actor, qint64 now, bool inside) {
    std::optional<Transaction> transaction;
    if (!inside) {
        transaction.emplace(database);
        if (!transaction->begun()) return std::nullopt;
    }
    // The account and its actor binding in one statement: this runs on every account request.
    {
        static const QString query = [] {
            QString columns = COLUMNS;
            // Puts the alias of the accounts table before each name, so "id, username" becomes
            // "a.id, a.username". The result is static, so the pattern runs once.
            columns.replace(QRegularExpression(QStringLiteral("(^|, )")), QStringLiteral("\\1a."));
            return QStringLiteral("SELECT %1 FROM account_actors b JOIN accounts a ON a.id = b.account "
                                  "WHERE b.actor = ?")
                .arg(columns);
        }();
        auto q = run(query, {actor});
        if (!q) return std::nullopt;
        // Returning here leaves the local transaction uncommitted. Its destructor rolls it back,
        // which loses nothing because only a read has run.
        if (q->next()) return account_of(*q);
    }
    Account fresh;
    fresh.id = new_code();
    fresh.created_at = now;
    if (fresh.id.isEmpty() || !_insert(fresh)) return std::nullopt;
    // The join also finds nothing when a binding points to an account that no longer exists.
    // Deleting first clears such a leftover, so the actor ends with one binding.
    if (!run(QStringLiteral("DELETE FROM account_actors WHERE actor = ?"), {actor}) ||
        !run(QStringLiteral("INSERT INTO account_actors (actor, account, bound_at) VALUES (?, ?, ?)"),
             {actor, fresh.id, now})) {
        return std::nullopt;
    }
    if (transaction && !transaction->commit()) return std::nullopt;
    return fresh;
}

// Leaves the account with this actor alone. If account A has actors x and y, binding z returns x
// and y, removes both, and takes z away from whatever account it had before. That earlier account
// keeps its own row.
std::optional<QStringList> AccountStore::bind_only(const QString &actor, const QString &account, qint64 now) {
    auto q = run(QStringLiteral("SELECT actor FROM account_actors WHERE account = ? AND actor <> ?"), {account, actor});
    if (!q) return std::nullopt;
    QStringList others;
    while (q->next()) others.append(q->value(0).toString());
    // The old actors were read above because this delete removes their rows. It matches on either
    // column, so it clears the account's bindings and the new actor's old one together.
    if (!run(QStringLiteral("DELETE FROM account_actors WHERE account = ? OR actor = ?"), {account, actor}) ||
        !run(QStringLiteral("INSERT INTO account_actors (actor, account, bound_at) VALUES (?, ?, ?)"),
             {actor, account, now})) {
        return std::nullopt;
    }
    return others;
}

// Deletes an account in dependency order: clubs it leads, rows keyed by it, then the account
// itself. False may come halfway through, so the caller must roll back.
bool AccountStore::remove(const QString &account) {
    // The clubs it leads pass to their longest-standing other member, as when a leader leaves; a club with no
    // other member goes, with its invitations, and its name is free again.
    auto led = run(QStringLiteral("SELECT id FROM clubs WHERE leader = ?"), {account});
    if (!led) return false;
    // The ids are copied out first, so the read is over before the loop changes the clubs table.
    QStringList clubs;
    while (led->next()) clubs.append(led->value(0).toString());
    for (const QString &club : std::as_const(clubs)) {
        auto next = run(QStringLiteral("SELECT account FROM club_members WHERE club = ? AND account <> ? "
                                       "ORDER BY seq LIMIT 1"),
                        {club, account});
        if (!next) return false;
        // The member with the lowest seq takes over. The departing leader's own membership row
        // stays for now and goes with the tables cleared below.
        if (next->next()) {
            const QString heir = next->value(0).toString();
            if (!run(QStringLiteral("UPDATE clubs SET leader = ? WHERE id = ?"), {heir, club})) return false;
            continue;
        }
        // Nobody else is left, so the rows that name the club go before the club's own row.
        if (!run(QStringLiteral("DELETE FROM club_invites WHERE club = ?"), {club}) ||
            !run(QStringLiteral("DELETE FROM club_members WHERE club = ?"), {club}) ||
            !run(QStringLiteral("DELETE FROM clubs WHERE id = ?"), {club})) {
            return false;
        }
    }
    // Every table keyed by the account code; the caller's transaction makes the deletion whole or nothing.
    for (const char *table : {"account_actors", "account_items", "promo_redemptions", "match_rewards",
                              "match_records", "diagnostics_reports", "ranked_standings", "club_members",
                              "club_invites", "shop_chests", "shop_bonus_cards", "shop_operations",
                              "shop_guide_rewards", "shop_mission_rewards"}) {
        // A table name cannot be a bound value, so it is pasted from the fixed list above. A new
        // table with an account column has to be added there, or its rows outlive the account.
        if (!run(QStringLiteral("DELETE FROM %1 WHERE account = ?").arg(QLatin1String(table)), {account})) return false;
    }
    return run(QStringLiteral("DELETE FROM accounts WHERE id = ?"), {account}).has_value();
}

// The key must already be lower-cased, since it is compared with the stored lower-case form.
// Leaving out one account lets a player change only the capitals: "Ada" to "ADA" still finds the
// key "ada" on the player's own row, which does not count.
std::optional<bool> AccountStore::name_taken(const QString &name_key, const QString &except_account) {
    auto q = run(QStringLiteral("SELECT id FROM accounts WHERE name_key = ? AND id <> ?"), {name_key, except_account});
    if (!q) return std::nullopt;
    return q->next();
}

std::optional<QStringList> AccountStore::items(const QString &account) {
    auto q = run(QStringLiteral("SELECT item FROM account_items WHERE account = ? ORDER BY item"), {account});
    if (!q) return std::nullopt;
    QStringList out;
    while (q->next()) out.append(q->value(0).toString());
    return out;
}

bool AccountStore::add_item(const QString &account, const QString &item, qint64 now) {
    return run(QStringLiteral("INSERT INTO account_items (account, item, acquired_at) VALUES (?, ?, ?)"),
               {account, item, now})
        .has_value();
}

std::optional<AccountStore::Promo> AccountStore::promo(const QString &code) {
    auto q = run(QStringLiteral("SELECT coins, hearts FROM promo_codes WHERE code = ?"), {code});
    if (!q) return std::nullopt;
    // An unknown code is marked by -1 in both amounts, which keeps it apart from a real code that
    // grants 0 of something.
    if (!q->next()) return Promo{-1, -1};
    return Promo{q->value(0).toLongLong(), q->value(1).toLongLong()};
}

bool AccountStore::add_promo(const QString &code, const Promo &promo) {
    return run(QStringLiteral("INSERT INTO promo_codes (code, coins, hearts) VALUES (?, ?, ?)"),
               {code, promo.coins, promo.hearts})
        .has_value();
}

// Returns the request id stored with the redemption, or an empty string if this account has not
// used the code.
std::optional<QString> AccountStore::redemption(const QString &account, const QString &code) {
    auto q = run(QStringLiteral("SELECT request_id FROM promo_redemptions WHERE account = ? AND code = ?"),
                 {account, code});
    if (!q) return std::nullopt;
    return q->next() ? q->value(0).toString() : QString();
}

bool AccountStore::add_redemption(const QString &account, const QString &code, const QString &request_id,
                                  qint64 now) {
    return run(QStringLiteral("INSERT INTO promo_redemptions (account, code, request_id, redeemed_at) "
                              "VALUES (?, ?, ?, ?)"),
               {account, code, request_id, now})
        .has_value();
}

std::optional<QVariantList> AccountStore::rewards(const QString &account) {
    auto q = run(QStringLiteral("SELECT match_id, coins FROM match_rewards WHERE account = ? ORDER BY serial DESC "
                                "LIMIT 20"),
                 {account});
    if (!q) return std::nullopt;
    QVariantList out;
    while (q->next()) out.append(QVariantMap{{"match", q->value(0).toString()}, {"coins", q->value(1).toLongLong()}});
    return out;
}

// Returns up to 20 entries, newest first. Each is parsed back from its JSON text; a text that does
// not parse yields an invalid QVariant in the list and does not fail the call.
std::optional<QVariantList> AccountStore::records(const QString &account) {
    auto q = run(QStringLiteral("SELECT entry FROM match_records WHERE account = ? ORDER BY serial DESC LIMIT 20"),
                 {account});
    if (!q) return std::nullopt;
    QVariantList out;
    while (q->next()) out.append(QJsonDocument::fromJson(q->value(0).toString().toUtf8()).toVariant());
    return out;
}

// Adds a match and its reward under one serial, then trims both tables by it. The writes stop at
// the first failure, so a false result needs the caller's rollback to remove the earlier ones.
bool AccountStore::add_match(const QString &account, const QString &match_id, qint64 coins,
                             const QVariantMap &entry) {
    auto q = run(QStringLiteral("SELECT MAX(serial) FROM match_records WHERE account = ?"), {account});
    if (!q) return false;
    // MAX over no rows gives NULL, which reads as 0, so an account's first match gets serial 1.
    // Serials count per account and come from the records table alone.
    const qint64 serial = (q->next() ? q->value(0).toLongLong() : 0) + 1;
    const QString text = QString::fromUtf8(QJsonDocument::fromVariant(entry).toJson(QJsonDocument::Compact));
    return run(QStringLiteral("INSERT INTO match_records (account, match_id, serial, entry) VALUES (?, ?, ?, ?)"),
               {account, match_id, serial, text}) &&
           run(QStringLiteral("INSERT INTO match_rewards (account, match_id, coins, serial) VALUES (?, ?, ?, ?)"),
               {account, match_id, coins, serial}) &&
           run(QStringLiteral("DELETE FROM match_records WHERE account = ? AND serial <= ?"),
               {account, serial - KEPT_MATCHES}) &&
           run(QStringLiteral("DELETE FROM match_rewards WHERE account = ? AND serial <= ?"),
               {account, serial - KEPT_MATCHES});
}

std::optional<AccountStore::Terms> AccountStore::latest_terms() {
    auto q = run(QStringLiteral("SELECT version, body, digest FROM terms_documents ORDER BY version DESC LIMIT 1"));
    if (!q) return std::nullopt;
    // A blank Terms means that nothing has been published yet.
    if (!q->next()) return Terms{};
    return Terms{q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toString()};
}

// The new version is one above the highest stored, so version 3 is followed by 4, and earlier
// documents stay. The digest is the SHA-256 of the UTF-8 body in 64 hex digits, so any change to
// the text, even in spacing, changes it.
bool AccountStore::publish_terms(const QString &body, qint64 now) {
    const auto latest = latest_terms();
    if (!latest) return false;
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex());
    return run(QStringLiteral("INSERT INTO terms_documents (version, body, digest, published_at) VALUES (?, ?, ?, ?)"),
               {latest->version + 1, body, digest, now})
        .has_value();
}

std::optional<bool> AccountStore::has_report(const QString &id) {
    auto q = run(QStringLiteral("SELECT id FROM diagnostics_reports WHERE id = ?"), {id});
    if (!q) return std::nullopt;
    return q->next();
}

std::optional<qint64> AccountStore::reports_since(const QString &account, qint64 since) {
    auto q = run(QStringLiteral("SELECT COUNT(*) FROM diagnostics_reports WHERE account = ? AND received_at >= ?"),
                 {account, since});
    // COUNT gives a row even when nothing matches, so a missing row is treated as a failure and
    // not as zero. The start time itself is included.
    if (!q || !q->next()) return std::nullopt;
    return q->value(0).toLongLong();
}

// The body is stored as text, so it should be valid UTF-8; Qt replaces bytes that are not.
bool AccountStore::add_report(const QString &id, const QString &account, qint64 now, const QByteArray &body) {
    return run(QStringLiteral("INSERT INTO diagnostics_reports (id, account, received_at, body) VALUES (?, ?, ?, ?)"),
               {id, account, now, QString::fromUtf8(body)})
        .has_value();
}

}  // namespace kovrat::server
