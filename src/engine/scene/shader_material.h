#pragma once

#include "engine/scene/material.h"
#include "engine/scene/shader_parameter.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace kovrat {

// A material drawn by a named packaged shader (assets/<name>.glsl, vertex and fragment stages in one file, see
// ShaderSource) with typed parameters. The name is given as the game names its shaders: "goal-net" and
// "assets/materials/goal-net" are the same shader; "assets/crowd_flag" lies outside the materials folder.
class ShaderMaterial : public Material {
public:
    explicit ShaderMaterial(const QString &shader_name);
    static std::shared_ptr<ShaderMaterial> create(const QString &shader_name) {
        return std::make_shared<ShaderMaterial>(shader_name);
    }

    // The canonical name, "materials/goal-net" or "crowd_flag": the path under assets without extension.
    const QString &shader() const { return shader_name; }
    // The resource that holds the shader source (":/assets/materials/goal-net.glsl").
    QString resource_path() const;
    static QString canonical_name(const QString &name);

    void set_parameter(const QString &name, const ShaderParameter &value) { parameters.insert(name, value); }
    std::optional<ShaderParameter> parameter(const QString &name) const;
    template <typename T>
    std::optional<T> parameter_as(const QString &name) const {
        auto p = parameter(name);
        return p ? p->get<T>() : std::nullopt;
    }
    const QHash<QString, ShaderParameter> &all_parameters() const { return parameters; }

private:
    QString shader_name;
    QHash<QString, ShaderParameter> parameters;
};

}  // namespace kovrat
