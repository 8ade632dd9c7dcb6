#include "server/social/social_store.h"

#include "core/base/strict.h"

#include <QSqlQuery>

namespace kovrat::server {

namespace {

bool account_code(const QString &value) { return Strict::hex(value, 32, true).has_value(); }

}  // namespace

SocialStore::SocialStore(QSqlDatabase database) : db(std::move(database)) {}

bool SocialStore::_exec(const QString &sql, const QVariantList &values) const {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values) query.addBindValue(value);
    return query.exec();
}

qint64 SocialStore::_count(const QString &sql, const QVariantList &values) const {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values) query.addBindValue(value);
    if (!query.exec() || !query.next()) return 0;
    return query.value(0).toLongLong();
}

void SocialStore::remember_name(const QString &account, const QString &name, qint64 now) {
    if (!account_code(account) || name.isEmpty()) return;
    db.transaction();
    _exec(QStringLiteral("DELETE FROM social_names WHERE account = ?"), {account});
    _exec(QStringLiteral("INSERT INTO social_names (account, name, updated_at) VALUES (?, ?, ?)"), {account, name, now});
    db.commit();
}

bool SocialStore::friends(const QString &a, const QString &b) const {
    return _count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ? AND friend = ?"), {a, b}) > 0;
}

bool SocialStore::blocked_either(const QString &a, const QString &b) const {
    return _count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE (account = ? AND blocked = ?) OR "
                                 "(account = ? AND blocked = ?)"),
                  {a, b, b, a}) > 0;
}

QString SocialStore::request(const QString &sender, const QString &target, qint64 now) {
    if (!account_code(sender) || !account_code(target) || sender == target || friends(sender, target) ||
        blocked_either(sender, target)) {
        return REJECTED;
    }
    // A request to someone who already asked is their request accepted.
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ? AND target = ?"), {target, sender})) {
        return accept(sender, target, now);
    }
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ?"), {sender}) >= MAX_LIST ||
        _count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE target = ?"), {target}) >= MAX_LIST) {
        return REJECTED;
    }
    _exec(QStringLiteral("DELETE FROM social_requests WHERE sender = ? AND target = ?"), {sender, target});
    return _exec(QStringLiteral("INSERT INTO social_requests (sender, target, created) VALUES (?, ?, ?)"),
                 {sender, target, now})
               ? QString()
               : REJECTED;
}

QString SocialStore::accept(const QString &account, const QString &sender, qint64 now) {
    if (!account_code(account) || !account_code(sender) ||
        !_count(QStringLiteral("SELECT COUNT(*) FROM social_requests WHERE sender = ? AND target = ?"), {sender, account})) {
        return REJECTED;
    }
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ?"), {account}) >= MAX_LIST ||
        _count(QStringLiteral("SELECT COUNT(*) FROM social_friends WHERE account = ?"), {sender}) >= MAX_LIST) {
        return REJECTED;
    }
    db.transaction();
    const bool done =
        _exec(QStringLiteral("DELETE FROM social_requests WHERE (sender = ? AND target = ?) OR (sender = ? AND target = ?)"),
              {sender, account, account, sender}) &&
        _exec(QStringLiteral("INSERT INTO social_friends (account, friend, since) VALUES (?, ?, ?)"), {account, sender, now}) &&
        _exec(QStringLiteral("INSERT INTO social_friends (account, friend, since) VALUES (?, ?, ?)"), {sender, account, now});
    if (!done) {
        db.rollback();
        return REJECTED;
    }
    db.commit();
    return QString();
}

QString SocialStore::remove(const QString &account, const QString &other) {
    if (!account_code(account) || !account_code(other)) return REJECTED;
    db.transaction();
    _exec(QStringLiteral("DELETE FROM social_requests WHERE (sender = ? AND target = ?) OR (sender = ? AND target = ?)"),
          {account, other, other, account});
    _exec(QStringLiteral("DELETE FROM social_friends WHERE (account = ? AND friend = ?) OR (account = ? AND friend = ?)"),
          {account, other, other, account});
    db.commit();
    return QString();
}

QString SocialStore::block(const QString &account, const QString &other, qint64 now) {
    if (!account_code(account) || !account_code(other) || account == other) return REJECTED;
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other})) {
        return QString();
    }
    if (_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ?"), {account}) >= MAX_LIST) {
        return REJECTED;
    }
    remove(account, other);
    return _exec(QStringLiteral("INSERT INTO social_blocks (account, blocked, created) VALUES (?, ?, ?)"),
                 {account, other, now})
               ? QString()
               : REJECTED;
}

QString SocialStore::unblock(const QString &account, const QString &other) {
    if (!_count(QStringLiteral("SELECT COUNT(*) FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other})) {
        return REJECTED;
    }
    _exec(QStringLiteral("DELETE FROM social_blocks WHERE account = ? AND blocked = ?"), {account, other});
    return QString();
}

QString SocialStore::report(const QString &reporter, const QString &target, const QString &reason, qint64 now) {
    static const QStringList reasons{QStringLiteral("abuse"), QStringLiteral("cheating"), QStringLiteral("afk"),
                                     QStringLiteral("name")};
    if (!account_code(reporter) || !account_code(target) || reporter == target || !reasons.contains(reason)) {
        return REJECTED;
    }
    return _exec(QStringLiteral("INSERT INTO social_reports (reporter, target, reason, created) VALUES (?, ?, ?, ?)"),
                 {reporter, target, reason, now})
               ? QString()
               : REJECTED;
}

QVariantList SocialStore::_contacts(const QString &sql, const QString &account) const {
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(account);
    QVariantList rows;
    if (!query.exec()) return rows;
    while (query.next() && rows.size() < MAX_LIST) {
        const QString other = query.value(0).toString();
        const QString name = query.value(1).toString();
        rows.append(QVariantMap{{QStringLiteral("account"), other},
                                {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Oyuncu") : name.left(24)}});
    }
    return rows;
}

QVariantMap SocialStore::view(const QString &account) const {
    const QString names = QStringLiteral(" LEFT JOIN social_names n ON n.account = ");
    return {{QStringLiteral("code"), account},
            {QStringLiteral("friends"),
             _contacts(QStringLiteral("SELECT f.friend, n.name FROM social_friends f") + names +
                           QStringLiteral("f.friend WHERE f.account = ? ORDER BY f.since, f.friend"),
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
                       account)}};
}

}  // namespace kovrat::server
