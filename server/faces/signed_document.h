#pragma once

#include "server/server_route.h"

#include <QByteArray>
#include <QString>

namespace kovrat::server {

struct FaceContext;

// The newest published document of one kind (the market catalogue, the content channel) as a signed
// envelope, signed once per revision and kept until a newer revision is published.
class SignedDocument {
public:
    // `missing_code` is the error a request gets while nothing of the kind is published.
    SignedDocument(FaceContext &context, QString kind, const char *missing_code);

    // Publishes `first_payload` as revision 1 when nothing of the kind is stored. False when storage fails.
    bool seed(const QByteArray &first_payload);
    // The envelope of the newest revision; 404 `missing_code` before any, 503 NOT_SIGNED without a key.
    ServerReply reply();

private:
    FaceContext &context;
    QString kind;
    const char *missing_code;
    qint64 signed_revision = 0;
    QByteArray signed_envelope;
};

}  // namespace kovrat::server
