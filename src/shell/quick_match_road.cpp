#include "shell/quick_match_road.h"

#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "platform/connect_token.h"
#include "platform/server_address.h"
#include "shell/road_identity_binding.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace kovrat {

QuickMatchRoad::QuickMatchRoad(const RemoteMarket &market, const CosmeticCatalog &catalog, QObject *parent)
    : QObject(parent), lobby(market), queue(&catalog), identity(nullptr, new RoadIdentityBinding(this)),
      network(new QNetworkAccessManager(this)) {
    lobby.setup(&transport);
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
    connect(&transport, &ITransport::connection_lost, this, [this](const QString &reason) {
        Log::event(QStringLiteral("online_lost"), {{QStringLiteral("reason"), reason}});
    });
}

QuickMatchRoad::~QuickMatchRoad() {
    if (pending) pending->abort();
    transport.disconnect_server();
}

bool QuickMatchRoad::sign_in(const QString &base_url) {
    if (!ServerAddress::valid(base_url) || pending) return false;
    if (transport.is_authenticated && base_url == origin) return false;
    origin = base_url;
    if (!_load_key()) {
        emit failed(AUTH_FAILED);
        return false;
    }
    QNetworkRequest request(QUrl(origin + QStringLiteral("/auth")));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(AUTH_TIMEOUT_MS));
    request.setRawHeader("Cache-Control", "no-store");
    QByteArray bearer = "Bearer " + ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1();
    request.setRawHeader("Authorization", bearer);
    bearer.fill('\0');
    const int attempt = ++attempts;
    pending = network->post(request, QByteArray());
    QNetworkReply *reply = pending;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > AUTH_REPLY_LIMIT) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, attempt] { _auth_reply(reply, attempt); });
    return true;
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

void QuickMatchRoad::_auth_reply(QNetworkReply *reply, int attempt) {
    reply->deleteLater();
    if (attempt != attempts) return;
    QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariantMap answer = QJsonDocument::fromJson(body).toVariant().toMap();
    body.fill('\0');
    QString ticket = answer.value(QStringLiteral("ticket")).toString();
    if (reply->error() != QNetworkReply::NoError || status != 200 || ticket.isEmpty()) {
        Log::event(QStringLiteral("online_admission_failed"), {{QStringLiteral("status"), status}});
        emit failed(AUTH_FAILED);
        return;
    }
    QString socket_url = origin;
    socket_url.replace(0, origin.indexOf(u':'), origin.startsWith(QLatin1String("https")) ? QStringLiteral("wss")
                                                                                         : QStringLiteral("ws"));
    const NetError opened = transport.connect_server(socket_url + QStringLiteral("/ws"), ticket);
    ticket.fill(u'\0');
    if (opened != NetError::OK) emit failed(AUTH_FAILED);
}

void QuickMatchRoad::close() {
    if (pending) pending->abort();
    transport.disconnect_server();
}

void QuickMatchRoad::update() {
    transport.update();
    lobby.update();
}

}  // namespace kovrat
