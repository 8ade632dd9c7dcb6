#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace kovrat {

// Draws one line of text into an image for a 3D label: the glyphs filled with `color`, an optional outline of
// `outline_size` pixels around them, the text centred in an image padded by the outline.
class TextRaster {
public:
    struct Style {
        QString font_path;
        int font_size = 32;
        QColor color = Qt::white;
        int outline_size = 0;
        QColor outline_color = Qt::black;
    };

    // RGBA with straight alpha; a null image for empty text.
    static QImage render(const QString &text, const Style &style);
};

}  // namespace kovrat
