// Index: names and details; layout helpers; the rename card; boosts on sale; owned bonus cards.
#include "pages/shop_shelves.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/sale_price.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/widget_look.h"
#include "market/inventory_card.h"
#include "market/inventory_shelf.h"
#include "pages/shop_activity_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// An absent key reads as an invalid QVariant, which converts to 0, so callers here can't tell a
// missing number from a zero one.
qint64 number(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toLongLong(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Names and details

const QStringList ShopShelves::BOOST_KINDS{"disk", "victory", "ranked", "disk_pro", "victory_pro", "ranked_pro"};

QString ShopShelves::bonus_title(const QString &kind) {
    static const QHash<QString, QString> NAMES{{"disk", "Disk Desteği"},
                                               {"victory", "Zafer Desteği"},
                                               {"ranked", "Dereceli İşaret Desteği"},
                                               {"disk_pro", "Disk Desteği+"},
                                               {"victory_pro", "Zafer Desteği+"},
                                               {"ranked_pro", "Dereceli İşaret Desteği+"}};
    // Also the answer for an empty kind, so a slot is not left without a title.
    return NAMES.value(kind, QStringLiteral("Bonus kartı"));
}

// The four characters cut off are "_pro": "disk_pro" gives "disk", while "disk" comes back
// unchanged. render_bonus_inventory relies on the two sharing a family to let one block the other.
QString ShopShelves::family(const QString &kind) { return kind.endsWith(u"_pro") ? kind.chopped(4) : kind; }

// The wording follows the family, so a plus kind reads like its plain one and differs just in its
// numbers. A kind that is neither ranked nor victory falls through to the disk wording.
QString ShopShelves::boost_detail(const QString &kind, const QVariantMap &state) {
    const QString group = family(kind);
    const qint64 remaining = number(state, "remaining");
    if (group == u"ranked") return QStringLiteral("+%1 işaret · %2 dereceli maç").arg(number(state, "marks")).arg(remaining);
    // The doubled sign leaves one literal percent sign before the number: percent 25 and remaining
    // 3 give "+%25 ödül · 3 katkılı galibiyet".
    if (group == u"victory") return QStringLiteral("+%%1 ödül · %2 katkılı galibiyet").arg(number(state, "percent")).arg(remaining);
    return QStringLiteral("+%%1 ödül · %2 katkılı maç").arg(number(state, "percent")).arg(remaining);
}

// Keep this list in step with the branches of render(): a tab accepted here but not handled there
// would leave an empty page.
bool ShopShelves::draws(const QString &tab) {
    return tab == u"boosts" || tab == u"bonus_inventory" || tab == u"profile_cards" || tab == u"profile_inventory";
}

// Stores the layout without taking ownership and draws nothing yet. The layout has to outlive
// every later render call.
ShopShelves::ShopShelves(QVBoxLayout *page_column, const QString &shown_tab, QObject *parent)
    : QObject(parent), column(page_column), tab(shown_tab) {}

// The two profile tabs share one drawing method; add_rename_card_slot tells them apart by reading
// `tab` again. A tab outside these four draws nothing.
void ShopShelves::render(const QVariantMap &reply, const QString &owner) {
    if (tab == u"boosts") {
        render_boosts(reply, owner);
    } else if (tab == u"bonus_inventory") {
        render_bonus_inventory(reply, owner);
    } else if (tab == u"profile_cards" || tab == u"profile_inventory") {
        render_profile_cards(reply, owner);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Layout helpers

InventoryShelf *ShopShelves::_shelf() {
    // The shelf's list scrolls on its own; the page's scrolling would take its drags first. Each tab rebuilds
    // the page, which brings the page's scrolling back.
    for (QWidget *up = column->parentWidget(); up; up = up->parentWidget()) {
        // The climb stops at the nearest TouchScroll. With none above the column, the loop ends
        // and nothing is switched off.
        if (auto *page_scroll = qobject_cast<TouchScroll *>(up)) {
            page_scroll->input_enabled = false;
            break;
        }
    }
    // Created without a parent: adding it to the column hands it to the widget that owns that
    // layout. The stretch of 1 lets it take the height that is left.
    auto *shelf = new InventoryShelf;
    column->addWidget(shelf, 1);
    return shelf;
}

// The container must already have a layout, because the card is added through it. The returned
// card is then filled by _campaign and _action.
InventoryCard *ShopShelves::_card(QWidget *container, const QString &kind, const QString &title, const QString &detail,
                                  bool tall) {
    auto *card = new InventoryCard;
    container->layout()->addWidget(card);
    card->configure(kind, title, detail, tall);
    // The object name decides the case, so a container with another name, such as the
    // "NoBonusCards" holder, leaves the button row at the card's own width and alignment.
    if (container->objectName() == u"ShelfDetail") {
        // Beside a shelf the buttons keep a readable width, centred under the card.
        card->action_row->setMinimumWidth(ACTION_WIDTH);
        card->layout()->setAlignment(card->action_row, Qt::AlignHCenter);
    }
    return card;
}

// The button belongs to the card once it is in the card's layout. With `this` as the connection's
// context, the callback is disconnected when the ShopShelves object goes, so its captured `this`
// is not used afterwards. Callers use the returned button to name, disable or explain it.
QPushButton *ShopShelves::_action(InventoryCard *card, const QString &title, const std::function<void()> &callback) {
    auto *button = new QPushButton(title);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppStyle::primary(button);
    connect(button, &QPushButton::clicked, this, callback);
    card->actions->addWidget(button, 1);
    return button;
}

void ShopShelves::_campaign(InventoryCard *card, const QVariantMap &retail) {
    const qint64 discount = number(retail, "discount");
    // Leaves before the label exists, so a product without a discount, or with none stated, gets
    // no campaign row.
    if (discount <= 0) return;
    const QVariantMap prices = retail.value("prices").toMap();
    const QVariantMap old = retail.value("old_prices").toMap();
    QStringList shown;
    // An old price is listed when the currency is accepted now and used to cost more. Coins at 80
    // against 100 before, with hearts at 0, show just "100 DİSK".
    if (number(prices, "coins") > 0 && number(old, "coins") > number(prices, "coins")) {
        shown.append(QStringLiteral("%1 DİSK").arg(number(old, "coins")));
    }
    if (number(prices, "hearts") > 0 && number(old, "hearts") > number(prices, "hearts")) {
        shown.append(QStringLiteral("%1 KALP").arg(number(old, "hearts")));
    }
    auto *label = new SalePrice;
    label->setObjectName(QStringLiteral("ShopCampaign"));
    // The cast is unchecked and needs the card's own layout to be a QVBoxLayout. Inserting at
    // count - 1 puts the label directly above the last item, which stays last.
    auto *inside = static_cast<QVBoxLayout *>(card->layout());
    inside->insertWidget(inside->count() - 1, label);
    // Two lowered currencies share one line, such as "100 DİSK  /  5 KALP".
    if (!shown.isEmpty()) label->display(int(discount), shown.join(QStringLiteral("  /  ")));
}

// ---------------------------------------------------------------------------------------------------------
// The rename card

void ShopShelves::add_rename_card_slot(InventoryShelf *shelf, const QVariantMap &reply, const QString &owner) {
    Q_UNUSED(owner);
    const qint64 stock = number(reply, "rename_cards");
    const qint64 price = number(reply, "rename_card_price");
    // Read from the tab, not from the reply: on the boosts tab this is false, so the slot there
    // sells the card as it does on "profile_cards".
    const bool inventory = tab == u"profile_inventory";
    shelf->add_slot(QStringLiteral("rename_card"), RENAME_CARD_TITLE, QString::number(stock),
                    [this, reply, stock, price, inventory](QWidget *detail) {
                        // The builder works on captured copies of the reply and its numbers, so it
                        // doesn't need the caller's map to exist when it runs.
                        InventoryCard *card = _card(detail, QStringLiteral("rename_card"), RENAME_CARD_TITLE,
                                                    QStringLiteral("%1 kart · 1 isim değişikliği").arg(stock), true);
                        // The order matters: the inventory tab is settled first, by stock, so the
                        // price is looked at just on the selling tabs. There a price of 0 or none
                        // at all means the card is not sold.
                        if (inventory && stock > 0) {
                            _action(card, QStringLiteral("İSMİ DEĞİŞTİR"), [this] { emit rename_requested(); })
                                ->setObjectName(QStringLiteral("UseRenameCard"));
                        } else if (inventory) {
                            _action(card, QStringLiteral("MARKETE GİT"),
                                    [this] { emit tab_requested(QStringLiteral("profile_cards")); })
                                ->setObjectName(QStringLiteral("RenameCardShop"));
                        } else if (price > 0) {
                            // One retail map feeds the campaign label, the price on the button and
                            // the signal, so the purchase carries the same terms the player saw.
                            const QVariantMap retail = ShopActivityPage::shop_options(reply, QStringLiteral("rename_card"), price, true);
                            _campaign(card, retail);
                            const QVariantMap operation{{"buy_extra", QStringLiteral("rename_card")}};
                            _action(card, ShopActivityPage::shop_price_label(retail.value("prices").toMap()),
                                    [this, operation, retail] { emit buy_requested(RENAME_CARD_TITLE, QString(), operation, retail); })
                                ->setObjectName(QStringLiteral("BuyRenameCard"));
                        } else {
                            // Takes the button's place in the action row, so the card says why
                            // nothing can be pressed.
                            auto *closed = new QLabel(QStringLiteral("Bu sunucuda profil kartı satışı henüz açık değil."));
                            closed->setObjectName(QStringLiteral("RenameCardClosed"));
                            closed->setTextFormat(Qt::PlainText);
                            closed->setWordWrap(true);
                            closed->setAlignment(Qt::AlignHCenter);
                            WidgetLook::set_text(closed, BoutiqueStyle::MUTED, 15);
                            card->actions->addWidget(closed, 1);
                        }
                    });
}

void ShopShelves::render_profile_cards(const QVariantMap &reply, const QString &owner) {
    add_rename_card_slot(_shelf(), reply, owner);
}

// ---------------------------------------------------------------------------------------------------------
// Boosts on sale

void ShopShelves::render_boosts(const QVariantMap &reply, const QString &owner) {
    InventoryShelf *shelf = _shelf();
    // The key's presence counts, not its value: a price of 0 still gets a slot, which then shows
    // the closed notice. Being added first, the rename card leads the shelf.
    if (reply.contains(QStringLiteral("rename_card_price"))) add_rename_card_slot(shelf, reply, owner);
    const QVariantMap boosts = reply.value(QStringLiteral("boosts")).toMap();
    // Even an empty "bonus_cards" list counts as present. Without the key the boosts are still
    // drawn, but their buy buttons are disabled.
    const bool sold = reply.contains(QStringLiteral("bonus_cards"));
    // Walks the fixed list because a QVariantMap is sorted by key, which would put "disk_pro"
    // before "victory".
    for (const QString &kind : BOOST_KINDS) {
        const QVariantMap state = boosts.value(kind).toMap();
        // A kind the reply doesn't mention, or gives as an empty map, gets no slot.
        if (state.isEmpty()) continue;
        const QString title = bonus_title(kind);
        const QString detail = boost_detail(kind, state);
        const QVariantMap retail = ShopActivityPage::shop_options(reply, kind, number(state, "price"));
        shelf->add_slot(kind, title, QString(), [this, kind, title, detail, retail, sold](QWidget *column_widget) {
            InventoryCard *card = _card(column_widget, kind, title, detail, true);
            _campaign(card, retail);
            const QVariantMap operation{{"buy_extra", kind}};
            QPushButton *buy = _action(card, ShopActivityPage::shop_price_label(retail.value("prices").toMap()),
                                       [this, title, detail, operation, retail] {
                                           emit buy_requested(title, detail, operation, retail);
                                       });
            buy->setObjectName(QStringLiteral("BuyBoost"));
            // A disabled button still shows the price, so the offer can be read while it can't be
            // bought.
            buy->setEnabled(sold);
            // Going through the family gives "ranked" and "ranked_pro" the same hint.
            if (family(kind) == u"ranked") buy->setToolTip(QStringLiteral("Yerleştirme sonrası galibiyet ve mağlubiyette işler."));
        });
    }
}

// ---------------------------------------------------------------------------------------------------------
// Owned bonus cards

void ShopShelves::render_bonus_inventory(const QVariantMap &reply, const QString &owner) {
    Q_UNUSED(owner);
    const QVariantList cards = reply.value(QStringLiteral("bonus_cards")).toList();
    // The empty notice goes straight into the column without _shelf(), so the page's own scrolling
    // stays on. The holder needs its layout before _card is called.
    if (cards.isEmpty()) {
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("NoBonusCards"));
        auto *single = new QVBoxLayout(holder);
        single->setContentsMargins(0, 0, 0, 0);
        holder->setMaximumWidth(420);
        column->addWidget(holder, 0, Qt::AlignHCenter);
        _card(holder, QStringLiteral("disk"), QStringLiteral("Bonus Kartları"), QStringLiteral("Henüz bonus kartın yok"), true);
        return;
    }
    InventoryShelf *shelf = _shelf();
    // A separate first pass, because the active card may come later in the list than the one it
    // blocks: a waiting "disk" followed by an active "disk_pro" must already find its family
    // taken.
    QSet<QString> active_families;
    for (const QVariant &value : cards) {
        const QVariantMap card = value.toMap();
        if (card.value("active").toBool()) active_families.insert(family(card.value("kind").toString()));
    }
    const QVariantMap boosts = reply.value(QStringLiteral("boosts")).toMap();
    for (const QVariant &value : cards) {
        const QVariantMap card = value.toMap();
        const QString kind = card.value("kind").toString();
        const QString title = bonus_title(kind);
        const bool active = card.value("active").toBool();
        const qint64 remaining = number(card, "remaining");
        // The full count comes from the boost on sale of the same kind, and without one the card's
        // own remainder stands in. With 4 matches left and 10 on sale the line reads "Etkin · 4 /
        // 10 maç"; with no such boost it reads "4 / 4".
        const qint64 most = boosts.value(kind).toMap().contains("remaining") ? number(boosts.value(kind).toMap(), "remaining")
                                                                               : remaining;
        const QString detail = QStringLiteral("%1 · %2 / %3 maç")
                                   .arg(active ? QStringLiteral("Etkin") : QStringLiteral("Beklemede"))
                                   .arg(remaining)
                                   .arg(most);
        // The tick marks an active card on the shelf itself: "✓ 4" against a plain "4" for a
        // waiting one.
        const QString count = active ? QStringLiteral("✓ %1").arg(remaining) : QString::number(remaining);
        // At most one card of a family is active: another one waits until it is stopped.
        const bool blocked = !active && active_families.contains(family(kind));
        // The operation names the card by its id, not its kind, so two owned cards of one kind
        // stay distinct.
        const QString id = card.value("id").toString();
        shelf->add_slot(kind, title, count, [this, kind, title, detail, active, blocked, id](QWidget *detail_column) {
            InventoryCard *shown = _card(detail_column, kind, title, detail, true);
            const QString text = active ? QStringLiteral("Kalan maç hakların saklanır.")
                                        : QStringLiteral("Kart sonraki uygun maçta kullanılır.");
            // "enabled" is the state being asked for, the opposite of the present one: an active
            // card sends false.
            const QVariantMap operation{{"bonus_card", id}, {"enabled", !active}};
            QPushButton *button = _action(shown, active ? QStringLiteral("DURDUR") : QStringLiteral("ETKİNLEŞTİR"),
                                          [this, title, text, operation] { emit confirm_requested(title, text, operation); });
            button->setObjectName(active ? QStringLiteral("StopBonusCard") : QStringLiteral("ActivateBonusCard"));
            // A blocked card keeps its slot and text, but its button stays off while another card
            // of the family is active.
            button->setEnabled(!blocked);
        });
    }
}

}  // namespace kovrat
