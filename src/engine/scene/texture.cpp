/*
 * Turns packaged files, encoded bytes or finished images into textures whose pixels are kept as
 * straight-alpha RGBA8888. Loading by path resolves the name, then decodes or rasterises it and
 * shares the result through a cache, while encoded bytes give a new texture per call. A texture
 * keeps its id for life, and its revision rises when pixels or sampling settings are set.
 */
#include "engine/scene/texture.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <atomic>

namespace kovrat {

namespace {
// Atomic, so textures made on different threads still get distinct ids; counting starts at 1.
std::atomic<uint64_t> next_texture_id{1};

QImage to_rgba(QImage image) { return image.convertToFormat(QImage::Format_RGBA8888); }
}  // namespace

Texture::Texture(QImage image) : pixels(to_rgba(std::move(image))), texture_id(next_texture_id++) {}

void Texture::set_image(QImage image) {
    pixels = to_rgba(std::move(image));
    ++data_revision;
}

QString Texture::resource_path(const QString &path) {
    if (path.startsWith(u"assets/")) {
        return QStringLiteral(":/") + path;
    }
    return path;
}

std::shared_ptr<Texture> Texture::load(const QString &path, QSize svg_size) {
    // Loaded once per path and size for the whole run: packaged images never change.
    static QHash<QString, std::shared_ptr<Texture>> cache;
    // The size is part of the key, so one SVG can be cached at several resolutions. Callers with
    // the same key share one object: changing its filter or repeat setting changes it for them
    // all.
    const QString key = path + u'@' + QString::number(svg_size.width()) + u'x' + QString::number(svg_size.height());
    if (auto hit = cache.value(key)) {
        return hit;
    }
    const QString file = resource_path(path);
    QImage image;
    if (file.endsWith(u".svg", Qt::CaseInsensitive)) {
        QSvgRenderer svg(file);
        if (!svg.isValid()) {
            return nullptr;
        }
        const QSize size = svg_size.isValid() ? svg_size : svg.defaultSize();
        if (size.isEmpty()) {
            return nullptr;
        }
        // QPainter blends into premultiplied pixels here; the conversion after painting restores
        // straight alpha.
        image = QImage(size, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        image = image.convertToFormat(QImage::Format_RGBA8888);
    } else {
        QImageReader reader(file);
        image = reader.read();
    }
    // A failed load leaves the cache untouched, so the next call tries the file again.
    if (image.isNull()) {
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(std::move(image));
    cache.insert(key, texture);
    return texture;
}

std::shared_ptr<Texture> Texture::from_encoded(const QByteArray &bytes, int max_side) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size comes from the image header, before pixels are allocated. With a limit of 256, 256
    // x 256 passes and 257 x 10 is refused, as is an image whose header gives no size.
    if (!size.isValid() || size.width() > max_side || size.height() > max_side) {
        return nullptr;
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() > max_side || image.height() > max_side) {
        return nullptr;
    }
    return std::make_shared<Texture>(std::move(image));
}

std::shared_ptr<Texture> Texture::white() {
    static const std::shared_ptr<Texture> solid = [] {
        QImage image(4, 4, QImage::Format_RGBA8888);
        image.fill(Qt::white);
        return std::make_shared<Texture>(std::move(image));
    }();
    return solid;
}

}  // namespace kovrat
