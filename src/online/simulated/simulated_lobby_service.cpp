/*
 * Holds rooms in a list and finds them by scanning for the id. The reference from create() and the
 * pointer from room() point into that list, so a later create() or leave() can invalidate them.
 */
#include "online/simulated/simulated_lobby_service.h"

#include "core/catalog/cosmetic_catalog.h"

namespace kovrat {

RoomState &SimulatedLobbyService::create(const QString &owner, const QVariantMap &options) {
    RoomState state;
    state.configure(CosmeticCatalog(_market), owner, options);
    for (auto &entry : rooms) {
        if (entry.first == state.id) {
            // Overwriting in place keeps the old room's position in the order that discover()
            // reports.
            entry.second = state;
            return entry.second;
        }
    }
    rooms.append({state.id, state});
    return rooms.last().second;
}

QVariantList SimulatedLobbyService::discover() const {
    QVariantList views;
    for (const auto &entry : rooms) {
        if (entry.second.visibility != QLatin1String("private") && !entry.second.members.isEmpty()) {
            views.append(entry.second.public_data());
        }
    }
    return views;
}

void SimulatedLobbyService::leave(const QString &room_id, const QString &actor) {
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        if (rooms[i].first != room_id) continue;
        rooms[i].second.leave(actor);
        if (rooms[i].second.members.isEmpty()) rooms.removeAt(i);
        // Removal shifts the later entries, so the loop must not go on with this index.
        return;
    }
}

RoomState *SimulatedLobbyService::room(const QString &room_id) {
    for (auto &entry : rooms) {
        if (entry.first == room_id) return &entry.second;
    }
    return nullptr;
}

}  // namespace kovrat
