/*
 * Gives one user a mesh socket whose work is done by the shared hub. Calls that need an open mesh
 * check for the hub and the socket, then pass this peer along and return the hub's result. The
 * peer only removes entries from its connections, requests and inbox; the hub is a friend and can
 * reach them directly.
 */
#include "platform/mesh_peer.h"

#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"

namespace kovrat {

using Result = OnlineServicesBinding::Result;

MeshPeer::MeshPeer(OnlineServicesHub *owner, const QString &local_user, QObject *parent)
    : QObject(parent), hub(owner), user(local_user) {}

MeshPeer::~MeshPeer() {
    close();
}

int MeshPeer::create_mesh(const QString &socket_name) {
    if (!hub || user.isEmpty()) return Result::NOT_CONFIGURED;
    if (open()) return Result::DUPLICATE_NOT_ALLOWED;
    const int result = hub->open_mesh(this, socket_name);
    // open() is judged by this name, so a refused mesh stays closed and create_mesh can be tried
    // again.
    if (result == Result::SUCCESS) socket = socket_name;
    return result;
}

int MeshPeer::connect_peer(const QString &target) {
    if (!hub || !open()) return Result::NOT_CONFIGURED;
    return hub->request_connection(this, target);
}

int MeshPeer::accept(const QString &requester) {
    if (!hub || !open()) return Result::NOT_CONFIGURED;
    return hub->accept_connection(this, requester);
}

int MeshPeer::deny(const QString &requester) {
    if (hub && open()) return hub->deny_connection(this, requester);
    // With no hub or no open mesh, a request still listed is dropped locally; NOT_FOUND means it
    // was not there.
    return pending.removeAll(requester) ? Result::SUCCESS : Result::NOT_FOUND;
}

void MeshPeer::disconnect_peer(const QString &target) {
    if (hub && open()) hub->disconnect(this, target);
}

int MeshPeer::put_packet(const QString &target, int channel, bool reliable, const QByteArray &bytes) {
    if (!hub || !open()) return Result::NOT_CONFIGURED;
    return hub->deliver(this, target, channel, reliable, bytes);
}

MeshPeer::Packet MeshPeer::take_packet() {
    return inbox.isEmpty() ? Packet{} : inbox.takeFirst();
}

void MeshPeer::close() {
    // The hub is told before the socket name is cleared, since open() turns false with it.
    if (hub && open()) hub->close_mesh(this);
    socket.clear();
    connections.clear();
    pending.clear();
    inbox.clear();
}

}  // namespace kovrat
