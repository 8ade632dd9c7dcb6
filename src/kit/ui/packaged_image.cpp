/*
 * Loads packaged pictures through one process-wide cache that is never emptied. load() looks up a
 * key made of path and size, and calls decode() only on a miss.
 */
#include "kit/ui/packaged_image.h"

#include "core/base/log.h"

#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace kovrat {
namespace {

QHash<QString, QImage> &cache() {
    static QHash<QString, QImage> images;
    return images;
}

// An SVG is rendered directly at the target size, so it stays sharp, while other formats are
// decoded first and then resampled. A requested size is filled exactly, even if that changes the
// proportions.
QImage decode(const QString &path, QSize size) {
    const QString file = PackagedImage::resource(path);
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(file);
        if (!renderer.isValid()) {
            return {};
        }
        const QSize target = size.isValid() ? size : renderer.defaultSize();
        QImage image(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    QImage image(file);
    if (!image.isNull() && size.isValid() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

QImage PackagedImage::load(const QString &path, QSize size) {
    // A picture asked for as "a.svg" and again at 64 by 32 has two entries, "a.svg" and
    // "a.svg@64x32".
    const QString key = size.isValid() ? QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height())
                                       : path;
    auto found = cache().constFind(key);
    if (found != cache().constEnd()) {
        return found.value();
    }
    const QImage image = decode(path, size);
    if (image.isNull()) {
        // Reports are tracked by path rather than key, so a file that fails at several sizes is
        // logged once.
        static QSet<QString> reported;
        if (!reported.contains(path)) {
            reported.insert(path);
            Log::event(QStringLiteral("image_missing"), {{QStringLiteral("path"), path}});
        }
    }
    // Null results are stored too, so a failed picture is not tried again on every redraw.
    cache().insert(key, image);
    return image;
}

int PackagedImage::decoded_count() {
    return static_cast<int>(cache().size());
}

}  // namespace kovrat
