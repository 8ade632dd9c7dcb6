#pragma once

#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <memory>
#include <vector>

namespace kovrat {

class Mesh;
class RemoteMarket;

// The ball as a panelled football: a truncated icosahedron projected onto a sphere, its 12 pentagons in
// surface 0 and its 20 hexagons in surface 1, each with its own panel colour from the ball skin. Every vertex
// carries the panel-centre weight (1 at a panel's centre, 0 on its outline) in its texture coordinate.
class FootballGeometry {
public:
    static constexpr const char *SHADER = "assets/materials/football-panel";

    FootballGeometry() = delete;

    static std::shared_ptr<Mesh> build(const RemoteMarket &market, float radius,
                                       const QString &skin = QStringLiteral("classic"), bool shared = false,
                                       float floodlight_gain = 1.0f);
    // One subdivision step of the unit-sphere triangle (a, b, c) with panel weights (wa, wb, wc).
    static void triangle(QVector3D a, QVector3D b, QVector3D c, float radius, int depth, QVector3D weights,
                         std::vector<QVector3D> &positions, std::vector<QVector3D> &normals,
                         std::vector<QVector2D> &uvs);
};

}  // namespace kovrat
