/*
 * Decides which addresses the game's clients may contact. Both checks share one rule, as
 * valid_request reduces a full address to its origin and hands that to valid.
 */
#include "platform/server_address.h"

namespace kovrat {

bool ServerAddress::valid(const QString &base) {
    for (const QChar c : base) {
        if (c.unicode() < 33 || c.unicode() > 126) return false;
    }
    // Refused for both schemes before the split; "@" would let user information stand in front of
    // the real host.
    if (base.contains(u'?') || base.contains(u'#') || base.contains(u'@') || base.endsWith(u'/')) return false;
    const QString secure = QStringLiteral("https://");
    if (base.startsWith(secure)) {
        const QString rest = base.mid(secure.size());
        return !rest.isEmpty() && !rest.contains(u'/');
    }
    const QString loopback = QStringLiteral("http://127.0.0.1:");
    if (!base.startsWith(loopback)) return false;
    const QString port = base.mid(loopback.size());
    // Digits only: a sign (even "+") is no part of a port.
    if (port.isEmpty() || port.size() > 5) return false;
    for (const QChar c : port) {
        if (c < u'0' || c > u'9') return false;
    }
    // At most five digits, so toInt cannot overflow; 65536 to 99999 get this far and fail the
    // range.
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

bool ServerAddress::valid_request(const QUrl &url) {
    if (!url.isValid() || !url.userInfo().isEmpty()) return false;
    const QByteArray origin =
        url.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return valid(QString::fromLatin1(origin));
}

}  // namespace kovrat
