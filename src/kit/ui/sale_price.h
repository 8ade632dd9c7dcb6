#pragma once

#include <QLabel>

namespace kovrat {

// The one-line discount note under a price: "−%20" in gold, then the old price or prices struck through.
// Hidden and empty until a discount is displayed. The old prices are shown as text, never as markup.
class SalePrice : public QLabel {
    Q_OBJECT

public:
    static inline const QColor PERCENT_COLOR{0xf0, 0xcb, 0x7d};
    static inline const QColor OLD_PRICE_COLOR{0xb9, 0xc5, 0xcd};

    explicit SalePrice(QWidget *parent = nullptr);

    void display(int percent, const QString &old_prices);
};

}  // namespace kovrat
