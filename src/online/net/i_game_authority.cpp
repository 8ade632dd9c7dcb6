/*
 * Gives the base authority its passive answers and lets a concrete one build a match from a room
 * view. build_simulation reads the match settings one by one and puts a default in place of a
 * value its reader refuses, so an incomplete view still yields a simulation.
 */
#include "online/net/i_game_authority.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "protocol/message_keys.h"

namespace kovrat {

IGameAuthority::IGameAuthority(QObject *parent) : QObject(parent) { render_buffer.continue_motion = true; }

bool IGameAuthority::submit_input(const QString &, const InputCommand &) { return false; }

bool IGameAuthority::is_host() const { return false; }

bool IGameAuthority::recovering() const { return timed_out; }

bool IGameAuthority::retry_connection() { return false; }

void IGameAuthority::build_simulation(const QVariantMap &view) {
    auto text_or = [&view](const QString &key, const QString &fallback) {
        const QVariant value = view.value(key);
        return value.typeId() == QMetaType::QString ? value.toString() : fallback;
    };
    // Destroys any earlier simulation, so pointers into it end here.
    simulation = std::make_unique<MatchSimulation>();
    MatchSimulation &sim = *simulation;
    sim.gameplay = text_or(MessageKeys::GAMEPLAY, QStringLiteral("classic"));
    sim.room_id = text_or(MessageKeys::ID, QString());
    sim.epoch = Strict::whole(view.value(MessageKeys::EPOCH), 0, 1LL << 40).value_or(0);
    sim.duration = Strict::finite(view.value(MessageKeys::SECONDS)).value_or(180.0);
    sim.goal_limit = Strict::whole(view.value(MessageKeys::GOALS), 0, 999).value_or(5);
    sim.field = Vec2::from_variant(view.value(MessageKeys::FIELD)).value_or(GameConfig::FIELD);
    sim.goal_width = Strict::finite(view.value(MessageKeys::GOAL_WIDTH)).value_or(GameConfig::GOAL_WIDTH);
    // QVariantMap is ordered by key; the room's member order is its key order too.
    const QVariantMap members = view.value(MessageKeys::MEMBERS).toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        // Team 2 passes the range but adds no player: members a, b, c on teams 0, 2, 1 give
        // players a and c. A team the reader refuses skips the member too.
        const std::optional<qint64> team = Strict::whole(it.value().toMap().value(MessageKeys::TEAM), 0, 2);
        if (team && *team < 2 && !sim.players.contains(it.key())) sim.add_player(it.key(), *team);
    }
}

}  // namespace kovrat
