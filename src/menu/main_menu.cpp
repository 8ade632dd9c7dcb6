/*
 * Builds the home screen in layers and scales it to fit the window. configure() creates the
 * widgets once: backdrop, gradients, featured disc and a column holding header, notices, body,
 * dock and footer. The setters write into those widgets and so need configure() to have run.
 * Button clicks go out through the menu's own request members, and no other screen is opened here.
 * Changes of size or content go through queue_reflow(), which folds them into one later reflow();
 * that measures the column, picks a scale of at most 1, has _apply_scale() carry it out and places
 * the Play button.
 */
#include "menu/main_menu.h"

#include "core/catalog/content_catalog.h"
#include "core/sim/game_config.h"
#include "core/base/strict.h"
#include "kit/ui/app_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/profile_avatars.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/profile_progress.h"
#include "kit/ui/safe_margin.h"
#include "menu/arena_backdrop.h"
#include "menu/player_name.h"
#include "menu/featured_disc.h"
#include "kit/ui/ui_motion.h"
#include "menu/menu_style.h"
#include "core/base/build_identity.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Sections:
//   1. helpers: scaled styles, row and column layouts, packaged icons and experience records
//   2. construction: header with profile and actions, banner, guide, body, dock and footer
//   3. setters: account, profile card, balance, notifications, party and release state
//   4. scale to fit: reflowing and scaling the menu to the window

namespace kovrat {

namespace {

// A full-screen gradient from `dark` at `from` to `clear` at `to`, in unit coordinates of the screen.
class Scrim : public QWidget {
public:
    // Covers the whole screen as a child widget, so it lets the mouse through; otherwise it would
    // swallow presses meant for whatever lies under it.
    Scrim(QWidget *parent, QPointF from, QPointF to, QColor dark, QColor clear)
        : QWidget(parent), from(from), to(to), dark(dark), clear(clear) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The unit points are multiplied by the current size at each paint, so the gradient
        // follows a resize: 0.64 on a 1280 px wide screen ends at 819.2 px.
        QLinearGradient gradient(QPointF(from.x() * width(), from.y() * height()),
                                 QPointF(to.x() * width(), to.y() * height()));
        gradient.setColorAt(0.0, dark);
        gradient.setColorAt(1.0, clear);
        // The whole area is filled; beyond the end point the gradient keeps its last colour, which
        // is fully transparent for both scrims of this screen.
        painter.fillRect(rect(), gradient);
    }

private:
    QPointF from, to;
    QColor dark, clear;
};

// Every "<n>px" of a style sheet times `scale`, never below 1 px.
QString scaled_style(const QString &style, double scale) {
    // Static, so the pattern is compiled once and not for each widget at each scaling.
    static const QRegularExpression PIXELS(QStringLiteral("(\\d+)px"));
    QString out;
    qsizetype last = 0;
    for (auto it = PIXELS.globalMatch(style); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the previous match and this one unchanged.
        out += style.mid(last, match.capturedStart() - last);
        const int pixels = match.captured(1).toInt();
        // Zero stays zero, so a border or margin that is switched off does not come back. Other
        // sizes round to the nearest pixel but keep at least 1: at 0.75, 18px becomes 14px; at
        // 0.4, 1px stays 1px.
        out += QString::number(pixels == 0 ? 0 : std::max(1, int(std::lround(pixels * scale)))) + QStringLiteral("px");
        last = match.capturedEnd();
    }
    // Adds what follows the last match; a style without pixel sizes comes back whole.
    return out + style.mid(last);
}

// Upper bound for the experience and balance numbers accepted here. It exceeds 32 bits, hence
// qint64.
constexpr qint64 MAX_AMOUNT = 1'000'000'000'000;

// Installs the layout on the widget, which must not have one yet. The margins are zero so that
// nested rows and columns do not add up to unwanted gaps.
QHBoxLayout *row_layout(QWidget *widget, int spacing = 12) {
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout *column_layout(QWidget *widget, int spacing = 10) {
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Also adds the button to the parent's box layout when there is one, so the order of calls is the
// order on screen and the parent's layout has to exist first. The parent must not be null.
QPushButton *make_button(const QString &caption, const char *node, QWidget *parent, QSize minimum, bool primary,
                         bool quiet = false) {
    auto *button = new QPushButton(caption, parent);
    if (node) button->setObjectName(QString::fromUtf8(node));
    button->setMinimumSize(minimum);
    // A press does not move the keyboard focus to the button.
    button->setFocusPolicy(Qt::NoFocus);
    MenuStyle::button(button, primary, quiet);
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) box->addWidget(button);
    return button;
}

// The home screen's own icons and tile art are simple SVGs of ours under assets/ui/menu.
QIcon packaged_icon(const QString &id) { return QIcon(QStringLiteral(":/assets/ui/menu/%1.svg").arg(id)); }

// An experience record with whole "level", "xp" and "next_xp"; nothing for an empty or broken one.
std::optional<QVariantMap> experience_of(const QVariant &value) {
    const std::optional<QVariantMap> record = Strict::map(value);
    if (!record || record->isEmpty()) return std::nullopt;
    const auto level = Strict::whole(record->value(QStringLiteral("level")), 0, 100000);
    const auto xp = Strict::whole(record->value(QStringLiteral("xp")), 0, MAX_AMOUNT);
    const auto next = Strict::whole(record->value(QStringLiteral("next_xp")), 0, MAX_AMOUNT);
    // One bad field rejects the whole record, so callers never show a level from one state beside
    // a bar from another. An accepted record is returned complete, with any further keys it has.
    if (!level || !xp || !next) return std::nullopt;
    return record;
}

}  // namespace

// Only stores what it is given; the widgets appear with configure().
MainMenu::MainMenu(const RemoteMarket &market, QWidget *parent) : QWidget(parent), _market(market) {
    setObjectName(QStringLiteral("MainMenu"));
}

// Child widgets are destroyed after this body has run. The flag makes queue_reflow() and reflow()
// return early from here on.
MainMenu::~MainMenu() { freeing = true; }

// ---- Construction ----

void MainMenu::configure(const QString &player_name, int, int) {
    // Takes the parent's area at once, so the first reflow has a real size to work with.
    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Siblings are stacked in the order they are created: backdrop, the two gradients, the disc,
    // then the layout on top.
    backdrop = new ArenaBackdrop(this);
    // Darkens the left side, where the texts and tiles stand, and fades out at 64% of the width.
    new Scrim(this, QPointF(0, 0), QPointF(0.64, 0), QColor(3, 8, 16, 200), QColor(3, 8, 16, 0));
    // Darkens the bottom behind the dock and fades out upwards at 68% of the height.
    new Scrim(this, QPointF(0, 1), QPointF(0, 0.68), QColor(3, 8, 16, 220), QColor(3, 8, 16, 0));
    featured = new FeaturedDisc(_market, this);
    if (!FeaturedDisc::headless()) featured->build_featured_disk();

    auto *margin = new SafeMargin(this);
    margin->set_base(SafeMargin::DEFAULT_BASE);
    margin->content_layout()->setSpacing(12);
    layout_margin = margin;
    layout_margin->setObjectName(QStringLiteral("HomeLayout"));
    // The builders append to the column, so their order here is the order from top to bottom. The
    // status line stands between body and dock.
    _build_header(layout_margin);
    _build_banner(layout_margin);
    _build_guide(layout_margin);
    _build_body(layout_margin);
    status_label = MenuStyle::wrapped(QString(), layout_margin, 18, MenuStyle::WARM);
    status_label->setObjectName(QStringLiteral("HomeStatus"));
    status_label->hide();
    _build_dock(layout_margin);
    _build_footer(layout_margin);

    // A name that fails the check leaves the field empty, and its placeholder shows instead.
    const std::optional<QString> name = PlayerName::accepted(player_name);
    name_field->setText(name.value_or(QString()));

    // From here on a layout request on the column, for example after a text change, leads to a new
    // reflow.
    layout_margin->installEventFilter(this);
    queue_reflow();
    UiMotion::fade_in(this, 0.3);
}

void MainMenu::_build_header(QWidget *column) {
    auto *header = new QWidget(column);
    header->setObjectName(QStringLiteral("HomeHeader"));
    row_layout(header, 10);
    _build_profile(header);
    // The stretch between the two halves keeps the profile at the left edge and the actions at the
    // right.
    static_cast<QBoxLayout *>(header->layout())->addStretch(1);
    _build_header_actions(header);
    static_cast<QBoxLayout *>(column->layout())->addWidget(header);
}

void MainMenu::_build_profile(QWidget *header) {
    auto *profile = new QWidget(header);
    auto *stack = column_layout(profile, 4);
    auto *top = new QWidget(profile);
    row_layout(top, 8);
    profile_level = ProfileProgress::badge(36);
    // The badge is created without a parent, so it is given one here before it joins the row.
    profile_level->setParent(top);
    static_cast<QBoxLayout *>(top->layout())->addWidget(profile_level);
    // Stays hidden until set_account() brings a usable experience record.
    profile_level->hide();

    profile_avatar_button = make_button(QString(), nullptr, top, QSize(78, 68), false, true);
    profile_avatar_button->setIcon(packaged_icon(QStringLiteral("profile")));
    profile_avatar_button->setIconSize(QSize(36, 36));
    profile_avatar_button->setToolTip(QStringLiteral("Profili aç"));
    profile_avatar_button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(profile_avatar_button, &QPushButton::clicked, this, &MainMenu::profile_requested);
    // The portrait is a child of the button and lies over its icon. It ignores the mouse so that
    // presses still reach the button, and set_profile_card() decides which of the two is seen.
    profile_avatar = new ProfilePortrait(_market, profile_avatar_button);
    profile_avatar->setObjectName(QStringLiteral("HomeProfileAvatar"));
    profile_avatar->integrated = true;
    profile_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    profile_avatar->hide();

    name_field = new QLineEdit(top);
    // The field only displays the name; it is read-only and takes no focus, so it opens no cursor
    // or keyboard.
    name_field->setReadOnly(true);
    name_field->setFocusPolicy(Qt::NoFocus);
    // QLineEdit applies this limit to text set from code as well, by cutting it.
    name_field->setMaxLength(int(NAME_LENGTH));
    name_field->setPlaceholderText(QStringLiteral("Oyuncu adı"));
    name_field->setMinimumSize(148, 42);
    name_field->setFont(MenuStyle::display_font(24));
    name_field->setStyleSheet(
        QStringLiteral("background: transparent; border: none; color: %1;").arg(MenuStyle::css(MenuStyle::TEXT)));
    static_cast<QBoxLayout *>(top->layout())->addWidget(name_field);
    // A see-through button on top of the field. It is in no layout, so eventFilter() keeps it as
    // large as the field.
    name_button = new QPushButton(name_field);
    name_button->setObjectName(QStringLiteral("HomeProfileName"));
    name_button->setFlat(true);
    name_button->setToolTip(QStringLiteral("Kullanıcı adını yönet"));
    name_button->setAccessibleName(QStringLiteral("Kullanıcı adını yönet"));
    name_button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    name_button->setCursor(Qt::PointingHandCursor);
    name_field->installEventFilter(this);
    stack->addWidget(top);

    profile_progress = new ProfileProgress(profile);
    profile_progress->setObjectName(QStringLiteral("ProfileProgress"));
    profile_progress->hide();
    stack->addWidget(profile_progress);
    static_cast<QBoxLayout *>(header->layout())->addWidget(profile);
}

void MainMenu::_build_header_actions(QWidget *header) {
    // The two returned labels are the ones set_balance() writes to: coins first, then hearts.
    coin_label = _wallet_shortcut(header, false);
    heart_label = _wallet_shortcut(header, true);
    account_button = make_button(QStringLiteral("GİRİŞ"), "HomeAccount", header, QSize(90, 48), false, true);
    connect(account_button, &QPushButton::clicked, this, &MainMenu::access_requested);
    notification_button =
        make_button(QStringLiteral("BİLDİRİMLER"), "HomeNotifications", header, QSize(164, 58), false);
    notification_button->setIcon(packaged_icon(QStringLiteral("bell")));
    notification_button->setIconSize(QSize(28, 28));
    connect(notification_button, &QPushButton::clicked, this, &MainMenu::notifications_requested);
    settings_button = make_button(QStringLiteral("AYARLAR"), "HomeSettings", header, QSize(132, 58), false);
    settings_button->setIcon(packaged_icon(QStringLiteral("settings")));
    settings_button->setIconSize(QSize(28, 28));
    connect(settings_button, &QPushButton::clicked, this, &MainMenu::settings_requested);
}

// Builds a button around a currency badge and returns the badge's amount label, not the button.
QLabel *MainMenu::_wallet_shortcut(QWidget *header, bool premium) {
    auto *button =
        make_button(QString(), premium ? "HomeHeartWallet" : "HomeDiskWallet", header, QSize(85, 48), false, true);
    const QString tip =
        premium ? QStringLiteral("Disk Kalbi satın al") : QStringLiteral("Saflaştırılmış Disk satın al");
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    auto *inner = row_layout(button, 0);
    inner->setAlignment(Qt::AlignCenter);
    QLabel *amount = CurrencyUI::badge(button, 20, 28, premium);
    // The badge is looked up by its object name, which depends on the currency. It has to ignore
    // the mouse, or a press on the amount would not reach the button.
    if (QWidget *badge = button->findChild<QWidget *>(premium ? QStringLiteral("HeartBalance")
                                                              : QStringLiteral("PurifiedDiscBalance"))) {
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Added only when it is not in the row yet, so the badge does not get two layout items.
        if (inner->indexOf(badge) < 0) inner->addWidget(badge);
    }
    connect(button, &QPushButton::clicked, this,
            premium ? &MainMenu::heart_wallet_requested : &MainMenu::disk_wallet_requested);
    return amount;
}

void MainMenu::_build_banner(QWidget *column) {
    update_banner = new QWidget(column);
    update_banner->setObjectName(QStringLiteral("UpdateBanner"));
    MenuStyle::plate(update_banner, MenuStyle::PLATE, MenuStyle::GOLD);
    auto *row = row_layout(update_banner, 14);
    row->setContentsMargins(14, 10, 14, 10);
    update_text = MenuStyle::wrapped(QString(), update_banner, 18);
    // The text takes the spare width, which keeps the button at the right end.
    update_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    update_button = make_button(QStringLiteral("GÜNCELLE  ›"), "DownloadUpdate", update_banner, QSize(150, 44), true);
    connect(update_button, &QPushButton::clicked, this, &MainMenu::download_requested);
    // A hidden widget takes no room in the column; show_release_state() brings the banner up.
    update_banner->hide();
    static_cast<QBoxLayout *>(column->layout())->addWidget(update_banner);
}

void MainMenu::_build_guide(QWidget *column) {
    nickname_guide = new QWidget(column);
    nickname_guide->setObjectName(QStringLiteral("NicknameGuide"));
    MenuStyle::plate(nickname_guide, MenuStyle::PLATE, MenuStyle::GOLD);
    auto *row = row_layout(nickname_guide, 14);
    row->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QWidget(nickname_guide);
    column_layout(texts, 2);
    MenuStyle::label(QStringLiteral("↑  PROFİLİN"), texts, 22, MenuStyle::GOLD, true);
    MenuStyle::label(QStringLiteral("Maçlarda görünecek adını seç."), texts, 17, MenuStyle::MUTED);
    row->addWidget(texts);
    QPushButton *choose =
        make_button(QStringLiteral("KULLANICI ADI SEÇ  ›"), "ChooseNickname", nickname_guide, QSize(210, 52), true);
    connect(choose, &QPushButton::clicked, this, &MainMenu::nickname_requested);
    // Hidden until set_account() finds a linked account without a username.
    nickname_guide->hide();
    // The left alignment keeps the guide at its own width; without it the column would stretch it
    // across the screen.
    static_cast<QBoxLayout *>(column->layout())->addWidget(nickname_guide, 0, Qt::AlignLeft);
}

void MainMenu::_build_body(QWidget *column) {
    auto *body = new QWidget(column);
    body->setObjectName(QStringLiteral("HomeBody"));
    auto *row = row_layout(body, 0);
    auto *stack = new QWidget(body);
    stack->setMinimumWidth(266);
    auto *lines = column_layout(stack, 12);
    lines->setAlignment(Qt::AlignVCenter);
    MenuStyle::label(QStringLiteral("KOVRAT"), stack, 64, MenuStyle::TEXT, true)
        ->setObjectName(QStringLiteral("HomeTitle"));
    const QString announcement = ContentCatalog::announcement();
    QLabel *news = MenuStyle::wrapped(announcement, stack, 18, MenuStyle::MUTED);
    news->setObjectName(QStringLiteral("ContentAnnouncement"));
    news->setMinimumWidth(260);
    // Room for two lines plus 4 px: with a line spacing of 24 px that is 52 px. A longer
    // announcement cannot push the tiles down.
    news->setMaximumHeight(news->fontMetrics().lineSpacing() * 2 + 4);
    news->setVisible(!announcement.isEmpty());
    _illustrated_shortcut(QStringLiteral("ENVANTER"), QStringLiteral("chest"), "HomeInventory", stack);
    _illustrated_shortcut(QStringLiteral("GÖREVLER"), QStringLiteral("missions"), "HomeMissions", stack);
    row->addWidget(stack, 0, Qt::AlignVCenter);
    row->addStretch(1);  // the featured disc shows through the open space on the right
    // The body is the only part of the column with a stretch, so it takes the spare height and
    // presses dock and footer to the bottom.
    static_cast<QBoxLayout *>(column->layout())->addWidget(body, 1);
    // The tiles are found by object name, so both must have been created above; connecting to a
    // null result would only print a warning.
    connect(findChild<QPushButton *>(QStringLiteral("HomeInventory")), &QPushButton::clicked, this,
            &MainMenu::inventory_requested);
    connect(findChild<QPushButton *>(QStringLiteral("HomeMissions")), &QPushButton::clicked, this,
            &MainMenu::missions_requested);
}

QPushButton *MainMenu::_illustrated_shortcut(const QString &title, const QString &art, const char *node,
                                             QWidget *parent) {
    auto *tile = make_button(QString(), node, parent, QSize(266, 114), false);
    tile->setToolTip(title);
    // Doubles as a mark: eventFilter() treats a watched widget with this property as a tile and
    // refits its picture.
    tile->setProperty("artwork", art);
    auto *strip = new QLabel(tile);
    strip->setObjectName(QStringLiteral("TileCaption"));
    strip->setTextFormat(Qt::PlainText);
    strip->setText(title + QStringLiteral("  ›"));
    strip->setFont(MenuStyle::display_font(22));
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->setStyleSheet(QStringLiteral("background: rgba(4,10,18,200); color: %1; padding-left: 12px;")
                             .arg(MenuStyle::css(MenuStyle::TEXT)));
    // The art covers the tile, inset 3 px, under the caption strip.
    auto *picture = new QLabel(tile);
    picture->setObjectName(QStringLiteral("TileArt"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setScaledContents(true);
    // Rendered at twice the label's 260 × 108 and scaled down by the label, so both have the same
    // proportions.
    picture->setPixmap(
        QPixmap::fromImage(PackagedImage::load(QStringLiteral("assets/ui/menu/%1.svg").arg(art), QSize(520, 216))));
    // Follows from the tile's 266 × 114 minus 3 px on each side. The picture is outside the layout
    // because the caption has to lie over it.
    picture->setGeometry(3, 3, 260, 108);
    picture->lower();
    tile->installEventFilter(this);
    auto *inner = column_layout(tile, 0);
    inner->setContentsMargins(3, 3, 3, 3);
    // The stretch pushes the caption strip to the bottom of the tile.
    inner->addStretch(1);
    strip->setFixedHeight(38);
    inner->addWidget(strip);
    return tile;
}

void MainMenu::_build_dock(QWidget *column) {
    auto *dock = new QWidget(column);
    dock->setObjectName(QStringLiteral("HomeDock"));
    MenuStyle::plate(dock);
    auto *row = row_layout(dock, 6);
    row->setContentsMargins(10, 6, 10, 6);
    // Pairs each dock button with the member it triggers, so one loop can create and connect them
    // all.
    struct Entry {
        const char *icon;
        const char *caption;
        void (MainMenu::*signal)();
    };
    const Entry entries[] = {{"market", "MARKET", &MainMenu::market_requested},
                             {"collection", "KOLEKSİYON", &MainMenu::collection_requested},
                             {"profile", "PROFİL", &MainMenu::profile_requested},
                             {"friends", "ARKADAŞLAR", &MainMenu::friends_requested}};
    for (const Entry &entry : entries) {
        QString id = QString::fromUtf8(entry.icon);
        // Capitalises the id for the object name: "market" becomes "HomeNavMarket".
        const QString node = QStringLiteral("HomeNav") + id.left(1).toUpper() + id.mid(1);
        auto *button = make_button(QString::fromUtf8(entry.caption), nullptr, dock, QSize(110, 56), false, true);
        button->setObjectName(node);
        button->setIcon(packaged_icon(id));
        button->setIconSize(QSize(24, 24));
        connect(button, &QPushButton::clicked, this, entry.signal);
    }
    auto *clubs = make_button(QStringLiteral("KULÜPLER"), "HomeNavClubs", dock, QSize(105, 56), false, true);
    connect(clubs, &QPushButton::clicked, this, &MainMenu::clubs_requested);
    // Separates the navigation buttons on the left from the party button and the Play slot on the
    // right.
    row->addStretch(1);
    party_button = make_button(QStringLiteral("GRUP KUR"), "HomeParty", dock, QSize(120, 56), false, true);
    connect(party_button, &QPushButton::clicked, this, &MainMenu::party_requested);
    // An empty placeholder that reserves the Play button's width in the dock. Its minimum size
    // scales with the rest, and its moves and resizes are watched so that the button can follow.
    play_slot = new QWidget(dock);
    play_slot->setObjectName(QStringLiteral("HomePlaySlot"));
    play_slot->setMinimumSize(138, 66);
    play_slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(play_slot);
    play_slot->installEventFilter(this);
    static_cast<QBoxLayout *>(column->layout())->addWidget(dock);

    // The Play button rises above the dock, so it lives on the screen itself and follows its slot.
    online_button = new QPushButton(QStringLiteral("OYNA"), this);
    online_button->setObjectName(QStringLiteral("HomePlay"));
    online_button->setFocusPolicy(Qt::NoFocus);
    online_button->setCursor(Qt::PointingHandCursor);
    online_button->setFont(MenuStyle::display_font(38));
    // The square is 138 px and the corner radius 69 px, half of it, which makes the button a
    // circle. Change one and the other must follow. It stands 72 px taller than its 66 px slot.
    online_button->setFixedSize(138, 138);
    // The disabled colours appear when show_release_state() reports a required update.
    online_button->setStyleSheet(
        QStringLiteral("QPushButton { color: #1a1206; border: 4px solid %1; border-radius: 69px;"
                       " background: qradialgradient(cx:0.5, cy:0.4, radius:0.6, stop:0 %1, stop:1 %2); }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { color: %3; background: #2a3441; border-color: #3a4656; }")
            .arg(MenuStyle::css(MenuStyle::HIGHLIGHT), MenuStyle::css(MenuStyle::GOLD),
                 MenuStyle::css(MenuStyle::MUTED)));
    AppStyle::interactive(online_button);
    connect(online_button, &QPushButton::clicked, this, &MainMenu::online_requested);
}

void MainMenu::_build_footer(QWidget *column) {
    auto *footer = new QWidget(column);
    footer->setObjectName(QStringLiteral("HomeFooter"));
    auto *row = row_layout(footer, 10);
    QWidget *logo = AppStyle::brand(footer, 80);
    logo->setObjectName(QStringLiteral("HomeStudioLogo"));
    // Adds the logo only when it is not already in the row.
    if (row->indexOf(logo) < 0) row->addWidget(logo);
    MenuStyle::label(QString::fromUtf8(BuildIdentity::BUILD_VERSION), footer, 13, MenuStyle::MUTED)
        ->setObjectName(QStringLiteral("HomeVersion"));
    row->addStretch(1);
    auto *updates = make_button(QStringLiteral("GÜNCELLEMELER"), "OpenUpdates", footer, QSize(120, 28), false, true);
    // Styles the button a second time after make_button(), now with an explicit size of 15.
    MenuStyle::button(updates, false, true, 15);
    connect(updates, &QPushButton::clicked, this, &MainMenu::updates_requested);
    static_cast<QBoxLayout *>(column->layout())->addWidget(footer);
}

// ---- Setters ----

void MainMenu::set_account(const QVariantMap &account, const QString &skin) {
    featured->set_skin(skin);
    // A missing or non-boolean value counts as not linked, so the account is shown as a guest's.
    const bool linked = Strict::boolean(account.value(QStringLiteral("linked"))).value_or(false);
    const std::optional<QString> username = PlayerName::accepted(account.value(QStringLiteral("username")));
    // The raw value is kept beside the checked one to tell "no name" from "a name that fails the
    // check". Only a missing or blank one opens the guide.
    const QVariant raw_username = account.value(QStringLiteral("username"));
    const bool no_username = !raw_username.isValid() || raw_username.toString().trimmed().isEmpty();
    nickname_guide->setVisible(linked && no_username);
    account_button->setText(linked ? QStringLiteral("HESABIM") : QStringLiteral("GİRİŞ YAP"));
    const bool google = account.value(QStringLiteral("provider")).toString() == QLatin1String("google");
    // The provider is tested before the link state; a linked account with any other provider gets
    // the e-mail wording.
    account_button->setToolTip(google   ? QStringLiteral("Google hesabı bağlı")
                               : linked ? QStringLiteral("E-posta hesabı bağlı")
                                        : QStringLiteral("Hesabına giriş yap veya kaydol"));
    // A username reaches the name field only through the display-name check.
    if (username) name_field->setText(*username);
    // A broken record counts as none: the medallion and the bar hide themselves for an empty one.
    const std::optional<QVariantMap> experience = experience_of(account.value(QStringLiteral("experience")));
    ProfileProgress::set_level(profile_level, experience.value_or(QVariantMap()));
    static_cast<ProfileProgress *>(profile_progress)->show_experience(experience.value_or(QVariantMap()));
    // The level badge, the progress bar and the guide may have appeared or gone, which changes the
    // minimum size the scale depends on.
    queue_reflow();
}

void MainMenu::set_profile_card(const QVariantMap &card) {
    const QVariant raw = card.value(QStringLiteral("avatar"));
    // Only a real string is taken; a number or another type is not converted but counts as no
    // avatar.
    const QString avatar = raw.typeId() == QMetaType::QString ? raw.toString() : QString();
    if (!ProfileAvatars::valid(avatar)) {
        // Without a valid avatar the button falls back to the generic icon, also after a portrait
        // was shown before.
        profile_avatar->hide();
        profile_avatar_button->setIcon(packaged_icon(QStringLiteral("profile")));
        return;
    }
    // The icon is removed so that it does not show around or through the portrait.
    profile_avatar_button->setIcon(QIcon());
    profile_avatar->disk_skin = avatar;
    profile_avatar->set_frame_id(ProfilePortrait::equipped_frame(card));
    // The portrait is in no layout, so it is fitted to the button by hand.
    profile_avatar->setGeometry(profile_avatar_button->rect());
    profile_avatar->show();
    profile_avatar->update();
}

void MainMenu::set_balance(const QVariantMap &value) {
    // An empty record means the balance is not known, which a dash shows; a zero would read as an
    // empty wallet.
    if (value.isEmpty()) {
        coin_label->setText(QStringLiteral("—"));
        heart_label->setText(QStringLiteral("—"));
        return;
    }
    const auto amount = [&value](const char *key) {
        // In a record that is not empty, a missing or out-of-range amount counts as 0: with only
        // "coins" at 250 the labels read 250 and 0.
        return Strict::whole(value.value(QString::fromUtf8(key)), 0, MAX_AMOUNT).value_or(0);
    };
    coin_label->setText(QString::number(amount("coins")));
    heart_label->setText(QString::number(amount("hearts")));
}

void MainMenu::set_notifications(int count) {
    QString caption = QStringLiteral("BİLDİRİMLER");
    // The button shows no number for 0, the exact number up to 99 and "99+" from 100 on. The
    // tooltip keeps the exact count.
    if (count > 0) caption += QStringLiteral("  ") + (count > 99 ? QStringLiteral("99+") : QString::number(count));
    notification_button->setText(caption);
    notification_button->setToolTip(QStringLiteral("Bildirimler · %1 okunmamış").arg(count));
}

void MainMenu::set_party(int count) {
    // A count of 3 gives "GRUBUM · 3"; zero or less gives the caption for founding a group.
    party_button->setText(count > 0 ? QStringLiteral("GRUBUM · %1").arg(count) : QStringLiteral("GRUP KUR"));
}

void MainMenu::show_release_state(bool offered, bool required, const QString &text) {
    // The two flags act separately: `offered` only shows or hides the banner, `required` only
    // blocks the Play button.
    update_banner->setVisible(offered);
    update_text->setText(text);
    online_button->setEnabled(!required);
    queue_reflow();
}

// ---- Scale to fit ----

void MainMenu::queue_reflow() {
    // While a reflow is pending further requests are dropped, so several setters called in a row
    // cost one pass.
    if (reflow_pending || freeing) return;
    reflow_pending = true;
    // The zero timer runs once control is back in the event loop, after the changes of the current
    // call. With `this` as context it is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, &MainMenu::reflow);
}

void MainMenu::reflow() {
    // Cleared before the early return below; left set, it would block every later request.
    reflow_pending = false;
    // A side of zero would give a scale of 0, by which the next pass would divide.
    if (freeing || !layout_margin || width() <= 0 || height() <= 0) return;
    // The minimum size is measured at the current scale; at scale 1 it would be that divided by the scale.
    const QSize measured = layout_margin->minimumSizeHint().expandedTo(layout_margin->layout()->minimumSize());
    // Example: 900 px measured at factor 0.75 means 1200 px at full size; in a 960 px wide window
    // the next scale is 0.8. The lower bound of 1 keeps the divisions below defined.
    const double mx = std::max(1.0, measured.width() / factor);
    const double my = std::max(1.0, measured.height() / factor);
    // The tighter direction decides for both, so proportions hold; 1.0 in the list keeps the menu
    // from growing past its built size.
    const double next = std::min({1.0, width() / mx, height() / my});
    // Scaling rounds to whole pixels and causes layout requests, which lead back here. Ignoring
    // tiny differences lets that cycle come to rest.
    if (std::abs(next - factor) > 1e-3) _apply_scale(next);
    layout_margin->setGeometry(rect());
    backdrop->setGeometry(rect());
    for (QObject *child : children()) {
        // Scrim is a plain subclass without Q_OBJECT, so qobject_cast cannot be used for it.
        if (auto *scrim = dynamic_cast<Scrim *>(child)) scrim->setGeometry(rect());
    }
    featured->align_platform_profile(QSizeF(size()));
    // Each lower() goes to the very bottom, so the backdrop, lowered last, ends up beneath the
    // disc. The layout is then raised above both and the gradients.
    featured->featured_skin->lower();
    backdrop->lower();
    layout_margin->raise();
    _place_play();
}

// Qt widgets cannot be drawn scaled, so the uniform scale is carried out on their metrics: every minimum size,
// fixed size and font of the layout shrinks by the same factor from the size it was built with.
void MainMenu::_apply_scale(double scale) {
    factor = scale;
    QList<QWidget *> widgets = layout_margin->findChildren<QWidget *>();
    // The Play button is a child of the screen and not of the layout, so the search above misses
    // it.
    widgets.append(online_button);
    for (QWidget *widget : widgets) {
        // The built sizes are stored once, at a widget's first scaling. Each pass starts from
        // them, so rounding does not pile up and a return to 1 restores the original. A minimum or
        // maximum set in code later is replaced at the next pass.
        if (!widget->property("base_minimum").isValid()) {
            widget->setProperty("base_minimum", widget->minimumSize());
            widget->setProperty("base_maximum", widget->maximumSize());
            widget->setProperty("base_font", widget->font().pixelSize());
        }
        const QSize minimum = widget->property("base_minimum").toSize();
        const QSize maximum = widget->property("base_maximum").toSize();
        // Truncated and not rounded, so the minimums do not add up to more than the window: 85 at
        // 0.75 is 63.75 and becomes 63.
        widget->setMinimumSize(QSize(int(minimum.width() * scale), int(minimum.height() * scale)));
        // QWIDGETSIZE_MAX stands for "no limit". It is kept per direction, as scaling it would
        // turn it into a real one. A fixed size has equal minimum and maximum and so stays fixed.
        if (maximum.width() < QWIDGETSIZE_MAX || maximum.height() < QWIDGETSIZE_MAX) {
            widget->setMaximumSize(
                QSize(maximum.width() < QWIDGETSIZE_MAX ? int(maximum.width() * scale) : QWIDGETSIZE_MAX,
                      maximum.height() < QWIDGETSIZE_MAX ? int(maximum.height() * scale) : QWIDGETSIZE_MAX));
        }
        // Styled widgets carry their sizes (type, corners, padding, borders) in their style sheet: scale those.
        if (!widget->property("base_style").isValid()) widget->setProperty("base_style", widget->styleSheet());
        // The sheet is rebuilt from the stored one at each pass, because scaling the current sheet
        // would shrink it again and again.
        const QString style = widget->property("base_style").toString();
        if (!style.isEmpty()) widget->setStyleSheet(scaled_style(style, scale));
        const int pixels = widget->property("base_font").toInt();
        // pixelSize() is -1 for a font set in points; such a font is left alone.
        if (pixels > 0) {
            QFont font = widget->font();
            // Text keeps at least 8 px: 13 px at 0.5 rounds to 7 and is lifted to 8.
            font.setPixelSize(std::max(8, int(std::round(pixels * scale))));
            widget->setFont(font);
        }
    }
}

void MainMenu::_place_play() {
    if (!play_slot || !online_button) return;
    // The bottom right corners are matched, so the taller button sticks out upwards. A 138 × 66
    // slot at (800, 600) has its corner at (938, 666), which puts a 138 px button at (800, 528).
    const QPoint corner = play_slot->mapTo(this, QPoint(play_slot->width(), play_slot->height()));
    online_button->move(corner - QPoint(online_button->width(), online_button->height()));
    // reflow() raises the layout above its siblings, so the button has to be raised again
    // afterwards.
    online_button->raise();
}

void MainMenu::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The scale depends on the window's size; the work itself waits for the queued reflow.
    queue_reflow();
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event) {
    // Sent when something in the column changes its size needs, so callers that only set a text
    // need not ask for a reflow.
    if (watched == layout_margin && event->type() == QEvent::LayoutRequest) queue_reflow();
    // The layout moves the slot after reflow() has already placed the button, so the button is
    // placed again whenever the slot moves or resizes.
    if (watched == play_slot && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) _place_play();
    if (watched == name_field && event->type() == QEvent::Resize) name_button->setGeometry(name_field->rect());
    // Picks out the illustrated tiles by their property, as they are not kept in members.
    if (event->type() == QEvent::Resize && watched->property("artwork").isValid()) {
        auto *tile = static_cast<QWidget *>(watched);
        // The same 3 px inset as in _illustrated_shortcut(), now from the scaled tile.
        if (auto *art = tile->findChild<QLabel *>(QStringLiteral("TileArt")))
            art->setGeometry(tile->rect().adjusted(3, 3, -3, -3));
    }
    // The checks above only react to events; none of them stops an event from reaching its widget.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kovrat
