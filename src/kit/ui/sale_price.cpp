/*
 * Builds a rich-text label that stays hidden until display gets both a positive percentage and a
 * non-empty price text.
 */
#include "kit/ui/sale_price.h"

#include "kit/ui/app_style.h"
#include "kit/ui/box_style.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

namespace kovrat {

SalePrice::SalePrice(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("SalePrice"));
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    UiTree::ignore_pointer(this);
    WidgetLook::set_text(this, QColor(), 15, QString::fromLatin1(AppStyle::FONT));
    // An explicit hide keeps the label hidden when its parent is shown, so only the show() in
    // display brings it up.
    hide();
}

void SalePrice::display(int percent, const QString &old_prices) {
    // Either value missing means no discount: the old text is dropped too, so a reused label keeps
    // nothing from an earlier product.
    if (percent <= 0 || old_prices.isEmpty()) {
        clear();
        hide();
        return;
    }
    // The prices come from the market catalogue: escaped, so they can never become markup of their own.
    setText(QStringLiteral("<p align=\"center\" style=\"white-space:pre\"><span style=\"color:%1\">−%%2</span>   "
                           "<s><span style=\"color:%3\">%4</span></s></p>")
                .arg(PERCENT_COLOR.name())
                .arg(percent)
                .arg(OLD_PRICE_COLOR.name(), old_prices.toHtmlEscaped()));
    show();
}

}  // namespace kovrat
