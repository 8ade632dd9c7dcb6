#pragma once

#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "match/stadium/stadium.h"

#include <QString>

#include <functional>
#include <memory>

namespace kovrat::testing {

// A live scene root holding one stadium over a real simulation. The stadium builds itself when it is added, as
// in the program; configure() runs on it before that.
struct StadiumScene {
    RemoteMarket market;
    MatchSimulation sim;
    Node3D root{QStringLiteral("Root")};
    Stadium *stadium = nullptr;

    explicit StadiumScene(const QString &gameplay = QStringLiteral("classic"), int per_team = 1,
                          const std::function<void(Stadium &)> &configure = {}) {
        sim.gameplay = gameplay;
        if (gameplay == QLatin1String("sniper")) {
            sim.goal_width = GameConfig::SNIPER_GOAL_WIDTH;
        }
        for (int i = 0; i < per_team; ++i) {
            sim.add_player(i == 0 ? QStringLiteral("local") : QStringLiteral("red%1").arg(i), 0);
            sim.add_player(QStringLiteral("blue%1").arg(i), 1);
        }
        root.make_tree_root();
        auto built = std::make_unique<Stadium>(market);
        built->set_sim(&sim);
        built->set_local_actor(QStringLiteral("local"));
        if (configure) {
            configure(*built);
        }
        stadium = root.add_child(std::move(built));
    }

    // Every node of the stadium's subtree that passes `test`.
    int count(const std::function<bool(const Node3D &)> &test) const {
        int found = 0;
        std::function<void(const Node3D &)> walk = [&](const Node3D &node) {
            for (int i = 0; i < node.child_count(); ++i) {
                const Node3D &child = *node.child(i);
                found += test(child) ? 1 : 0;
                walk(child);
            }
        };
        walk(*stadium);
        return found;
    }
    int named(const QString &prefix) const {
        return count([&](const Node3D &n) { return n.name().startsWith(prefix); });
    }
};

}  // namespace kovrat::testing
