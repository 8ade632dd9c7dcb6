#pragma once

#include "engine/scene/texture.h"
#include "engine/scene/visual_node.h"

#include <QColor>
#include <memory>

namespace kovrat {

// One line of text in 3D, centred on the node. Flat labels lie in the node's xy plane facing +z; billboard
// labels always face the camera. The text is drawn once into a texture (whenever text, font, size, colours or
// outline change) and shown `pixel_size` world units per font pixel, so the pixel size may change every frame
// for free. Labels are unlit unless `shaded`, depth-tested unless told otherwise, and hidden beyond
// `max_distance` from the camera when that is above 0. They cast no shadow.
class TextLabel3D : public VisualNode {
public:
    explicit TextLabel3D(QString name = {}, QString text = {});

    const QString &text() const { return label_text; }
    void set_text(const QString &text);
    const QString &font_path() const { return font_file; }
    void set_font_path(const QString &path);
    int font_size() const { return size_px; }
    void set_font_size(int pixels);
    const QColor &modulate() const { return tint; }
    void set_modulate(const QColor &color);
    int outline_size() const { return outline_px; }
    void set_outline_size(int pixels);
    const QColor &outline_color() const { return outline_tint; }
    void set_outline_color(const QColor &color);

    float pixel_size = 0.01f;
    bool billboard = false;
    bool shaded = false;
    bool depth_test = true;
    float max_distance = 0.0f;

    // The width of the text in font pixels at the label's font and size.
    float text_width() const;
    // The rasterised text, made on first use after a change; nullptr for empty text.
    std::shared_ptr<Texture> texture() const;
    // World size of the label's quad (at the current pixel size).
    QVector2D quad_size() const;

    Aabb content_bounds() const override;

private:
    void _changed() { stale = true; }

    QString label_text;
    QString font_file;
    int size_px = 32;
    QColor tint = Qt::white;
    int outline_px = 0;
    QColor outline_tint = Qt::black;
    mutable std::shared_ptr<Texture> raster;
    mutable bool stale = true;
};

}  // namespace kovrat
