#pragma once

#include "engine/scene/aabb.h"
#include "engine/scene/mesh.h"
#include "engine/scene/transform3d.h"

#include <QColor>
#include <QVector4D>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovrat {

// One mesh drawn many times in one submission: each instance has a 3x4 transform (relative to the node that
// draws it, so instances follow their node and its ancestors), and optionally an RGBA
// colour (sRGB, multiplied into the albedo of materials that take vertex colour) and a custom vec4 that shaders
// read as they like. Only the first `visible_count` instances are drawn. Changes are tracked as one dirty range
// so that per-frame rewrites of a few instances upload only those.
class InstancedMesh {
public:
    // Floats per instance as uploaded: three transform rows, colour, custom.
    static constexpr int FLOATS_PER_INSTANCE = 20;

    InstancedMesh(std::shared_ptr<Mesh> mesh, int instance_count, bool use_colors = false, bool use_custom = false);
    static std::shared_ptr<InstancedMesh> create(std::shared_ptr<Mesh> mesh, int instance_count,
                                                 bool use_colors = false, bool use_custom = false) {
        return std::make_shared<InstancedMesh>(std::move(mesh), instance_count, use_colors, use_custom);
    }

    const std::shared_ptr<Mesh> &mesh() const { return instanced_mesh; }
    void set_mesh(std::shared_ptr<Mesh> mesh);
    bool uses_colors() const { return colors; }
    bool uses_custom() const { return custom; }

    int instance_count() const { return count; }
    // Resizes the instance list; every instance is reset to identity, white and zero.
    void set_instance_count(int instance_count);
    // -1 draws all instances; otherwise at most that many, from the first.
    int visible_count() const { return visible; }
    void set_visible_count(int visible_count);
    int drawn_count() const { return visible < 0 ? count : std::min(visible, count); }

    void set_instance_transform(int index, const Transform3D &transform);
    Transform3D instance_transform(int index) const;
    void set_instance_color(int index, const QColor &color);
    void set_instance_color(int index, const QVector4D &color);
    QVector4D instance_color(int index) const;
    void set_instance_custom(int index, const QVector4D &value);
    QVector4D instance_custom(int index) const;

    // Culling bounds in the node's space: the explicit box when one is set, else the union of the mesh's box
    // under every instance's transform (recomputed only after transforms change).
    void set_custom_aabb(const Aabb &box) { custom_bounds = box; }
    const Aabb &custom_aabb() const { return custom_bounds; }
    Aabb aabb() const;

    // Upload interface for renderers.
    const float *data() const { return instance_data.data(); }
    uint64_t id() const { return multimesh_id; }
    uint64_t revision() const { return data_revision; }
    uint64_t layout_revision() const { return layout; }
    // Instances changed since `dirty_base()`: [dirty_begin, dirty_end). A renderer that uploaded exactly at
    // `dirty_base()` (or later) needs only that range; any other renderer uploads everything.
    uint64_t dirty_base() const { return range_base; }
    int dirty_begin() const { return range_begin; }
    int dirty_end() const { return range_end; }
    void mark_uploaded();

private:
    float *_slot(int index) { return instance_data.data() + size_t(index) * FLOATS_PER_INSTANCE; }
    const float *_slot(int index) const { return instance_data.data() + size_t(index) * FLOATS_PER_INSTANCE; }
    void _touch(int index);

    std::shared_ptr<Mesh> instanced_mesh;
    bool colors;
    bool custom;
    int count = 0;
    int visible = -1;
    std::vector<float> instance_data;
    Aabb custom_bounds;
    mutable Aabb computed_bounds;
    mutable bool bounds_stale = true;
    uint64_t multimesh_id;
    uint64_t data_revision = 1;
    uint64_t layout = 1;
    uint64_t range_base = 0;
    int range_begin = 0;
    int range_end = 0;
};

}  // namespace kovrat
