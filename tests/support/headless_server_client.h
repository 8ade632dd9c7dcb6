/*
 * Bundles what a test needs to act as one player against a running server. A test calls
 * connect_to(), then update() again and again so that the transport and the room service make
 * progress, and open_match() once the match begins. From then on send_input() sends moves, and the
 * states received are collected in snapshots. Refusals from the room service gather in failures.
 */
#pragma once

#include "core/catalog/remote_market.h"
#include "core/sim/input_command.h"
#include "core/wire/match_snapshot.h"
#include "online/server/dedicated_authority.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "support/admission.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace kovrat::testing {

// One headless client of the real server: its own device key, socket transport, room service and, once the
// match starts, the server authority.
struct HeadlessServerClient {
    // Declared first and so destroyed last: the folder with the key file remains until the members
    // below are gone.
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    // Built from the market, which must therefore stay declared above it.
    DedicatedLobbyService lobby{market};
    // Empty until open_match(). Being declared after the transport, it is destroyed before the
    // transport it was set up with.
    std::unique_ptr<DedicatedAuthority> authority;
    QStringList failures;
    QList<QVariantMap> snapshots;
    // Number of the last input sent; the first command goes out as 1.
    qint64 seq = 0;

    // The key comes from a new folder, so each client is a different device. The handler keeps a
    // pointer to this object, which has to stay where it was created.
    HeadlessServerClient() {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        QObject::connect(&lobby, &ILobbyService::failed, [this](const QString &r) { failures.append(r); });
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }
    QString key_file() const { return folder.filePath("device.key"); }

    // POST /auth with a fresh connect token, then the socket with the ticket.
    bool connect_to(const ServerProcess &server) {
        // Waits for the HTTP answer before going on. The token is made from the current second on
        // every call, so a reconnect does not reuse an old one.
        const QString ticket = admission_ticket(
            server.origin(), ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()));
        const QString url = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port());
        return transport.connect_server(url, ticket) == NetError::OK;
    }
    // Updates the transport first, then the parts set up on it. The authority is skipped until a
    // match is open.
    void update() {
        transport.update();
        lobby.update();
        if (authority) authority->update();
    }
    // Uses the room as lobby.view holds it at this moment. Calling it again replaces the
    // authority, but seq and the collected snapshots carry on.
    void open_match() {
        authority = std::make_unique<DedicatedAuthority>();
        authority->setup(&transport, actor(), lobby.view);
        QObject::connect(authority.get(), &IGameAuthority::state_received,
                         [this](const MatchSnapshot &state) { snapshots.append(state.to_map()); });
    }
    // Before open_match() this returns false and uses up no number, because the && stops before
    // ++seq.
    bool send_input(Vec2 move) {
        return authority && authority->submit_input(actor(), InputCommand::of(++seq, move, 0.0, false));
    }
};

}  // namespace kovrat::testing
