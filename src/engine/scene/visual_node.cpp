#include "engine/scene/visual_node.h"

namespace kovrat {

Aabb VisualNode::bounds() const {
    const Aabb box = custom_bounds.valid ? custom_bounds : content_bounds();
    return cull_margin > 0 ? box.grown(cull_margin) : box;
}

}  // namespace kovrat
