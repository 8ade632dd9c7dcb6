#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QGridLayout;
class QMessageBox;
class QVBoxLayout;
class QWidget;

namespace kovrat {

class RemoteMarket;

// The shop's activity page: one tab at a time (missions, the shop tabs and the inventory tabs) drawn
// into the page frame it is given, from a validated activity reply (ShopActivityReply). It shows and asks:
// buying or opening a chest and the tab buttons are signals that the controller confirms and sends. The
// boost, bonus-card and rename-card tabs are drawn on shelves (ShopShelves), whose signals pass through here.
//
// The odds of a chest are the server's: each tier's chance is its weight over the offer's total, less the
// rename card's chance in tenths of a percent as the reply gives it.
class ShopActivityPage : public QObject {
    Q_OBJECT

public:
    static const QStringList SHOP_TABS;       // the tabs of the shop group this page draws
    static const QStringList INVENTORY_TABS;  // and of the inventory group

    ShopActivityPage(const RemoteMarket &market, QVBoxLayout *column, const QString &tab, bool from_home,
                     QObject *parent = nullptr);

    static QString chest_name(const QString &kind);
    static QString page_title(const QString &tab);
    static QString tab_label(const QString &tab);
    // The odds lines of a chest offer, in order.
    static QStringList chest_odds_rows(const QVariantMap &offer);
    // The odds of an offer in a dialog over `parent`, freed when it closes.
    static QMessageBox *show_chest_odds(const QVariantMap &offer, QWidget *parent);
    static QString shop_price_label(const QVariantMap &prices);
    // The offer of one shop product in a reply: its prices, both balances, the dual-currency mode and the
    // catalogue revision to quote.
    static QVariantMap shop_options(const QVariantMap &reply, const QString &product, qint64 legacy_price,
                                    bool premium = false);
    // The display name of a prize ("kind:id").
    static QString prize_name(const RemoteMarket &market, const QString &kind, const QString &id);

    void draw_tabs();
    // The currency store card of "disks" or "hearts" with the wallet's balances.
    void draw_store(qint64 coins, qint64 hearts);
    // Only the sign-in button: no profile or no connect token.
    void draw_sign_in();
    void render(const QVariantMap &reply);

    QString tab() const { return current; }
    QLabel *coin_badge() const { return coins_label; }
    QLabel *heart_badge() const { return hearts_label; }

signals:
    void tab_requested(const QString &tab, bool from_home);
    void market_requested();
    void sign_in_requested();
    // A chest on sale: its title, the operation and its ShopRetail, and the offer whose odds the review shows.
    void buy_requested(const QString &title, const QVariantMap &operation, const QVariantMap &retail,
                       const QVariantMap &offer);
    // An owned chest to open (the operation's "open_owned" is filled with the request id on confirmation).
    void open_requested(const QString &title, const QString &detail, const QVariantMap &operation);
    // A boost card or the rename card on sale: the review's title and text, the operation and its ShopRetail.
    void extra_requested(const QString &title, const QString &text, const QVariantMap &operation,
                         const QVariantMap &retail);
    // A bonus card switched on or off (plain confirmation).
    void confirm_requested(const QString &title, const QString &text, const QVariantMap &operation);
    // An owned rename card is to be used: the name dialog.
    void rename_requested();
    // The reply named a prize: kind, id and its display name.
    void prize_shown(const QString &kind, const QString &item, const QString &name);

private:
    QGridLayout *_grid(int columns);
    // An item card (InventoryCard) with the item's picture; its column, for the actions and notes below.
    QVBoxLayout *_card(QGridLayout *grid, int index, int columns, const QString &name, const QString &kind,
                       const QString &title, const QString &detail, bool tall = false);
    void _render_missions(const QVariantMap &reply);
    void _render_chests(const QVariantMap &reply);

    const RemoteMarket &market;
    QVBoxLayout *column;
    QString current;
    bool home;
    QPointer<QLabel> coins_label;
    QPointer<QLabel> hearts_label;
};

}  // namespace kovrat
