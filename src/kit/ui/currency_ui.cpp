/*
 * Formats prices and builds the balance row, an icon beside an amount. The row starts with a
 * placeholder, and the caller fills in the number later through the returned label.
 */
#include "kit/ui/currency_ui.h"

#include "kit/ui/app_style.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace kovrat {

QString CurrencyUI::price(qint64 amount) {
    return QString::number(amount) + QLatin1Char(' ') + NAME;
}

// Returns the amount label, not the row; the row is its parent widget and owns both labels.
// `premium` selects the row's name, tooltip and image, while the text colour stays the same.
QLabel *CurrencyUI::badge(QWidget *parent, int font_size, int icon_size, bool premium) {
    auto *row = new QWidget;
    row->setObjectName(premium ? QStringLiteral("HeartBalance") : QStringLiteral("PurifiedDiscBalance"));
    row->setToolTip(premium ? PREMIUM_NAME : NAME);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("CurrencyIcon"));
    // The fixed size holds the icon's place even when the image fails to load, so the amount does
    // not move.
    icon->setFixedSize(icon_size, icon_size);
    icon->setAlignment(Qt::AlignCenter);
    const QImage image = PackagedImage::load(QString::fromLatin1(premium ? HEART : ICON));
    if (!image.isNull()) {
        // Keeps the aspect ratio, so a non-square image is smaller than the label on one axis and
        // is centred in it.
        icon->setPixmap(QPixmap::fromImage(
            image.scaled(icon_size, icon_size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto *amount = new QLabel(EMPTY_AMOUNT);
    amount->setObjectName(QStringLiteral("Amount"));
    amount->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(amount, AppStyle::GOLD, font_size);
    layout->addWidget(amount, 0, Qt::AlignVCenter);
    for (QWidget *part : {row, static_cast<QWidget *>(icon), static_cast<QWidget *>(amount)}) {
        UiTree::ignore_pointer(part);
    }
    UiTree::add(parent, row, Qt::AlignVCenter);
    return amount;
}

}  // namespace kovrat
