#pragma once

#include "engine/scene/mesh.h"
#include "engine/scene/mesh_builder.h"

#include <QColor>
#include <QPoint>
#include <QVector2D>
#include <QVector3D>
#include <memory>

namespace kovrat {

class MeshNode;
class Node3D;
class ShaderMaterial;
class StandardMaterial;
class Texture;

// The stateless kit every 3D arena is built from: the shared surface materials, mesh building blocks (flat
// line quads, oriented quads, square beams, subdivided net panels), the painted markings that are not plain
// rectangles, the rounded corner walls and the goals with their nets. y is up, the pitch centre is the origin
// and a pitch point (x, y) stands at (x, height, y). Every quad is wound clockwise as seen from the side its
// normal points to, the renderer's front face.
class ArenaGeometry {
public:
    enum class Finish { CONCRETE = 0, METAL = 1, FABRIC = 2, PAVING = 3, BOWL = 4 };

    static constexpr float LINE_WIDTH = 0.105f;
    static constexpr float LINE_HEIGHT = 0.009f;
    static constexpr float LINE_INSET = 0.065f;
    static constexpr float NET_SIDE_INSET = 0.055f;
    static constexpr const char *LINE_COLOR = "e0ecdf";
    // The grain texture of every surface, net, flag, tifo and supporter material.
    static constexpr const char *STADIUM_GRAIN = "assets/materials/stadium-grain.png";
    static constexpr const char *LINE_PAINT = "assets/materials/line-paint.png";
    static constexpr const char *BRUSHED_TRIM = "assets/materials/brushed-trim.png";

    ArenaGeometry() = delete;

    // The shared grain texture, loaded once.
    static std::shared_ptr<Texture> grain();

    // Materials: a new one on every call.
    static std::shared_ptr<ShaderMaterial> marking_material(const QColor &color);
    static std::shared_ptr<StandardMaterial> material(const QColor &color);
    // The kit's only unshaded standard material; the coloured-trim batching recognises trims by it.
    static std::shared_ptr<StandardMaterial> trim_material(const QColor &color);
    static std::shared_ptr<ShaderMaterial> textured_material(const QColor &color, Finish finish,
                                                             bool vertex_tint = false);

    // Building blocks appending to a caller's builder (indexed triangles; the builder's current colour).
    static void marking_quad(MeshBuilder &st, QVector2D outer_a, QVector2D outer_b, QVector2D inner_b,
                             QVector2D inner_a);
    static void quad(MeshBuilder &st, QVector3D a, QVector3D b, QVector3D c, QVector3D d, QVector3D n);
    static void beam(MeshBuilder &st, QVector3D a, QVector3D b, float radius);
    static void net_panel(MeshBuilder &st, QVector3D a, QVector3D b, QVector3D c, QVector3D d, QVector2D cells,
                          QPoint slices = QPoint(1, 1));

    // Meshes.
    static std::shared_ptr<Mesh> rounded_corner(int sx, int sz, QVector2D field);
    static std::shared_ptr<Mesh> corner_marking(int sx, int sz, QVector2D field);
    static std::shared_ptr<Mesh> circle_marking(float radius, float width);
    static std::shared_ptr<Mesh> goal_net(float width, int side);
    // Builds one goal (posts, crossbar, net, supports) under `parent`; returns the net node.
    static MeshNode *goal(Node3D *parent, QVector2D field, float width, int side);
};

}  // namespace kovrat
