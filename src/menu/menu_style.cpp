/*
 * Turns the menu palette into fonts and style sheets for the widgets passed in. Colours are
 * converted to style sheet text in one helper, and new labels and separators join the parent's box
 * layout at its end, so the order of calls is the order on screen. Buttons take their look from
 * the kit first and get the menu's font afterwards.
 */
#include "menu/menu_style.h"

#include "engine/text/font_library.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/ui_motion.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>

namespace kovrat {

namespace {

// A missing parent, a parent without a layout and one with another kind of layout, such as a grid,
// are all accepted; the caller then has to place the child itself.
void add_to_layout(QWidget *parent, QWidget *child) {
    if (!parent) return;
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) box->addWidget(child);
}

}  // namespace

QFont MenuStyle::display_font(int pixel_size) {
    return FontLibrary::font(QString::fromUtf8(FontLibrary::DISPLAY_FONT), pixel_size);
}

QFont MenuStyle::body_font(int pixel_size) {
    // A default QFont is the application's font, so only the size is decided here.
    QFont font;
    font.setPixelSize(pixel_size);
    return font;
}

QString MenuStyle::css(const QColor &color) {
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    // Alpha is written on the 0 to 255 scale: PLATE becomes rgba(16,28,42,230), while the opaque
    // GOLD takes the branch above and becomes #d7bc83.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QLabel *MenuStyle::label(const QString &value, QWidget *parent, int font_size, const QColor &color, bool display) {
    auto *label = new QLabel(parent);
    // Every label of the menus may show text that came from outside (a name, an announcement): never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(display || font_size >= 24 ? display_font(font_size) : body_font(font_size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    add_to_layout(parent, label);
    return label;
}

QLabel *MenuStyle::wrapped(const QString &value, QWidget *parent, int font_size, const QColor &color) {
    QLabel *result = label(value, parent, font_size, color);
    result->setWordWrap(true);
    return result;
}

void MenuStyle::button(QAbstractButton *button, bool primary, bool quiet, int font_size) {
    BoutiqueStyle::apply(button, primary, quiet);
    button->setFont(display_font(font_size));
    button->setCursor(Qt::PointingHandCursor);
}

void MenuStyle::navigation(QAbstractButton *button, bool selected, int font_size) {
    BoutiqueStyle::navigation(button, selected);
    button->setFont(display_font(font_size));
    button->setProperty("selected", selected);
}

bool MenuStyle::reduced_motion() { return UiMotion::reduced; }

void MenuStyle::plate(QWidget *widget, const QColor &fill, const QColor &edge, int radius) {
    // Without this attribute a custom QWidget subclass would not paint the background from its
    // style sheet.
    widget->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the frame off the child widgets. It uses the object name as it is now,
    // so renaming the widget later would make the rule stop matching; call this again after a
    // rename.
    widget->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(widget->objectName().isEmpty() ? QStringLiteral("plate") : widget->objectName(), css(fill), css(edge))
            .arg(radius));
    // Gives an unnamed widget the name the selector above was written for, without which the rule
    // would match nothing.
    if (widget->objectName().isEmpty()) widget->setObjectName(QStringLiteral("plate"));
}

void MenuStyle::choice(QComboBox *box, int font_size) {
    box->setFont(body_font(font_size));
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                      " padding: 4px 12px; } QComboBox:disabled { color: %4; }")
                           .arg(css(PLATE), css(TEXT), css(EDGE), css(MUTED)));
}

QFrame *MenuStyle::rule(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // The line is simply the background of a frame one pixel high, so no frame shape is needed.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(EDGE)));
    add_to_layout(parent, line);
    return line;
}

}  // namespace kovrat
