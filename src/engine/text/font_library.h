#pragma once

#include <QFont>
#include <QString>

namespace kovrat {

// Fonts by packaged file: each file is registered with Qt once and then named by its path everywhere.
class FontLibrary {
public:
    // The game's condensed bold display face, packaged with full Turkish coverage.
    static constexpr const char *DISPLAY_FONT = "assets/fonts/RobotoCondensed-Bold.ttf";

    // The family of a font file ("assets/fonts/x.ttf", ":/..." or a file path), loading it on first use; the
    // application's default family when the path is empty or the file cannot be loaded (logged once as
    // "font_missing").
    static QString family(const QString &path);
    // That font at a size in pixels, unhinted so that measures scale linearly.
    static QFont font(const QString &path, int pixel_size);
    // The advance width of `text` in pixels at that size.
    static float text_width(const QString &path, int pixel_size, const QString &text);
};

}  // namespace kovrat
