/*
 * Works out the local culling box from an explicit box or the content, plus the margin.
 */
#include "engine/scene/visual_node.h"

namespace kovrat {

Aabb VisualNode::bounds() const {
    const Aabb box = custom_bounds.valid ? custom_bounds : content_bounds();
    return cull_margin > 0 ? box.grown(cull_margin) : box;
}

Aabb VisualNode::quad_bounds(const QVector2D &size, bool billboard) {
    if (size.isNull()) {
        return {};
    }
    if (billboard) {
        // A 3 x 4 billboard has a diagonal of 5, so its cube spans -2.5 to 2.5 on each axis.
        const float r = size.length() * 0.5f;
        return Aabb(QVector3D(-r, -r, -r), QVector3D(2 * r, 2 * r, 2 * r));
    }
    return Aabb(QVector3D(-size.x() * 0.5f, -size.y() * 0.5f, 0), QVector3D(size.x(), size.y(), 0));
}

}  // namespace kovrat
