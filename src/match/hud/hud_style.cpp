/*
 * Builds Qt style sheet strings and applies them to buttons and labels. Every QColor goes through
 * css() on its way into a sheet. Each call that styles a widget replaces that widget's whole
 * sheet, so nothing set by an earlier call survives.
 */
#include "match/hud/hud_style.h"

#include <QAbstractButton>
#include <QLabel>

namespace kovrat {

// Alpha is written on the 0 to 255 scale like the other channels: GOLD becomes "rgba(221, 191,
// 130, 255)".
QString HudStyle::css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The declarations carry no selector, so Qt applies them to the widget's children too.
QString HudStyle::box(const QColor &fill, const QColor &edge) {
    return QStringLiteral("background-color: %1; border: 1px solid %2; border-top-left-radius: 10px; "
                          "border-bottom-right-radius: 10px; border-top-right-radius: 2px; "
                          "border-bottom-left-radius: 2px; padding: 10px 16px;")
        .arg(css(fill), css(edge));
}

void HudStyle::primary(QAbstractButton *button) {
    button->setStyleSheet(
        QStringLiteral("QAbstractButton { background-color: %1; color: #101c28; border: 1px solid #f4dbab; "
                       "border-bottom-width: 4px; border-radius: 6px; padding: 6px 14px; font-size: 20px; }"
                       "QAbstractButton:pressed { background-color: #b89863; }"
                       "QAbstractButton:disabled { background-color: #6d6451; color: #2b2f33; }")
            .arg(css(GOLD)));
}

void HudStyle::secondary(QAbstractButton *button) {
    button->setStyleSheet(
        QStringLiteral("QAbstractButton { background-color: rgba(10, 24, 36, 232); color: #e8eef2; "
                       "border: 1px solid #34434e; border-radius: 6px; padding: 6px 14px; font-size: 20px; }"
                       "QAbstractButton:pressed { background-color: #07121c; border-color: %1; }"
                       "QAbstractButton:disabled { color: #6b7780; }")
            .arg(css(GOLD)));
}

QLabel *HudStyle::text(const QString &value, int pixel_size, const QColor &color, QWidget *parent, bool centred,
                       bool wrap) {
    auto *label = new QLabel(parent);
    // Set before the text, so markup in `value`, such as "<b>", shows as typed instead of being
    // detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(wrap);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    set_text_color(label, color, pixel_size);
    return label;
}

// Colour and size must come together, since the new sheet drops the old one. The transparent
// background and missing border keep a label inside a box() from drawing that box's fill and frame
// again.
void HudStyle::set_text_color(QLabel *label, const QColor &color, int pixel_size) {
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent; border: none;")
                             .arg(css(color))
                             .arg(pixel_size));
}

}  // namespace kovrat
