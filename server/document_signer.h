#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kovrat::server {

// Signs the market catalogue and the content channel: RSASSA-PKCS1-v1_5 with SHA-256 under an RSA-2048 private
// key read from a PEM file, the pair of the public key that the client is built with. The key stays in memory
// only; it is never logged or answered.
class DocumentSigner {
public:
    DocumentSigner();
    ~DocumentSigner();
    DocumentSigner(const DocumentSigner &) = delete;
    DocumentSigner &operator=(const DocumentSigner &) = delete;

    // The key file the server uses: KOVRAT_SIGNING_PRIVATE_KEY when set, else the build tree's development key.
    static QString default_key_file();

    // Loads the RSA-2048 private key of `pem_file`; a failure says why none is loaded.
    Outcome load(const QString &pem_file);
    bool loaded() const;

    QByteArray sign(const QByteArray &data) const;
    // The envelope body {"payload": Base64 of `payload`, "signature": Base64 of its signature} as compact JSON,
    // empty when no key is loaded.
    QByteArray envelope(const QByteArray &payload) const;

private:
    struct Key;
    std::unique_ptr<Key> key;
};

}  // namespace kovrat::server
