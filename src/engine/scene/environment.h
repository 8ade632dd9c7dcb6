#pragma once

#include "engine/scene/shader_material.h"

#include <QColor>
#include <memory>

namespace kovrat {

// How a world looks where nothing is drawn, and its ambient light. The sky is a named shader drawn over the
// whole background with the view ray; its parameters are the material's.
class Environment {
public:
    enum class Background { COLOR, SKY };

    static std::shared_ptr<Environment> create() { return std::make_shared<Environment>(); }

    Background background = Background::COLOR;
    QColor background_color = QColor(0x33, 0x33, 0x33);
    std::shared_ptr<ShaderMaterial> sky;
    QColor ambient_color = Qt::black;
    float ambient_energy = 1.0f;
};

}  // namespace kovrat
