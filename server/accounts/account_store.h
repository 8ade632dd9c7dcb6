#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kovrat::server {

// One server account as stored: its code (32 hexadecimal digits of its own, not an actor id), its name and
// links, experience, wallet, card and terms acceptance.
struct Account {
    QString id;
    QString username;  // "" until one is chosen
    QString provider = QStringLiteral("eos_guest");
    QString email;           // "" when not linked by e-mail
    QString google_subject;  // "" when not linked to Google
    qint64 name_changes = 1;
    qint64 revision = 0;
    qint64 created_at = 0;
    qint64 total_xp = 0;
    qint64 earned = 0;
    QString last_match;
    qint64 seen_level = 1;
    qint64 reward_level = 1;
    qint64 reward_disks = 0;
    qint64 reward_chests = 0;  // the chests that reward granted
    qint64 rename_cards = 0;
    qint64 coins = 0;
    qint64 hearts = 0;
    qint64 wins = 0;
    QString avatar = QStringLiteral("avatar_lion");
    QString bio;
    QString title = QStringLiteral("rookie");
    QString frame = QStringLiteral("starter");
    qint64 terms_version = 0;
    QString terms_digest;

    bool linked() const { return provider != QLatin1String("eos_guest"); }
};

// The accounts' storage on the server database. Every change a request makes runs inside one Transaction, so a
// crash leaves the old state or the new one. Names are unique case-folded (name_key holds the folded form).
// The revision counts the changes a rename or a deletion confirms it has seen: the name, the links, the rename
// cards and the move to another device; experience, the wallet, the card and the terms move without it.
class AccountStore {
public:
    // One transaction on the store's connection: rolled back unless commit() succeeded.
    class Transaction {
    public:
        explicit Transaction(QSqlDatabase database);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        bool begun() const { return open; }
        bool commit();

    private:
        QSqlDatabase database;
        bool open = false;
    };

    explicit AccountStore(QSqlDatabase database);

    QSqlDatabase connection() const { return database; }

    // A fresh account code: 32 lowercase hexadecimal digits from 16 secure random bytes ("" when the source fails).
    static QString new_code();

    // The account bound to an actor; an actor seen for the first time gets a new guest account. Runs in its
    // own transaction unless the caller holds one (`inside`).
    std::optional<Account> for_actor(const QString &actor, qint64 now, bool inside = false);
    std::optional<Account> load(const QString &id);
    std::optional<Account> by_email(const QString &email);
    std::optional<Account> by_google(const QString &subject);
    std::optional<QString> account_of_actor(const QString &actor);
    bool save(const Account &account);
    // Binds `actor` to `account` alone: every other actor of that account is unbound. The unbound actors come back.
    std::optional<QStringList> bind_only(const QString &actor, const QString &account, qint64 now);
    // Removes the account and everything kept for it, actors included.
    bool remove(const QString &account);
    // Whether another account holds the folded name.
    std::optional<bool> name_taken(const QString &name_key, const QString &except_account);

    std::optional<QStringList> items(const QString &account);
    bool add_item(const QString &account, const QString &item, qint64 now);

    struct Promo {
        qint64 coins = 0;
        qint64 hearts = 0;
    };
    std::optional<Promo> promo(const QString &code);
    bool add_promo(const QString &code, const Promo &promo);
    // The request id of the account's earlier redemption of `code`, "" when none.
    std::optional<QString> redemption(const QString &account, const QString &code);
    bool add_redemption(const QString &account, const QString &code, const QString &request_id, qint64 now);

    // The account's newest 20 match rewards, newest first: {"match", "coins"}.
    std::optional<QVariantList> rewards(const QString &account);
    // The account's newest 20 match records, newest first.
    std::optional<QVariantList> records(const QString &account);
    // Adds one match's reward and record for the account, keeping the newest 20 of each.
    bool add_match(const QString &account, const QString &match_id, qint64 coins, const QVariantMap &entry);

    struct Terms {
        qint64 version = 0;
        QString body;
        QString digest;
    };
    std::optional<Terms> latest_terms();
    bool publish_terms(const QString &body, qint64 now);

    // Diagnostics: whether the report id is stored, how many reports the account sent since `since`, and storing one.
    std::optional<bool> has_report(const QString &id);
    std::optional<qint64> reports_since(const QString &account, qint64 since);
    bool add_report(const QString &id, const QString &account, qint64 now, const QByteArray &body);

    // Ends every kept statement's read, so this connection holds no lock between requests (another server may
    // share the file). The account faces call it when a request is answered.
    void release();

    // A prepared statement run with `values` bound in order; nothing when it fails.
    std::optional<QSqlQuery> run(const QString &sql, const QVariantList &values = {}) const;

    static constexpr int KEPT_MATCHES = 20;

private:
    std::optional<Account> _one(const QString &where, const QVariant &value);
    bool _insert(const Account &account);

    QSqlDatabase database;
    mutable QHash<QString, QSqlQuery> prepared;
};

}  // namespace kovrat::server
