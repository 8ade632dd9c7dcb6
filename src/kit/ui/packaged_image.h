#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kovrat {

// Images packaged with the program, named by their path under the tree ("assets/ui/purified-disc.svg").
// Pictures are decoded once and kept: SVG drawings are rasterised at their own size (or the size asked), so
// redrawing a list of previews never decodes again.
class PackagedImage {
public:
    // The image, or a null image when the file is missing (logged once as "image_missing").
    static QImage load(const QString &path, QSize size = QSize());
    static QString resource(const QString &path) { return QStringLiteral(":/") + path; }
    // How many distinct images were decoded so far (benchmarks watch it stay flat while redrawing).
    static int decoded_count();
};

}  // namespace kovrat
