/*
 * Sizes an image quad from its texture, 200 by 100 pixels at 0.01 giving 2 by 1 units, and derives
 * its bounds from that size.
 */
#include "engine/scene/billboard_image.h"

#include <QVector2D>

namespace kovrat {

BillboardImage::BillboardImage(QString name, std::shared_ptr<Texture> image)
    : VisualNode(std::move(name)), texture(std::move(image)) {
    set_casts_shadow(false);
}

QVector2D BillboardImage::quad_size() const {
    return texture ? QVector2D(float(texture->size().width()), float(texture->size().height())) * pixel_size
                   : QVector2D();
}

Aabb BillboardImage::content_bounds() const { return quad_bounds(quad_size(), billboard); }

}  // namespace kovrat
