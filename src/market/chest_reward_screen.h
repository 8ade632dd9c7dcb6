#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kovrat {

class CosmeticShowcase;
class MarketPreviewDialog;
class ProductArt;
class RemoteMarket;

// The full-screen page that shows what an opened chest gave: the heading, the prize (the soft-currency token,
// a card's artwork, or the cosmetic's picture), its name, where it went and the way back to the inventory.
// It calls no service and saves nothing: the prize was granted by the server reply that led here.
class ChestRewardScreen : public QWidget {
    Q_OBJECT

public:
    explicit ChestRewardScreen(const RemoteMarket &market, QWidget *parent = nullptr);

    // Builds and shows the screen once. `kind`: "disk_pieces", "bonus", "card" or a cosmetic kind; `item` the
    // text after the kind in the prize; `title` its display name; `finish` runs on "ENVANTERE DÖN".
    void reveal(const QString &kind, const QString &item, const QString &title, std::function<void()> finish);

    QString destination() const;
    // The cosmetic prize's 3D preview and its large window; null for the other prizes.
    CosmeticShowcase *reward_showcase() const { return showcase; }
    MarketPreviewDialog *reward_preview() const { return preview; }

private:
    const RemoteMarket &market;
    QLabel *where = nullptr;
    ProductArt *reward_art = nullptr;
    CosmeticShowcase *showcase = nullptr;
    MarketPreviewDialog *preview = nullptr;
    QPushButton *inspect = nullptr;
    std::function<void()> done;
};

}  // namespace kovrat
