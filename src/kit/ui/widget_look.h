#pragma once

#include "kit/ui/box_style.h"

#include <QColor>
#include <QHash>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kovrat {

// How the kit dresses one widget: its own style sheet written from boxes and colours per state, with the
// boxes recorded on the widget (BoxStyle::of) and a box's shadow given to the widget's SurfaceEffect.
// A widget's own sheet wins over any theme of its ancestors, so these looks hold inside every theme.
class WidgetLook {
public:
    // A button's look per state: "normal", "hover", "pressed", "disabled", "focus" (the focus box draws
    // its border over the current state).
    struct Button {
        QHash<QString, BoxStyle> boxes;
        QHash<QString, QColor> text;  // per state
        QString font_path;            // "" keeps the theme's family
        int font_size = 0;            // 0 keeps the theme's size
    };

    // A selector that matches exactly this widget (a per-widget marker property), for rules with states.
    static QString selector(QWidget *widget);
    static void set_panel(QWidget *widget, const BoxStyle &box);
    static void set_button(QAbstractButton *button, const Button &look);
    // Text colour, pixel size and font file of a label (or any text widget), in its own sheet; `extra` adds
    // declarations such as a background.
    static void set_text(QWidget *widget, const QColor &color, int pixel_size, const QString &font_path = QString(),
                         const QString &extra = QString());
    // Only the text's pixel size, laid over the sheet the kit gave the widget: a button keeps its whole look
    // (set_text would replace the sheet and leave a platform button).
    static void set_text_size(QWidget *widget, int pixel_size);
    // The pixel size and colour that set_text gave the widget, for tests and callers that restyle.
    static int text_size(const QWidget *widget);
    static QColor text_color(const QWidget *widget);
    static QString text_font_path(const QWidget *widget);
};

}  // namespace kovrat
