#include "shell/quick_match_road.h"

#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "online/server/dedicated_session.h"
#include "platform/connect_token.h"
#include "platform/server_address.h"
#include "shell/road_identity_binding.h"

#include <QDateTime>

namespace kovrat {

namespace {

// The connection makes its session and room service on entering the tree; the road gives the session its socket
// transport at once, so the queue client and the room service are bound to the one transport for good.
DedicatedTransport &prepared_transport(DedicatedConnection &connection) {
    connection.enter_tree();
    if (!connection.session->transport) connection.session->transport = new DedicatedTransport(connection.session);
    return *connection.session->transport;
}

}  // namespace

QuickMatchRoad::QuickMatchRoad(const RemoteMarket &market, const CosmeticCatalog &catalog, QObject *parent)
    : QObject(parent), connection(market), transport(prepared_transport(connection)), lobby(*connection.lobby),
      queue(&catalog), ranked(&catalog), identity(nullptr, new RoadIdentityBinding(this)) {
    lobby.setup(&transport);
    // One search at a time on this device, as the server has it.
    queue.other_queue = &ranked;
    ranked.other_queue = &queue;
    queue.bind(&transport);
    connect(&transport, &DedicatedTransport::authenticated, this, [this](const QString &) {
        Log::event(QStringLiteral("online_admitted"), {});
        // A fresh admission: the ranked client starts over and the cup client asks for the cups again.
        ranked.bind(nullptr);
        ranked.bind(&transport);
        cups.bind(nullptr);
        cups.bind(&transport);
        emit admitted();
    });
    connect(&transport, &ITransport::connection_lost, this, [](const QString &reason) {
        Log::event(QStringLiteral("online_lost"), {{QStringLiteral("reason"), reason}});
    });
    connect(&identity, &IIdentityProvider::authenticated, this, [this] { logged_in = true; });
    connect(&connection, &DedicatedConnection::failed, this, [this](const QString &text) {
        Log::event(QStringLiteral("online_failed"), {{QStringLiteral("state"), int(connection.state)}});
        emit failed(text);
    });
}

QuickMatchRoad::~QuickMatchRoad() { connection.close(); }

bool QuickMatchRoad::sign_in(const QString &base_url) {
    if (!ServerAddress::valid(base_url) || reconnecting()) return false;
    if (transport.is_authenticated && base_url == connection.base_url) return false;
    EOSIdentity *own = account_identity();
    if (!own) {
        emit failed(AUTH_FAILED);
        return false;
    }
    return connection.open(base_url, own);
}

bool QuickMatchRoad::resume_after_restart(const QString &base_url, const QVariantMap &hint) {
    EOSIdentity *own = account_identity();
    return own && connection.resume_after_restart(base_url, own, hint);
}

bool QuickMatchRoad::_load_key() {
    if (key.valid()) return true;
    return key.load_or_create(key_file.isEmpty() ? DataFolder::file(QStringLiteral("device.key")) : key_file);
}

QString QuickMatchRoad::key_actor() const {
    return key.valid() ? DeviceKey::actor_of(key.public_der()) : QString();
}

QString QuickMatchRoad::connect_token() const {
    return key.valid() ? ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()) : QString();
}

EOSIdentity *QuickMatchRoad::account_identity() {
    if (!_load_key()) return nullptr;
    // The road's identity has no online-services login of its own: the device key is the whole identity, so it
    // is active as soon as the key is read.
    identity.platform_active = true;
    identity.actor_id = key_actor();
    return &identity;
}

bool QuickMatchRoad::import_configuration(const QVariantMap &values) {
    if (identity.busy) return false;
    // Until the login the device key alone stood for the identity: it goes idle, so the stored configuration may
    // change, and the login that follows brings it back with the same actor.
    if (!logged_in) {
        identity.platform_active = false;
        identity.actor_id.clear();
    }
    return identity.import_values(values);
}

void QuickMatchRoad::login(const QString &display_name) {
    if (identity.busy) return;
    identity.login(display_name);
}

void QuickMatchRoad::close() { connection.close(); }

void QuickMatchRoad::update() {
    transport.update();
    lobby.update();
    connection.update();
}

}  // namespace kovrat
