#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kovrat {

// The few looks the match panels need: the gold accent, the cut-corner framed box and the gold primary
// button, as style sheets, and plain-text labels. Kept to what the match screen uses.
class HudStyle {
public:
    HudStyle() = delete;

    static inline const QColor GOLD{0xdd, 0xbf, 0x82};

    // "#rrggbb" or "rgba(r, g, b, a)" for a style sheet.
    static QString css(const QColor &color);
    // A framed box: fill, 1 px edge, cut corners (radii 10 / 2).
    static QString box(const QColor &fill, const QColor &edge);
    static void primary(QAbstractButton *button);
    static void secondary(QAbstractButton *button);
    // A plain-text label of the given pixel size and colour, centred or left aligned.
    static QLabel *text(const QString &value, int pixel_size, const QColor &color, QWidget *parent,
                        bool centred = true, bool wrap = false);
    static void set_text_color(QLabel *label, const QColor &color, int pixel_size);
};

}  // namespace kovrat
