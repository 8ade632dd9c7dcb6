/*
 * Turns a box value into Qt style sheet text and stores such values on widgets for later reading.
 * The two halves are independent: sheet() only builds a string, and record() only stores a copy in
 * a dynamic property, one per state name. A caller that changes a look has to do both, or the
 * recorded box and the drawn one drift apart.
 */
#include "kit/ui/box_style.h"

#include <QWidget>

namespace kovrat {
namespace {

// The shared key of of(), recorded() and record(); "hover" becomes "kovrat_box_hover".
QString property_name(const QString &state) {
    return QStringLiteral("kovrat_box_") + state;
}

}  // namespace

void BoxStyle::set_radius_all(int radius) {
    radius_top_left = radius_top_right = radius_bottom_right = radius_bottom_left = radius;
}

QString BoxStyle::css_color(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString BoxStyle::css_url(const QString &path) {
    return QStringLiteral("url(:/%1)").arg(path);
}

// Writes either the nine-patch or the flat form, then the padding. The shadow is left out, since
// Qt style sheets have no box shadow. Sides go out as top, right, bottom, left, unlike the
// left-first order of QMargins.
QString BoxStyle::sheet() const {
    QString out;
    // A style sheet's padding starts inside the border, the content margins at the edge.
    QMargins edge = border_width;
    if (is_texture()) {
        // The slices are also the border widths, so the corners keep their size and the middle
        // stretches.
        edge = texture_margins;
        out += QStringLiteral("border-image: %1 %2 %3 %4 %5 stretch stretch; ")
                   .arg(css_url(texture))
                   .arg(texture_margins.top())
                   .arg(texture_margins.right())
                   .arg(texture_margins.bottom())
                   .arg(texture_margins.left());
        out += QStringLiteral("border-style: solid; border-width: %1px %2px %3px %4px; background: transparent; ")
                   .arg(edge.top())
                   .arg(edge.right())
                   .arg(edge.bottom())
                   .arg(edge.left());
    } else {
        // Resets any image set by a more general rule; otherwise a flat hover box would still show
        // the normal state's texture.
        out += QStringLiteral("border-image: none; background-color: %1; ").arg(css_color(fill));
        out += QStringLiteral("border-style: solid; border-color: %1; border-width: %2px %3px %4px %5px; ")
                   .arg(css_color(border))
                   .arg(border_width.top())
                   .arg(border_width.right())
                   .arg(border_width.bottom())
                   .arg(border_width.left());
        out += QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %2px; "
                              "border-bottom-right-radius: %3px; border-bottom-left-radius: %4px; ")
                   .arg(radius_top_left)
                   .arg(radius_top_right)
                   .arg(radius_bottom_right)
                   .arg(radius_bottom_left);
    }
    // Clamped because padding cannot be negative. A margin of 18 with a 14 px slice gives 4, while
    // a margin of 10 gives 0 and the content starts at the slice.
    out += QStringLiteral("padding: %1px %2px %3px %4px;")
               .arg(std::max(0, content_margins.top() - edge.top()))
               .arg(std::max(0, content_margins.right() - edge.right()))
               .arg(std::max(0, content_margins.bottom() - edge.bottom()))
               .arg(std::max(0, content_margins.left() - edge.left()));
    return out;
}

// A missing record and a recorded default box look the same here; recorded() tells them apart.
BoxStyle BoxStyle::of(const QWidget *widget, const QString &state) {
    if (widget == nullptr) {
        return {};
    }
    return widget->property(property_name(state).toUtf8().constData()).value<BoxStyle>();
}

bool BoxStyle::recorded(const QWidget *widget, const QString &state) {
    return widget != nullptr && widget->property(property_name(state).toUtf8().constData()).isValid();
}

void BoxStyle::record(QWidget *widget, const QString &state, const BoxStyle &box) {
    if (widget != nullptr) {
        widget->setProperty(property_name(state).toUtf8().constData(), QVariant::fromValue(box));
    }
}

}  // namespace kovrat
