/*
 * Reads a finished reply: looks up headers, judges the media type and parses the body as JSON.
 * Nothing here looks at `failure` or `status`, so callers test those through ok() or transferred()
 * first.
 */
#include "platform/http_reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kovrat {

QByteArray HttpReply::header(const QByteArray &name) const {
    QByteArray value;
    for (const auto &[key, field] : headers) {
        // The loop runs on after a match, which is what makes the last header of a name win.
        if (key.compare(name, Qt::CaseInsensitive) == 0) value = field;
    }
    return value;
}

bool HttpReply::json_media_type() const {
    const QByteArray value = header("Content-Type");
    const qsizetype semicolon = value.indexOf(';');
    // "Application/JSON; charset=utf-8" is cut and lowered to "application/json" and matches;
    // "application/json-seq" does not.
    return (semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower() == "application/json";
}

bool HttpReply::mentions_json_type() const {
    for (const auto &[key, field] : headers) {
        if (key.compare("Content-Type", Qt::CaseInsensitive) == 0 && field.toLower().contains("application/json")) {
            return true;
        }
    }
    return false;
}

std::optional<QVariantMap> HttpReply::json_object() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is an array gives nothing, while an empty object gives an empty map.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object().toVariantMap();
}

void HttpReply::wipe() {
    body.fill('\0');
    body.clear();
}

}  // namespace kovrat
