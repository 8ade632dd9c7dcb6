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

Aabb BillboardImage::content_bounds() const {
    const QVector2D s = quad_size();
    if (s.isNull()) {
        return {};
    }
    if (billboard) {
        const float r = s.length() * 0.5f;
        return Aabb(QVector3D(-r, -r, -r), QVector3D(2 * r, 2 * r, 2 * r));
    }
    return Aabb(QVector3D(-s.x() * 0.5f, -s.y() * 0.5f, 0), QVector3D(s.x(), s.y(), 0));
}

}  // namespace kovrat
