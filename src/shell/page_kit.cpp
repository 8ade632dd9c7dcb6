/*
 * Builds the widgets of the controller's own pages. frame() returns either a RoomScreen shell or a
 * plain frame, both described by the same Frame struct, so callers fill the content column and the
 * footer without knowing which one they got. The other helpers append to a layout passed by the
 * caller, and a button finds its look by walking up from that layout to see whether a shell holds
 * it. Layouts must therefore already hang in their frame before buttons are added.
 */
#include "shell/page_kit.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "menu/arena_backdrop.h"
#include "menu/menu_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr const char *STATUS_COLOR = "#e4c77e";
// The shade over the arena picture of a plain frame, so its texts read over the bright stands.
const QColor PLAIN_SHADE(0x05, 0x0c, 0x17, 0xb4);

// The page shell that holds `layout`, if any: its buttons take the shell's looks.
bool in_shell(const QLayout *layout) {
    // A nested layout reports the widget its outermost layout is installed on, so rows inside rows
    // are found too. A null layout, or one not yet attached to a widget, counts as outside a
    // shell.
    for (const QWidget *widget = layout ? layout->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const RoomScreen *>(widget)) {
            return true;
        }
    }
    return false;
}

bool in_shell(const QWidget *widget) {
    // Unlike the layout version, the walk starts at the widget itself.
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const RoomScreen *>(widget)) {
            return true;
        }
    }
    return false;
}

// A frame with a back action is the kit's page shell; `page`, `status` and `footer` are the shell's own.
PageKit::Frame shell_frame(const QString &title, const QString &subtitle, std::function<void()> back, bool match_look) {
    auto *shell = new RoomScreen;
    // Set ahead of configure(), so the look is already chosen when the shell is configured.
    shell->match_presentation = match_look;
    shell->configure(title, subtitle, std::move(back));
    return PageKit::frame_of(shell);
}

}  // namespace

// Matched against the whole button text, so rewording a button without changing it here silently
// drops its primary look. The two lists differ: "Kodla bağlan" is primary on a plain frame but not
// in a shell.
const QStringList PageKit::PRIMARY_TEXTS{
    QStringLiteral("Odayı aç"),      QStringLiteral("Maçı başlat"),   QStringLiteral("Kaydet ve dön"),
    QStringLiteral("Düzeni kaydet"), QStringLiteral("Kodla bağlan"), QStringLiteral("Yeni maç"),
    QStringLiteral("Katıl")};

const QStringList PageKit::SHELL_PRIMARY_TEXTS{
    QStringLiteral("Odayı aç"), QStringLiteral("Maçı başlat"),     QStringLiteral("Kaydet ve dön"),
    QStringLiteral("Katıl"),    QStringLiteral("OYUNCU ARA  ›"), QStringLiteral("TEKRAR OYNA  ›")};

PageKit::Frame PageKit::frame_of(RoomScreen *shell) {
    Frame result;
    result.root = shell;
    // The casts give null if the shell's page or footer uses another layout class, so these
    // layouts must stay a QVBoxLayout and a QHBoxLayout.
    result.page = qobject_cast<QVBoxLayout *>(shell->page->layout());
    result.status = shell->status;
    result.footer = qobject_cast<QHBoxLayout *>(shell->footer->layout());
    return result;
}

PageKit::PageKit(CuePlayer cue_player) : cue_player(std::move(cue_player)) {}

PageKit::Frame PageKit::frame(const QString &title, const QString &subtitle, std::function<void()> back,
                              bool match_look) const {
    // The presence of a back action alone picks the kind of frame; match_look has no effect on a
    // plain one.
    if (back) {
        return shell_frame(title, subtitle, std::move(back), match_look);
    }
    // The plain frame: the application theme over the menus' arena picture, darkened.
    Frame result;
    result.root = new QWidget;
    result.root->setObjectName(QStringLiteral("PageFrame"));
    AppStyle::make_theme()->apply(result.root);
    // Backdrop and shade are created before the contents because later siblings are drawn on top:
    // picture, then shade, then texts and panel. Neither joins the outer layout, so they take no
    // room from it.
    auto *backdrop = new ArenaBackdrop(result.root);
    UiTree::fill_parent(backdrop);
    auto *shade = new QWidget(result.root);
    shade->setObjectName(QStringLiteral("PageShade"));
    WidgetLook::set_panel(shade, AppStyle::box(PLAIN_SHADE, Qt::transparent));
    // The shade covers the whole page and is there only to be seen, so pointer input is not meant
    // for it.
    UiTree::ignore_pointer(shade);
    UiTree::fill_parent(shade);
    auto *outer = new QVBoxLayout(result.root);
    outer->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    outer->setSpacing(12);

    auto *heading = new QHBoxLayout;
    outer->addLayout(heading);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    heading->addLayout(titles, 1);
    label(titles, QStringLiteral("KOVRAT"), 16, AppStyle::GOLD);
    QLabel *title_label = label(titles, title, 34, QColor(0xf2, 0xf6, 0xff));
    title_label->setObjectName(QStringLiteral("PageTitle"));
    heading->addWidget(AppStyle::brand(nullptr, 120), 0, Qt::AlignTop);
    QLabel *subtitle_label = label(outer, subtitle, 19);
    // Hidden rather than left empty, so the layout gives it no height and the panel moves up.
    subtitle_label->setVisible(!subtitle.isEmpty());

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("PagePanel"));
    MenuStyle::plate(panel);
    // The only stretch in the outer column: the panel takes the spare height, while the heading,
    // status and footer keep their own.
    outer->addWidget(panel, 1);
    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(18, 16, 18, 16);
    auto *scroll = new TouchScroll;
    scroll->setObjectName(QStringLiteral("PageScroll"));
    // Lets the column follow the width of the scroll area; with the horizontal bar off, contents
    // have to fit that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    panel_layout->addWidget(scroll);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("PageColumn"));
    // Selecting by object name keeps the transparent background on the column itself, so cards and
    // buttons inside it are not restyled.
    column->setStyleSheet(QStringLiteral("#PageColumn { background: transparent; }"));
    result.page = new QVBoxLayout(column);
    result.page->setContentsMargins(0, 0, 0, 0);
    result.page->setSpacing(12);
    // Without this a page with few items would spread them over the full height of the panel.
    result.page->setAlignment(Qt::AlignTop);
    scroll->setWidget(column);

    result.status = label(outer, QString(), 19, QColor(QString::fromLatin1(STATUS_COLOR)));
    result.status->setObjectName(QStringLiteral("PageStatus"));
    result.status->setMinimumHeight(24);
    // The status line starts hidden and empty, so whoever sets a message must also show it.
    result.status->hide();
    result.footer = new QHBoxLayout;
    result.footer->setSpacing(12);
    outer->addLayout(result.footer);
    return result;
}

QLabel *PageKit::label(QBoxLayout *parent, const QString &text, int font_size, const QColor &color) {
    auto *item = new QLabel(text);
    // Page texts may carry player names: never rich text.
    item->setTextFormat(Qt::PlainText);
    item->setWordWrap(true);
    // Sizes from DISPLAY_FONT_FROM upward name the AppStyle family; smaller ones pass an empty
    // family.
    WidgetLook::set_text(item, color, font_size,
                         font_size >= RoomScreen::DISPLAY_FONT_FROM ? QString::fromLatin1(AppStyle::FONT) : QString());
    parent->addWidget(item);
    return item;
}

QHBoxLayout *PageKit::row(QBoxLayout *parent) {
    auto *item = new QHBoxLayout;
    item->setSpacing(12);
    parent->addLayout(item);
    return item;
}

// Returns the column inside the new card, not the card itself, so callers add their contents
// straight to it.
QVBoxLayout *PageKit::card(QBoxLayout *parent) {
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("PageCard"));
    MenuStyle::plate(panel, QColor(0x14, 0x26, 0x3e, 0xdc), QColor(0x2f, 0x53, 0x78));
    parent->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(8);
    return column;
}

QPushButton *PageKit::button(QBoxLayout *parent, const QString &text, std::function<void()> callback) const {
    auto *item = new QPushButton(text);
    item->setMinimumSize(BUTTON_MIN_WIDTH, BUTTON_MIN_HEIGHT);
    // Added to the layout before the look is chosen, because primary_action() searches the
    // button's own parents for the shell.
    parent->addWidget(item);
    // The look follows the frame the button sits in: the page shell's looks there, the theme's elsewhere.
    const bool shell = in_shell(parent);
    // The list is picked by frame first, so the same text can be primary in one kind of frame and
    // ordinary in the other.
    const bool primary = (shell ? SHELL_PRIMARY_TEXTS : PRIMARY_TEXTS).contains(text);
    if (primary) {
        primary_action(item);
    } else if (shell) {
        BoutiqueStyle::apply(item);
    } else {
        AppStyle::interactive(item);
    }
    // Set after the look, so the size is 24 whichever of the three branches ran.
    item->setFont(MenuStyle::display_font(24));
    item->setCursor(Qt::PointingHandCursor);
    // The click handler holds its own copy of the cue player and captures no `this`, so a button
    // keeps working even if it outlives the kit.
    CuePlayer cue = cue_player;
    QObject::connect(item, &QPushButton::clicked, item, [cue, callback = std::move(callback)] {
        if (cue) {
            cue(QStringLiteral("click"));
        }
        if (callback) {
            callback();
        }
    });
    return item;
}

void PageKit::primary_action(QPushButton *button) {
    // Marks the button with a dynamic property that style rules and lookups can read, whichever
    // look follows.
    button->setProperty("primary", true);
    // The button must already sit in its frame: one without a parent is taken as outside a shell
    // and gets the AppStyle look.
    if (in_shell(button)) {
        BoutiqueStyle::apply(button, true);
    } else {
        AppStyle::primary(button);
    }
}

QLineEdit *PageKit::edit(QBoxLayout *parent, const QString &placeholder, const QString &text) {
    auto *item = new QLineEdit(text);
    item->setPlaceholderText(placeholder);
    item->setMinimumSize(EDIT_MIN_WIDTH, EDIT_MIN_HEIGHT);
    // Takes spare width in a row but keeps its height.
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    parent->addWidget(item);
    return item;
}

}  // namespace kovrat
