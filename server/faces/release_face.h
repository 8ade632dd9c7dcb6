#pragma once

#include "server/server_route.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace kovrat::server {

struct FaceContext;

// The release origin (a port of its own): GET /release.json describes the newest published Android release
// and GET /download/kovrat.apk serves its package, the file "release/kovrat.apk" of the data folder. Without
// that file there is no release to offer: both answer 404 NO_RELEASE. The first start publishes this build's
// own release, so a client of this build finds itself current.
class ReleaseFace {
public:
    static constexpr const char *PACKAGE_FILE = "release/kovrat.apk";
    static constexpr const char *DOWNLOAD_PATH = "/download/kovrat.apk";

    explicit ReleaseFace(FaceContext &context);
    QList<ServerRoute> routes();

    bool seed();

private:
    ServerReply _metadata();
    ServerReply _download();
    // Size and SHA-256 of the package, computed again only when the file changes.
    bool _package_facts(qint64 &bytes, QByteArray &sha256);

    FaceContext &context;
    qint64 known_size = -1;
    QDateTime known_modified;
    QByteArray known_sha256;
};

}  // namespace kovrat::server
