/*
 * Walks a node tree, copies the triangles of parts that can be drawn alike into shared surfaces,
 * and adds one mesh node per kind of surface to the root. For each surface plan_for decides
 * whether it can join, under which key, and what colour its vertices get; Merger collects the
 * geometry by key. The tree is changed only in finish, after the walk, so the new nodes are not
 * visited and a part is marked as drawn by the merge only once its copy exists.
 */
#include "kit/stadium/static_mesh_merge.h"

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/viewport3d.h"
#include "kit/stadium/arena_geometry.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace kovrat {

namespace {

const QString SURFACE_SHADER = QStringLiteral("materials/stadium-surface");
// Packaged shaders that read nothing but their parameters, the surface's own attributes and its world
// position: a part drawn with one of them looks the same in a merged mesh.
const QStringList STATIC_SHADERS = {QStringLiteral("materials/pitch-marking"), QStringLiteral("materials/flood-panel"),
                                    QStringLiteral("materials/pitchside-panel"), QStringLiteral("materials/stadium-led")};

// The sRGB transfer curve, straight near zero and a power above; to_srgb is its inverse.
float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((std::max(c, 0.0f) + 0.055f) / 1.055f, 2.4f); }
float to_srgb(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
QVector4D rgba(const QColor &c) { return QVector4D(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())); }

// The sRGB colour whose linear value is the product of the linear values of `a` and `b` (as the vertex stage
// multiplies the colours it is given).
QVector4D product(const QVector4D &a, const QVector4D &b) {
    // White is neutral, and returning early keeps the other colour exact instead of sending it
    // through both curves. Otherwise the product is taken in linear light: 0.5 times 0.5 is about
    // 0.214 * 0.214 = 0.046, which is 0.237 in sRGB, not 0.25. Alpha is multiplied directly.
    if (b == QVector4D(1, 1, 1, 1)) return a;
    if (a == QVector4D(1, 1, 1, 1)) return b;
    return QVector4D(to_srgb(to_linear(a.x()) * to_linear(b.x())), to_srgb(to_linear(a.y()) * to_linear(b.y())),
                     to_srgb(to_linear(a.z()) * to_linear(b.z())), a.w() * b.w());
}

// Nine significant digits tell any two different floats apart, so close values do not fall under
// one key by rounding.
QString number(double v) { return QString::number(v, 'g', 9); }

// Text for use in a merge key. Textures are compared by address, so equal images held in separate
// objects stay apart.
QString parameter_text(const ShaderParameter &p) {
    switch (p.type()) {
    case ShaderParameter::Type::FLOAT:
        return number(*p.get<float>());
    case ShaderParameter::Type::INT:
        return QString::number(*p.get<int>());
    case ShaderParameter::Type::BOOL:
        return *p.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case ShaderParameter::Type::VEC2: {
        const QVector2D v = *p.get<QVector2D>();
        return number(v.x()) + u',' + number(v.y());
    }
    case ShaderParameter::Type::VEC3: {
        const QVector3D v = *p.get<QVector3D>();
        return number(v.x()) + u',' + number(v.y()) + u',' + number(v.z());
    }
    case ShaderParameter::Type::VEC4: {
        const QVector4D v = *p.get<QVector4D>();
        return number(v.x()) + u',' + number(v.y()) + u',' + number(v.z()) + u',' + number(v.w());
    }
    case ShaderParameter::Type::COLOR:
        return p.get<QColor>()->name(QColor::HexArgb);
    case ShaderParameter::Type::TEXTURE:
        return QString::number(quintptr(p.get<std::shared_ptr<Texture>>()->get()), 16);
    }
    return {};
}

// How one drawn surface joins a merged mesh: the mesh's key, the material the mesh is made with on first use,
// and the colour written into its vertices (none: the surface's own vertex colours stay).
struct Plan {
    // Surfaces with equal keys share one material, the one made for the first of them. Whatever
    // affects the picture and is not written into the vertices therefore has to be in the key.
    QString key;
    std::function<std::shared_ptr<Material>()> material;
    // The vertex colour from the source's vertex colour and instance colour.
    std::function<QVector4D(const QVector4D &vertex, const QVector4D &instance)> color;
};

// Gives nothing when the surface cannot be reproduced in a merged mesh, and the caller then leaves
// the whole node alone. A new kind of material needs three things that agree: a key, a material
// maker and a colour function.
std::optional<Plan> plan_for(const std::shared_ptr<Material> &material, bool node_casts) {
    if (!material || material->is_transparent()) return std::nullopt;
    // A shadow needs the consent of both the node and the material.
    const bool casts = node_casts && material->casts_shadow();
    // Culling and shadow settings apply to a whole draw and cannot vary by vertex, so they are
    // part of every key.
    const QString settings = QStringLiteral("/cull%1/receive%2/cast%3")
                                 .arg(int(material->cull()))
                                 .arg(material->receives_shadow() ? 1 : 0)
                                 .arg(casts ? 1 : 0);
    // Holds the source material by shared pointer, so the maker can still read it after plan_for
    // has returned.
    auto settle = [material, casts](std::shared_ptr<Material> made) {
        made->set_cull(material->cull());
        made->set_receives_shadow(material->receives_shadow());
        made->set_casts_shadow(casts);
        return made;
    };
    if (auto *shader = dynamic_cast<const ShaderMaterial *>(material.get())) {
        const auto &parameters = shader->all_parameters();
        if (shader->shader() == SURFACE_SHADER) {
            const auto tint = shader->parameter_as<QColor>(QStringLiteral("tint"));
            const auto finish = shader->parameter_as<int>(QStringLiteral("finish"));
            const auto grain = shader->parameter_as<std::shared_ptr<Texture>>(QStringLiteral("grain"));
            const bool vertex_tint = shader->parameter_as<bool>(QStringLiteral("vertex_tint")).value_or(false);
            // Tint goes into the vertices, finish and grain into the key; a surface with more than
            // four parameters is refused. One that already uses vertex_tint is refused as well,
            // because baking the tint would overwrite the vertex colours it depends on.
            if (!tint || !finish || vertex_tint || parameters.size() > 4) return std::nullopt;
            const std::shared_ptr<Texture> texture = grain.value_or(nullptr);
            const QVector4D baked = rgba(*tint);
            return Plan{SURFACE_SHADER + u'/' + QString::number(*finish) + u'/' +
                            QString::number(quintptr(texture.get()), 16) + settings,
                        [settle, finish = *finish, texture] {
                            // White as the tint leaves the colour to the vertices. The grain is
                            // set even when null; its address is in the key, so all surfaces of
                            // the group share it.
                            auto made = ArenaGeometry::textured_material(Qt::white, ArenaGeometry::Finish(finish), true);
                            made->set_parameter(QStringLiteral("grain"), texture);
                            return settle(made);
                        },
                        // The surface ignores vertex and instance colours without its tint flag.
                        [baked](const QVector4D &, const QVector4D &) { return baked; }};
        }
        if (STATIC_SHADERS.contains(shader->shader())) {
            QStringList names = parameters.keys();
            // Sorting makes the key independent of the order in which the container lists its
            // names; otherwise equal parameter sets could end up in separate meshes.
            names.sort();
            QString key = shader->shader();
            for (const QString &name : names) key += u'/' + name + u'=' + parameter_text(*parameters.constFind(name));
            // The first source's own material is reused, so settle is not called: it would change
            // an object that the source part still holds. The node's shadow setting is in the key
            // and is put on the merged node instead.
            return Plan{key + settings, [material] { return material; },
                        [](const QVector4D &vertex, const QVector4D &) { return vertex; }};
        }
        return std::nullopt;
    }
    auto *standard = dynamic_cast<const StandardMaterial *>(material.get());
    if (!standard || standard->albedo_texture) return std::nullopt;
    // Emission enters the key multiplied by its energy, so materials with black emission share a
    // mesh whatever their energy is.
    const QVector4D emission = rgba(standard->emission) * standard->emission_energy;
    const QString key = QStringLiteral("standard/%1/%2/%3/%4,%5,%6/%7")
                            .arg(number(standard->roughness), number(standard->metallic), number(standard->specular),
                                 number(emission.x()), number(emission.y()), number(emission.z()))
                            .arg(standard->unshaded ? 1 : 0);
    // Albedo stays out of the key because it is written per vertex: a red and a blue part with the
    // same lighting values end up in one mesh.
    const QVector4D albedo = rgba(standard->albedo_color);
    const bool from_vertex = standard->albedo_from_vertex_color;
    return Plan{key + settings,
                [settle, source = *standard] {
                    auto made = StandardMaterial::create(Qt::white);
                    made->roughness = source.roughness;
                    made->metallic = source.metallic;
                    made->specular = source.specular;
                    made->emission = source.emission;
                    made->emission_energy = source.emission_energy;
                    made->unshaded = source.unshaded;
                    // With a white albedo and this flag, the baked vertex colour is the colour
                    // drawn.
                    made->albedo_from_vertex_color = true;
                    return settle(made);
                },
                [albedo, from_vertex](const QVector4D &vertex, const QVector4D &instance) {
                    // A source that ignores vertex colours must get its plain albedo, or colours
                    // that were never seen would appear.
                    return from_vertex ? product(albedo, product(vertex, instance)) : albedo;
                }};
}

// One future mesh node; its surface grows with each part appended until finish moves it into a
// mesh.
struct Merged {
    std::shared_ptr<Material> material;
    bool casts = false;
    MeshSurface surface;
};

class Merger {
public:
    Merger(Node3D *root, const std::vector<const Node3D *> &kept) : root(root), kept(kept.begin(), kept.end()) {}

    void visit(Node3D *node, const Transform3D &parent) {
        // Returning here skips the whole subtree, not just the node. This holds for the root too:
        // if it is hidden or kept, nothing is merged.
        if (!node->is_visible() || kept.count(node) || dynamic_cast<Viewport3D *>(node)) return;
        // The root's own transform is left out because the merged nodes hang under the root and
        // receive it there. With the root at x = 10 and a part at x = 3 below it, the vertices are
        // stored around 3 and drawn around 13; including it would move them to 23.
        const Transform3D here = node == root ? Transform3D() : parent * node->transform();
        if (auto *mesh_node = dynamic_cast<MeshNode *>(node); mesh_node && mesh_node->mesh()) {
            _take(*mesh_node, *mesh_node->mesh(), nullptr, here, mesh_node->casts_shadow(),
                  [&](int i) { return mesh_node->surface_material(i); });
        } else if (auto *instanced = dynamic_cast<InstancedMeshNode *>(node);
                   instanced && instanced->instances() && instanced->instances()->mesh()) {
            _take(*instanced, *instanced->instances()->mesh(), instanced->instances().get(), here,
                  instanced->casts_shadow(), [&](int i) { return instanced->surface_material(i); });
        }
        // Children are visited whether or not their parent was taken, since each node is judged by
        // itself.
        for (int i = 0; i < node->child_count(); ++i) visit(node->child(i), here);
    }

    // To be called once, after the walk: the collected surfaces are moved out. `sources` counts
    // nodes, so an instanced node with 200 copies adds 1.
    QHash<QString, qint64> finish() {
        int made = 0;
        for (Merged &merged : groups) {
            auto mesh = Mesh::create();
            merged.surface.material = merged.material;
            mesh->add_surface(std::move(merged.surface));
            auto *node = root->add_new<MeshNode>(QStringLiteral("StaticMerge%1").arg(made), mesh);
            node->set_casts_shadow(merged.casts);
            ++made;
        }
        for (VisualNode *node : taken) node->set_drawn_by_merge(true);
        return {{QStringLiteral("sources"), qint64(taken.size())}, {QStringLiteral("meshes"), made}};
    }

private:
    // Takes a node entirely or not at all. The mark that stops a node from being drawn covers all
    // its surfaces, so every plan is made before any geometry is copied; one refused surface then
    // leaves the groups untouched.
    template <typename MaterialOf>
    bool _take(VisualNode &node, const Mesh &mesh, const InstancedMesh *instances, const Transform3D &at, bool casts,
               MaterialOf material_of) {
        // A node already drawn by an earlier merge would otherwise be copied a second time.
        if (node.drawn_by_merge()) return false;
        std::vector<Plan> plans;
        for (int i = 0; i < mesh.surface_count(); ++i) {
            std::optional<Plan> plan = plan_for(material_of(i), casts);
            if (!plan) return false;
            plans.push_back(std::move(*plan));
        }
        if (instances && instances->drawn_count() == 0) return false;
        const int copies = instances ? instances->drawn_count() : 1;
        for (int i = 0; i < mesh.surface_count(); ++i) {
            Merged &merged = _group(plans[size_t(i)], material_of(i), casts);
            for (int k = 0; k < copies; ++k) {
                // The instance is placed within the node first, then the node within the root's
                // frame.
                const Transform3D placed = instances ? at * instances->instance_transform(k) : at;
                const QVector4D tone = instances && instances->uses_colors() ? instances->instance_color(k)
                                                                              : QVector4D(1, 1, 1, 1);
                _append(merged.surface, mesh.surface(i), placed, plans[size_t(i)], tone);
            }
        }
        taken.push_back(&node);
        return true;
    }

    // The reference points into a vector that the next new group may reallocate, so it must not be
    // held across another call; _take finishes appending a surface before asking for the next
    // group.
    Merged &_group(const Plan &plan, const std::shared_ptr<Material> &source, bool node_casts) {
        auto found = index.find(plan.key);
        if (found != index.end()) return groups[size_t(found.value())];
        index.insert(plan.key, int(groups.size()));
        Merged merged;
        merged.material = plan.material();
        // Same rule as the cast part of the key, so the value holds for every later surface that
        // finds this group.
        merged.casts = node_casts && source->casts_shadow();
        groups.push_back(std::move(merged));
        return groups.back();
    }

    // The surface's triangles placed by `at`: positions moved, normals by the inverse transpose (not
    // normalised, exactly as the vertex stage would turn them), tangents by the basis.
    static void _append(MeshSurface &into, const MeshSurface &from, const Transform3D &at, const Plan &plan,
                        const QVector4D &instance_color) {
        // Keeps normals perpendicular under uneven scaling: a stretch by 4 along x multiplies the
        // x part of a normal by 0.25.
        const Basis normal_basis = at.basis.inverse().transposed();
        // Read before the vertices are added, because it shifts the new indices: with 24 vertices
        // already present, source index 0 becomes 24.
        const uint32_t base = uint32_t(into.vertices.size());
        for (const Vertex &v : from.vertices) {
            Vertex out = v;
            out.position = at.xform(v.position);
            out.normal = normal_basis.xform(v.normal);
            out.tangent = QVector4D(at.basis.xform(v.tangent.toVector3D()), v.tangent.w());
            out.color = plan.color(v.color, instance_color);
            into.vertices.push_back(out);
        }
        // A surface without indices uses its vertices in order. The sequence is written out
        // because the merged surface is indexed, and without it these triangles would be missing.
        if (from.indices.empty()) {
            for (uint32_t i = 0; i < uint32_t(from.vertices.size()); ++i) into.indices.push_back(base + i);
        } else {
            for (uint32_t i : from.indices) into.indices.push_back(base + i);
        }
    }

    Node3D *root;
    std::unordered_set<const Node3D *> kept;
    // In the order the keys were first met, which also gives the numbers in the StaticMerge names.
    std::vector<Merged> groups;
    // From a plan's key to a position in `groups`; positions stay valid when the vector grows.
    QHash<QString, int> index;
    std::vector<VisualNode *> taken;
};

}  // namespace

// The root must not be null, as the walk reads it at once. The node pointers are used only during
// this call; the merger is gone when it returns.
QHash<QString, qint64> StaticMeshMerge::merge(Node3D *root, const std::vector<const Node3D *> &kept) {
    Merger merger(root, kept);
    merger.visit(root, Transform3D());
    return merger.finish();
}

}  // namespace kovrat
