// Sections:
//   1. construction and controls
//   2. setters
//   3. categories and tiles
//   4. filtering and search
//   5. the detail panel and actions
//   6. the deferred catalogue
//   7. thumbnails
//   8. the gift-code dialog
#include "market/market_screen.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/records/match_rewards.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/sale_price.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "engine/scene/viewport3d.h"
#include "market/cosmetic_showcase.h"
#include "market/market_preview_dialog.h"
#include "market/showcase_thumbnail_stage.h"
#include "market/thumbnail_stage.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Text colours for show_feedback: CYAN marks success and NOTE_ORANGE marks failure. This CYAN is
// separate from BoutiqueStyle::CYAN, which colours the kind line of the detail panel.
const QColor NOTE_ORANGE{0xf4, 0xbd, 0x83};
const QColor CYAN{0x87, 0xd5, 0xdf};

// One category's heading and description for the detail panel. The texts are UTF-8 literals with
// Turkish letters, so they must be decoded with fromUtf8; `kind` is plain ASCII and is compared as
// Latin-1.
struct KindText {
    const char *kind;
    const char *title;
    const char *detail;
};
// The first row doubles as the answer for an unknown kind, so moving it changes that fallback. The
// badge row has no description because select_skin fills in the requirement of the chosen badge
// instead.
const KindText KIND_TEXTS[] = {
    {"disk", "DİSK KOLEKSİYONU", "Takım rengini koruyan disk görünümü."},
    {"ball", "TOP KOLEKSİYONU", "Çevrimdışı kullanılır. Özel odada topu kurucu seçer."},
    {"celebration", "GOL SEVİNCİ", "Gol sonrası kutlama."},
    {"trail", "HAREKET İZİ", "Hareket ederken bıraktığın iz."},
    {"impact", "VURUŞ EFEKTİ", "Topa vurunca açılan efekt."},
    {"goal", "GOL EFEKTİ", "Gol atınca açılan efekt."},
    {"tifo", "KOREOGRAFİ", "Maçın ilk 10 saniyesinde tribünde açılır."},
    {"arena", "STADYUM", "Özel odanda seçtiğin saha herkes için aynıdır."},
    {"badge", "OYUNCU ROZETİ", ""},
};

// A scroll area and its body drawn over the page's backdrop: left alone, the viewport fills itself with the
// platform's light window colour.
void see_through(QScrollArea *scroll, QWidget *body) {
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    body->setAttribute(Qt::WA_TranslucentBackground, true);
    // A style sheet set on a widget also reaches its children, so the rule is tied to a selector
    // made for the body instead of being a bare declaration that the tiles and tabs inside would
    // pick up.
    body->setStyleSheet(WidgetLook::selector(body) + QStringLiteral(" { background: transparent; }"));
}

// Returns a reference into the static table, so the caller may keep it. A kind without a row gets
// the disc texts rather than an error.
const KindText &kind_text(const QString &kind) {
    for (const KindText &entry : KIND_TEXTS) {
        if (kind == QLatin1String(entry.kind)) return entry;
    }
    return KIND_TEXTS[0];
}

// The categories the showroom stages (every one but stadiums), which get rendered thumbnails.
bool staged(const QString &kind) { return CosmeticShowcase::KINDS.contains(kind); }

// Plain text format keeps a product name or server message containing angle brackets from being
// read as markup. The label is created without a parent, so the caller has to put it in a layout
// or give it one.
QLabel *text_label(const QString &value, int size, const QColor &color) {
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(label, color, size);
    return label;
}

// The order of `entries` matters: filter_choices decides by the index of the chosen entry, not by
// its text. Entry 0 has to stay the one that filters nothing, because show_category and
// set_collection reset the pickers to it.
QComboBox *picker(const QString &name, const QStringList &entries) {
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(entries);
    box->setMinimumHeight(40);
    return box;
}

}  // namespace

// CATEGORIES, CATEGORY_TABS and category_buttons are read with the same index, so a new category
// needs its entry at the same place in both lists here. For example, index 3 is "trail" and its
// tab reads "İZLER".
const QStringList MarketScreen::CATEGORIES{"disk", "ball", "celebration", "trail", "impact",
                                           "goal", "tifo", "arena", "badge"};
const QStringList MarketScreen::CATEGORY_TABS{"DİSKLER", "TOPLAR",     "GOL SEVİNCİ", "İZLER",   "VURUŞ",
                                              "GOL EFEKTİ", "KOREOGRAFİ", "SAHALAR",     "ROZETLER"};

// ---------------------------------------------------------------------------------------------------------
// Construction and controls

MarketScreen::MarketScreen(const RemoteMarket &remote, QWidget *parent) : QWidget(parent), market(remote) {
    setObjectName(QStringLiteral("MarketScreen"));
    const QString platform = QGuiApplication::platformName();
    // These Qt platforms have no real display. There _render_thumbnails does nothing, tiles don't
    // wait for rendered art, and the deferred catalogue starts without its 16 ms pause.
    headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    // The stage is made through a replaceable function and not before the first batch of
    // thumbnails needs it. An empty function or a null result means that no pictures are rendered.
    stage_factory = [this](QWidget *parent) { return std::make_unique<ShowcaseThumbnailStage>(market, parent); };
    refresh_timer = new QTimer(this);
    // One expiry asks for one refresh. The timer doesn't repeat by itself: set_wallet arms it
    // again when a settled wallet arrives, with a delay worked out from that wallet's time.
    refresh_timer->setSingleShot(true);
    connect(refresh_timer, &QTimer::timeout, this, &MarketScreen::refresh_requested);
}

MarketScreen::~MarketScreen() = default;

// Creates the widgets once, from configure. Until it has run the widget pointers are null, which
// is why set_wallet tests coin_balance and kind_title tests kind_label before using them.
void MarketScreen::_build() {
    // The kit's theme dresses the controls that carry no look of their own (the search field, the pickers and
    // their lists, the scroll bars); left alone they keep the platform's light look on the dark page.
    BoutiqueStyle::make_theme()->apply(this);
    BoutiqueStyle::background(this);
    auto *margin = new SafeMargin(this);
    margin->set_base(SafeMargin::DEFAULT_BASE);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(margin);
    content = new QWidget;
    content->setObjectName(QStringLiteral("MarketContent"));
    margin->content_layout()->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(_build_header());
    wallet_loading = text_label(QStringLiteral("Bakiye yükleniyor…"), 16, BoutiqueStyle::MUTED);
    wallet_loading->setObjectName(QStringLiteral("MarketWalletLoading"));
    wallet_loading->hide();
    column->addWidget(wallet_loading);
    BoutiqueStyle::rule(content);

    category_scroll = new TouchScroll;
    category_scroll->setObjectName(QStringLiteral("MarketCategoryScroll"));
    category_scroll->setWidgetResizable(true);
    category_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    category_scroll->setFrameShape(QFrame::NoFrame);
    category_scroll->setFixedHeight(60);
    auto *categories = new QWidget;
    categories->setObjectName(QStringLiteral("MarketCategories"));
    see_through(category_scroll, categories);
    auto *category_row = new QHBoxLayout(categories);
    category_row->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < CATEGORIES.size(); ++i) {
        const QString kind = CATEGORIES.at(i);
        auto *tab = new QPushButton(CATEGORY_TABS.at(i));
        // Discs and balls have object names of their own, while the other tabs are named by prefix
        // and kind, such as "Market_trail". Look-ups by object name depend on these exact strings.
        tab->setObjectName(kind == u"disk"   ? QStringLiteral("MarketDisks")
                           : kind == u"ball" ? QStringLiteral("MarketBalls")
                                             : QStringLiteral("Market_") + kind);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setMinimumHeight(44);
        // The kind is captured by value because the loop variable is gone by the time the tab is
        // clicked.
        connect(tab, &QPushButton::clicked, this, [this, kind] { show_category(kind); });
        category_row->addWidget(tab);
        category_buttons.append(tab);
    }
    category_row->addStretch(1);
    category_scroll->setWidget(categories);
    column->addWidget(category_scroll);

    auto *workspace = new QHBoxLayout;
    workspace->setSpacing(16);
    column->addLayout(workspace, 1);

    auto *collection_column = new QVBoxLayout;
    auto *search_row = new QHBoxLayout;
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("MarketSearch"));
    search->setPlaceholderText(QStringLiteral("Ürün adı ara"));
    search->setClearButtonEnabled(true);
    search->setMinimumHeight(40);
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) { filter_choices(text); });
    connect(search, &QLineEdit::returnPressed, this, [this] { SafeMargin::finish_entry(search); });
    search_row->addWidget(search, 1);
    ownership = picker(QStringLiteral("MarketOwnershipFilter"),
                       {QStringLiteral("Tüm ürünler"), QStringLiteral("Sahip olduklarım"),
                        QStringLiteral("Sahip olmadıklarım")});
    search_row->addWidget(ownership);
    collection_column->addLayout(search_row);

    auto *filter_row = new QHBoxLayout;
    result_count = text_label(QString(), 16, BoutiqueStyle::MUTED);
    result_count->setObjectName(QStringLiteral("MarketResultCount"));
    filter_row->addWidget(result_count, 1);
    // filter_choices reads these entries by index: 1 keeps the choreographies that have no base, 2
    // keeps the colour packs, which do have one. open_base_choreography also selects index 1 by
    // number.
    banner_filter = picker(QStringLiteral("ChoreographyFilter"),
                           {QStringLiteral("Tümü"), QStringLiteral("Koreografiler"), QStringLiteral("Renk paketleri")});
    // Index 1 keeps flag discs and index 2 keeps the rest, so the order of the entries is part of
    // the filter's logic.
    disc_filter = picker(QStringLiteral("CountryFlagFilter"),
                         {QStringLiteral("Tüm diskler"), QStringLiteral("Ülke bayrakları"),
                          QStringLiteral("Diğer diskler")});
    filter_row->addWidget(banner_filter);
    filter_row->addWidget(disc_filter);
    collection_column->addLayout(filter_row);
    // `filtering` is set while code changes a picker. Without the check, resetting several pickers
    // in a row would run the filter on half-updated state after each change, although the caller
    // filters once at the end.
    for (QComboBox *box : {ownership, banner_filter, disc_filter}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filtering) filter_choices(search->text());
        });
    }

    grid_scroll = new TouchScroll;
    grid_scroll->setObjectName(QStringLiteral("MarketCollectionScroll"));
    grid_scroll->setWidgetResizable(true);
    grid_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_scroll->setFrameShape(QFrame::NoFrame);
    grid_body = new QWidget;
    grid_body->setObjectName(QStringLiteral("MarketCollection"));
    see_through(grid_scroll, grid_body);
    grid = new QGridLayout(grid_body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->setAlignment(Qt::AlignTop);
    grid_scroll->setWidget(grid_body);
    // The scroll area and the empty message share one grid cell, so the message appears over the
    // grid without moving anything. It ignores the pointer, so touches still reach the scroll area
    // below.
    auto *grid_stack = new QGridLayout;
    grid_stack->addWidget(grid_scroll, 0, 0);
    empty_results = text_label(QStringLiteral("Bu filtrelerle eşleşen ürün yok."), 18, BoutiqueStyle::MUTED);
    empty_results->setObjectName(QStringLiteral("MarketEmptyResults"));
    empty_results->setAlignment(Qt::AlignCenter);
    empty_results->hide();
    UiTree::ignore_pointer(empty_results);
    grid_stack->addWidget(empty_results, 0, 0, Qt::AlignCenter);
    collection_column->addLayout(grid_stack, 1);
    // The factors 85 and 115 add up to 200, so the collection gets 42.5% of the free width and the
    // detail panel 57.5%, as far as their minimum widths allow.
    workspace->addLayout(collection_column, 85);
    workspace->addWidget(_build_detail(), 115);

    note = text_label(QString(), 17, BoutiqueStyle::GOLD);
    note->setObjectName(QStringLiteral("MarketNote"));
    note->setWordWrap(true);
    note->hide();
    column->addWidget(note);
    BoutiqueStyle::rule(content);
    _build_promo();
    preview_dialog = new MarketPreviewDialog(market, this);
    preview_dialog->setObjectName(QStringLiteral("MarketInspection"));
    // Opening or closing the dialog changes whether the showroom behind it should draw, so both
    // cases go through the same decision in refresh_preview_activity.
    connect(preview_dialog, &MarketPreviewDialog::visibility_changed, this, [this] { refresh_preview_activity(); });
}

QWidget *MarketScreen::_build_header() {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("MarketHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QPushButton *back = BoutiqueStyle::icon_button(header, QStringLiteral("back"), QStringLiteral("Ana menü"));
    back->setObjectName(QStringLiteral("MarketBack"));
    connect(back, &QPushButton::clicked, this, &MarketScreen::back_requested);
    QLabel *title = text_label(QStringLiteral("MARKET"), 30, BoutiqueStyle::TEXT);
    row->addWidget(title);
    shop_tab = new QPushButton(QStringLiteral("ÜRÜNLER"));
    shop_tab->setObjectName(QStringLiteral("ShopTab"));
    collection_tab = new QPushButton(QStringLiteral("KOLEKSİYON"));
    collection_tab->setObjectName(QStringLiteral("CollectionTab"));
    for (QPushButton *tab : {shop_tab, collection_tab}) {
        tab->setMinimumHeight(44);
        row->addWidget(tab);
    }
    connect(shop_tab, &QPushButton::clicked, this, [this] { set_collection(false); });
    connect(collection_tab, &QPushButton::clicked, this, [this] { set_collection(true); });
    row->addStretch(1);
    coin_balance = CurrencyUI::badge(header, 22, 28);
    // badge() hands back the amount label, whose text set_wallet changes later. The object name
    // goes on the widget around it, so that it covers the whole badge.
    coin_balance->parentWidget()->setObjectName(QStringLiteral("CoinBalance"));
    heart_balance = CurrencyUI::badge(header, 22, 28, true);
    refresh_button = BoutiqueStyle::icon_button(header, QStringLiteral("refresh"), QStringLiteral("Bakiyeyi yenile"));
    refresh_button->setObjectName(QStringLiteral("MarketRefresh"));
    connect(refresh_button, &QPushButton::clicked, this, &MarketScreen::refresh_requested);
    QPushButton *gift = BoutiqueStyle::icon_button(header, QStringLiteral("gift"), QStringLiteral("Hediye kodu"));
    gift->setObjectName(QStringLiteral("OpenPromoCode"));
    // The dialog is built once and afterwards just shown and hidden, so what was typed and the
    // last note are still there when it opens again. Its size is set anew on each opening.
    connect(gift, &QPushButton::clicked, this, [this] {
        promo_dialog->resize(650, 150);
        promo_dialog->show();
    });
    // Each row names the signal its button forwards, so a click goes straight out of the screen
    // without a slot here. The texts hold Turkish letters and are decoded as UTF-8; the object
    // names are ASCII.
    const struct {
        const char *text;
        const char *name;
        void (MarketScreen::*signal)();
    } extras[] = {{"SANDIKLAR", "MarketExtras", &MarketScreen::chest_requested},
                  {"BONUSLAR", "MarketBonuses", &MarketScreen::bonuses_requested},
                  {"DİSK KALBİ", "MarketHearts", &MarketScreen::hearts_requested}};
    for (const auto &extra : extras) {
        auto *button = new QPushButton(QString::fromUtf8(extra.text));
        button->setObjectName(QString::fromLatin1(extra.name));
        button->setMinimumWidth(96);
        button->setMinimumHeight(44);
        // The boutique look is the button's whole style sheet: a text style set after it would replace it and
        // leave a platform button, light text on a light face.
        BoutiqueStyle::apply(button);
        connect(button, &QPushButton::clicked, this, extra.signal);
        row->addWidget(button);
        // Remembered so that set_collection can hide these shop entries while the player looks at
        // the collection.
        shop_buttons.append(button);
    }
    return header;
}

QWidget *MarketScreen::_build_detail() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("ProductDetail"));
    panel->setMinimumWidth(270);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    stage_area = new QWidget;
    stage_area->setObjectName(QStringLiteral("ProductStage"));
    stage_area->setMinimumHeight(90);
    // One cell holds the flat preview, the placeholder and later the showroom, stacked over each
    // other. create_showcase casts this layout to QGridLayout without a check, so the layout type
    // must not change on its own.
    auto *stage_stack = new QGridLayout(stage_area);
    stage_stack->setContentsMargins(0, 0, 0, 0);
    preview = new ProductArt(market);
    preview->setObjectName(QStringLiteral("MarketPreview"));
    preview->hero = true;
    preview->hide();
    stage_stack->addWidget(preview, 0, 0);
    placeholder = text_label(QStringLiteral("Önizleme"), 20, BoutiqueStyle::MUTED);
    placeholder->setAlignment(Qt::AlignCenter);
    stage_stack->addWidget(placeholder, 0, 0, Qt::AlignCenter);
    column->addWidget(stage_area, 1);

    kind_label = text_label(QString(), 15, BoutiqueStyle::CYAN);
    kind_label->setObjectName(QStringLiteral("ProductKind"));
    column->addWidget(kind_label);
    title_label = text_label(QString(), 28, BoutiqueStyle::TEXT);
    title_label->setObjectName(QStringLiteral("ProductTitle"));
    column->addWidget(title_label);
    detail_label = text_label(QString(), 16, BoutiqueStyle::MUTED);
    detail_label->setObjectName(QStringLiteral("ProductDetailText"));
    detail_label->setWordWrap(true);
    // Room for two rows of 22 px, 44 px together. The cap keeps a long description from taking
    // height away from the stage above, which receives the spare space.
    detail_label->setMaximumHeight(2 * 22);
    column->addWidget(detail_label);
    campaign_label = text_label(QString(), 16, BoutiqueStyle::GOLD);
    campaign_label->setObjectName(QStringLiteral("ProductCampaign"));
    campaign_label->setWordWrap(true);
    campaign_label->hide();
    column->addWidget(campaign_label);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    inspect = new QPushButton(QStringLiteral("İNCELE"));
    inspect->setObjectName(QStringLiteral("InspectMarketItem"));
    inspect->setMinimumHeight(48);
    inspect->setMinimumWidth(150);
    // Stays disabled until select_skin has a product to show; _empty_selection disables it again.
    inspect->setEnabled(false);
    BoutiqueStyle::apply(inspect);
    connect(inspect, &QPushButton::clicked, this, &MarketScreen::inspect_selected);
    actions->addWidget(inspect, 0, Qt::AlignBottom);

    auto *main_column = new QVBoxLayout;
    coin_sale = new SalePrice;
    coin_sale->setObjectName(QStringLiteral("SalePrice"));
    main_column->addWidget(coin_sale);
    main_action = new QPushButton;
    main_action->setObjectName(QStringLiteral("EquipSkin"));
    main_action->setMinimumHeight(48);
    main_action->setEnabled(false);
    BoutiqueStyle::apply(main_action, true);
    // The button is not limited to equipping, whatever its object name says: activate_selected
    // asks the pricing what a press means at that moment.
    connect(main_action, &QPushButton::clicked, this, &MarketScreen::activate_selected);
    main_column->addWidget(main_action);
    actions->addLayout(main_column, 1);

    // The sale line and the button sit in one widget, so hiding the column removes both and the
    // main action can use the freed width.
    heart_column = new QWidget;
    heart_column->setObjectName(QStringLiteral("HeartPurchaseColumn"));
    auto *heart_layout = new QVBoxLayout(heart_column);
    heart_layout->setContentsMargins(0, 0, 0, 0);
    heart_sale = new SalePrice;
    heart_sale->setObjectName(QStringLiteral("HeartSalePrice"));
    heart_layout->addWidget(heart_sale);
    heart_action = new QPushButton;
    heart_action->setObjectName(QStringLiteral("BuyWithDiskHeart"));
    heart_action->setMinimumHeight(48);
    heart_action->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(CurrencyUI::HEART), QSize(24, 24)))));
    BoutiqueStyle::apply(heart_action);
    connect(heart_action, &QPushButton::clicked, this, [this] {
        // The conditions are tested again at the click, since the selection or the pending state
        // can have changed since the button was last updated. Badges are never offered for hearts.
        // The signal carries kind and id joined by a colon, as in "disk:plain".
        if (!chosen.isEmpty() && current != u"badge" && !holdings.busy) {
            emit heart_purchase_requested(MarketPricing::key(current, chosen));
        }
    });
    heart_layout->addWidget(heart_action);
    heart_column->hide();
    actions->addWidget(heart_column, 1);
    column->addLayout(actions);
    return panel;
}

void MarketScreen::_build_promo() {
    promo_dialog = new QDialog(this);
    promo_dialog->setObjectName(QStringLiteral("PromoDialog"));
    promo_dialog->setWindowTitle(QStringLiteral("HEDİYE KODU"));
    promo_dialog->setModal(true);
    AppStyle::dialog_theme(true)->apply(promo_dialog);
    auto *column = new QVBoxLayout(promo_dialog);
    auto *head = new QHBoxLayout;
    head->addWidget(text_label(QStringLiteral("HEDİYE KODU"), 22, AppStyle::GOLD), 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("ClosePromoCode"));
    close->setToolTip(QStringLiteral("KAPAT"));
    close->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(AppStyle::COMPACT_CLOSE), QSize(32, 32)))));
    close->setFixedSize(48, 48);
    connect(close, &QPushButton::clicked, promo_dialog, &QDialog::hide);
    head->addWidget(close);
    column->addLayout(head);
    auto *row = new QHBoxLayout;
    promo_field = new QLineEdit;
    promo_field->setObjectName(QStringLiteral("MarketPromoCode"));
    promo_field->setPlaceholderText(QStringLiteral("Hediye kodu"));
    promo_field->setMaxLength(PROMO_MAX);
    promo_field->setMinimumHeight(44);
    // Return in the field and the button lead to the same slot. Return works even while the button
    // is disabled, so _submit_code has to test the button's state itself.
    connect(promo_field, &QLineEdit::returnPressed, this, &MarketScreen::_submit_code);
    row->addWidget(promo_field, 1);
    promo_redeem = new QPushButton(QStringLiteral("KODU KULLAN"));
    promo_redeem->setObjectName(QStringLiteral("RedeemPromoCode"));
    promo_redeem->setMinimumHeight(44);
    BoutiqueStyle::apply(promo_redeem, true);
    connect(promo_redeem, &QPushButton::clicked, this, &MarketScreen::_submit_code);
    row->addWidget(promo_redeem);
    column->addLayout(row);
    promo_note = text_label(QString(), 16, BoutiqueStyle::GOLD);
    promo_note->setObjectName(QStringLiteral("PromoNote"));
    promo_note->setWordWrap(true);
    column->addWidget(promo_note);
    promo_dialog->hide();
}

// ---------------------------------------------------------------------------------------------------------
// Setters

void MarketScreen::configure(const QString &disk, const QString &ball, const QVariantMap &styles,
                             const QVariantList &entries, bool defer_catalog) {
    // Only the first call has an effect; later changes come through equipped, style_equipped and
    // set_wallet. The flag is set before anything is built because show_category refuses to run
    // without it.
    if (configured) return;
    configured = true;
    holdings.disk_skin = disk;
    holdings.ball_skin = ball;
    holdings.styles = styles;
    holdings.history = entries;
    // Has to be set before set_collection below: show_category checks it and, while it is true,
    // leaves the tiles to the passes of _prepare_catalog.
    loading = defer_catalog;
    _build();
    // The showroom must exist before a category is shown, because select_skin passes the chosen
    // product to it. With a deferred catalogue there is no selection yet, and _finish_catalog
    // creates it.
    if (!defer_catalog) create_showcase(stage_area);
    // An empty wallet puts the balances into their "not loaded" state and disables refreshing and
    // redeeming until a real one arrives.
    set_wallet(QVariantMap(), false);
    set_collection(false);
    // Waits one turn of the event loop so that the layout can give the page its size, since the
    // tile height depends on the height of the screen.
    QTimer::singleShot(0, this, [this] { _reflow(); });
    if (defer_catalog) QTimer::singleShot(0, this, [this] { _prepare_catalog(); });
    UiMotion::fade_in(this, 0.2);
}

// The collection is the same grid limited to what the player has. The ownership picker is set to
// "owned" and locked to show that; leaving the collection unlocks it and returns it to index 0.
void MarketScreen::set_collection(bool value) {
    collection = value;
    for (QPushButton *button : shop_buttons) button->setVisible(!value);
    // Silences the picker's own handler during the change. show_category at the end filters
    // anyway, by then with the new mode and list in place.
    filtering = true;
    ownership->setCurrentIndex(value ? 1 : 0);
    filtering = false;
    ownership->setEnabled(!value);
    BoutiqueStyle::navigation(shop_tab, !value);
    BoutiqueStyle::navigation(collection_tab, value);
    show_category(current);
}

void MarketScreen::set_wallet(const QVariantMap &value, bool pending) {
    const QVariantMap &held = holdings.wallet;
    // Has to be computed before holdings.wallet is assigned below: `held` is a reference to that
    // same map and would afterwards show the new value. A new market revision, catalogue or set of
    // owned products calls for a rebuild of the tiles; a changed balance alone does not.
    const bool changed = market.revision() != rendered_revision ||
                         value.value(QStringLiteral("catalog")) != held.value(QStringLiteral("catalog")) ||
                         value.value(QStringLiteral("owned")) != held.value(QStringLiteral("owned"));
    // The round trip through JSON leaves just JSON types in the stored map, so later reads don't
    // depend on how the caller built its variants.
    holdings.wallet = QJsonDocument::fromVariant(value).toVariant().toMap();
    holdings.busy = pending;
    // A pending wallet does not restart the timer. The answer that ends the request does, and its
    // "time" is the base for the next delay.
    if (value.value(QStringLiteral("schema")).toInt() == 2 && !pending) _arm_refresh();
    const bool empty = holdings.wallet.isEmpty();
    // Null until _build has run. A wallet set earlier is still stored above, but there are no
    // labels to update yet.
    if (coin_balance) {
        // A missing wallet and an empty purse look different: without a wallet the placeholder
        // amount appears, while a loaded wallet with no coins shows 0.
        coin_balance->setText(empty ? CurrencyUI::EMPTY_AMOUNT
                                    : QString::number(holdings.wallet.value(QStringLiteral("coins")).toLongLong()));
        heart_balance->setText(empty ? CurrencyUI::EMPTY_AMOUNT
                                     : QString::number(holdings.wallet.value(QStringLiteral("hearts"), 0).toLongLong()));
        // The loading line belongs to the first load. During a later refresh the known balance
        // stays on screen and no message is needed.
        wallet_loading->setVisible(pending && empty);
        refresh_button->setEnabled(!pending && !empty);
        promo_redeem->setEnabled(!pending && !empty);
        promo_field->setReadOnly(pending);
    }
    // While the catalogue is being prepared it is enough to have stored the wallet, because
    // _finish_catalog shows the category again and reads it then.
    if (loading || !configured) return;
    if (!changed) {
        refresh_selected_actions();
        return;
    }
    // show_category moves the selection to the active product, so the player's own choice is saved
    // first and put back afterwards. It is not put back if the product has left the list or its
    // tile is filtered out.
    const QString remembered = chosen;
    const int scroll = grid_scroll->verticalScrollBar()->value();
    show_category(current, true);
    const qsizetype at = list_ids.indexOf(remembered);
    // isHidden asks whether the tile itself was hidden by the filter. isVisible would also be
    // false whenever the whole page is off screen, and the selection would then be lost.
    if (at >= 0 && at < tiles.size() && !tiles.at(at).button->isHidden()) select_skin(int(at));
    const int revision = collection_revision;
    // The scroll range is updated when the layout runs, so the old position is applied one turn
    // later. The revision goes along to detect a category change in between.
    QTimer::singleShot(0, this, [this, revision, scroll] { _restore_scroll(revision, scroll); });
}

void MarketScreen::_restore_scroll(int revision, int value) {
    // Another show_category has run since the position was taken, so it belongs to a list that is
    // no longer shown.
    if (revision != collection_revision) return;
    grid_scroll->verticalScrollBar()->setValue(value);
}

void MarketScreen::_arm_refresh() {
    const double delay = MarketPricing::refresh_delay_s(market, holdings.wallet.value(QStringLiteral("time")).toLongLong());
    // Seconds to whole milliseconds: a boundary 12 s away gives 12.1 s with the added margin, and
    // so 12100 ms. Starting a running timer restarts it, so there is at most one refresh waiting.
    refresh_timer->start(int(std::lround(delay * 1000.0)));
}

int MarketScreen::refresh_interval_ms() const {
    // A value of -1 means that no refresh is scheduled, which can't be confused with a real
    // interval.
    return refresh_timer->isActive() ? refresh_timer->interval() : -1;
}

void MarketScreen::equipped(const QString &disk, const QString &ball) {
    // Both slots are stored before the category is shown again, because the tiles' state texts and
    // the initial selection are derived from them. Showing it without `preserve` also clears the
    // search and the category filters.
    holdings.disk_skin = disk;
    holdings.ball_skin = ball;
    show_category(current);
    note->setText(QStringLiteral("Görünüm aktif edildi. Sonraki maçında bu seçim kullanılacak."));
    note->show();
}

void MarketScreen::style_equipped(const QString &kind, const QString &value) {
    holdings.styles.insert(kind, value);
    // Goes to the category of the equipped style, which may differ from the one the player has
    // opened while the request was under way.
    show_category(kind);
    note->setText(QStringLiteral("Görünüm aktif edildi. Sonraki maçında kullanılacak."));
    note->show();
}

void MarketScreen::promo_feedback(const QString &text, bool success) {
    // An answer that arrives after the player has closed the dialog is dropped. The null test
    // covers a call before the page is built.
    if (!promo_dialog || !promo_dialog->isVisible()) return;
    promo_note->setText(text);
    if (success) promo_dialog->hide();
}

void MarketScreen::show_feedback(const QString &text, bool success) {
    // The page must have been configured, since the label is created in _build. The colour is set
    // on each call, so a success after a failure does not stay orange.
    note->setText(text);
    WidgetLook::set_text(note, success ? CYAN : NOTE_ORANGE, 17);
    note->show();
}

QString MarketScreen::thumbnail_key(const QString &id) const {
    const MarketProduct *product = market.recipe(current, id);
    // The key includes a digest of the product's recipe, so a changed recipe leads to a new key
    // and the old picture is not reused. Products without a recipe share the digest of "{}" and
    // are told apart by their id.
    const QByteArray record =
        product ? QJsonDocument::fromVariant(product->to_variant()).toJson(QJsonDocument::Compact) : QByteArray("{}");
    const QByteArray digest = QCryptographicHash::hash(record, QCryptographicHash::Sha256);
    quint64 hash = 0;
    // Packs the first eight digest bytes into one number, first byte highest. Seven bytes 00
    // followed by 05 would give 5; 00 in the first six, then 01 and 02, gives 1 * 256 + 2 = 258.
    for (int i = 0; i < 8; ++i) hash = (hash << 8) | quint8(digest.at(i));
    return current + u':' + id + u':' + QString::number(hash);
}

// ---------------------------------------------------------------------------------------------------------
// Categories and tiles

void MarketScreen::_load_list() {
    // The catalogue view is made anew for each call, so it reflects the market as it is now.
    const CosmeticCatalog catalog(market);
    list_ids.clear();
    list_labels.clear();
    // Badges come from fixed lists and have no offers, so the listing test below does not apply to
    // them.
    if (current == u"badge") {
        list_ids = CosmeticCatalog::BADGES;
        list_labels = CosmeticCatalog::BADGE_LABELS;
        return;
    }
    const QStringList all = catalog.style_ids(current);
    const QStringList labels = catalog.style_labels(current);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString product = MarketPricing::key(current, all.at(i));
        const auto offer = market.offers.constFind(product);
        // A product without an offer is shown, and so is one whose offer is listed. An offer that
        // is not listed hides the product except from players who own it, so that withdrawn goods
        // don't vanish from a collection.
        if (offer == market.offers.constEnd() || offer->listed || pricing.owns_item(current, all.at(i))) {
            list_ids.append(all.at(i));
            // The id stands in for a missing label. This keeps list_labels as long as list_ids,
            // which _fill_tile, filter_choices and select_skin rely on when they use one index for
            // both.
            list_labels.append(i < labels.size() ? labels.at(i) : all.at(i));
        }
    }
}

void MarketScreen::_highlight_categories() {
    for (qsizetype i = 0; i < category_buttons.size(); ++i) {
        BoutiqueStyle::navigation(category_buttons.at(i), CATEGORIES.at(i) == current);
    }
}

void MarketScreen::show_category(const QString &value, bool preserve) {
    if (!configured) return;
    // Makes any scroll position still waiting in _restore_scroll outdated.
    ++collection_revision;
    // An unknown category falls back to discs, so `current` is always a member of CATEGORIES from
    // here on.
    current = CATEGORIES.contains(value) ? value : QStringLiteral("disk");
    banner_filter->setVisible(current == u"tifo");
    disc_filter->setVisible(current == u"disk");
    // Deferred so that the tab row has been laid out before it scrolls. The kind is copied, since
    // `current` may change before the call runs.
    QTimer::singleShot(0, this, [this, kind = current] {
        const qsizetype at = CATEGORIES.indexOf(kind);
        if (at >= 0) category_scroll->ensureWidgetVisible(category_buttons.at(at));
    });
    // A wallet update passes `preserve` to keep the search, filters and scroll position. A change
    // of category starts from a clean view, with the picker handlers muted during the reset.
    if (!preserve) {
        filtering = true;
        search->clear();
        banner_filter->setCurrentIndex(0);
        disc_filter->setCurrentIndex(0);
        filtering = false;
        grid_scroll->verticalScrollBar()->setValue(0);
    }
    _highlight_categories();
    _load_list();
    // No tiles are filled yet. The filter call just shows the "preparing" message, and the tab
    // clicked now is the one _finish_catalog will open.
    if (loading) {
        filter_choices(search->text());
        return;
    }
    _ensure_choices(int(list_ids.size()));
    // Records the market revision the tiles were filled from. set_wallet compares against it to
    // decide between a rebuild and a mere update of the actions.
    rendered_revision = int(market.revision());
    // Tiles are a pool shared by the categories and are not deleted. Going from 30 products to 12
    // refills tiles 0 to 11 and hides the other 18.
    for (int i = 0; i < tiles.size(); ++i) {
        if (i >= list_ids.size()) {
            tiles[i].button->hide();
            continue;
        }
        _fill_tile(i);
    }
    // Starts with the product in use, or with the first one if none is active. For an empty list
    // the bounds check in select_skin makes this a no-op, and the filter then clears the detail
    // panel.
    const qsizetype active = list_ids.indexOf(pricing.active_id(current, list_ids));
    select_skin(int(active >= 0 ? active : 0));
    // Has to follow the selection: the filter keeps the chosen product if its tile passes and
    // otherwise moves to the first one that does.
    filter_choices(search->text());
    // Tells a running batch that its list is outdated. If one is running, the call queued below
    // returns at once, and _end_batch starts a new batch when the old one stops.
    ++thumbnail_revision;
    QTimer::singleShot(0, this, [this] { _render_thumbnails(); });
}

void MarketScreen::_ensure_choices(int count) {
    const int height = this->height() < COMPACT_SCREEN_HEIGHT ? COMPACT_TILE_HEIGHT : TILE_HEIGHT;
    // The pool only grows, and a tile never changes its place, so the index captured by the click
    // handler stays right even though the product behind it changes.
    while (tiles.size() < count) {
        const int index = int(tiles.size());
        Tile tile;
        tile.button = new QPushButton;
        tile.button->setObjectName(QStringLiteral("SkinChoice%1").arg(index));
        tile.button->setMinimumWidth(140);
        tile.button->setFixedHeight(height);
        tile.button->setFocusPolicy(Qt::NoFocus);
        tile.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(tile.button, &QPushButton::clicked, this, [this, index] { select_skin(index); });
        auto *layout = new QVBoxLayout(tile.button);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(2);
        tile.art = new ProductArt(market);
        tile.art->setObjectName(QStringLiteral("Thumbnail"));
        // The art and texts cover the button. They must let the pointer through, or a press on
        // them would not count as a click on the tile.
        UiTree::ignore_pointer(tile.art);
        layout->addWidget(tile.art, 1);
        tile.title = text_label(QString(), 15, BoutiqueStyle::TEXT);
        tile.title->setObjectName(QStringLiteral("SkinTitle"));
        tile.title->setAlignment(Qt::AlignCenter);
        // A label normally asks for the width of its text. With a minimum of 1 a long name is cut
        // off instead of widening its column; the full name is in the tooltip.
        tile.title->setMinimumWidth(1);
        UiTree::ignore_pointer(tile.title);
        layout->addWidget(tile.title);
        auto *bottom = new QHBoxLayout;
        tile.state = text_label(QString(), 13, MarketPricing::MUTED);
        tile.state->setObjectName(QStringLiteral("ProductState"));
        UiTree::ignore_pointer(tile.state);
        bottom->addWidget(tile.state, 1, Qt::AlignCenter);
        tile.band = new QWidget;
        tile.band->setObjectName(QStringLiteral("PriceBadge"));
        UiTree::ignore_pointer(tile.band);
        auto *band = new QHBoxLayout(tile.band);
        band->setContentsMargins(0, 0, 0, 0);
        band->setSpacing(4);
        tile.coins = text_label(QString(), 14, AppStyle::GOLD);
        tile.coins->setObjectName(QStringLiteral("PriceAmount"));
        band->addWidget(tile.coins);
        auto *coin_icon = new QLabel;
        coin_icon->setObjectName(QStringLiteral("PriceIcon"));
        coin_icon->setPixmap(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(CurrencyUI::ICON), QSize(16, 16))));
        tile.coin_icon = coin_icon;
        band->addWidget(coin_icon);
        tile.heart_row = new QWidget;
        tile.heart_row->setObjectName(QStringLiteral("TileHeart"));
        auto *heart = new QHBoxLayout(tile.heart_row);
        heart->setContentsMargins(6, 0, 0, 0);
        tile.hearts = text_label(QString(), 14, AppStyle::GOLD);
        heart->addWidget(tile.hearts);
        auto *heart_icon = new QLabel;
        heart_icon->setPixmap(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(CurrencyUI::HEART), QSize(16, 16))));
        heart->addWidget(heart_icon);
        band->addWidget(tile.heart_row);
        bottom->addWidget(tile.band, 1, Qt::AlignCenter);
        layout->addLayout(bottom);
        // The swatch and the discount badge are children of the button but not of its layout, so
        // they lie over the art at fixed positions and take no space from it.
        tile.swatch = new QWidget(tile.button);
        tile.swatch->setObjectName(QStringLiteral("PaletteSwatch"));
        tile.swatch->setGeometry(6, 6, 24, 9);
        tile.swatch->hide();
        tile.discount = text_label(QString(), 13, BoutiqueStyle::INK);
        tile.discount->setParent(tile.button);
        tile.discount->setObjectName(QStringLiteral("TileDiscount"));
        tile.discount->hide();
        // Keeps blank tiles from appearing one after another while the catalogue is being
        // prepared.
        if (loading) tile.button->hide();
        // Two columns, filled row by row: index 5 goes to row 2, column 1.
        grid->addWidget(tile.button, index / 2, index % 2);
        tiles.append(tile);
    }
}

void MarketScreen::_fill_tile(int index) {
    // `index` must be valid for both the tiles and the list. Each field that depends on the
    // product is written, including the hidden ones, because the tile may last have shown
    // something from another category.
    Tile &tile = tiles[index];
    const QString id = list_ids.at(index);
    tile.title->setText(list_labels.at(index));
    tile.title->setToolTip(list_labels.at(index));
    // Flag discs are drawn from their id and get no rendered picture. _thumbnail_step skips them
    // by the same prefix, and the two tests have to agree, or tiles would wait for art that is not
    // coming.
    const bool flag = current == u"disk" && id.startsWith(u"flag_");
    ProductArt *art = tile.art;
    // Discs and balls are described by their own skin fields, so the style category is left empty
    // for them. The slot that is not on show gets the free default, whatever the player wears.
    art->style_category = current == u"disk" || current == u"ball" ? QString() : current;
    art->style_id = id;
    art->is_ball = current == u"ball";
    art->disk_skin = current == u"disk" ? id : QStringLiteral("plain");
    art->ball_skin = current == u"ball" ? id : QStringLiteral("classic");
    art->render_art = flag ? QImage() : thumbnails.picture(thumbnail_key(id));
    // True just where a picture can follow: the showroom stages this category, there is a display,
    // and the disc is not a flag.
    art->waiting_for_art = staged(current) && !headless && !flag;
    art->update();

    const MarketPricing::Tile shown = pricing.tile(current, id, list_ids);
    tile.swatch->setVisible(bool(shown.swatch));
    if (shown.swatch) tile.swatch->setStyleSheet(QStringLiteral("background:%1;").arg(shown.swatch->name()));
    tile.band->setVisible(shown.band);
    tile.coins->setText(QString::number(shown.coins));
    tile.coins->setVisible(shown.coins > 0);
    tile.coin_icon->setVisible(shown.coins > 0);
    tile.hearts->setText(QString::number(shown.hearts));
    tile.heart_row->setVisible(shown.hearts > 0);
    tile.discount->setText(shown.discount);
    tile.discount->setVisible(!shown.discount.isEmpty());
    if (!shown.discount.isEmpty()) {
        WidgetLook::set_text(tile.discount, BoutiqueStyle::INK, 13, QString(),
                             QStringLiteral("background:%1; padding:1px 4px;").arg(BoutiqueStyle::GOLD.name()));
        // The badge has to take its size from the new text and padding before it can be aligned to
        // the right. With a tile 200 px wide and a badge of 40 px it goes to x = 200 - 40 - 6 =
        // 154.
        tile.discount->adjustSize();
        tile.discount->move(tile.button->width() - tile.discount->width() - 6, 6);
    }
    tile.state->setVisible(shown.state_shown);
    tile.state->setText(shown.state);
    WidgetLook::set_text(tile.state, shown.state_color, 13);
}

void MarketScreen::_reflow() {
    const int height = this->height() < COMPACT_SCREEN_HEIGHT ? COMPACT_TILE_HEIGHT : TILE_HEIGHT;
    for (Tile &tile : tiles) tile.button->setFixedHeight(height);
}

void MarketScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Can run before configure; there are no tiles then and nothing happens.
    _reflow();
}

// ---------------------------------------------------------------------------------------------------------
// Filtering and search

QString MarketScreen::search_key(const QString &text) {
    QString folded = text;
    // Must come before toLower, which turns the dotted capital İ into an i followed by a combining
    // dot. That extra character would keep a plain "i" in the search from matching.
    folded.replace(QChar(0x0130), u'i');
    folded = folded.toLower();
    // Applied after lower-casing, so one entry covers both cases of a letter. "ÇİÇEK" and "çiçek"
    // both become "cicek", and "IŞIK" and "ışık" both become "isik", so a search works without a
    // Turkish keyboard.
    static const QList<std::pair<QChar, QChar>> LETTERS{{QChar(0x0131), u'i'}, {QChar(0x00e7), u'c'},
                                                        {QChar(0x011f), u'g'}, {QChar(0x00f6), u'o'},
                                                        {QChar(0x015f), u's'}, {QChar(0x00fc), u'u'}};
    for (const auto &[from, to] : LETTERS) folded.replace(from, to);
    return folded;
}

void MarketScreen::filter_choices(const QString &text) {
    if (!configured) return;
    if (loading) {
        result_count->setText(QStringLiteral("Ürünler hazırlanıyor…"));
        return;
    }
    // Query and label are folded the same way, and the query may match anywhere in the name. A
    // query of blanks is trimmed to nothing and lets each product through.
    const QString query = search_key(text.trimmed());
    int count = 0;
    int first = -1;
    bool selected_visible = false;
    for (int i = 0; i < tiles.size(); ++i) {
        // Tiles beyond the list are spares from a longer category and stay hidden. The test also
        // protects the list look-ups that follow.
        bool keep = i < list_ids.size() && (query.isEmpty() || search_key(list_labels.at(i)).contains(query));
        if (keep) {
            const QString id = list_ids.at(i);
            if (current == u"disk" && disc_filter->currentIndex() > 0) {
                const bool flag = CosmeticCatalog::is_flag_disk(id);
                keep = disc_filter->currentIndex() == 1 ? flag : !flag;
            }
            if (keep && current == u"tifo" && banner_filter->currentIndex() > 0) {
                // A tifo with a base choreography is a colour pack; one without is a choreography
                // itself.
                const bool pack = !market.choreography_base(id).isEmpty();
                keep = banner_filter->currentIndex() == 2 ? pack : !pack;
            }
            if (keep) {
                const bool have = pricing.available(current, id);
                // The collection mode goes first and does not look at the picker, so owned
                // products are the limit there whatever the picker says.
                if (collection) {
                    keep = have;
                } else if (ownership->currentIndex() == 1) {
                    keep = have;
                } else if (ownership->currentIndex() == 2) {
                    keep = !have;
                }
            }
        }
        tiles[i].button->setVisible(keep);
        if (!keep) continue;
        ++count;
        if (first < 0) first = i;
        if (list_ids.at(i) == chosen) selected_visible = true;
    }
    result_count->setText(QStringLiteral("%1 GÖRÜNÜM").arg(count));
    empty_results->setVisible(count == 0);
    // A selection that passes the filter is left alone, so typing in the search does not move the
    // detail panel. Otherwise the first match is taken, or the panel is emptied when there is
    // none.
    if (selected_visible) return;
    if (first >= 0) {
        select_skin(first);
    } else {
        _empty_selection();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The detail panel and actions

void MarketScreen::select_skin(int index) {
    // Checks both lengths, as the tiles can be fewer than the products while the catalogue is
    // being built, and more after a longer category.
    if (index < 0 || index >= list_ids.size() || index >= tiles.size()) return;
    const QString id = list_ids.at(index);
    chosen = id;
    inspect->setEnabled(!loading);
    placeholder->hide();
    title_label->setText(list_labels.at(index));
    title_label->setToolTip(list_labels.at(index));
    const KindText &texts = kind_text(current);
    base_kind_title = QString::fromUtf8(texts.title);
    QString detail = QString::fromUtf8(texts.detail);
    if (current == u"badge") {
        // The requirement is looked up by the badge's position. A badge without one gets an empty
        // text.
        const qsizetype at = MatchRewards::BADGES.indexOf(id);
        detail = at >= 0 && at < MatchRewards::REQUIREMENTS.size() ? MatchRewards::REQUIREMENTS.at(at) : QString();
    } else if (current == u"tifo") {
        // For a colour pack the heading changes, and the text depends on the base: owners read
        // what the pack recolours, others are told to buy the base choreography first.
        const QString base = market.choreography_base(id);
        if (!base.isEmpty()) {
            base_kind_title = QStringLiteral("KOREOGRAFİ RENK PAKETİ");
            const QString name = MarketPricing::choreography_name(base);
            detail = pricing.owns_item(QStringLiteral("tifo"), base)
                         ? QStringLiteral("%1 koreografisinin pankart ve bayrak rengi.").arg(name)
                         : QStringLiteral("Önce %1 koreografisini satın al.").arg(name);
        }
    }
    kind_label->setText(base_kind_title);
    detail_label->setText(detail);
    preview->style_category = current == u"disk" || current == u"ball" ? QString() : current;
    preview->style_id = id;
    preview->is_ball = current == u"ball";
    // Unlike the tiles, the large preview keeps what the player wears in the other slot, so a ball
    // is seen together with the equipped disc.
    preview->disk_skin = current == u"disk" ? id : holdings.disk_skin;
    preview->ball_skin = current == u"ball" ? id : holdings.ball_skin;
    preview->update();
    if (showcase) showcase->choose(current, id, current == u"disk");
    // The flat art stands in exactly where the showroom does not stage the product (stadiums).
    preview->setVisible(!loading && (!showcase || showcase->isHidden()));
    // Has to come after choose() and the visibility change, because it looks at whether the
    // showroom is hidden to decide if it should draw.
    refresh_preview_activity();
    // Restyles the whole pool, which also removes the gold frame from the tile selected before.
    for (int i = 0; i < tiles.size(); ++i) {
        const bool selected = i == index;
        WidgetLook::set_panel(tiles[i].button, selected ? BoutiqueStyle::plate(QColor(0x17, 0x31, 0x3b, 0xe8), BoutiqueStyle::GOLD)
                                                        : BoutiqueStyle::plate());
    }
    refresh_selected_actions();
}

void MarketScreen::_empty_selection() {
    // With `chosen` empty, refresh_selected_actions returns early, so a wallet update cannot
    // overwrite the texts set here. Inspecting and buying with hearts stop on the same test.
    chosen.clear();
    title_label->setText(QStringLiteral("Ürün seçilmedi"));
    title_label->setToolTip(QString());
    detail_label->clear();
    campaign_label->hide();
    coin_sale->hide();
    heart_sale->hide();
    inspect->setEnabled(false);
    heart_column->hide();
    main_action->show();
    main_action->setEnabled(false);
    main_action->setText(QStringLiteral("Uygun ürün yok"));
    main_action->setIcon(QIcon());
    main_action->setToolTip(QString());
    preview->hide();
    if (showcase) showcase->hide();
    placeholder->show();
    // Called after the showroom is hidden, so that it stops rendering while there is nothing to
    // show.
    refresh_preview_activity();
}

void MarketScreen::create_showcase(QWidget *stage) {
    // Safe to call again: there is one showroom for the life of the page.
    if (showcase) return;
    showcase = new CosmeticShowcase(market);
    showcase->setObjectName(QStringLiteral("LiveCosmeticShowcase"));
    showcase->hide();
    static_cast<QGridLayout *>(stage->layout())->addWidget(showcase, 0, 0);
    // Widgets added later lie on top of their siblings, so the placeholder has to be lifted above
    // the new showroom to stay readable.
    placeholder->raise();
}

void MarketScreen::refresh_preview_activity() {
    if (!showcase) return;
    // The enlarged preview covers the showroom, so the one behind it pauses instead of both
    // drawing at once.
    const bool enlarged = preview_dialog && preview_dialog->isVisible();
    const bool active = !showcase->isHidden() && !enlarged;
    // Discs are shown still, as is everything when reduced motion is on. A visible disc therefore
    // gives active = true and moving = false, and one rendered frame is enough.
    const bool moving = active && current != u"disk" && !UiMotion::reduced;
    showcase->set_animating(moving);
    if (moving) {
        showcase->viewport()->set_update_mode(Viewport3D::Update::ALWAYS);
    } else if (active) {
        showcase->viewport()->render_once();
    } else {
        showcase->viewport()->set_update_mode(Viewport3D::Update::DISABLED);
    }
    preview->animated = false;
}

void MarketScreen::inspect_selected() {
    if (chosen.isEmpty() || loading) return;
    const qsizetype at = list_ids.indexOf(chosen);
    // The list can have changed since the product was chosen; its id then serves as the name.
    const QString name = at >= 0 && at < list_labels.size() ? list_labels.at(at) : chosen;
    preview_dialog->open_preview(current, chosen, holdings.disk_skin, holdings.ball_skin, name);
}

QString MarketScreen::kind_title() const { return kind_label ? kind_label->text() : QString(); }
QString MarketScreen::detail_text() const { return detail_label ? detail_label->text() : QString(); }

void MarketScreen::refresh_selected_actions() {
    if (chosen.isEmpty() || !configured) return;
    const MarketPricing::Actions shown = pricing.actions(current, chosen, list_ids, collection);
    // Built from base_kind_title and not from the label's current text, so that repeated updates
    // don't append the rarity again and again.
    kind_label->setText(shown.rarity.isEmpty() ? base_kind_title : base_kind_title + QStringLiteral("  ·  ") + shown.rarity);
    campaign_label->setText(shown.campaign);
    campaign_label->setVisible(!shown.campaign.isEmpty());
    main_action->setText(shown.main_text);
    main_action->setIcon(shown.main_icon ? QIcon(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(CurrencyUI::ICON), QSize(24, 24))))
                                         : QIcon());
    // Pricing knows nothing of the deferred catalogue, so the loading state is added here.
    main_action->setEnabled(shown.main_enabled && !loading);
    main_action->setToolTip(shown.main_tooltip);
    main_action->setVisible(shown.main_visible);
    heart_column->setVisible(shown.heart_visible);
    heart_action->setText(shown.heart_text);
    heart_action->setToolTip(shown.heart_tooltip);
    heart_action->setEnabled(shown.heart_enabled);
    // A percentage of 0 means no sale, and the old price is then passed as an empty text instead
    // of "0".
    coin_sale->display(shown.coin_sale_percent, shown.coin_sale_percent > 0 ? QString::number(shown.coin_sale_old) : QString());
    heart_sale->display(shown.heart_sale_percent,
                        shown.heart_sale_percent > 0 ? QString::number(shown.heart_sale_old) : QString());
}

void MarketScreen::activate_selected() {
    // The decision is taken at the click, from the wallet held now, and not from what the button
    // showed. Nothing is bought or equipped here: most outcomes are signals for the owner of the
    // screen to carry out.
    switch (pricing.activation(current, chosen)) {
    case MarketPricing::Activation::NOTHING:
        return;
    case MarketPricing::Activation::CONNECT:
        emit connect_requested();
        return;
    case MarketPricing::Activation::SHOW_BASE:
        open_base_choreography(chosen);
        return;
    case MarketPricing::Activation::PURCHASE:
        emit purchase_requested(MarketPricing::key(current, chosen));
        return;
    case MarketPricing::Activation::EQUIP: {
        // An equip request carries both slots, so choosing a ball also names the disc that goes
        // with it.
        const auto [disk, ball] = pricing.equip_pair(current, chosen);
        emit equip_requested(disk, ball);
        return;
    }
    case MarketPricing::Activation::STYLE:
        emit style_requested(current, chosen);
        return;
    }
}

void MarketScreen::open_base_choreography(const QString &id) {
    const QString base = market.choreography_base(id);
    const qsizetype at = list_ids.indexOf(base);
    // Does nothing if the product is not a colour pack or its base is not in the current list.
    if (base.isEmpty() || at < 0) return;
    filtering = true;
    // Switches to the choreographies, which hides the packs, and clears the search, since a text
    // that matched the pack might hide its base.
    banner_filter->setCurrentIndex(1);
    search->clear();
    filtering = false;
    filter_choices(QString());
    // Follows the filter, which may have picked the first match, so that the base ends up
    // selected.
    select_skin(int(at));
    // Scrolling waits a turn, because tiles that were just shown have no final position before the
    // layout runs.
    QTimer::singleShot(0, this, [this, at] {
        if (at < tiles.size()) grid_scroll->ensureWidgetVisible(tiles.at(at).button);
    });
}

// ---------------------------------------------------------------------------------------------------------
// The deferred catalogue

bool MarketScreen::_live() const {
    // Also false when a parent is hidden, so work stops when the page is covered by another one as
    // well as when it is closed.
    return isVisible();
}

void MarketScreen::_prepare_catalog() {
    // One frame for the page to appear, and (with a display) one more for it to be drawn.
    QTimer::singleShot(headless ? 0 : 16, this, [this] { _prepare_pass(); });
}

void MarketScreen::_prepare_pass() {
    if (!_live()) return;  // left the window: stays loading
    // Read again on each pass, since the player can switch category while the tiles are being
    // made; the passes then work towards the new list.
    _load_list();
    if (tiles.size() < list_ids.size()) {
        // Adds one portion per pass and never more than the list needs. Returning to the event
        // loop between portions keeps the page responsive.
        const int wanted = int(std::min<qsizetype>(tiles.size() + TILES_PER_FRAME, list_ids.size()));
        _ensure_choices(wanted);
        QTimer::singleShot(0, this, [this] { _prepare_pass(); });
        return;
    }
    _finish_catalog();
}

void MarketScreen::_finish_catalog() {
    // The order matters: show_category and select_skin behave differently while `loading` is set,
    // and select_skin needs the showroom. `preserve` keeps a search typed during the wait, and the
    // signal goes out when the page is complete.
    loading = false;
    create_showcase(stage_area);
    _reflow();
    show_category(current, true);
    emit catalog_prepared();
}

// ---------------------------------------------------------------------------------------------------------
// Thumbnails

void MarketScreen::_render_thumbnails() {
    // One batch runs at a time, because the single stage can pose one product at a time.
    if (batch_running || headless || !staged(current) || !stage_factory) return;
    batch_running = true;
    // Kept after the batch and used again by the next one.
    if (!stage) stage = stage_factory(this);
    if (!stage) {
        batch_running = false;
        return;
    }
    _thumbnail_step(thumbnail_revision, 0);
}

void MarketScreen::_thumbnail_step(int revision, int index) {
    // Checked before the list is read: a new revision means that `current` and the list may belong
    // to another category, and `index` would point to the wrong product.
    if (revision != thumbnail_revision || !_live()) {
        _end_batch(revision);
        return;
    }
    while (index < list_ids.size()) {
        const QString id = list_ids.at(index);
        // Pictures already stored under the same recipe are skipped, so returning to a category
        // renders just what is new or changed.
        if ((current == u"disk" && id.startsWith(u"flag_")) || thumbnails.contains(thumbnail_key(id))) {
            ++index;
            continue;
        }
        break;
    }
    if (index >= list_ids.size()) {
        _end_batch(revision);
        return;
    }
    stage->pose(current, list_ids.at(index));
    // Posing and grabbing are separate turns, so the interface can react between two products.
    QTimer::singleShot(0, this, [this, revision, index] { _thumbnail_grab(revision, index, 0); });
}

void MarketScreen::_thumbnail_grab(int revision, int index, int waited) {
    if (revision != thumbnail_revision || !_live()) {
        _end_batch(revision);
        return;
    }
    // The offscreen renderer draws on its own frame timer, not on the next turn of the event loop: the wait
    // is counted in frames, so a busy machine delays a picture instead of losing it.
    if (!stage->drawn() && waited < THUMBNAIL_WAIT_FRAMES) {
        QTimer::singleShot(FRAME_MS, this, [this, revision, index, waited] { _thumbnail_grab(revision, index, waited + 1); });
        return;
    }
    const QImage image = stage->picture();
    // A null picture is not stored, so the product is tried again in a later batch.
    if (!image.isNull() && index < list_ids.size()) {
        // The key is built from `current`, which is still the posed category because the revision
        // matched above. The tile is then updated directly, without refilling the grid.
        thumbnails.store(thumbnail_key(list_ids.at(index)), image);
        ++rendered_pictures;
        if (index < tiles.size()) {
            tiles[index].art->render_art = image;
            tiles[index].art->update();
        }
    }
    QTimer::singleShot(0, this, [this, revision, index] { _thumbnail_step(revision, index + 1); });
}

void MarketScreen::_end_batch(int revision) {
    if (stage) stage->rest();
    // Cleared before the restart below, which would otherwise return at once. A batch that stopped
    // because the page was hidden keeps its revision and is not restarted here; the next
    // show_category starts one.
    batch_running = false;
    if (revision != thumbnail_revision) QTimer::singleShot(0, this, [this] { _render_thumbnails(); });
}

// ---------------------------------------------------------------------------------------------------------
// The gift-code dialog

void MarketScreen::_submit_code() {
    const QString code = promo_field->text().trimmed();
    // The button's state stands for "a wallet is loaded and no request is pending", and testing it
    // here applies the same rule to the Return key. A code of blanks counts as empty.
    if (code.isEmpty() || !promo_redeem->isEnabled()) return;
    SafeMargin::finish_entry(promo_field);
    emit code_requested(code);
}

}  // namespace kovrat
