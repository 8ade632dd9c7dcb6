#pragma once

#include "kit/ui/box_style.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

namespace kovrat {

class ProductArt;
class RemoteMarket;
class UiTheme;

// The darker boutique kit on top of AppStyle: square plates, nine-patch buttons, side navigation, the
// night-arena page background and its own theme. Used by most menu pages, the notice card and match panels.
class BoutiqueStyle {
public:
    static inline const QColor INK{0x06, 0x0f, 0x19};
    static inline const QColor TEXT{0xf1, 0xee, 0xe4};
    static inline const QColor MUTED{0x93, 0xa9, 0xb6};
    static inline const QColor GOLD{0xd7, 0xbc, 0x83};
    static inline const QColor CYAN{0x87, 0xd5, 0xdf};
    static constexpr const char *PRIMARY_ART = "assets/ui/boutique/primary.svg";
    static constexpr const char *SECONDARY_ART = "assets/ui/boutique/secondary.svg";
    static constexpr const char *BACKGROUND_ART = "assets/ui/boutique/arena-night.svg";

    // A square box: 1 px border, no radius, no shadow, content margins 14 and 10.
    static BoxStyle plate(const QColor &fill = QColor(0x0a, 0x18, 0x24, 0xe8),
                          const QColor &edge = QColor(0x34, 0x43, 0x4e));
    // The dark item plate of the shop's cards: a plate whose border takes `tone` at `edge_alpha`, 4 px thick on top.
    static BoxStyle accent_plate(const QColor &tone, float edge_alpha);
    // The nine-patch button art, slice margins 14, content margins 18 and 10.
    static BoxStyle button_style(bool primary);
    static void apply(QAbstractButton *button, bool primary = false, bool quiet = false);
    // A plain-text label that ignores pointer input, added to `parent`.
    static QLabel *label(const QString &value, QWidget *parent, int font_size = 18, const QColor &color = TEXT);
    static QPushButton *icon_button(QWidget *parent, const QString &id, const QString &tip);
    static QWidget *rule(QWidget *parent);
    // The night-arena artwork (named BoutiqueBackdrop) and a diagonal veil, both covering `parent`, beneath
    // its other children. Returns the artwork layer.
    static QWidget *background(QWidget *parent);
    static void navigation(QAbstractButton *button, bool selected);
    static UiTheme *make_theme();
    // A small drawn disc of the skin ("plain" for an id that is not a disc) in `accent`, named PlayerDiskArt,
    // added to `parent`.
    static ProductArt *person_preview(const RemoteMarket &market, QWidget *parent, const QString &skin,
                                      const QColor &accent = GOLD);
};

}  // namespace kovrat
