/*
 * Default transport that carries no message: sends return UNAVAILABLE, the ping is -1, and the
 * link metrics are built around whatever `get_ping` the subclass provides.
 */
#include "online/net/i_transport.h"

namespace kovrat {

ITransport::ITransport(QObject *parent) : QObject(parent) {}

NetError ITransport::send_packet(const QString &, const QVariantMap &, bool) { return NetError::UNAVAILABLE; }

int ITransport::get_ping(const QString &) { return -1; }

QVariantMap ITransport::get_link_metrics(const QString &target) {
    return {{QStringLiteral("rtt_ms"), get_ping(target)},
            {QStringLiteral("variation_ms"), -1},
            {QStringLiteral("samples"), 0}};
}

}  // namespace kovrat
