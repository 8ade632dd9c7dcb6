#include "server/server_database.h"

#include "server/store_failure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <atomic>

namespace kovrat::server {
namespace {

struct Migration {
    qint64 version;
    QStringList statements;
};

// Append only: a migration that has shipped is never edited; a change of schema is a new number.
const QList<Migration> &migrations() {
    static const QList<Migration> list{
        {1,
         {QStringLiteral("CREATE TABLE signed_documents ("
                         "kind VARCHAR(16) NOT NULL, revision BIGINT NOT NULL, payload TEXT NOT NULL, "
                         "published_at BIGINT NOT NULL, PRIMARY KEY (kind, revision))"),
          QStringLiteral("CREATE TABLE releases ("
                         "version_code BIGINT NOT NULL PRIMARY KEY, version VARCHAR(16) NOT NULL, "
                         "build VARCHAR(64) NOT NULL, minimum_version_code BIGINT NOT NULL, "
                         "game_protocol BIGINT NOT NULL, published_at BIGINT NOT NULL)")}},
        {2,
         {QStringLiteral("CREATE TABLE social_names (account VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "name VARCHAR(64) NOT NULL, updated_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE social_friends (account VARCHAR(32) NOT NULL, friend VARCHAR(32) NOT NULL, "
                         "since BIGINT NOT NULL, PRIMARY KEY (account, friend))"),
          QStringLiteral("CREATE TABLE social_requests (sender VARCHAR(32) NOT NULL, target VARCHAR(32) NOT NULL, "
                         "created BIGINT NOT NULL, PRIMARY KEY (sender, target))"),
          QStringLiteral("CREATE TABLE social_blocks (account VARCHAR(32) NOT NULL, blocked VARCHAR(32) NOT NULL, "
                         "created BIGINT NOT NULL, PRIMARY KEY (account, blocked))"),
          QStringLiteral("CREATE TABLE social_reports (reporter VARCHAR(32) NOT NULL, target VARCHAR(32) NOT NULL, "
                         "reason VARCHAR(16) NOT NULL, created BIGINT NOT NULL)")}},
        // Notifications (an invitation's token stays in the server's memory, never in this file), the
        // co-players of each account's latest matches and the disc skin each account last played with.
        {3,
         {QStringLiteral("CREATE TABLE social_notifications (id VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "account VARCHAR(32) NOT NULL, serial BIGINT NOT NULL, sender VARCHAR(32) NOT NULL, "
                         "kind VARCHAR(16) NOT NULL, was_read BIGINT NOT NULL, active BIGINT NOT NULL, "
                         "created BIGINT NOT NULL, expires BIGINT NOT NULL, room VARCHAR(24) NOT NULL)"),
          QStringLiteral("CREATE INDEX social_notifications_by_account ON social_notifications (account, serial)"),
          QStringLiteral("CREATE TABLE social_recent (account VARCHAR(32) NOT NULL, other VARCHAR(32) NOT NULL, "
                         "serial BIGINT NOT NULL, name VARCHAR(64) NOT NULL, skin VARCHAR(64) NOT NULL, "
                         "played_at BIGINT NOT NULL, PRIMARY KEY (account, other))"),
          QStringLiteral("CREATE TABLE social_skins (account VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "skin VARCHAR(64) NOT NULL, updated_at BIGINT NOT NULL)")}},
        // Accounts: each actor (device key) is bound to one account; the account holds its name, its links, its
        // experience, its wallet, its card and its terms acceptance. Match records keep the entry as JSON text.
        {4,
         {QStringLiteral("CREATE TABLE accounts (id VARCHAR(32) NOT NULL PRIMARY KEY, username VARCHAR(20) NOT NULL, "
                         "name_key VARCHAR(20) UNIQUE, provider VARCHAR(16) NOT NULL, email VARCHAR(254) UNIQUE, "
                         "google_subject VARCHAR(255) UNIQUE, name_changes BIGINT NOT NULL, revision BIGINT NOT NULL, "
                         "created_at BIGINT NOT NULL, total_xp BIGINT NOT NULL, earned BIGINT NOT NULL, "
                         "last_match VARCHAR(32) NOT NULL, seen_level BIGINT NOT NULL, reward_level BIGINT NOT NULL, "
                         "reward_disks BIGINT NOT NULL, rename_cards BIGINT NOT NULL, coins BIGINT NOT NULL, "
                         "hearts BIGINT NOT NULL, wins BIGINT NOT NULL, avatar VARCHAR(32) NOT NULL, "
                         "bio VARCHAR(480) NOT NULL, title VARCHAR(32) NOT NULL, frame VARCHAR(16) NOT NULL, "
                         "terms_version BIGINT NOT NULL, terms_digest VARCHAR(64) NOT NULL)"),
          QStringLiteral("CREATE TABLE account_actors (actor VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "account VARCHAR(32) NOT NULL, bound_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE INDEX account_actors_by_account ON account_actors (account)"),
          QStringLiteral("CREATE TABLE account_items (account VARCHAR(32) NOT NULL, item VARCHAR(96) NOT NULL, "
                         "acquired_at BIGINT NOT NULL, PRIMARY KEY (account, item))"),
          QStringLiteral("CREATE TABLE promo_codes (code VARCHAR(32) NOT NULL PRIMARY KEY, coins BIGINT NOT NULL, "
                         "hearts BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE promo_redemptions (account VARCHAR(32) NOT NULL, code VARCHAR(32) NOT NULL, "
                         "request_id VARCHAR(32) NOT NULL, redeemed_at BIGINT NOT NULL, PRIMARY KEY (account, code))"),
          QStringLiteral("CREATE TABLE match_rewards (account VARCHAR(32) NOT NULL, match_id VARCHAR(32) NOT NULL, "
                         "coins BIGINT NOT NULL, serial BIGINT NOT NULL, PRIMARY KEY (account, match_id))"),
          QStringLiteral("CREATE TABLE match_records (account VARCHAR(32) NOT NULL, match_id VARCHAR(32) NOT NULL, "
                         "serial BIGINT NOT NULL, entry TEXT NOT NULL, PRIMARY KEY (account, match_id))"),
          QStringLiteral("CREATE TABLE terms_documents (version BIGINT NOT NULL PRIMARY KEY, body TEXT NOT NULL, "
                         "digest VARCHAR(64) NOT NULL, published_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE diagnostics_reports (id VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "account VARCHAR(32) NOT NULL, received_at BIGINT NOT NULL, body TEXT NOT NULL)"),
          QStringLiteral("CREATE INDEX diagnostics_reports_by_account ON diagnostics_reports (account, received_at)")}},
        // The actors the socket has admitted (the people social requests may name), and the one-use set-up codes
        // and admission tickets, kept here rather than in one process's memory so that a restart, or another
        // process behind the same address, honours them. Codes and tickets are stored as SHA-256 hex only.
        {5,
         {QStringLiteral("CREATE TABLE seen_actors (actor VARCHAR(32) NOT NULL PRIMARY KEY, first_seen BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE setup_codes (code_hash VARCHAR(64) NOT NULL PRIMARY KEY, "
                         "created_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE admission_tickets (ticket_hash VARCHAR(64) NOT NULL PRIMARY KEY, "
                         "actor VARCHAR(32) NOT NULL, expires_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE INDEX admission_tickets_by_expiry ON admission_tickets (expires_at)")}},
        // Ranked standings, one row per account and season (the season's marks, games and wins), the ranked
        // matches already counted (a match moves its players' standings once), and the cups' registrations.
        {6,
         {QStringLiteral("CREATE TABLE ranked_standings (account VARCHAR(32) NOT NULL, season VARCHAR(7) NOT NULL, "
                         "marks BIGINT NOT NULL, games BIGINT NOT NULL, wins BIGINT NOT NULL, "
                         "updated_at BIGINT NOT NULL, PRIMARY KEY (account, season))"),
          QStringLiteral("CREATE TABLE ranked_results (room VARCHAR(24) NOT NULL PRIMARY KEY, "
                         "season VARCHAR(7) NOT NULL, recorded_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE cup_entries (event VARCHAR(32) NOT NULL, entry VARCHAR(32) NOT NULL, "
                         "leader VARCHAR(32) NOT NULL, name VARCHAR(64) NOT NULL, members TEXT NOT NULL, "
                         "registered_at BIGINT NOT NULL, PRIMARY KEY (event, entry))"),
          QStringLiteral("CREATE INDEX cup_entries_by_leader ON cup_entries (event, leader)")}},
        // Clubs: each account is a member of one club at most; invitations wait for their target's answer.
        {7,
         {QStringLiteral("CREATE TABLE clubs (id VARCHAR(32) NOT NULL PRIMARY KEY, name VARCHAR(22) NOT NULL, "
                         "name_key VARCHAR(22) NOT NULL UNIQUE, color VARCHAR(16) NOT NULL, crest VARCHAR(16) NOT NULL, "
                         "leader VARCHAR(32) NOT NULL, created_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE club_members (account VARCHAR(32) NOT NULL PRIMARY KEY, club VARCHAR(32) NOT NULL, "
                         "joined_at BIGINT NOT NULL, seq BIGINT NOT NULL)"),
          QStringLiteral("CREATE INDEX club_members_by_club ON club_members (club, seq)"),
          QStringLiteral("CREATE TABLE club_invites (club VARCHAR(32) NOT NULL, account VARCHAR(32) NOT NULL, "
                         "expires_at BIGINT NOT NULL, PRIMARY KEY (club, account))"),
          QStringLiteral("CREATE INDEX club_invites_by_account ON club_invites (account)")}},
        // The shop's activity: owned chests per kind, bonus cards, the operations done (by request id, with
        // the prize each drew), the guide chest granted and the mission milestones rewarded per period.
        {8,
         {QStringLiteral("CREATE TABLE shop_chests (account VARCHAR(32) NOT NULL, kind VARCHAR(32) NOT NULL, "
                         "count BIGINT NOT NULL, PRIMARY KEY (account, kind))"),
          QStringLiteral("CREATE TABLE shop_bonus_cards (id VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "account VARCHAR(32) NOT NULL, kind VARCHAR(32) NOT NULL, active BIGINT NOT NULL, "
                         "remaining BIGINT NOT NULL, created_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE INDEX shop_bonus_cards_by_account ON shop_bonus_cards (account)"),
          QStringLiteral("CREATE TABLE shop_operations (account VARCHAR(32) NOT NULL, request_id VARCHAR(32) NOT NULL, "
                         "won VARCHAR(128) NOT NULL, done_at BIGINT NOT NULL, PRIMARY KEY (account, request_id))"),
          QStringLiteral("CREATE TABLE shop_guide_rewards (account VARCHAR(32) NOT NULL PRIMARY KEY, "
                         "granted_at BIGINT NOT NULL)"),
          QStringLiteral("CREATE TABLE shop_mission_rewards (account VARCHAR(32) NOT NULL, period VARCHAR(16) NOT NULL, "
                         "milestone BIGINT NOT NULL, granted_at BIGINT NOT NULL, PRIMARY KEY (account, period, milestone))")}},
        // The cups' decided matches, so that a restart in the middle of a cup resumes its bracket.
        {9,
         {QStringLiteral("CREATE TABLE cup_results (event VARCHAR(64) NOT NULL, match_id VARCHAR(64) NOT NULL, "
                         "winner VARCHAR(64) NOT NULL, reason VARCHAR(32) NOT NULL, red BIGINT NOT NULL, "
                         "blue BIGINT NOT NULL, decided_at BIGINT NOT NULL, PRIMARY KEY (event, match_id))")}},
        // The chests a level reward granted, kept with it: a reward recorded before level-ups granted chests
        // reads 0, so that its notice names no chest the account never got.
        {10, {QStringLiteral("ALTER TABLE accounts ADD COLUMN reward_chests BIGINT NOT NULL DEFAULT 0")}},
    };
    return list;
}

QString next_connection_name() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kovrat-server-%1").arg(++counter);
}

// A driver's error as one line; never empty, since a start-up failure must say something.
QString cause_of(const QSqlError &error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown cause (driver error %1)").arg(int(error.type())) : text;
}

Outcome run(QSqlQuery &query) {
    if (query.exec()) return Done{};
    return Failure{cause_of(query.lastError())};
}

// One migration's statements and its mark in schema_migrations, inside the caller's transaction.
Outcome apply(QSqlDatabase &database, const Migration &migration) {
    for (const QString &statement : migration.statements) {
        QSqlQuery step(database);
        if (!step.exec(statement)) {
            return Failure{QStringLiteral("migration %1 failed: %2").arg(migration.version).arg(cause_of(step.lastError()))};
        }
    }
    QSqlQuery mark(database);
    mark.prepare(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)"));
    mark.addBindValue(migration.version);
    mark.addBindValue(QDateTime::currentSecsSinceEpoch());
    return run(mark);
}

// An existing SQLite file starts with this header; anything else is some other file in the database's place.
bool looks_like_sqlite(const QString &file) {
    QFile f(file);
    if (!f.exists() || f.size() == 0) return true;  // a fresh database
    if (!f.open(QIODevice::ReadOnly)) return true;   // the driver says why it cannot be opened
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

}  // namespace

ServerDatabase::ServerDatabase() : connection_name(next_connection_name()) {}

ServerDatabase::~ServerDatabase() {
    close();
}

bool ServerDatabase::is_server_url(const QString &location) {
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

Outcome ServerDatabase::open(const QString &location) {
    close();
    {
        QSqlDatabase database;
        if (is_server_url(location)) {
            const QUrl url(location);
            if (!url.isValid() || url.host().isEmpty() || url.path().size() < 2) {
                return Failure{QStringLiteral("database address is not postgresql://user@host:port/name")};
            }
            database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_name);
            database.setHostName(url.host());
            database.setPort(url.port(5432));
            database.setDatabaseName(url.path().mid(1));
            database.setUserName(url.userName());
            database.setPassword(url.password());
        } else {
            if (!looks_like_sqlite(location)) {
                return Failure{QStringLiteral("the file is not an SQLite database")};
            }
            // SQLite opens a file it cannot write read-only without a word, and every write would then fail.
            if (QFileInfo::exists(location) && !QFileInfo(location).isWritable()) {
                return Failure{QStringLiteral("the file is read-only")};
            }
            database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
            database.setDatabaseName(location);
        }
        if (!database.isValid()) {
            return Failure{QStringLiteral("database driver missing: %1").arg(database.driverName())};
        }
        if (!database.open()) {
            return Failure{cause_of(database.lastError())};
        }
    }
    Outcome migrated = _migrate();
    if (!migrated) close();
    return migrated;
}

void ServerDatabase::close() {
    if (!QSqlDatabase::contains(connection_name)) return;
    {
        QSqlDatabase database = QSqlDatabase::database(connection_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

bool ServerDatabase::begin(QSqlDatabase &database) {
    if (database.driverName() != QLatin1String("QSQLITE")) return database.transaction();
    QSqlQuery begin(database);
    return begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

QSqlDatabase ServerDatabase::connection() const {
    return QSqlDatabase::database(connection_name, false);
}

qint64 ServerDatabase::latest_schema_version() {
    return migrations().last().version;
}

qint64 ServerDatabase::schema_version() const {
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_migrations")) || !query.next()) return 0;
    return query.value(0).toLongLong();
}

Outcome ServerDatabase::_migrate() {
    QSqlDatabase database = connection();
    // Schema statements run unprepared: PostgreSQL prepares only queries, not CREATE.
    QSqlQuery create(database);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT NOT NULL PRIMARY "
                                    "KEY, applied_at BIGINT NOT NULL)"))) {
        return Failure{cause_of(create.lastError())};
    }
    const qint64 current = schema_version();
    for (const Migration &migration : migrations()) {
        if (migration.version <= current) continue;
        if (!database.transaction()) {
            return Failure{QStringLiteral("migration %1 cannot begin: %2").arg(migration.version).arg(cause_of(database.lastError()))};
        }
        Outcome applied = apply(database, migration);
        if (applied && !database.commit()) {
            applied = Failure{QStringLiteral("migration %1 cannot be committed: %2").arg(migration.version).arg(cause_of(database.lastError()))};
        }
        if (!applied) {
            database.rollback();
            return applied;
        }
    }
    return Done{};
}

std::optional<ServerDatabase::Document> ServerDatabase::latest_document(const QString &kind) const {
    QSqlQuery query(connection());
    query.prepare(QStringLiteral(
        "SELECT revision, payload FROM signed_documents WHERE kind = ? ORDER BY revision DESC LIMIT 1"));
    query.addBindValue(kind);
    if (!query.exec() || !query.next()) return std::nullopt;
    return Document{query.value(0).toLongLong(), query.value(1).toString().toUtf8()};
}

bool ServerDatabase::publish_document(const QString &kind, const Document &document) {
    QSqlQuery query(connection());
    query.prepare(QStringLiteral(
        "INSERT INTO signed_documents (kind, revision, payload, published_at) VALUES (?, ?, ?, ?)"));
    query.addBindValue(kind);
    query.addBindValue(document.revision);
    query.addBindValue(QString::fromUtf8(document.payload));
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (query.exec()) return true;
    StoreFailure::log(query.lastQuery(), query.lastError());
    return false;
}

std::optional<ServerDatabase::Release> ServerDatabase::latest_release() const {
    QSqlQuery query(connection());
    query.prepare(QStringLiteral("SELECT version, build, version_code, minimum_version_code, game_protocol "
                                 "FROM releases ORDER BY version_code DESC LIMIT 1"));
    if (!query.exec() || !query.next()) return std::nullopt;
    return Release{query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                   query.value(3).toLongLong(), query.value(4).toLongLong()};
}

bool ServerDatabase::publish_release(const Release &release) {
    QSqlQuery query(connection());
    query.prepare(QStringLiteral("INSERT INTO releases (version_code, version, build, minimum_version_code, "
                                 "game_protocol, published_at) VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(release.version_code);
    query.addBindValue(release.version);
    query.addBindValue(release.build);
    query.addBindValue(release.minimum_version_code);
    query.addBindValue(release.game_protocol);
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (query.exec()) return true;
    StoreFailure::log(query.lastQuery(), query.lastError());
    return false;
}

}  // namespace kovrat::server
