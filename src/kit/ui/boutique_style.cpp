/*
 * Composes the boutique look from two kinds of box, flat plates and nine-patch art, and hands the
 * result to WidgetLook for buttons or to a UiTheme for whole pages. The widget factories mostly
 * follow one path: create the widget without a parent, name and style it, then attach it through
 * UiTree::add. The page background differs, as it parents its two layers directly and orders them
 * by hand. Nothing is cached here, so a look is rebuilt on each call.
 */
#include "kit/ui/boutique_style.h"

#include "core/catalog/color_hex.h"
#include "core/catalog/cosmetic_catalog.h"
#include "kit/ui/app_style.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace kovrat {
namespace {

QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

// Collects text colours and boxes per state. `primary` switches to dark text for the light art and
// affects normal, hover and pressed, while `quiet` changes just the normal box. With both set, the
// quiet box wins but the text stays dark.
WidgetLook::Button button_look(bool primary, bool quiet) {
    using BS = BoutiqueStyle;
    WidgetLook::Button look;
    look.font_path = QString::fromLatin1(AppStyle::FONT);
    look.font_size = 22;
    const QColor text = primary ? hex("14202a") : BS::TEXT;
    const QColor hover_text = primary ? hex("07111a") : QColor(Qt::white);
    const QColor pressed_text = primary ? hex("07111a") : BS::GOLD;
    look.text.insert(QStringLiteral("normal"), text);
    look.text.insert(QStringLiteral("focus"), text);
    look.text.insert(QStringLiteral("hover"), hover_text);
    look.text.insert(QStringLiteral("pressed"), pressed_text);
    // A disabled button lies on the dark plate: its label stays readable there, dimmed against the normal one.
    look.text.insert(QStringLiteral("disabled"), BS::MUTED);
    // A quiet button keeps a transparent plate rather than no box, so its content margins and 1 px
    // border still take up space.
    look.boxes.insert(QStringLiteral("normal"),
                      quiet ? BS::plate(Qt::transparent, Qt::transparent) : BS::button_style(primary));
    look.boxes.insert(QStringLiteral("hover"), primary ? BS::button_style(true) : BS::plate(hex("284352"), BS::GOLD));
    look.boxes.insert(QStringLiteral("pressed"),
                      primary ? BS::plate(hex("9a8157"), BS::GOLD) : BS::plate(hex("07121c"), BS::GOLD));
    look.boxes.insert(QStringLiteral("disabled"), BS::plate(hex("101a23"), hex("303a43")));
    look.boxes.insert(QStringLiteral("focus"), BS::plate(Qt::transparent, BS::GOLD));
    return look;
}

}  // namespace

BoxStyle BoutiqueStyle::plate(const QColor &fill, const QColor &edge) {
    BoxStyle box;
    box.fill = fill;
    box.border = edge;
    box.set_border_width_all(1);
    box.content_margins = QMargins(14, 10, 14, 10);
    return box;
}

// The tone's own alpha is replaced by `edge_alpha`, not multiplied with it. The thicker top edge
// does not push the content down: BoxStyle::sheet() subtracts the border from the margin, so the
// top padding becomes 10 - 4 = 6 instead of 9.
BoxStyle BoutiqueStyle::accent_plate(const QColor &tone, float edge_alpha) {
    QColor edge = tone;
    edge.setAlphaF(edge_alpha);
    BoxStyle box = plate(QColor(0x08, 0x14, 0x1f, 0xf0), edge);
    box.border_width = QMargins(1, 4, 1, 1);
    return box;
}

// Fill and border stay unset because sheet() ignores both once a texture is present.
BoxStyle BoutiqueStyle::button_style(bool primary) {
    BoxStyle box;
    box.texture = QString::fromLatin1(primary ? PRIMARY_ART : SECONDARY_ART);
    box.texture_margins = QMargins(14, 14, 14, 14);
    box.content_margins = QMargins(18, 10, 18, 10);
    return box;
}

void BoutiqueStyle::apply(QAbstractButton *button, bool primary, bool quiet) {
    if (button == nullptr) {
        return;
    }
    // Tap feedback and look are set separately; a null button has already returned, so callers may
    // pass a failed lookup.
    AppStyle::interactive(button);
    WidgetLook::set_button(button, button_look(primary, quiet));
}

QLabel *BoutiqueStyle::label(const QString &value, QWidget *parent, int font_size, const QColor &color) {
    auto *label = new QLabel(value);
    // Without this QLabel guesses the format, and a value containing tags would be rendered as
    // rich text instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    UiTree::ignore_pointer(label);
    WidgetLook::set_text(label, color, font_size);
    UiTree::add(parent, label);
    return label;
}

QPushButton *BoutiqueStyle::icon_button(QWidget *parent, const QString &id, const QString &tip) {
    auto *button = new QPushButton;
    button->setObjectName(id);
    button->setFixedSize(48, 48);
    button->setToolTip(tip);
    // The id doubles as object name and file name, so "close" would load
    // assets/ui/boutique/close.svg. Renaming an id therefore means renaming its image too.
    const QString path = QStringLiteral("assets/ui/boutique/%1.svg").arg(id);
    // The image is requested at 48 px, twice the 24 px it is shown at, which gives a 2x display
    // enough pixels.
    button->setIcon(QIcon(QPixmap::fromImage(PackagedImage::load(path, QSize(48, 48)))));
    button->setIconSize(QSize(24, 24));
    apply(button, false, true);
    UiTree::add(parent, button);
    return button;
}

QWidget *BoutiqueStyle::rule(QWidget *parent) {
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("BoutiqueRule"));
    const BoxStyle track = AppStyle::track(hex("52616b66"), 1);
    WidgetLook::set_panel(line, track);
    // An empty widget has no content to give it a height, so the height is taken from the vertical
    // margins of the track box.
    line->setFixedHeight(track.content_margins.top() + track.content_margins.bottom());
    UiTree::ignore_pointer(line);
    UiTree::add(parent, line);
    return line;
}

// The veil is a separate widget above the artwork, so its gradient can tint the picture without
// altering it. It must be told to ignore the pointer here, whereas CoverArt does so in its own
// constructor.
QWidget *BoutiqueStyle::background(QWidget *parent) {
    auto *art = new CoverArt(QString::fromLatin1(BACKGROUND_ART), parent);
    art->setObjectName(QStringLiteral("BoutiqueBackdrop"));
    auto *veil = new QWidget(parent);
    veil->setObjectName(QStringLiteral("BoutiqueVeil"));
    veil->setAttribute(Qt::WA_StyledBackground, true);
    veil->setStyleSheet(
        WidgetLook::selector(veil) +
        QStringLiteral(" { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(BoxStyle::css_color(hex("060f19f5")), BoxStyle::css_color(hex("071722dd"))));
    UiTree::ignore_pointer(veil);
    // The order matters: lower() sends a widget to the very bottom, so the veil goes first and the
    // artwork then slips beneath it. Reversed, the artwork would hide the veil.
    for (QWidget *layer : {static_cast<QWidget *>(veil), static_cast<QWidget *>(art)}) {
        UiTree::fill_parent(layer);
        layer->lower();
        // Qt does not show children added to an already visible parent by itself.
        layer->show();
    }
    return art;
}

// Starts from the secondary button look and replaces the normal box and the normal, focus and
// pressed texts; hover and disabled keep their secondary look.
void BoutiqueStyle::navigation(QAbstractButton *button, bool selected) {
    if (button == nullptr) {
        return;
    }
    AppStyle::interactive(button);
    WidgetLook::Button look = button_look(false, false);
    BoxStyle normal = selected ? plate(hex("17313be8"), GOLD) : plate(hex("091621aa"), hex("334650"));
    // The selected entry's 3 px left bar does not shift its label: sheet() shrinks the left
    // padding from 13 to 11, so the text still starts 14 px from the edge.
    normal.border_width.setLeft(selected ? 3 : 1);
    look.boxes.insert(QStringLiteral("normal"), normal);
    look.text.insert(QStringLiteral("normal"), selected ? GOLD : MUTED);
    look.text.insert(QStringLiteral("focus"), selected ? GOLD : MUTED);
    look.text.insert(QStringLiteral("pressed"), GOLD);
    WidgetLook::set_button(button, look);
}

// Edits the new theme AppStyle returns, so changes here do not reach other themes. Kinds outside
// the loop keep the AppStyle look.
UiTheme *BoutiqueStyle::make_theme() {
    using Kind = UiTheme::Kind;
    UiTheme *theme = AppStyle::make_theme();
    for (Kind kind : {Kind::PushButton, Kind::OptionPicker, Kind::MenuButton}) {
        theme->set_box(kind, QStringLiteral("normal"), button_style(false));
        theme->set_box(kind, QStringLiteral("hover"), plate(hex("203744"), GOLD));
        theme->set_box(kind, QStringLiteral("pressed"), plate(hex("08131c"), GOLD));
        theme->set_box(kind, QStringLiteral("focus"), plate(Qt::transparent, GOLD));
        theme->set_box(kind, QStringLiteral("disabled"), plate(hex("101a23"), hex("303a43")));
        // Passes the kind's current font path back in, so that just the size changes.
        theme->set_font(kind, theme->font_path(kind), 22);
        theme->set_color(kind, QStringLiteral("font_color"), TEXT);
    }
    return theme;
}

// The skin id is resolved through the catalog before it reaches the art, so `disk_skin` holds the
// catalog's answer, not the raw argument.
ProductArt *BoutiqueStyle::person_preview(const RemoteMarket &market, QWidget *parent, const QString &skin,
                                          const QColor &accent) {
    auto *art = new ProductArt(market);
    art->setObjectName(QStringLiteral("PlayerDiskArt"));
    art->disk_skin = CosmeticCatalog(market).disk(skin);
    art->disk_color = accent;
    art->setMinimumSize(64, 64);
    UiTree::ignore_pointer(art);
    UiTree::add(parent, art, Qt::AlignVCenter);
    return art;
}

}  // namespace kovrat
