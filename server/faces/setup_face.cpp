/*
 * Hands out one stored set of configuration values, either to a client with the matching protocol
 * or in exchange for a one-use code. Seeding loads the values from the data folder or makes them,
 * and must succeed before the routes can answer with anything but 503. Codes go through the
 * database as hashes: issuing inserts a row and a setup request deletes it.
 */
#include "server/faces/setup_face.h"

#include "core/base/build_identity.h"
#include "core/base/safe_file.h"
#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "server/face_context.h"
#include "server/server_database.h"
#include "server/store_failure.h"
#include "core/base/build_identity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/rand.h>

namespace kovrat::server {

namespace {

// Used both to check a stored file and to make a new one. Adding or renaming a key makes existing
// files fail the check in seed.
const QStringList KEYS = {QStringLiteral("product_id"), QStringLiteral("sandbox_id"), QStringLiteral("deployment_id"),
                          QStringLiteral("client_id"), QStringLiteral("client_secret")};

// Gives two characters for each byte, so 16 bytes become 32 characters. Empty means the random
// source failed, and callers must check for it.
QString random_hex(int bytes) {
    QByteArray random(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), bytes) != 1) return {};
    return QString::fromLatin1(random.toHex());
}

// Issuing and spending must hash in the same way, or no stored code would be found again.
QString hash_of(const QString &code) {
    return QString::fromLatin1(QCryptographicHash::hash(code.toLatin1(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

SetupFace::SetupFace(FaceContext &context) : context(context) {}

bool SetupFace::seed() {
    const QString path = QDir(context.data_folder).filePath(QString::fromLatin1(ONLINE_SERVICES_FILE));
    QFile file(path);
    // An existing file is never replaced: one that is unreadable, malformed or has other keys
    // makes seed fail.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return false;
        // Reading stops at 8192 bytes, so a longer document is cut off, does not parse and is
        // refused by the key check.
        const QJsonDocument document = QJsonDocument::fromJson(file.read(8192));
        const QVariantMap stored = document.object().toVariantMap();
        if (!Strict::exact_keys(stored, KEYS)) return false;
        for (const QString &key : KEYS) {
            if (!Strict::text(stored.value(key), 512, 1)) return false;
        }
        values = stored;
        return true;
    }
    QVariantMap made;
    for (const QString &key : KEYS) {
        const QString value = random_hex(16);
        if (value.isEmpty()) return false;
        made.insert(key, value);
    }
    // The file is written before the values are taken into use, so clients do not receive values
    // that a restart would lose.
    if (!SafeFile::replace(path, QJsonDocument(QJsonObject::fromVariantMap(made)).toJson(QJsonDocument::Compact))) {
        return false;
    }
    values = made;
    return true;
}

// The plain code exists only in the return value; the table gets its hash, so a lost code cannot
// be looked up again.
QString SetupFace::issue_code(QSqlDatabase database) {
    const QString code = random_hex(16);
    if (code.isEmpty()) return {};
    QSqlQuery store(database);
    store.prepare(QStringLiteral("INSERT INTO setup_codes (code_hash, created_at) VALUES (?, ?)"));
    store.addBindValue(hash_of(code));
    store.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!store.exec()) {
        StoreFailure::log(store.lastQuery(), store.lastError());
        return {};
    }
    return code;
}

QString SetupFace::issue_code() {
    return issue_code(context.database.connection());
}

QList<ServerRoute> SetupFace::routes() {
    ServerRoute bootstrap;
    bootstrap.method = "POST";
    bootstrap.path = QStringLiteral("/bootstrap");
    bootstrap.body = ServerRoute::Body::JSON_OBJECT;
    // A setup body with its 32-character code takes 43 bytes in compact form, well within this
    // limit.
    bootstrap.max_body_bytes = 256;
    bootstrap.handler = [this](const ServerRequest &request) { return _bootstrap(request); };
    ServerRoute setup = bootstrap;
    setup.path = QStringLiteral("/setup");
    setup.handler = [this](const ServerRequest &request) { return _setup(request); };
    return {bootstrap, setup};
}

ServerReply SetupFace::_configuration() const {
    if (values.isEmpty()) return ServerReply::error(503, "NOT_READY");
    return ServerReply::json({{QStringLiteral("schema"), 1}, {QStringLiteral("config"), values}});
}

ServerReply SetupFace::_bootstrap(const ServerRequest &request) {
    if (!Strict::exact_keys(request.json, {"game_protocol"})) return ServerReply::error(400, "BAD_REQUEST");
    const auto protocol = Strict::whole(request.json.value(QStringLiteral("game_protocol")), 0, 1000000);
    if (!protocol) return ServerReply::error(400, "BAD_REQUEST");
    // The protocol must be equal: older and newer clients are both refused.
    if (*protocol != BuildIdentity::PROTOCOL) return ServerReply::error(409, "PROTOCOL_MISMATCH");
    return _configuration();
}

ServerReply SetupFace::_setup(const ServerRequest &request) {
    // Wider than the hexadecimal codes issued here, which all fit it. Anything else is refused
    // before the database is asked.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
    if (!Strict::exact_keys(request.json, {"code"})) return ServerReply::error(400, "BAD_REQUEST");
    const auto code = Strict::matching(request.json.value(QStringLiteral("code")), form);
    if (!code) return ServerReply::error(400, "BAD_REQUEST");
    // One use: a code is spent by its first request.
    QSqlQuery spend(context.database.connection());
    // The delete is check and spending in one statement. The first request removes one row; a
    // repeat or an unknown code removes none and gets 403. A separate lookup before it could let
    // two requests use the same code.
    spend.prepare(QStringLiteral("DELETE FROM setup_codes WHERE code_hash = ?"));
    spend.addBindValue(hash_of(*code));
    if (!spend.exec()) return ServerReply::error(503, "NOT_READY");
    if (spend.numRowsAffected() != 1) return ServerReply::error(403, "INVALID_CODE");
    return _configuration();
}

}  // namespace kovrat::server
