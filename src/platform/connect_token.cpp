#include "platform/connect_token.h"

#include "core/base/strict.h"
#include "platform/device_key.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

namespace kovrat {

namespace {

constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray part(const QVariantMap &map) {
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toBase64(BASE64URL);
}

std::optional<QByteArray> unpart(const QByteArray &text) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!form.match(QString::fromLatin1(text)).hasMatch()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, BASE64URL | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<QVariantMap> json_part(const QByteArray &text) {
    const auto bytes = unpart(text);
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object().toVariantMap();
}

}  // namespace

QString ConnectToken::make(const DeviceKey &key, qint64 now_seconds, qint64 lifetime_seconds) {
    const QByteArray der = key.public_der();
    if (der.isEmpty()) return {};
    const QByteArray header = part({{QStringLiteral("alg"), QStringLiteral("ES256")},
                                    {QStringLiteral("typ"), QStringLiteral("JWT")}});
    const QByteArray payload = part({{QStringLiteral("sub"), DeviceKey::actor_of(der)},
                                     {QStringLiteral("pub"), QString::fromLatin1(der.toBase64(BASE64URL))},
                                     {QStringLiteral("iat"), now_seconds},
                                     {QStringLiteral("exp"), now_seconds + lifetime_seconds}});
    const QByteArray signed_part = header + '.' + payload;
    const QByteArray signature = key.sign(signed_part);
    if (signature.isEmpty()) return {};
    return QString::fromLatin1(signed_part + '.' + signature.toBase64(BASE64URL));
}

QString ConnectToken::verify(const QByteArray &token, qint64 now_seconds) {
    if (token.isEmpty() || token.size() > MAX_CHARACTERS) return {};
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return {};
    const auto header = json_part(parts.at(0));
    const auto payload = json_part(parts.at(1));
    const auto signature = unpart(parts.at(2));
    if (!header || !payload || !signature) return {};
    if (!Strict::exact_keys(*header, {"alg", "typ"}) || header->value(QStringLiteral("alg")) != QStringLiteral("ES256") ||
        header->value(QStringLiteral("typ")) != QStringLiteral("JWT")) {
        return {};
    }
    if (!Strict::exact_keys(*payload, {"sub", "pub", "iat", "exp"})) return {};
    const auto sub = Strict::hex(payload->value(QStringLiteral("sub")), 32);
    const auto pub = Strict::text(payload->value(QStringLiteral("pub")), 1024, 1);
    const auto issued = Strict::whole(payload->value(QStringLiteral("iat")), 1, qint64(1) << 40);
    const auto expires = Strict::whole(payload->value(QStringLiteral("exp")), 1, qint64(1) << 40);
    if (!sub || !pub || !issued || !expires) return {};
    const qint64 lifetime = *expires - *issued;
    if (lifetime <= 0 || lifetime > MAX_LIFETIME_SECONDS) return {};
    if (*issued > now_seconds + MAX_CLOCK_SKEW_SECONDS || *expires <= now_seconds - MAX_CLOCK_SKEW_SECONDS) return {};
    const auto der = unpart(pub->toLatin1());
    if (!der || DeviceKey::actor_of(*der) != *sub) return {};
    if (!DeviceKey::verify(*der, parts.at(0) + '.' + parts.at(1), *signature)) return {};
    return *sub;
}

}  // namespace kovrat
