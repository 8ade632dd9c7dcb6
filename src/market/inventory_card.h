#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace kovrat {

class ItemArtwork;

// A framed card for one shop or inventory item (a chest, a boost card, a currency pack, the rename card):
// its picture, its name, a subtitle in the item's accent colour and an empty row for the page's actions.
// The picture and tint rules are static, so the chest reveal and the review dialogs draw items the same way.
class InventoryCard : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *ART_DIR = "assets/ui/inventory/";
    static constexpr const char *MISSION_ART_DIR = "assets/ui/missions/";
    // Accent colours of the item families.
    static const QHash<QString, QColor> ACCENTS;

    // "hearts" for currency packs, else the kind without a trailing "_pro".
    static QString family(const QString &kind);
    // The family's accent, the shop's cyan for a family without one.
    static QColor accent(const QString &kind);
    // The item's picture, or a null image.
    static QImage item_texture(const QString &kind);
    // The field and effect chests reuse the plain chest picture in their own tint.
    static QColor art_tint(const QString &kind);

    explicit InventoryCard(QWidget *parent = nullptr);

    // Fills the card once, after it was placed in its container.
    void configure(const QString &kind, const QString &title, const QString &subtitle, bool tall = false);

    QString kind() const { return item_kind; }

    ItemArtwork *artwork = nullptr;
    QLabel *title_label = nullptr;
    QLabel *subtitle_label = nullptr;
    // Empty after configure; the page adds its buttons and notes here.
    QHBoxLayout *actions = nullptr;
    QWidget *action_row = nullptr;  // holds `actions`

private:
    QString item_kind;
};

}  // namespace kovrat
