#pragma once

#include "engine/text/font_library.h"
#include "kit/ui/box_style.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace kovrat {

class UiTheme;

// The app-wide look: the cut-corner box, the gold primary button, buttons' tap feedback, dialogs, tracks,
// the maker's logo plate and the app theme. Never instantiated; styles and themes are new objects per call.
class AppStyle {
public:
    static constexpr const char *FONT = FontLibrary::DISPLAY_FONT;
    static inline const QColor GOLD{0xdd, 0xbf, 0x82};
    static constexpr const char *COMPACT_CLOSE = "assets/ui/boutique/compact-close.svg";
    static constexpr const char *BRAND_LOGO = "assets/brand/velto-primary.svg";
    static constexpr const char *WINDOW_CLOSE = "assets/ui/boutique/window-close.svg";
    static constexpr const char *SLIDER_KNOB = "assets/brand/slider-knob.svg";
    // The logo's proportions, 876 x 158.
    static constexpr int BRAND_ASPECT_WIDTH = 876;
    static constexpr int BRAND_ASPECT_HEIGHT = 158;

    // Fill, 1 px border, radii 10 / 2 / 10 / 2 (top-left, top-right, bottom-right, bottom-left), a 5 px shadow
    // 02091366 offset (0, 3), content margins 16 and 10.
    static BoxStyle box(const QColor &fill, const QColor &border);
    // Tap feedback, once per button.
    static void interactive(QAbstractButton *button);
    static void primary(QAbstractButton *button);
    // A modal message dialog in the app theme (a fresh theme per dialog), its OK button reading `confirm` in
    // the primary look and, for a confirmation dialog, its cancel button reading `cancel`.
    static void dialog(QMessageBox *view, const QString &confirm = QStringLiteral("TAMAM"),
                       const QString &cancel = QStringLiteral("VAZGEÇ"), bool compact_close = false);
    // The theme dialog() gives a message dialog, for a dialog the caller builds itself; with `compact_close` its
    // title bar and close icons are the compact ones.
    static UiTheme *dialog_theme(bool compact_close = false);
    static BoxStyle track(const QColor &color, int thickness = 3);
    // Adds the maker's logo on a light plate to `parent` and returns the plate.
    static QWidget *brand(QWidget *parent, int width = 120);
    static UiTheme *make_theme();
};

}  // namespace kovrat
