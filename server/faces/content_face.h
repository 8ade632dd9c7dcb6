#pragma once

#include "server/faces/signed_document.h"
#include "server/server_route.h"

#include <QByteArray>
#include <QList>

namespace kovrat::server {

struct FaceContext;

// GET /content/channel.json: the newest published content document (announcement and colour palettes) as a
// signed envelope. On first start it publishes revision 1 for every client build, with a short announcement and
// no palettes, so the built-in colours stay. Signed once per revision.
class ContentFace {
public:
    static constexpr const char *KIND = "content";

    explicit ContentFace(FaceContext &context);
    QList<ServerRoute> routes();

    bool seed();
    static QByteArray first_document();

private:
    SignedDocument document;
};

}  // namespace kovrat::server
