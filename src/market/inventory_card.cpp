/*
 * Turns an item kind into a colour, a picture and a tint, and builds the card that shows them. The
 * family of a kind is the key into ACCENTS, and configure combines accent, item_texture and
 * art_tint with the caller's texts in one column. The static rules need no card object, so
 * InventoryShelf uses two of them for its slots as well.
 */
#include "market/inventory_card.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/widget_look.h"
#include "market/item_artwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovrat {

// The keys have a second use: item_texture takes them as the kinds that have a picture, so a new
// entry for an ordinary kind also makes it load "<kind>.webp".
const QHash<QString, QColor> InventoryCard::ACCENTS{
    {"chest", QColor(0xe2, 0xbc, 0x79)},       {"disk", QColor(0x70, 0xdc, 0xe8)},
    {"victory", QColor(0xed, 0xbd, 0x74)},     {"ranked", QColor(0xc5, 0xa1, 0xf8)},
    {"hearts", QColor(0xe7, 0xa8, 0xbc)},      {"chest_field", QColor(0x91, 0xdf, 0xa2)},
    {"chest_fx", QColor(0xdf, 0x9b, 0xf5)},    {"chest_daily", QColor(0x8e, 0xe1, 0xff)},
};

// "ranked_pro" loses its last four characters and becomes "ranked"; "chest_field" stays whole and
// so finds its own accent.
QString InventoryCard::family(const QString &kind) {
    if (kind.startsWith(u"hearts_")) return QStringLiteral("hearts");
    return kind.endsWith(u"_pro") ? kind.chopped(4) : kind;
}

QColor InventoryCard::accent(const QString &kind) { return ACCENTS.value(family(kind), BoutiqueStyle::CYAN); }

// The order of the tests matters. "chest_daily" has its own picture and must be caught before the
// "chest_" prefix folds the other chests into "chest", and plain "hearts" must be caught before
// the ACCENTS test, which would accept it too.
QImage InventoryCard::item_texture(const QString &kind) {
    const QString art = QString::fromLatin1(ART_DIR);
    if (kind == u"rename_card") return PackagedImage::load(art + QStringLiteral("rename-card.png"));
    if (kind.startsWith(u"hearts_")) return PackagedImage::load(art + kind + QStringLiteral(".webp"));
    if (kind == u"chest_daily") return PackagedImage::load(QString::fromLatin1(MISSION_ART_DIR) + QStringLiteral("daily-chest.webp"));
    const QString shown = kind.startsWith(u"chest_") ? QStringLiteral("chest") : kind.endsWith(u"_pro") ? kind.chopped(4) : kind;
    if (shown == u"hearts") return PackagedImage::load(QString::fromLatin1(CurrencyUI::HEART), QSize(256, 256));
    if (ACCENTS.contains(shown)) return PackagedImage::load(art + shown + QStringLiteral(".webp"));
    return {};
}

// White makes ItemArtwork::tinted_copy return the picture unchanged, so kinds without a tint cost
// no pixel work.
QColor InventoryCard::art_tint(const QString &kind) {
    if (kind == u"chest_field") return QColor(0xa1, 0xff, 0xc4);
    if (kind == u"chest_fx") return QColor(0xeb, 0xa4, 0xff);
    return Qt::white;
}

InventoryCard::InventoryCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InventoryCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void InventoryCard::configure(const QString &kind, const QString &title, const QString &subtitle, bool tall) {
    item_kind = kind;
    const QColor tone = accent(kind);
    WidgetLook::set_panel(this, BoutiqueStyle::accent_plate(tone, 0.48f));

    // A QWidget takes only one layout, which is why the card can be filled just once.
    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);
    artwork = new ItemArtwork;
    artwork->setObjectName(QStringLiteral("ItemArtwork"));
    artwork->setMinimumHeight(tall ? 268 : 220);
    artwork->set_picture(item_texture(kind), art_tint(kind));
    column->addWidget(artwork, 1);

    // Each call appends its label to the column, so the order of the calls is the order on the
    // card. Plain text keeps any markup in a title from being interpreted.
    const auto text = [&](const QString &value, int size, const QColor &color, const char *name) {
        auto *label = new QLabel(value);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        WidgetLook::set_text(label, color, size, size >= 24 ? QString::fromLatin1(AppStyle::FONT) : QString());
        column->addWidget(label);
        return label;
    };
    title_label = text(title, 26, BoutiqueStyle::TEXT, "ItemTitle");
    subtitle_label = text(subtitle, 16, tone, "ItemSubtitle");
    action_row = new QWidget;
    action_row->setObjectName(QStringLiteral("ItemActions"));
    actions = new QHBoxLayout(action_row);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    column->addWidget(action_row);
}

}  // namespace kovrat
