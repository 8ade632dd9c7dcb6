/*
 * Keeps per-instance transforms, colours and custom values in one flat float array that can be
 * uploaded as it is. Setters write into an instance's slot, widen a single dirty range and raise
 * the revision; after an upload, mark_uploaded starts a new range from that revision. Transform
 * and mesh changes also mark the cached bounds stale, and aabb rebuilds them on request.
 */
#include "engine/scene/instanced_mesh.h"

#include <algorithm>
#include <atomic>

namespace kovrat {

namespace {
std::atomic<uint64_t> next_multimesh_id{1};

// Slot layout shared by the accessors below: floats 0 to 11 are three rows of four with the origin
// in the fourth column, 12 to 15 the colour, 16 to 19 the custom value.
void write_identity(float *slot) {
    const float init[InstancedMesh::FLOATS_PER_INSTANCE] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                                            1, 1, 1, 1, 0, 0, 0, 0};
    std::copy(std::begin(init), std::end(init), slot);
}
}  // namespace

InstancedMesh::InstancedMesh(std::shared_ptr<Mesh> mesh, int instance_count, bool use_colors, bool use_custom)
    : instanced_mesh(std::move(mesh)), colors(use_colors), custom(use_custom), multimesh_id(next_multimesh_id++) {
    set_instance_count(instance_count);
}

void InstancedMesh::set_mesh(std::shared_ptr<Mesh> mesh) {
    instanced_mesh = std::move(mesh);
    // The instance floats do not depend on the mesh, so the data revision stays and only the
    // bounds go stale.
    bounds_stale = true;
}

void InstancedMesh::set_instance_count(int instance_count) {
    count = std::max(0, instance_count);
    instance_data.assign(size_t(count) * FLOATS_PER_INSTANCE, 0.0f);
    for (int i = 0; i < count; ++i) {
        write_identity(_slot(i));
    }
    bounds_stale = true;
    ++data_revision;
    ++layout;
    range_base = 0;  // everything must be uploaded again
    range_begin = range_end = 0;
}

// Negative values all become -1, and 0 draws nothing. The array is untouched, so the revision
// stays.
void InstancedMesh::set_visible_count(int visible_count) { visible = std::max(-1, visible_count); }

// Equal ends mean an empty range. Touching 7 and then 3 gives [3, 8), so the unchanged 4, 5 and 6
// count as dirty too.
void InstancedMesh::_touch(int index) {
    if (range_begin == range_end) {
        range_begin = index;
        range_end = index + 1;
    } else {
        range_begin = std::min(range_begin, index);
        range_end = std::max(range_end, index + 1);
    }
    ++data_revision;
}

void InstancedMesh::mark_uploaded() {
    range_base = data_revision;
    range_begin = range_end = 0;
}

void InstancedMesh::set_instance_transform(int index, const Transform3D &t) {
    if (index < 0 || index >= count) {
        return;
    }
    float *s = _slot(index);
    for (int row = 0; row < 3; ++row) {
        s[row * 4 + 0] = t.basis.at(row, 0);
        s[row * 4 + 1] = t.basis.at(row, 1);
        s[row * 4 + 2] = t.basis.at(row, 2);
        s[row * 4 + 3] = t.origin[row];
    }
    bounds_stale = true;
    _touch(index);
}

Transform3D InstancedMesh::instance_transform(int index) const {
    if (index < 0 || index >= count) {
        return {};
    }
    const float *s = _slot(index);
    // Basis takes columns while the slot stores rows, hence the stride of four.
    Basis basis(QVector3D(s[0], s[4], s[8]), QVector3D(s[1], s[5], s[9]), QVector3D(s[2], s[6], s[10]));
    return Transform3D(basis, QVector3D(s[3], s[7], s[11]));
}

void InstancedMesh::set_instance_color(int index, const QColor &color) {
    set_instance_color(index, QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()),
                                        float(color.alphaF())));
}

void InstancedMesh::set_instance_color(int index, const QVector4D &color) {
    if (index < 0 || index >= count) {
        return;
    }
    float *s = _slot(index) + 12;
    for (int i = 0; i < 4; ++i) {
        s[i] = color[i];
    }
    // Colour does not affect the bounds, so only the range and the revision change.
    _touch(index);
}

QVector4D InstancedMesh::instance_color(int index) const {
    if (index < 0 || index >= count) {
        return {};
    }
    const float *s = _slot(index) + 12;
    return QVector4D(s[0], s[1], s[2], s[3]);
}

void InstancedMesh::set_instance_custom(int index, const QVector4D &value) {
    if (index < 0 || index >= count) {
        return;
    }
    float *s = _slot(index) + 16;
    for (int i = 0; i < 4; ++i) {
        s[i] = value[i];
    }
    _touch(index);
}

QVector4D InstancedMesh::instance_custom(int index) const {
    if (index < 0 || index >= count) {
        return {};
    }
    const float *s = _slot(index) + 16;
    return QVector4D(s[0], s[1], s[2], s[3]);
}

Aabb InstancedMesh::aabb() const {
    if (custom_bounds.valid) {
        return custom_bounds;
    }
    if (bounds_stale) {
        computed_bounds = Aabb();
        const Aabb local = instanced_mesh ? instanced_mesh->aabb() : Aabb();
        if (local.valid) {
            // All instances are merged, not just the visible ones, so a new visible count leaves
            // the cache valid.
            for (int i = 0; i < count; ++i) {
                computed_bounds = computed_bounds.merged(local.transformed(instance_transform(i)));
            }
        }
        bounds_stale = false;
    }
    return computed_bounds;
}

}  // namespace kovrat
