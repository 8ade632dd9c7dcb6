/*
 * Maps font files to the family names Qt gives them and builds fonts and text widths from those.
 * Measuring and rasterising both go through font(), so a label's measured width matches its drawn
 * glyphs.
 */
#include "engine/text/font_library.h"

#include "core/base/log.h"
#include "engine/scene/texture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>

namespace kovrat {

QString FontLibrary::family(const QString &path) {
    static QHash<QString, QString> families;
    if (path.isEmpty()) {
        return QGuiApplication::font().family();
    }
    auto it = families.constFind(path);
    if (it != families.constEnd()) {
        return *it;
    }
    QString name;
    // Registration gives a negative id on failure; a valid id can still list no families, so both
    // cases end in the fallback below.
    const int id = QFontDatabase::addApplicationFont(Texture::resource_path(path));
    if (id >= 0) {
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty()) {
            name = names.first();
        }
    }
    if (name.isEmpty()) {
        // Drawn in the default face instead; said once, so a wrong path does not go unnoticed.
        Log::event(QStringLiteral("font_missing"), {{QStringLiteral("font"), path}});
        name = QGuiApplication::font().family();
    }
    // The fallback is stored as well, so a missing file is neither retried nor logged again.
    families.insert(path, name);
    return name;
}

QFont FontLibrary::font(const QString &path, int pixel_size) {
    QFont f(family(path));
    // Qt needs a pixel size above 0, so 0 or less becomes 1.
    f.setPixelSize(std::max(1, pixel_size));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

float FontLibrary::text_width(const QString &path, int pixel_size, const QString &text) {
    return float(QFontMetricsF(font(path, pixel_size)).horizontalAdvance(text));
}

}  // namespace kovrat
