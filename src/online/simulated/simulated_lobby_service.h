#pragma once

#include "core/catalog/remote_market.h"
#include "protocol/room_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// An in-memory registry of host-side rooms, in registration order, for running room logic without a service.
class SimulatedLobbyService {
public:
    // Checks skins and styles against the products of `market` (which must outlive it).
    explicit SimulatedLobbyService(const RemoteMarket &market) : _market(market) {}

    // A room configured with the owner and options, registered under its id (replacing one of the same id).
    RoomState &create(const QString &owner, const QVariantMap &options);
    // The public views of the rooms that are not private and have members, in registration order.
    QVariantList discover() const;
    // The actor leaves the room (its reservation goes too); a room left empty is unregistered.
    void leave(const QString &room_id, const QString &actor);

    RoomState *room(const QString &room_id);
    qsizetype count() const { return rooms.size(); }

    QList<QPair<QString, RoomState>> rooms;

private:
    const RemoteMarket &_market;
};

}  // namespace kovrat
