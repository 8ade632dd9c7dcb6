#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace kovrat::testing {

// One JSON request to the server's HTTP face as the device holding the connect token `token` makes it: GET when
// `method` says so, else a POST of `body`. The reply's object, and its HTTP status in `status` when given.
QVariantMap json_request(const QString &origin, const QString &token, const QByteArray &method, const QString &path,
                         const QVariantMap &body = {}, int *status = nullptr);

}  // namespace kovrat::testing
