#include "server/server_request.h"

namespace kovrat::server {

QByteArray ServerRequest::header(const QByteArray &name) const {
    QByteArray value;
    for (const auto &[key, field] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) value = field;
    }
    return value;
}

QByteArray ServerRequest::bearer_token() const {
    static const QByteArray PREFIX = "Bearer ";
    const QByteArray value = header("Authorization");
    return value.startsWith(PREFIX) ? value.mid(PREFIX.size()) : QByteArray();
}

}  // namespace kovrat::server
