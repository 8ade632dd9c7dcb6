#pragma once

#include "market/market_pricing.h"
#include "market/thumbnail_cache.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace kovrat {

class CosmeticShowcase;
class MarketPreviewDialog;
class ProductArt;
class RemoteMarket;
class SalePrice;
class ThumbnailStage;
class TouchScroll;

// The page on which the player browses, buys and equips cosmetics, and in its collection view sees only what
// they own: the nine categories as a grid of tiles with search and filters, a detail panel for the selected
// product, both balances, a gift-code dialog and the entries to the chest, bonus and heart pages. It never
// talks to the server, writes settings or spends anything: every request is a signal, and the answers come
// back through the setters.
//
// Tiles are built over several frames (at most TILES_PER_FRAME a frame, after the page has been shown), are
// never destroyed and are reused across categories; filtering only changes visibility and the selection.
// Thumbnails are rendered one product a frame in a hidden stage and kept in `thumbnails` (ThumbnailCache).
//
// Sections of market_screen.cpp: construction and controls; setters; categories and tiles; filtering and
// search; the detail panel and actions; the deferred catalogue; thumbnails; the gift-code dialog.
class MarketScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int TILES_PER_FRAME = 20;
    static constexpr int FRAME_MS = 16;
    // How long a thumbnail waits for its frame to be drawn before the batch moves on without it.
    static constexpr int THUMBNAIL_WAIT_FRAMES = 120;
    static constexpr int COMPACT_SCREEN_HEIGHT = 600;
    static constexpr int COMPACT_TILE_HEIGHT = 152;
    static constexpr int TILE_HEIGHT = 176;
    static constexpr int PROMO_MAX = 32;
    static const QStringList CATEGORIES;
    static const QStringList CATEGORY_TABS;

    explicit MarketScreen(const RemoteMarket &market, QWidget *parent = nullptr);
    ~MarketScreen() override;

    // Once, after the screen is in the window.
    void configure(const QString &disk, const QString &ball, const QVariantMap &styles = {},
                   const QVariantList &entries = {}, bool defer_catalog = false);
    void set_collection(bool value);
    void set_wallet(const QVariantMap &value, bool pending = false);
    void equipped(const QString &disk, const QString &ball);
    void style_equipped(const QString &kind, const QString &value);
    void promo_feedback(const QString &text, bool success = false);
    void show_feedback(const QString &text, bool success = false);
    QString thumbnail_key(const QString &id) const;

    void show_category(const QString &value, bool preserve = false);
    void filter_choices(const QString &text);
    void select_skin(int index);
    void refresh_selected_actions();
    void activate_selected();
    void open_base_choreography(const QString &id);
    // Adds the live showroom to the product stage (once).
    void create_showcase(QWidget *stage);
    // Whether the live showroom works and renders every frame, renders once or rests: it animates only while
    // seen, nothing covers it and the product moves (not a disc, motion not reduced).
    void refresh_preview_activity();
    // "İNCELE": the selected product in the enlarged preview.
    void inspect_selected();

    // Folds Turkish letters for search: İ and I to i, then lower case, then ı ç ğ ö ş ü to i c g o s u.
    static QString search_key(const QString &text);

    // The hidden stage thumbnails are rendered in; made on first need by `stage_factory` (none: no 3D pictures).
    std::function<std::unique_ptr<ThumbnailStage>(QWidget *parent)> stage_factory;
    // True on a display-less run: no thumbnails, no placeholders and no waiting for drawn frames.
    bool headless = false;

    // Read by the controller and tests.
    QWidget *content = nullptr;
    QLabel *note = nullptr;
    QLabel *title_label = nullptr;
    ThumbnailCache thumbnails;
    QString category() const { return current; }
    QString selected() const { return chosen; }
    bool collection_mode() const { return collection; }
    bool catalog_loading() const { return loading; }
    bool wallet_busy() const { return holdings.busy; }
    const QVariantMap &wallet_state() const { return holdings.wallet; }
    QStringList ids() const { return list_ids; }
    int tile_count() const { return int(tiles.size()); }
    int rendered_market_revision() const { return rendered_revision; }
    bool rendering_thumbnails() const { return batch_running; }
    int refresh_interval_ms() const;
    QString kind_title() const;
    QString detail_text() const;
    // Pictures rendered so far (for tests and the benchmark).
    int thumbnails_rendered() const { return rendered_pictures; }
    CosmeticShowcase *live_showcase() const { return showcase; }
    MarketPreviewDialog *inspection() const { return preview_dialog; }

signals:
    void catalog_prepared();
    void equip_requested(const QString &disk, const QString &ball);
    void style_requested(const QString &kind, const QString &value);
    void purchase_requested(const QString &item);
    void connect_requested();
    void refresh_requested();
    void code_requested(const QString &code);
    void chest_requested();
    void bonuses_requested();
    void hearts_requested();
    void heart_purchase_requested(const QString &item);
    void back_requested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tile {
        QPushButton *button = nullptr;
        ProductArt *art = nullptr;
        QLabel *title = nullptr;
        QLabel *state = nullptr;
        QWidget *band = nullptr;
        QLabel *coins = nullptr;
        QWidget *coin_icon = nullptr;
        QWidget *heart_row = nullptr;
        QLabel *hearts = nullptr;
        QWidget *swatch = nullptr;
        QLabel *discount = nullptr;
    };

    void _build();
    QWidget *_build_header();
    QWidget *_build_detail();
    void _build_promo();
    void _ensure_choices(int count);
    void _fill_tile(int index);
    void _reflow();
    void _load_list();
    void _empty_selection();
    void _restore_scroll(int revision, int value);
    void _prepare_catalog();
    void _prepare_pass();
    void _finish_catalog();
    void _render_thumbnails();
    void _thumbnail_step(int revision, int index);
    void _thumbnail_grab(int revision, int index, int waited);
    void _end_batch(int revision);
    void _submit_code();
    void _arm_refresh();
    bool _live() const;
    void _highlight_categories();

    const RemoteMarket &market;
    MarketPricing::Holdings holdings;
    MarketPricing pricing{market, holdings};
    QString current = QStringLiteral("disk");
    QString chosen;
    bool collection = false;
    bool loading = false;
    bool configured = false;
    int rendered_revision = -1;
    int collection_revision = 0;
    int thumbnail_revision = 0;
    bool batch_running = false;
    int rendered_pictures = 0;
    QStringList list_ids;
    QStringList list_labels;
    QList<Tile> tiles;
    QString base_kind_title;
    std::unique_ptr<ThumbnailStage> stage;

    QTimer *refresh_timer = nullptr;
    QLabel *coin_balance = nullptr;
    QLabel *heart_balance = nullptr;
    QPushButton *refresh_button = nullptr;
    QPushButton *shop_tab = nullptr;
    QPushButton *collection_tab = nullptr;
    QList<QPushButton *> shop_buttons;
    QLabel *wallet_loading = nullptr;
    TouchScroll *category_scroll = nullptr;
    QList<QPushButton *> category_buttons;
    QLineEdit *search = nullptr;
    QComboBox *ownership = nullptr;
    QComboBox *banner_filter = nullptr;
    QComboBox *disc_filter = nullptr;
    QLabel *result_count = nullptr;
    TouchScroll *grid_scroll = nullptr;
    QWidget *grid_body = nullptr;
    QGridLayout *grid = nullptr;
    QLabel *empty_results = nullptr;
    QWidget *stage_area = nullptr;
    ProductArt *preview = nullptr;
    CosmeticShowcase *showcase = nullptr;
    MarketPreviewDialog *preview_dialog = nullptr;
    QLabel *placeholder = nullptr;
    QLabel *kind_label = nullptr;
    QLabel *detail_label = nullptr;
    QLabel *campaign_label = nullptr;
    QPushButton *inspect = nullptr;
    QPushButton *main_action = nullptr;
    SalePrice *coin_sale = nullptr;
    QWidget *heart_column = nullptr;
    QPushButton *heart_action = nullptr;
    SalePrice *heart_sale = nullptr;
    QDialog *promo_dialog = nullptr;
    QLineEdit *promo_field = nullptr;
    QPushButton *promo_redeem = nullptr;
    QLabel *promo_note = nullptr;
    bool filtering = false;
};

}  // namespace kovrat
