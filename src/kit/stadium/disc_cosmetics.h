#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>

namespace kovrat {

class Mesh;
class MeshNode;
class RemoteMarket;
class ShaderMaterial;
class Texture;

// What a player's disc looks like in 3D: one shared bevelled shell, tinted per side by its material, and a
// circular face decal on top showing the chosen disc skin.
class DiscCosmetics {
public:
    // The built-in skin faces, packaged as assets/skins/<id>.svg; "plain" has none.
    static const QStringList TEXTURES;
    static constexpr double RADIUS_RATIO = 0.76;
    static constexpr float DECAL_HEIGHT = 0.091f;
    static constexpr int FACE_PIXELS = 256;

    DiscCosmetics() = delete;

    // The market's own texture of the skin, else the built-in face of its template, else nothing.
    static std::shared_ptr<Texture> texture(const RemoteMarket &market, const QString &skin);
    // A new decal node DiskSkin: empty for a skin without a face.
    static std::unique_ptr<MeshNode> build(const RemoteMarket &market, const QString &skin);
    static std::shared_ptr<Mesh> body_mesh();
    static std::shared_ptr<ShaderMaterial> body_material(const QColor &team_color);
};

}  // namespace kovrat
