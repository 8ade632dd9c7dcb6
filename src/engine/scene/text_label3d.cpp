/*
 * Builds a label's picture lazily. The setters record a value and mark the raster stale, and do so
 * only when the value differs, so repeating the same setting each frame costs no redraw. The next
 * call of texture() renders the text once; quad_size() and content_bounds() go through it too, so
 * merely asking for culling bounds can trigger the rendering.
 */
#include "engine/scene/text_label3d.h"

#include "engine/text/font_library.h"
#include "engine/text/text_raster.h"

#include <QVector2D>

namespace kovrat {

TextLabel3D::TextLabel3D(QString name, QString text)
    : VisualNode(std::move(name)), label_text(std::move(text)), font_file(FontLibrary::DISPLAY_FONT) {
    set_casts_shadow(false);
}

void TextLabel3D::set_text(const QString &text) {
    if (text != label_text) {
        label_text = text;
        _changed();
    }
}

void TextLabel3D::set_font_path(const QString &path) {
    if (path != font_file) {
        font_file = path;
        _changed();
    }
}

void TextLabel3D::set_font_size(int pixels) {
    if (pixels != size_px) {
        size_px = pixels;
        _changed();
    }
}

void TextLabel3D::set_modulate(const QColor &color) {
    if (color != tint) {
        tint = color;
        _changed();
    }
}

void TextLabel3D::set_outline_size(int pixels) {
    if (pixels != outline_px) {
        outline_px = pixels;
        _changed();
    }
}

void TextLabel3D::set_outline_color(const QColor &color) {
    if (color != outline_tint) {
        outline_tint = color;
        _changed();
    }
}

float TextLabel3D::text_width() const { return FontLibrary::text_width(font_file, size_px, label_text); }

std::shared_ptr<Texture> TextLabel3D::texture() const {
    if (stale) {
        stale = false;
        QImage image = TextRaster::render(label_text, {font_file, size_px, tint, outline_px, outline_tint});
        // Empty text renders to a null image: the texture is dropped, quad_size() becomes zero and
        // the bounds come out empty.
        if (image.isNull()) {
            raster.reset();
        } else if (raster) {
            // Reusing the texture object keeps its id and raises its revision, so holders of the
            // pointer get the new text.
            raster->set_image(std::move(image));
        } else {
            raster = std::make_shared<Texture>(std::move(image));
            raster->set_mipmaps(true);
            raster->set_repeat(false);
        }
    }
    return raster;
}

QVector2D TextLabel3D::quad_size() const {
    const auto t = texture();
    // A 200 x 40 pixel raster at 0.01 units per pixel gives a quad of 2 x 0.4 units.
    return t ? QVector2D(float(t->size().width()), float(t->size().height())) * pixel_size : QVector2D();
}

Aabb TextLabel3D::content_bounds() const { return quad_bounds(quad_size(), billboard); }

}  // namespace kovrat
