/*
 * Describes the newest Android release and serves its package. The release record comes from the
 * database, while size and hash come from the file in the data folder, through one cached check
 * that both handlers share. Call seed before serving, so that a new database has a release to
 * describe.
 */
#include "server/faces/release_face.h"

#include "core/sim/game_config.h"
#include "server/face_context.h"
#include "server/server_database.h"
#include "core/base/build_identity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovrat::server {

ReleaseFace::ReleaseFace(FaceContext &context) : context(context) {}

// Publishes only when the database has no release yet, so later starts leave the recorded one
// alone.
bool ReleaseFace::seed() {
    if (context.database.latest_release()) return true;
    const QString build = QString::fromLatin1(BuildIdentity::BUILD_VERSION);
    ServerDatabase::Release own;
    // The version is the part of the build before the first hyphen: "1.4.2-abc" gives "1.4.2", and
    // a build without a hyphen is used whole.
    own.version = build.section(u'-', 0, 0);
    own.build = build;
    own.version_code = BuildIdentity::ANDROID_VERSION_CODE;
    own.minimum_version_code = BuildIdentity::ANDROID_VERSION_CODE;
    own.game_protocol = BuildIdentity::PROTOCOL;
    return context.database.publish_release(own);
}

QList<ServerRoute> ReleaseFace::routes() {
    ServerRoute metadata;
    metadata.path = QStringLiteral("/release.json");
    metadata.handler = [this](const ServerRequest &) { return _metadata(); };
    ServerRoute download;
    download.path = QString::fromLatin1(DOWNLOAD_PATH);
    download.handler = [this](const ServerRequest &) { return _download(); };
    return {metadata, download};
}

// Fills both outputs only when it returns true. A missing or empty file counts as no package.
bool ReleaseFace::_package_facts(qint64 &bytes, QByteArray &sha256) {
    const QFileInfo info(QDir(context.data_folder).filePath(QString::fromLatin1(PACKAGE_FILE)));
    if (!info.isFile() || info.size() < 1) return false;
    // The size starts at -1 and a package has at least 1 byte, so the first call always computes
    // the hash.
    if (info.size() != known_size || info.lastModified() != known_modified) {
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return false;
        // The cache is updated only after the whole file was hashed; a failed read keeps the old
        // facts and is tried again at the next call.
        known_size = info.size();
        known_modified = info.lastModified();
        known_sha256 = hash.result().toHex();
    }
    bytes = known_size;
    sha256 = known_sha256;
    return true;
}

ServerReply ReleaseFace::_metadata() {
    const auto release = context.database.latest_release();
    qint64 bytes = 0;
    QByteArray sha256;
    if (!release || !_package_facts(bytes, sha256)) return ServerReply::error(404, "NO_RELEASE");
    // The URL is a path without a host, and the file name is built from the version: "1.4.2" gives
    // "Kovrat-android-1.4.2-debug.apk".
    return ServerReply::json({{"schema", 1},
                              {"version", release->version},
                              {"build", release->build},
                              {"version_code", release->version_code},
                              {"minimum_version_code", release->minimum_version_code},
                              {"game_protocol", release->game_protocol},
                              {"filename", QStringLiteral("Kovrat-android-%1-debug.apk").arg(release->version)},
                              {"bytes", bytes},
                              {"sha256", QString::fromLatin1(sha256)},
                              {"available", true},
                              {"url", QString::fromLatin1(DOWNLOAD_PATH)}});
}

// Asks only for the file, not for the release record; the facts serve here as a check that there
// is something to stream.
ServerReply ReleaseFace::_download() {
    qint64 bytes = 0;
    QByteArray sha256;
    if (!_package_facts(bytes, sha256)) return ServerReply::error(404, "NO_RELEASE");
    return ServerReply::stream(QDir(context.data_folder).filePath(QString::fromLatin1(PACKAGE_FILE)),
                               "application/vnd.android.package-archive");
}

}  // namespace kovrat::server
