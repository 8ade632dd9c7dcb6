/*
 * Shared checks and small helpers for account requests: the value checks hand their work to Strict
 * or a pattern and keep just the yes or no, and seconds_left() builds on whole() and http_date().
 */
#include "services/account_request.h"

#include "core/base/strict.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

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

bool AccountRequest::nonce(const QVariant &value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return value.typeId() == QMetaType::QString && pattern.match(value.toString()).hasMatch();
}

std::optional<qint64> AccountRequest::http_date(const QByteArray &value) {
    if (value.isEmpty()) return std::nullopt;
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(value).trimmed(),
                                           QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!at.isValid()) return std::nullopt;
    // The quoted 'GMT' is matched as plain letters, so the parsed time carries no zone. Marking it
    // UTC keeps the clock digits as they are; without this, the seconds would be off by the
    // device's own offset.
    at.setTimeSpec(Qt::UTC);
    return at.toSecsSinceEpoch();
}

std::optional<qint64> AccountRequest::seconds_left(const QVariant &expires_at, const QByteArray &date_header) {
    if (!whole(expires_at, 0, 4102444800)) return std::nullopt;
    const qint64 now = http_date(date_header).value_or(QDateTime::currentSecsSinceEpoch());
    // Negative once the moment has passed: expires_at 1000 with now at 1030 gives -30.
    return expires_at.toLongLong() - now;
}

}  // namespace kovrat
