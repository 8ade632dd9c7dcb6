#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kovrat {

class InventoryCard;
class InventoryShelf;

// The shop tabs drawn on a shelf: boost cards on sale ("boosts"), owned bonus cards ("bonus_inventory"),
// the rename card on sale ("profile_cards") and owned rename cards ("profile_inventory"), all from one
// validated activity reply. Each card's button is a signal that the controller confirms and sends.
class ShopShelves : public QObject {
    Q_OBJECT

public:
    static const QStringList BOOST_KINDS;  // the shelf's order
    static inline const QString RENAME_CARD_TITLE = QStringLiteral("İsim Değiştirme Kartı");
    static constexpr int ACTION_WIDTH = 270;

    // The boost's title ("Bonus kartı" for a kind that is none).
    static QString bonus_title(const QString &kind);
    // "disk", "victory" or "ranked" for a boost kind.
    static QString family(const QString &kind);
    // The detail line of a boost on sale.
    static QString boost_detail(const QString &kind, const QVariantMap &state);
    // Whether `tab` is drawn here.
    static bool draws(const QString &tab);

    ShopShelves(QVBoxLayout *column, const QString &tab, QObject *parent = nullptr);

    // Draws the tab from a valid reply for the account `owner`.
    void render(const QVariantMap &reply, const QString &owner);
    void render_boosts(const QVariantMap &reply, const QString &owner);
    void render_bonus_inventory(const QVariantMap &reply, const QString &owner);
    void render_profile_cards(const QVariantMap &reply, const QString &owner);
    void add_rename_card_slot(InventoryShelf *shelf, const QVariantMap &reply, const QString &owner);

signals:
    // A product on sale: the review's title and text, the operation and its ShopRetail.
    void buy_requested(const QString &title, const QString &text, const QVariantMap &operation, const QVariantMap &retail);
    // A bonus card switched on or off, after a plain confirmation.
    void confirm_requested(const QString &title, const QString &text, const QVariantMap &operation);
    // An owned rename card: the name dialog over the profile's overview.
    void rename_requested();
    void tab_requested(const QString &tab);

private:
    InventoryShelf *_shelf();
    // A card in `container` (a shelf's detail column, or a one-column grid).
    InventoryCard *_card(QWidget *container, const QString &kind, const QString &title, const QString &detail,
                         bool tall = false);
    QPushButton *_action(InventoryCard *card, const QString &title, const std::function<void()> &callback);
    void _campaign(InventoryCard *card, const QVariantMap &retail);

    QVBoxLayout *column;
    QString tab;
};

}  // namespace kovrat
