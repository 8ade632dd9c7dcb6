#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QWidget;

namespace kovrat {

// The look of the menu screens in one place: colours, fonts and the handful of styling calls the screens share
// (framed plates, the shop button looks, input-ignoring labels, option lists). Every screen of this folder styles
// itself through these calls only, so the look changes here and nowhere else.
class MenuStyle {
public:
    static inline const QColor GOLD{0xd7, 0xbc, 0x83};  // the kit's accent gold
    static inline const QColor HIGHLIGHT{0xf5, 0xd9, 0x96};
    static inline const QColor TEXT{0xf1, 0xee, 0xe4};
    static inline const QColor MUTED{0x93, 0xa9, 0xb6};
    static inline const QColor WARM{0xf8, 0xc5, 0x6c};
    static inline const QColor PLATE{0x10, 0x1c, 0x2a, 0xe6};
    static inline const QColor EDGE{0x2f, 0x45, 0x5c};

    // The display face (condensed bold) and the body face at a pixel size.
    static QFont display_font(int pixel_size);
    static QFont body_font(int pixel_size);

    // A plain-text label that ignores the pointer, added to `parent` (and to its layout when it has a box layout);
    // the display face from size 24 up, or always when `display`.
    static QLabel *label(const QString &value, QWidget *parent, int font_size = 18, const QColor &color = TEXT,
                         bool display = false);
    // A word-wrapping label as above.
    static QLabel *wrapped(const QString &value, QWidget *parent, int font_size = 18, const QColor &color = TEXT);

    // The kit's shop button look (gold primary, framed secondary, or quiet) with its pressed feedback, in the
    // display face at `font_size`.
    static void button(QAbstractButton *button, bool primary = false, bool quiet = false, int font_size = 22);
    // The kit's navigation look, marking whether it is the selected one.
    static void navigation(QAbstractButton *button, bool selected, int font_size = 20);
    // A flat framed panel of `fill` with a 1-pixel `edge`, rounded by `radius`.
    static void plate(QWidget *widget, const QColor &fill = PLATE, const QColor &edge = EDGE, int radius = 10);
    // An option list in the menu look.
    static void choice(QComboBox *box, int font_size = 20);
    // A thin horizontal separator added to `parent`.
    static QFrame *rule(QWidget *parent);

    // The global reduced-motion flag of the kit: every decorative animation of the menus jumps to its end.
    static bool reduced_motion();

    // "#RRGGBB" or "rgba(...)" for style sheets.
    static QString css(const QColor &color);
};

}  // namespace kovrat
