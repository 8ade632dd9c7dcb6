#pragma once

#include "engine/scene/texture.h"
#include "engine/scene/visual_node.h"

#include <QColor>
#include <memory>

namespace kovrat {

// An image in 3D (an icon rasterised from SVG, for example), centred on the node, `pixel_size` world units per
// image pixel, facing the camera when `billboard` (else lying in the node's xy plane facing +z). Unlit,
// alpha-blended, depth-tested, casting no shadow.
class BillboardImage : public VisualNode {
public:
    explicit BillboardImage(QString name = {}, std::shared_ptr<Texture> texture = nullptr);

    std::shared_ptr<Texture> texture;
    float pixel_size = 0.01f;
    bool billboard = true;
    QColor modulate = Qt::white;

    QVector2D quad_size() const;
    Aabb content_bounds() const override;
};

}  // namespace kovrat
