/*
 * Builds a compact JSON Web Token: header and payload maps each become base64url JSON, the key
 * signs the two joined by a dot, and the signature follows as the third part. A key without a
 * public form and a failed signature both give an empty string, so a caller has one failure value
 * to test.
 */
#include "platform/connect_token.h"

#include "platform/device_key.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace kovrat {

namespace {

constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray part(const QVariantMap &map) {
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toBase64(BASE64URL);
}

}  // namespace

QString ConnectToken::make(const DeviceKey &key, qint64 now_seconds, qint64 lifetime_seconds) {
    const QByteArray der = key.public_der();
    if (der.isEmpty()) return {};
    const QByteArray header = part({{QStringLiteral("alg"), QStringLiteral("ES256")},
                                    {QStringLiteral("typ"), QStringLiteral("JWT")}});
    // With now_seconds 1000 and the default lifetime of 300, iat is 1000 and exp is 1300.
    const QByteArray payload = part({{QStringLiteral("sub"), DeviceKey::actor_of(der)},
                                     {QStringLiteral("pub"), QString::fromLatin1(der.toBase64(BASE64URL))},
                                     {QStringLiteral("iat"), now_seconds},
                                     {QStringLiteral("exp"), now_seconds + lifetime_seconds}});
    // The signature covers the encoded text, dot included, so these same bytes go into the result.
    const QByteArray signed_part = header + '.' + payload;
    const QByteArray signature = key.sign(signed_part);
    if (signature.isEmpty()) return {};
    return QString::fromLatin1(signed_part + '.' + signature.toBase64(BASE64URL));
}

}  // namespace kovrat
