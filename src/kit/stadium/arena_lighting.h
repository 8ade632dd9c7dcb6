#pragma once

#include <QString>
#include <QVector2D>
#include <QVector3D>

namespace kovrat {

class RemoteMarket;
class Node3D;

// Lights a stadium by its arena theme: sky and ambient light, one sun (day, shadowed) or moon (night, no
// shadow), and four floodlight masts whose lamps glow, with a halo, a visible beam and a pitch spotlight each,
// only at night. Stateless.
class ArenaLighting {
public:
    static constexpr float NIGHT_SPOT_ENERGY = 3.6f;
    static constexpr float NIGHT_SPOT_ANGLE = 58.0f;
    static constexpr const char *FLOOD_HALO = "assets/materials/flood-halo";
    static constexpr const char *FLOOD_BEAM = "assets/materials/flood-beam";
    static constexpr float BEAM_END_WIDTH = 4.2f;

    ArenaLighting() = delete;

    // True when the arena's template is "midnight", "royalnight" or "volcano".
    static bool is_night(const RemoteMarket &market, const QString &theme);
    // Adds the group ArenaLighting (environment Atmosphere, Sun or Moon, four Floodlight masts) to `parent`.
    static void build(const RemoteMarket &market, Node3D *parent, QVector2D field, const QString &theme,
                      bool frosted = false);
    // The direction toward the sun or moon.
    static QVector3D celestial_direction(bool night, bool frosted);
    // How far the directional light's shadows reach for a pitch size.
    static float shadow_distance(QVector2D field);
};

}  // namespace kovrat
