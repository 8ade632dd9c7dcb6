#pragma once

#include "online/net/net_error.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kovrat {

// Moves messages between this device and its peers. On the dedicated server the only peer is "@server"; peer to
// peer a peer is named by its product user id. Every message is a string-keyed map with a string "type".
// The base refuses everything; concrete transports override what they carry.
class ITransport : public QObject {
    Q_OBJECT

public:
    explicit ITransport(QObject *parent = nullptr);

    virtual NetError send_packet(const QString &target, const QVariantMap &data, bool reliable = false);
    // Latest ping time toward the target in milliseconds, -1 when there is none.
    virtual int get_ping(const QString &target);
    // The LinkMetrics record {"rtt_ms", "variation_ms", "samples"}. The base derives it from get_ping, so a
    // transport that only measures pings still reports a consistent "rtt_ms".
    virtual QVariantMap get_link_metrics(const QString &target);

signals:
    // One decoded message that the transport does not consume itself.
    void packet_received(const QString &sender, const QVariantMap &data);
    // The transport gave its connection up; `reason` is an upper-case code such as "SERVER_TIMEOUT".
    void connection_lost(const QString &reason);
};

}  // namespace kovrat
