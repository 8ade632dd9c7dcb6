/*
 * Reduces the spellings of a shader name to one short form, builds the resource path from it and
 * looks up parameters by name.
 */
#include "engine/scene/shader_material.h"

namespace kovrat {

ShaderMaterial::ShaderMaterial(const QString &name) : shader_name(canonical_name(name)) {}

// Both ":/assets/materials/ice.glsl" and "ice" become "materials/ice". The ":/" must go first, or
// the "assets/" prefix would not be recognised.
QString ShaderMaterial::canonical_name(const QString &name) {
    QString n = name;
    if (n.startsWith(u":/")) {
        n = n.mid(2);
    }
    if (n.startsWith(u"assets/")) {
        n = n.mid(7);
    } else if (!n.contains(u'/')) {
        n = QStringLiteral("materials/") + n;
    }
    if (n.endsWith(u".glsl")) {
        n.chop(5);
    }
    return n;
}

QString ShaderMaterial::resource_path() const { return QStringLiteral(":/assets/") + shader_name + QStringLiteral(".glsl"); }

std::optional<ShaderParameter> ShaderMaterial::parameter(const QString &name) const {
    auto it = parameters.constFind(name);
    if (it == parameters.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace kovrat
