#pragma once

#include <QString>

namespace kovrat::server {

class DocumentSigner;
class ServerDatabase;

// What every face may use: the database, the document signer and the server's data folder.
struct FaceContext {
    ServerDatabase &database;
    const DocumentSigner &signer;
    QString data_folder;
};

}  // namespace kovrat::server
