#pragma once

#include "engine/scene/texture.h"

#include <QColor>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <memory>
#include <optional>
#include <variant>

namespace kovrat {

// One typed value handed to a named shader. Colours are sRGB and reach the shader in linear space; vectors and
// numbers reach it unchanged.
class ShaderParameter {
public:
    using Value = std::variant<float, int, bool, QVector2D, QVector3D, QVector4D, QColor, std::shared_ptr<Texture>>;
    enum class Type { FLOAT, INT, BOOL, VEC2, VEC3, VEC4, COLOR, TEXTURE };

    ShaderParameter(float v) : value(v) {}
    ShaderParameter(double v) : value(float(v)) {}
    ShaderParameter(int v) : value(v) {}
    ShaderParameter(bool v) : value(v) {}
    ShaderParameter(const QVector2D &v) : value(v) {}
    ShaderParameter(const QVector3D &v) : value(v) {}
    ShaderParameter(const QVector4D &v) : value(v) {}
    ShaderParameter(const QColor &v) : value(v) {}
    ShaderParameter(Qt::GlobalColor v) : value(QColor(v)) {}
    ShaderParameter(std::shared_ptr<Texture> v) : value(std::move(v)) {}

    Type type() const { return Type(value.index()); }
    template <typename T>
    std::optional<T> get() const {
        if (const T *v = std::get_if<T>(&value)) {
            return *v;
        }
        return std::nullopt;
    }
    bool operator==(const ShaderParameter &other) const = default;

    Value value;
};

}  // namespace kovrat
