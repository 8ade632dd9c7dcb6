/*
 * Gates a send on the peer's state and backlog before passing the bytes on; a null peer is
 * UNAVAILABLE.
 */
#include "online/server/server_socket.h"

namespace kovrat {

NetError ServerSocket::send_checked(ServerSocket *peer, const QByteArray &bytes) {
    if (!peer || peer->state() != State::OPEN) return NetError::UNAVAILABLE;
    if (bytes.isEmpty() || peer->outbound_bytes() > MAX_WAITING_BYTES) return NetError::BUSY;
    return peer->send(bytes);
}

}  // namespace kovrat
