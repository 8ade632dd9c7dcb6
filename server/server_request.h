#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>

namespace kovrat::server {

// A request as a face sees it, after the request gate has checked its method, size and body. `json` holds the
// parsed body of faces that take a JSON object; it is empty for the others.
struct ServerRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QVariantMap json;

    // The value of a header (name compared case-insensitively); the last one counts. Empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The token after "Authorization: Bearer ", empty when there is none.
    QByteArray bearer_token() const;
};

}  // namespace kovrat::server
