#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

namespace kovrat {

// A 2D image to be sampled by materials: plain data (RGBA, 8 bits per channel), no GL. The renderer uploads it
// on first use and again whenever `revision` changes. Colour images are sRGB; data images (normal maps,
// lookup tables) are marked linear.
class Texture {
public:
    enum class Filter { LINEAR, NEAREST };

    explicit Texture(QImage image);

    // A packaged image, loaded once and shared: "assets/materials/stadium-grain.png", ":/..." or a file path.
    // PNG, WebP and JPEG are decoded; SVG is rasterised at `svg_size` (its own size when empty). Nullptr when
    // the file is missing or cannot be decoded.
    static std::shared_ptr<Texture> load(const QString &path, QSize svg_size = {});
    // An image from encoded bytes (PNG, WebP), such as a disc face from the market. Images wider or higher
    // than `max_side` are refused before they are decoded.
    static std::shared_ptr<Texture> from_encoded(const QByteArray &bytes, int max_side = 256);
    // One shared solid white texture.
    static std::shared_ptr<Texture> white();
    // The resource path for a packaged name ("assets/x.png" -> ":/assets/x.png"); other paths are unchanged.
    static QString resource_path(const QString &path);

    const QImage &image() const { return pixels; }
    QSize size() const { return pixels.size(); }
    void set_image(QImage image);

    bool mipmaps() const { return use_mipmaps; }
    void set_mipmaps(bool enabled) { use_mipmaps = enabled; ++data_revision; }
    Filter filter() const { return texture_filter; }
    void set_filter(Filter filter) { texture_filter = filter; ++data_revision; }
    bool repeat() const { return wrap_repeat; }
    void set_repeat(bool enabled) { wrap_repeat = enabled; ++data_revision; }
    bool srgb() const { return is_srgb; }
    void set_srgb(bool enabled) { is_srgb = enabled; ++data_revision; }

    uint64_t id() const { return texture_id; }
    uint64_t revision() const { return data_revision; }

private:
    QImage pixels;
    bool use_mipmaps = true;
    Filter texture_filter = Filter::LINEAR;
    bool wrap_repeat = true;
    bool is_srgb = true;
    uint64_t texture_id;
    uint64_t data_revision = 1;
};

}  // namespace kovrat
