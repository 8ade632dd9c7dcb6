#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kovrat {

// The two currencies: the soft one's name, both icons, the price text and the balance badges.
class CurrencyUI {
public:
    static inline const QString NAME = QStringLiteral("Saflaştırılmış Disk");
    static inline const QString PREMIUM_NAME = QStringLiteral("Disk Kalbi");
    static constexpr const char *ICON = "assets/ui/purified-disc.svg";
    static constexpr const char *HEART = "assets/ui/boutique/disk-heart.svg";
    static inline const QString EMPTY_AMOUNT = QStringLiteral("—");

    // "<amount> Saflaştırılmış Disk".
    static QString price(qint64 amount);
    // Adds a balance row (HeartBalance or PurifiedDiscBalance) with the icon CurrencyIcon and the label Amount
    // reading "—", and returns the label; the row is the label's parent.
    static QLabel *badge(QWidget *parent, int font_size = 24, int icon_size = 30, bool premium = false);
};

}  // namespace kovrat
