#include "services/account_request.h"

#include "core/base/strict.h"

#include <QRandomGenerator>

namespace kovrat {

QString AccountRequest::request_id() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    const QString id = QString::fromLatin1(bytes.toHex());
    bytes.fill('\0');
    return id;
}

bool AccountRequest::whole(const QVariant &value, qint64 low, qint64 high) {
    return Strict::whole(value, low, high).has_value();
}

bool AccountRequest::hex(const QVariant &value, qsizetype length, bool any_case) {
    return Strict::hex(value, length, any_case).has_value();
}

}  // namespace kovrat
