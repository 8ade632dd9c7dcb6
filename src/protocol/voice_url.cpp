#include "protocol/voice_url.h"

#include <QRegularExpression>

namespace kovrat {

bool VoiceUrl::loopback_host(const QString &host) {
    // 127.0.0.0/8, each of the last three parts a number from 0 to 255 without leading zeros.
    static const QString OCTET = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    static const QRegularExpression LOOPBACK(QStringLiteral("^127\\.%1\\.%1\\.%1$").arg(OCTET));
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || LOOPBACK.match(host).hasMatch();
}

bool VoiceUrl::valid(const QString &url) {
    static const QRegularExpression FORM(
        QStringLiteral("^(https|wss)://([A-Za-z0-9.-]+)(:([0-9]{1,5}))?(/[A-Za-z0-9/_.-]*)?$"));
    if (url.size() > MAX_CHARACTERS) return false;
    const QRegularExpressionMatch match = FORM.match(url);
    if (!match.hasMatch()) return false;
    if (!match.hasCaptured(4)) return true;
    const QString port_text = match.captured(4);
    // "0443" names port 443 too, but a second spelling of one address is not needed: one text, one port.
    if (port_text.startsWith(u'0')) return false;
    const int port = port_text.toInt();
    if (port == 443) return true;
    return port >= 1 && port <= 65535 && loopback_host(match.captured(2));
}

}  // namespace kovrat
