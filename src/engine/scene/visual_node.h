#pragma once

#include "engine/scene/aabb.h"
#include "engine/scene/node3d.h"

#include <QVector2D>

namespace kovrat {

// A node that draws something: whether it casts shadows, and the box it is culled by. The box is the
// explicit culling box when one is set, else the content's own bounds, grown by the extra cull margin.
class VisualNode : public Node3D {
public:
    using Node3D::Node3D;

    bool casts_shadow() const { return cast_shadow; }
    void set_casts_shadow(bool enabled) { cast_shadow = enabled; }
    void set_custom_aabb(const Aabb &box) { custom_bounds = box; }
    const Aabb &custom_aabb() const { return custom_bounds; }
    float extra_cull_margin() const { return cull_margin; }
    void set_extra_cull_margin(float margin) { cull_margin = margin; }
    // True when a merged mesh elsewhere in the tree draws what this node holds: the renderer then skips the
    // node's own drawing (its children are drawn as ever). The node keeps its content, so it can still be read.
    bool drawn_by_merge() const { return merged; }
    void set_drawn_by_merge(bool drawn) { merged = drawn; }

    // Culling bounds in the node's own space.
    Aabb bounds() const;
    // Culling bounds in world space.
    Aabb world_bounds() const { return bounds().transformed(global_transform()); }
    // The bounds of what the node draws, without the culling settings.
    virtual Aabb content_bounds() const = 0;

protected:
    // Bounds of a quad of `size` centred on the origin: in the xy plane, or for a billboard, which may face
    // any way, the cube around its half diagonal.
    static Aabb quad_bounds(const QVector2D &size, bool billboard);

private:
    bool cast_shadow = true;
    Aabb custom_bounds;
    float cull_margin = 0.0f;
    bool merged = false;
};

}  // namespace kovrat
