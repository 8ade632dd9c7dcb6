// Index: names and prices; the tab row and stores; missions; chests and their odds.
#include "pages/shop_activity_page.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/widget_look.h"
#include "market/inventory_card.h"
#include "market/mission_progress_view.h"
#include "pages/shop_shelves.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Plain text is forced because a QLabel otherwise guesses the format, and a text that looks like
// markup would be rendered instead of shown.
QLabel *line(QVBoxLayout *column, const QString &text, int size, const QColor &color) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    WidgetLook::set_text(label, color, size);
    column->addWidget(label);
    return label;
}

// A missing key and a value that does not convert both read as 0, so the result cannot tell
// "absent" from "zero". Where that difference matters, as with "extra_prices",
// "rename_card_per_mille" or "empty_reward", the code asks contains() first.
qint64 number(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toLongLong(); }

}  // namespace

// The order here is the order of the buttons in draw_tabs(). The strings are also the ids carried
// by tab_requested, the tail of the button names ("ShopTab_disks") and what render() compares
// with, so renaming one means changing every such place.
const QStringList ShopActivityPage::SHOP_TABS{"chest", "boosts", "profile_cards", "disks", "hearts"};
// Membership decides more than the row of buttons: page_title() answers "ENVANTER" for these ids,
// and draw_tabs() leaves out the "ÜRÜNLER" button and both currency badges.
const QStringList ShopActivityPage::INVENTORY_TABS{"inventory", "bonus_inventory", "profile_inventory"};

// `remote` is kept as a reference and `page_column` as a plain pointer, so both must outlive this
// object. Nothing is drawn yet, and the two badge pointers stay null until draw_tabs() makes them.
ShopActivityPage::ShopActivityPage(const RemoteMarket &remote, QVBoxLayout *page_column, const QString &tab,
                                   bool from_home, QObject *parent)
    : QObject(parent), market(remote), column(page_column), current(tab), home(from_home) {}

// ---------------------------------------------------------------------------------------------------------
// Names and prices

QString ShopActivityPage::chest_name(const QString &kind) {
    // A kind that is not listed falls through to the plain cosmetic chest, which is also how
    // "chest" itself gets its name.
    if (kind == u"chest_field") return QStringLiteral("Saha Sandığı");
    if (kind == u"chest_fx") return QStringLiteral("Efekt Sandığı");
    if (kind == u"chest_daily") return QStringLiteral("Günlük Ödül Sandığı");
    return QStringLiteral("Kozmetik Sandığı");
}

// Anything that is neither missions nor an inventory tab, an unknown id included, is titled as the
// shop.
QString ShopActivityPage::page_title(const QString &tab) {
    if (tab == u"missions") return QStringLiteral("GÖREVLER");
    if (INVENTORY_TABS.contains(tab)) return QStringLiteral("ENVANTER");
    return QStringLiteral("MARKET");
}

// A shop tab and its inventory counterpart share one label; the two groups do not appear in the
// same row, so the texts cannot clash. An unknown id gives an empty string, so a new tab needs a
// line here or its button stays blank.
QString ShopActivityPage::tab_label(const QString &tab) {
    if (tab == u"chest" || tab == u"inventory") return QStringLiteral("SANDIKLAR");
    if (tab == u"boosts" || tab == u"bonus_inventory") return QStringLiteral("BONUS KARTLARI");
    if (tab == u"profile_cards" || tab == u"profile_inventory") return QStringLiteral("PROFİL KARTLARI");
    if (tab == u"disks") return QStringLiteral("SAFLAŞTIRILMIŞ DİSK");
    if (tab == u"hearts") return QStringLiteral("DİSK KALBİ");
    return QString();
}

// With 500 coins and 20 hearts the label is "500 DİSK  /  20 KALP"; with hearts alone it is "20
// DİSK KALBİ". Everything else takes the coin form, so a map without prices reads "0  ·  SATIN
// AL".
QString ShopActivityPage::shop_price_label(const QVariantMap &prices) {
    const qint64 coins = number(prices, "coins");
    const qint64 hearts = number(prices, "hearts");
    if (coins > 0 && hearts > 0) return QStringLiteral("%1 DİSK  /  %2 KALP").arg(coins).arg(hearts);
    if (hearts > 0) return QStringLiteral("%1 DİSK KALBİ").arg(hearts);
    return QStringLiteral("%1  ·  SATIN AL").arg(coins);
}

// Gathers what a purchase needs from one reply, so the signal that carries it needs no second look
// at the reply. `legacy_price` counts only when "extra_prices" has no entry for the product: a
// chest with price 300 then gets {"coins": 300}, or {"hearts": 300} when `premium` is set.
QVariantMap ShopActivityPage::shop_options(const QVariantMap &reply, const QString &product, qint64 legacy_price,
                                           bool premium) {
    const QVariantMap extra = reply.value(QStringLiteral("extra_prices")).toMap();
    QVariantMap prices = extra.value(product).toMap();
    // The test is on the key, not on the amounts: an entry that names hearts alone stays a
    // hearts-only price and is not topped up with the legacy one.
    if (!extra.contains(product)) {
        prices = premium ? QVariantMap{{"hearts", legacy_price}} : QVariantMap{{"coins", legacy_price}};
    }
    const QVariantMap rule = reply.value(QStringLiteral("pricing")).toMap().value(product).toMap();
    QString campaign;
    // Without a discount the campaign text stays empty. With one, the rule supplies the old prices
    // and `prices` the current ones, which is why this step comes after the legacy fallback above.
    if (rule.value("discount").toLongLong() > 0) {
        campaign = RemoteMarket::campaign_text(
            PricingRule{number(rule, "coins"), number(rule, "hearts"), number(rule, "discount")}, number(prices, "coins"),
            number(prices, "hearts"));
    }
    // "dual" tells whether the reply knows "extra_prices" at all, not whether this product has an
    // entry there. A reply without a revision, balance or rule yields 0 for those numbers.
    return {{"prices", prices},
            {"coins", number(reply, "balance")},
            {"hearts", number(reply, "hearts")},
            {"dual", reply.contains(QStringLiteral("extra_prices"))},
            {"revision", number(reply, "catalog_revision")},
            {"discount", number(rule, "discount")},
            {"old_prices", rule},
            {"campaign", campaign}};
}

// The meaning of `id` depends on `kind`: for "disk_pieces" it is an amount, so "50" is formatted
// as a price; for "card" it is ignored; for "bonus" it selects a shelf title. Every other kind is
// looked up as a cosmetic style.
QString ShopActivityPage::prize_name(const RemoteMarket &remote, const QString &kind, const QString &id) {
    if (kind == u"disk_pieces") return CurrencyUI::price(id.toLongLong());
    if (kind == u"card") return QStringLiteral("İsim Değiştirme Kartı");
    if (kind == u"bonus") return ShopShelves::bonus_title(id);
    const CosmeticCatalog catalog(remote);
    const QStringList ids = catalog.style_ids(kind);
    const qsizetype at = ids.indexOf(id);
    // Ids and labels are matched by position. An id missing from the catalogue gets the general
    // "Yeni kozmetik", while a label list shorter than the id list falls back to the id itself.
    return at >= 0 ? catalog.style_labels(kind).value(at, id) : QStringLiteral("Yeni kozmetik");
}

// ---------------------------------------------------------------------------------------------------------
// The tab row and stores

void ShopActivityPage::draw_tabs() {
    // Missions have no tab row. Returning here also leaves both badges null, which render() checks
    // for.
    if (current == u"missions") return;
    auto *row = new QHBoxLayout;
    const bool inventory = INVENTORY_TABS.contains(current);
    // The helper captures by reference because it runs only within this call. The click handler
    // below copies `tab` instead, since it runs long after the loop variable is gone.
    const auto add = [&](const QString &text, const QString &tab) {
        auto *button = new QPushButton(text);
        button->setObjectName(QStringLiteral("ShopTab_") + tab);
        button->setMinimumHeight(44);
        BoutiqueStyle::navigation(button, tab == current);
        // The current tab's button is disabled and left unconnected, so it marks the position
        // without asking for the same tab again.
        if (tab == current) {
            button->setEnabled(false);
        } else if (tab == u"market") {
            connect(button, &QPushButton::clicked, this, &ShopActivityPage::market_requested);
        } else {
            connect(button, &QPushButton::clicked, this, [this, tab] { emit tab_requested(tab, home); });
        }
        row->addWidget(button);
    };
    // "market" is not one of this page's tabs: its button emits market_requested, without a tab id
    // or the `home` flag that the other buttons send.
    if (!inventory) add(QStringLiteral("ÜRÜNLER"), QStringLiteral("market"));
    for (const QString &tab : inventory ? INVENTORY_TABS : SHOP_TABS) add(tab_label(tab), tab);
    row->addStretch(1);
    // The stretch before this block pushes the badges to the right edge. On inventory tabs they
    // are not created, so the labels stay null there.
    if (!inventory) {
        auto *badges = new QWidget;
        auto *badge_row = new QHBoxLayout(badges);
        badge_row->setContentsMargins(0, 0, 0, 0);
        coins_label = CurrencyUI::badge(badges, 22, 28);
        hearts_label = CurrencyUI::badge(badges, 22, 28, true);
        row->addWidget(badges);
    }
    column->addLayout(row);
}

// The badges are filled only if draw_tabs() has made them, so that call has to come first for the
// balances to appear. The card is a notice with no action on it.
void ShopActivityPage::draw_store(qint64 coins, qint64 hearts) {
    if (coins_label) coins_label->setText(QString::number(coins));
    if (hearts_label) hearts_label->setText(QString::number(hearts));
    QGridLayout *grid = _grid(1);
    const bool disks = current == u"disks";
    _card(grid, 0, 1, QStringLiteral("CurrencyPurchaseUnavailable"), disks ? QStringLiteral("disk") : QStringLiteral("hearts_starter"),
          disks ? QStringLiteral("Saflaştırılmış Disk") : QStringLiteral("Disk Kalbi"),
          QStringLiteral("Gerçek para ile satın alma henüz açılmadı."));
}

// The button only emits a signal; whoever listens to sign_in_requested starts the sign-in.
void ShopActivityPage::draw_sign_in() {
    auto *button = new QPushButton(QStringLiteral("PROFİLİNLE BAĞLAN"));
    button->setObjectName(QStringLiteral("ShopSignIn"));
    button->setMinimumHeight(52);
    AppStyle::primary(button);
    connect(button, &QPushButton::clicked, this, &ShopActivityPage::sign_in_requested);
    column->addWidget(button, 0, Qt::AlignHCenter);
}

QGridLayout *ShopActivityPage::_grid(int columns) {
    auto *grid = new QGridLayout;
    grid->setSpacing(14);
    Q_UNUSED(columns);
    column->addLayout(grid);
    return grid;
}

// `index` runs row by row: with 3 columns, index 4 lands in row 1, column 1. `columns` is a
// divisor and must not be 0.
QVBoxLayout *ShopActivityPage::_card(QGridLayout *grid, int index, int columns, const QString &name, const QString &kind,
                                     const QString &title, const QString &detail, bool tall) {
    auto *card = new InventoryCard;
    grid->addWidget(card, index / columns, index % columns);
    card->configure(kind, title, detail, tall);
    card->setObjectName(name);
    card->title_label->setObjectName(QStringLiteral("CardTitle"));
    card->subtitle_label->setObjectName(QStringLiteral("CardDetail"));
    // An empty detail hides its label, so the card keeps no blank line for it.
    card->subtitle_label->setVisible(!detail.isEmpty());
    // The cast is unchecked: it relies on InventoryCard having a QVBoxLayout as its layout.
    // Callers append their buttons and notes to the returned column.
    return static_cast<QVBoxLayout *>(card->layout());
}

// Refreshes the balances first, then hands the reply to the one drawing routine that fits the
// current tab. A tab that matches no branch gets its badges updated and nothing more.
void ShopActivityPage::render(const QVariantMap &reply) {
    if (coins_label) coins_label->setText(QString::number(number(reply, "balance")));
    if (hearts_label) hearts_label->setText(QString::number(number(reply, "hearts")));
    if (current == u"missions") {
        _render_missions(reply);
    } else if (current == u"chest" || current == u"inventory") {
        _render_chests(reply);
    } else if (ShopShelves::draws(current)) {
        // The shelves object is a child of this page, so it lives as long as the page and can
        // still emit when a button is clicked later. Its signals are connected before it draws.
        auto *shelves = new ShopShelves(column, current, this);
        connect(shelves, &ShopShelves::buy_requested, this, &ShopActivityPage::extra_requested);
        connect(shelves, &ShopShelves::confirm_requested, this, &ShopActivityPage::confirm_requested);
        connect(shelves, &ShopShelves::rename_requested, this, &ShopActivityPage::rename_requested);
        // The shelves know only the tab they want; the `home` flag is added here so that it
        // survives the change of tab.
        connect(shelves, &ShopShelves::tab_requested, this, [this](const QString &tab) { emit tab_requested(tab, home); });
        shelves->render(reply, reply.value(QStringLiteral("account")).toString());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Missions

void ShopActivityPage::_render_missions(const QVariantMap &reply) {
    // Both groups are drawn even when one has no missions, so the daily view keeps column 0 and
    // the weekly view column 1.
    line(column, QStringLiteral("Normal eşleşme"), 16, BoutiqueStyle::MUTED);
    auto *grid = new QGridLayout;
    grid->setSpacing(14);
    column->addLayout(grid);
    int index = 0;
    for (const char *group : {"daily", "weekly"}) {
        const QString kind = QString::fromLatin1(group);
        QVariantList missions;
        // The reply holds one mixed list. It is filtered once per group, which keeps the server's
        // order within the group.
        for (const QVariant &mission : reply.value("missions").toList()) {
            if (mission.toMap().value("kind") == kind) missions.append(mission);
        }
        auto *view = new MissionProgressView;
        view->setObjectName(kind == u"daily" ? QStringLiteral("DailyMissions") : QStringLiteral("WeeklyMissions"));
        grid->addWidget(view, 0, index++);
        // The group's progress entry is optional; without it the view is given an empty map.
        view->configure(kind, missions, reply.value("mission_progress").toMap().value(kind).toMap());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Chests and their odds

QStringList ShopActivityPage::chest_odds_rows(const QVariantMap &offer) {
    // Builds the rows in the order the dialog shows them: the rename card first, if it has a
    // chance, then the tiers as the offer lists them. show_chest_odds() relies on that first place
    // to pick the row it colours gold.
    QStringList rows;
    // The figure is in tenths of a percent: 25 becomes 2.5 in `card`, which the tier chances use,
    // and "%2,5" in the row; 30 is written "%3".
    const qint64 per_mille = number(offer, "rename_card_per_mille");
    const double card = double(per_mille) / 10.0;
    if (per_mille > 0) {
        // The chance as the server gives it, in the Turkish way: a percent sign first and a decimal comma.
        const QString chance = per_mille % 10 == 0 ? QString::number(per_mille / 10)
                                                   : QStringLiteral("%1,%2").arg(per_mille / 10).arg(per_mille % 10);
        rows.append(QStringLiteral("İsim Değiştirme Kartı · %") + chance);
    }
    const qint64 total = number(offer, "total_weight");
    // An offer with nothing left to win has no tier rows, and stopping here keeps the division by
    // `total` below from meeting a zero.
    if (total <= 0) return rows;
    if (offer.value("kind").toString() == u"chest_daily") {
        rows.append(QStringLiteral("Kalan ödüller · Disk, bonus kartı veya kozmetik"));
    }
    static const QHash<QString, QString> TIERS{{"common", "Yaygın"}, {"rare", "Nadir"}, {"epic", "Destansı"}, {"legendary", "Efsanevi"}};
    for (const QVariant &value : offer.value("tiers").toList()) {
        const QVariantMap tier = value.toMap();
        // A tier gives its size either as a number or as the list of its items; "count" wins when
        // present.
        const qint64 count = tier.contains("count") ? number(tier, "count") : tier.value("items").toList().size();
        // An empty tier is not listed, and the share per item below divides by this count.
        if (count <= 0) continue;
        // The tiers split what the rename card leaves. With a card at 2.5%, a tier of weight 20 in
        // a total of 100 gets 97.5 × 20 / 100 = 19.50%, and with 10 items each one gets 1.9500%.
        const double chance = (100.0 - card) * double(number(tier, "weight")) / double(total);
        const QString id = tier.value("id").toString();
        // An id outside TIERS is shown as it stands. The %s of asprintf() reads UTF-8, hence the
        // conversion, without which the Turkish letters would be lost.
        rows.append(QString::asprintf("%s %.2f%%  ·  Ürün başına %.4f%%", TIERS.value(id, id).toUtf8().constData(), chance,
                                      chance / double(count)));
    }
    return rows;
}

// Returns the dialog already shown and without blocking. It deletes itself on close, so a caller
// that keeps the pointer must not use it after that.
QMessageBox *ShopActivityPage::show_chest_odds(const QVariantMap &offer, QWidget *parent) {
    static constexpr QSize SIZE(390, 220);
    auto *dialog = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("SANDIK ORANLARI"), QString(), QMessageBox::Ok, parent);
    dialog->setObjectName(QStringLiteral("ChestOddsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AppStyle::dialog(dialog);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ChestOddsRows"));
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    const QStringList lines = chest_odds_rows(offer);
    // The rename card's chance, when the chest holds one, leads in gold.
    const bool card_first = number(offer, "rename_card_per_mille") > 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *label = new QLabel(lines[i]);
        label->setObjectName(QStringLiteral("ChestOddsRow"));
        label->setTextFormat(Qt::PlainText);
        WidgetLook::set_text(label, i == 0 && card_first ? BoutiqueStyle::GOLD : BoutiqueStyle::TEXT, 16);
        list->addWidget(label);
    }
    list->addStretch(1);
    // A message box sizes itself to its content; the lines sit in a scrolling column whose size sets the
    // dialog's, so many tiers scroll inside the same box.
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("ChestOddsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches `rows`, which sits two levels down: scroll area, viewport,
    // content.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(rows);
    // A first guess of 195 by 110; the loop after show() corrects it.
    scroll->setFixedSize(SIZE / 2);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) grid->addWidget(scroll, 0, 0, 1, grid->columnCount());
    dialog->show();
    // The dialog's frame and button take space that is known only once it is shown, so the scroll
    // area is changed by the difference. If the dialog comes out at 260 by 230, the area grows by
    // 130 and shrinks by 10, from 195 by 110 to 325 by 100. Sending the layout request at once
    // makes dialog->size() current for the next pass; two passes are the limit, so the loop ends
    // even if the size is never met.
    for (int pass = 0; pass < 2 && dialog->size() != SIZE; ++pass) {
        scroll->setFixedSize((scroll->size() + SIZE - dialog->size()).expandedTo(QSize(1, 1)));
        QCoreApplication::sendPostedEvents(dialog, QEvent::LayoutRequest);
    }
    // Centring needs the final size, so it follows the loop. With the window's centre at (960,
    // 540) a dialog of 390 by 220 is placed at (765, 430).
    if (QWidget *window = parent ? parent->window() : nullptr) {
        dialog->move(window->mapToGlobal(window->rect().center()) - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog;
}

// Draws the chests on sale or the chests owned, depending on the tab, unless the reply reports a
// prize: then prize_shown is emitted and no card is drawn.
void ShopActivityPage::_render_chests(const QVariantMap &reply) {
    const QString won = reply.value("won").toString();
    const qsizetype colon = won.indexOf(u':');
    // Both sides of the first colon must be non-empty. "disk_pieces:50" gives kind "disk_pieces"
    // and item "50"; ":50" or "disk_pieces:" is passed over and the chests are drawn as usual.
    // Later colons stay in the item.
    if (colon > 0 && colon < won.size() - 1) {
        const QString kind = won.left(colon);
        const QString item = won.mid(colon + 1);
        emit prize_shown(kind, item, prize_name(market, kind, item));
        return;
    }
    // A reply without "chest_offers" or "chest_stock" describes a single chest, so its "chest" and
    // "chests" are wrapped into the same shapes and the rest of the method handles one form.
    QVariantList offers = reply.contains("chest_offers") ? reply.value("chest_offers").toList()
                                                         : QVariantList{reply.value("chest")};
    QVariantMap stock = reply.contains("chest_stock") ? reply.value("chest_stock").toMap()
                                                      : QVariantMap{{"chest", number(reply, "chests")}};
    const bool owned = current == u"inventory";
    if (owned) {
        // The mission chest joins the list on the inventory tab only, so it is not offered for
        // sale.
        if (reply.contains("mission_chest")) offers.append(reply.value("mission_chest"));
        QVariantList held;
        for (const QVariant &offer : offers) {
            // Only kinds in stock are kept. A kind absent from the stock counts as 0, and an offer
            // without a kind counts as "chest", the same default the drawing loop uses.
            if (number(stock, offer.toMap().value("kind", "chest").toString().toLatin1().constData()) > 0) held.append(offer);
        }
        offers = held;
        if (offers.isEmpty()) {
            _card(_grid(1), 0, 1, QStringLiteral("NoChests"), QStringLiteral("chest"), QStringLiteral("Sandıklar"),
                  QStringLiteral("Henüz sandığın yok"), true);
            return;
        }
    }
    // A lone chest takes the full width; otherwise three stand in a row and the fourth starts the
    // next one.
    const int columns = offers.size() == 1 ? 1 : 3;
    QGridLayout *grid = _grid(columns);
    int index = 0;
    for (const QVariant &value : offers) {
        const QVariantMap offer = value.toMap();
        const QString kind = offer.value("kind", "chest").toString();
        const qint64 count = number(stock, kind.toLatin1().constData());
        const qint64 total = number(offer, "total_weight");
        static const QHash<QString, QString> SUBTITLES{{"chest", "Karışık kozmetikler"},
                                                       {"chest_field", "Disk, top ve saha"},
                                                       {"chest_fx", "Efekt ve kutlamalar"}};
        QString detail = owned ? QStringLiteral("%1 sandık").arg(count) : SUBTITLES.value(kind);
        if (total <= 0) {
            // What an empty chest pays out is the server's figure.
            if (owned) {
                detail = offer.contains("empty_reward")
                             ? QStringLiteral("%1 sandık · %2 Disk").arg(count).arg(number(offer, "empty_reward"))
                             : QStringLiteral("%1 sandık").arg(count);
            } else {
                detail = QStringLiteral("Koleksiyon tamamlandı");
            }
        }
        const QString title = chest_name(kind);
        QVBoxLayout *card = _card(grid, index++, columns, QStringLiteral("ChestCard_") + kind, kind, title, detail);
        auto *actions = new QHBoxLayout;
        if (owned) {
            auto *open = new QPushButton(QStringLiteral("SANDIĞI AÇ"));
            open->setObjectName(QStringLiteral("OpenChest"));
            // Opening is barred only when all three conditions hold: no weight left, no rename
            // card figure in the offer, and a kind other than "chest". A "chest_fx" with total 0
            // is disabled, while a plain "chest" with total 0 can still be opened.
            open->setEnabled(!(total <= 0 && !offer.contains("rename_card_per_mille") && kind != u"chest"));
            AppStyle::primary(open);
            const QVariantMap operation{{"open_owned", QString()}, {"offer", offer.value("id")}, {"chest_kind", kind}};
            connect(open, &QPushButton::clicked, this, [this, operation] {
                emit open_requested(QStringLiteral("SANDIĞI AÇ"), QStringLiteral("Envanterinden 1 sandık açılacak."), operation);
            });
            actions->addWidget(open, 1);
        } else {
            // The offer's own price serves as the fallback for replies without a price entry for
            // this kind.
            const QVariantMap retail = shop_options(reply, kind, number(offer, "price"));
            auto *buy = new QPushButton(shop_price_label(retail.value("prices").toMap()));
            buy->setObjectName(QStringLiteral("BuyChest"));
            // Besides something left to win, a sale needs the "chests" key in the reply; its value
            // does not matter here, so 0 owned chests still allow buying.
            buy->setEnabled(total > 0 && reply.contains("chests"));
            AppStyle::primary(buy);
            const QVariantMap operation{{"buy_extra", kind}, {"offer", offer.value("id")}};
            // The captures are copies because the click comes after the loop's variables are gone.
            connect(buy, &QPushButton::clicked, this,
                    [this, title, operation, retail, offer] { emit buy_requested(title, operation, retail, offer); });
            actions->addWidget(buy, 1);
        }
        // The odds sit behind a button: owned chests only when they may hold a rename card, chests on sale
        // while anything is left to win.
        if ((owned && offer.contains("rename_card_per_mille")) || (!owned && total > 0)) {
            auto *odds = new QPushButton(QStringLiteral("ⓘ"));
            odds->setObjectName(QStringLiteral("ChestOdds"));
            odds->setToolTip(QStringLiteral("Sandık oranları"));
            odds->setMinimumSize(48, 48);
            BoutiqueStyle::apply(odds);
            // The button is the dialog's parent, so an open dialog is destroyed along with the
            // card it belongs to.
            connect(odds, &QPushButton::clicked, this, [odds, offer] { show_chest_odds(offer, odds); });
            actions->addWidget(odds);
        }
        card->addLayout(actions);
        // Added after the actions, so the note stands below the buttons.
        if (kind == u"chest_daily" && owned) line(card, QStringLiteral("Disk, bonus veya kozmetik"), 15, BoutiqueStyle::MUTED);
    }
}

}  // namespace kovrat
