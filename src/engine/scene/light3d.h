#pragma once

#include "engine/scene/node3d.h"

#include <QColor>

namespace kovrat {

// What every light shares: colour (sRGB) times energy, the specular amount, and the shadow switch (honoured
// by the directional light only; spot and point lights never cast shadows).
class Light3D : public Node3D {
public:
    using Node3D::Node3D;

    QColor color = Qt::white;
    float energy = 1.0f;
    float specular = 0.5f;
    bool shadow_enabled = false;
};

}  // namespace kovrat
