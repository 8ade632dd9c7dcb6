#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVector2D>
#include <memory>

namespace kovrat {

class MeshNode;
class Node3D;
class RemoteMarket;
class StadiumDecor;

// Each arena theme's own pitch and pitchside look: the pitch finish index, the accent colour of the stadium's
// trims, the pitch surface and the pitchside surround (padded long walls, trims, uprights, the long stands'
// upper fascia with its LED ribbon, four corner posts). Stateless.
class ArenaPresentation {
public:
    static constexpr const char *SHADER = "assets/materials/pitch-finish";
    static constexpr const char *PANEL_SHADER = "assets/materials/pitchside-panel";
    static constexpr const char *TURF = "assets/materials/turf-fiber.png";
    static constexpr const char *TURF_NORMAL = "assets/materials/turf-normal.png";

    ArenaPresentation() = delete;

    static int finish(const RemoteMarket &market, const QString &theme, const QString &gameplay);
    static QColor accent(const RemoteMarket &market, const QString &theme);
    // The pitch surface PitchSurface, not attached; `colors` holds at least the two stripe colours.
    static std::unique_ptr<MeshNode> floor_node(const RemoteMarket &market, QVector2D field,
                                                const QList<QColor> &colors, const QString &theme,
                                                const QString &gameplay);
    // Adds the group ArenaFinish to `stadium`; its boxes are recorded by `decor`.
    static void surround(const RemoteMarket &market, Node3D *stadium, QVector2D field, const QString &theme,
                         StadiumDecor *decor);
    // The number of padded panels along a long wall.
    static int panel_count(QVector2D field);
};

}  // namespace kovrat
