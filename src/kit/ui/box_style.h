#pragma once

#include <QColor>
#include <QMargins>
#include <QMetaType>
#include <QPoint>
#include <QString>

class QWidget;

namespace kovrat {

// One panel look: a flat box (fill, border widths and colour, four corner radii, a drop shadow, content
// margins) or, when `texture` is set, a nine-patch image with its four slice margins. Boxes are plain values;
// the kit writes them into Qt style sheets (sheet()) and keeps them on the widgets they style so the look can be
// read back (of()).
struct BoxStyle {
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    QMargins border_width;  // left, top, right, bottom
    int radius_top_left = 0;
    int radius_top_right = 0;
    int radius_bottom_right = 0;
    int radius_bottom_left = 0;
    QColor shadow_color = Qt::transparent;
    int shadow_size = 0;
    QPoint shadow_offset;
    QMargins content_margins;  // from the edge to the content
    // Nine-patch form: a packaged image ("assets/ui/...") and its slice margins.
    QString texture;
    QMargins texture_margins;

    bool is_texture() const { return !texture.isEmpty(); }
    bool has_shadow() const { return shadow_size > 0 && shadow_color.alpha() > 0; }
    void set_border_width_all(int width) { border_width = QMargins(width, width, width, width); }
    void set_radius_all(int radius);

    // Style sheet declarations (no selector, no braces) that draw this box: background, border or border
    // image, radii, and padding so that the content starts `content_margins` from the edge.
    QString sheet() const;

    bool operator==(const BoxStyle &other) const = default;

    // The box the kit recorded on `widget` for a state ("normal", "hover", "pressed", "disabled", "focus",
    // "panel"); an empty optional-like default (`fill` transparent, nothing else) when none was recorded.
    static BoxStyle of(const QWidget *widget, const QString &state = QStringLiteral("normal"));
    static bool recorded(const QWidget *widget, const QString &state = QStringLiteral("normal"));
    static void record(QWidget *widget, const QString &state, const BoxStyle &box);

    // "rgba(r, g, b, a)" for a style sheet.
    static QString css_color(const QColor &color);
    // "url(:/assets/...)" for a packaged file named by its path under the tree.
    static QString css_url(const QString &path);
};

}  // namespace kovrat

Q_DECLARE_METATYPE(kovrat::BoxStyle)
