#pragma once

#include "fake_server_socket.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat::testing {

// Connects `transport` over a scripted socket of `script`, opens it and hands it the server's welcome for
// `actor`, with `offers` (what the server offers, such as {"quick_match", true}) added to the welcome.
inline void open_welcomed(DedicatedTransport &transport, const std::shared_ptr<FakeServerSocket::Script> &script,
                          const QString &actor, const QVariantMap &offers = {}) {
    transport.socket_factory = [script] { return std::make_unique<FakeServerSocket>(script); };
    ASSERT_EQ(transport.connect_server("ws://127.0.0.1:9/ws", "T1"), NetError::OK);
    script->set_state(ServerSocket::State::OPEN);
    QVariantMap welcome{{"type", "welcome"}, {"actor", actor}, {"authority", "@server"}, {"protocol", 1}};
    for (auto it = offers.cbegin(); it != offers.cend(); ++it) welcome.insert(it.key(), it.value());
    script->arrive(DedicatedWire::encode(welcome));
    transport.update();
}

}  // namespace kovrat::testing
