#include "server/server_database.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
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
    };
    return list;
}

QString next_connection_name() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kovrat-server-%1").arg(++counter);
}

bool run(QSqlQuery &query, QString *error) {
    if (query.exec()) return true;
    if (error) *error = query.lastError().text();
    return false;
}

}  // namespace

ServerDatabase::ServerDatabase() : connection_name(next_connection_name()) {}

ServerDatabase::~ServerDatabase() {
    close();
}

bool ServerDatabase::open(const QString &file, QString *error) {
    close();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
        database.setDatabaseName(file);
        if (!database.open()) {
            if (error) *error = database.lastError().text();
            return false;
        }
    }
    if (_migrate(error)) return true;
    close();
    return false;
}

void ServerDatabase::close() {
    if (!QSqlDatabase::contains(connection_name)) return;
    {
        QSqlDatabase database = QSqlDatabase::database(connection_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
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

bool ServerDatabase::_migrate(QString *error) {
    QSqlDatabase database = connection();
    QSqlQuery create(database);
    create.prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT NOT NULL PRIMARY KEY, applied_at BIGINT NOT NULL)"));
    if (!run(create, error)) return false;
    const qint64 current = schema_version();
    for (const Migration &migration : migrations()) {
        if (migration.version <= current) continue;
        if (!database.transaction()) {
            if (error) *error = database.lastError().text();
            return false;
        }
        bool applied = true;
        for (const QString &statement : migration.statements) {
            QSqlQuery step(database);
            step.prepare(statement);
            if (!run(step, error)) {
                applied = false;
                break;
            }
        }
        if (applied) {
            QSqlQuery mark(database);
            mark.prepare(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)"));
            mark.addBindValue(migration.version);
            mark.addBindValue(QDateTime::currentSecsSinceEpoch());
            applied = run(mark, error);
        }
        if (!applied || !database.commit()) {
            database.rollback();
            return false;
        }
    }
    return true;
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
    return query.exec();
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
    return query.exec();
}

}  // namespace kovrat::server
