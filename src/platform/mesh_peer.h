#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovrat {

class OnlineServicesHub;

// The binding's peer-to-peer mesh peer of one device: a socket named after the room, connections to other users'
// peers of the same socket, and a queue of received packets. A connection exists once one side asked for it and
// the other accepted (at once, when it accepts automatically). Operations answer at once with the binding's result
// codes (OnlineServicesBinding::Result). Packets travel through the in-process hub.
class MeshPeer : public QObject {
    Q_OBJECT

public:
    // The largest packet the mesh carries, and the most channels.
    static constexpr int MAX_PACKET = 1170;
    static constexpr int CHANNELS = 256;

    struct Packet {
        QString sender;
        int channel = 0;
        QByteArray bytes;
    };

    MeshPeer(OnlineServicesHub *hub, const QString &local_user, QObject *parent = nullptr);
    ~MeshPeer() override;

    QString local_user() const { return user; }
    QString socket_name() const { return socket; }
    bool open() const { return !socket.isEmpty(); }

    // Opens the mesh under a socket name of 1 to 32 characters.
    int create_mesh(const QString &socket_name);
    void set_auto_accept(bool value) { auto_accept = value; }
    bool accepts_automatically() const { return auto_accept; }

    // Asks `target` for a connection; success once the request is out, whether or not it is ever accepted.
    int connect_peer(const QString &target);
    bool has_connection(const QString &target) const { return connections.contains(target); }
    QStringList connected_peers() const { return connections.values(); }
    // Users whose connection requests wait for an answer, oldest first.
    QStringList pending_requests() const { return pending; }
    int accept(const QString &requester);
    int deny(const QString &requester);
    // Drops the connection to `target` on both sides.
    void disconnect_peer(const QString &target);

    // Puts one packet to a connected peer on a channel, reliable (kept in order, never lost) or not (the hub may
    // lose it).
    int put_packet(const QString &target, int channel, bool reliable, const QByteArray &bytes);
    // Delivery is immediate in process; polling is where a real binding would work its queues.
    void poll() {}
    int available_packet_count() const { return int(inbox.size()); }
    // The sender of the next packet, "" when none waits.
    QString next_packet_sender() const { return inbox.isEmpty() ? QString() : inbox.first().sender; }
    // Takes the next packet; a packet with an empty sender when none waits.
    Packet take_packet();
    // Closes the mesh: every connection ends, waiting requests and packets are dropped.
    void close();

signals:
    // A connection came up: {"network_type", "connection_type"}.
    void connection_established(const QString &peer, const QVariantMap &info);

private:
    friend class OnlineServicesHub;

    QPointer<OnlineServicesHub> hub;
    QString user;
    QString socket;
    bool auto_accept = true;
    QSet<QString> connections;
    QStringList pending;
    QList<Packet> inbox;
};

}  // namespace kovrat
