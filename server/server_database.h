#pragma once

#include "core/base/result.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kovrat::server {

// The server's storage through QtSql: by default one SQLite file in its data folder, or a PostgreSQL database
// named by a postgresql:// address; either is brought to the newest schema by numbered migrations (table
// schema_migrations records each one applied). The SQL is portable: both drivers run the same statements.
class ServerDatabase {
public:
    static constexpr const char *FILE_NAME = "kovrat-server.sqlite";

    // A signed document as published: the payload's JSON text and its revision.
    struct Document {
        qint64 revision = 0;
        QByteArray payload;
    };

    // A published Android release, as the release face describes it.
    struct Release {
        QString version;
        QString build;
        qint64 version_code = 0;
        qint64 minimum_version_code = 0;
        qint64 game_protocol = 0;
    };

    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    // Opens (or creates) the database, a SQLite file or a postgresql://user:password@host:port/name address, and
    // applies the migrations it lacks, each in one transaction.
    // A failure says why; a server address is never part of it, as it may carry a password.
    Outcome open(const QString &location);
    static bool is_server_url(const QString &location);
    void close();

    // The number of the newest migration applied (0 before the first).
    qint64 schema_version() const;
    static qint64 latest_schema_version();

    std::optional<Document> latest_document(const QString &kind) const;
    bool publish_document(const QString &kind, const Document &document);

    std::optional<Release> latest_release() const;
    bool publish_release(const Release &release);

    // The connection, for the faces of later concerns and for tests that look at what is stored.
    QSqlDatabase connection() const;

    // Begins a transaction on `database` that may write. The server keeps two connections to its database (its
    // own and its database worker's): on SQLite a transaction that read and then writes while the other holds
    // the write lock is refused at once rather than made to wait, so the write lock is taken at the start
    // (BEGIN IMMEDIATE) and a busy database is waited for. Other databases begin as they do.
    static bool begin(QSqlDatabase &database);

private:
    Outcome _migrate();

    QString connection_name;
};

}  // namespace kovrat::server
