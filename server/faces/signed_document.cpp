/*
 * Serves the newest stored document of one kind, keeping its signed envelope in memory so that
 * repeated requests need no new signature.
 */
#include "server/faces/signed_document.h"

#include "server/document_signer.h"
#include "server/face_context.h"
#include "server/server_database.h"

namespace kovrat::server {

SignedDocument::SignedDocument(FaceContext &context, QString kind, const char *missing_code)
    : context(context), kind(std::move(kind)), missing_code(missing_code) {}

bool SignedDocument::seed(const QByteArray &first_payload) {
    // An existing document is never overwritten, so seeding at every start is harmless.
    if (context.database.latest_document(kind)) return true;
    return context.database.publish_document(kind, {1, first_payload});
}

ServerReply SignedDocument::reply() {
    const auto document = context.database.latest_document(kind);
    if (!document) return ServerReply::error(404, missing_code);
    // An empty envelope does not count as kept: after a failed signing, the next request tries
    // again even at the same revision.
    if (document->revision != signed_revision || signed_envelope.isEmpty()) {
        signed_envelope = context.signer.envelope(document->payload);
        signed_revision = document->revision;
    }
    if (signed_envelope.isEmpty()) return ServerReply::error(503, "NOT_SIGNED");
    return ServerReply::bytes(signed_envelope, "application/json");
}

}  // namespace kovrat::server
