#pragma once

#include "server/faces/signed_document.h"
#include "server/server_route.h"

#include <QByteArray>
#include <QList>

namespace kovrat::server {

struct FaceContext;

// GET /market: the newest published market catalogue as a signed envelope. On first start it publishes
// revision 1: every built-in item of every market category, the free ones at price 0 and the rest at their
// category's list price. The envelope is signed once per revision.
class MarketFace {
public:
    static constexpr const char *KIND = "market";

    explicit MarketFace(FaceContext &context);
    QList<ServerRoute> routes();

    // Publishes the first catalogue when none is stored. False when storage fails.
    bool seed();
    static QByteArray first_catalog();
    // The newest catalogue's signed envelope, as GET /market answers it (the shop's wallet carries it).
    ServerReply envelope() { return document.reply(); }

private:
    SignedDocument document;
};

}  // namespace kovrat::server
