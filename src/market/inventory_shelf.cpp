/*
 * Fills a grid with checkable slot buttons and swaps the card in the detail pane when one is
 * clicked. The page calls add_slot for each item and hands over a callback; a click passes that
 * callback to _show, which empties the pane and lets the callback build the new card there. The
 * running count gives each slot its name and grid cell and marks the first one, which is shown
 * without a click.
 */
#include "market/inventory_shelf.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/widget_look.h"
#include "market/inventory_card.h"
#include "market/item_artwork.h"

#include <QButtonGroup>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovrat {

namespace {

BoxStyle idle_frame() {
    BoxStyle box = BoutiqueStyle::plate(QColor(0x08, 0x14, 0x1f, 0xe8), QColor(0x2a, 0x38, 0x44));
    box.content_margins = QMargins(6, 6, 6, 6);
    return box;
}

// The margin is one pixel smaller than in idle_frame, which offsets part of the wider border.
BoxStyle selected_frame() {
    BoxStyle box = BoutiqueStyle::plate(QColor(0x1c, 0x2e, 0x3c, 0xf0), BoutiqueStyle::GOLD);
    box.set_border_width_all(2);
    box.content_margins = QMargins(5, 5, 5, 5);
    return box;
}

}  // namespace

InventoryShelf::InventoryShelf(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InventoryShelf"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);

    list = new TouchScroll;
    list->setObjectName(QStringLiteral("ShelfList"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setWidgetResizable(true);
    list->setMinimumHeight(365);
    list->setFrameShape(QFrame::NoFrame);
    auto *grid_holder = new QWidget;
    auto *holder_column = new QVBoxLayout(grid_holder);
    holder_column->setContentsMargins(0, 0, 0, 0);
    slot_grid = new QGridLayout;
    slot_grid->setSpacing(8);
    // Three columns of equal width, however few slots there are.
    for (int column = 0; column < COLUMNS; ++column) slot_grid->setColumnStretch(column, 1);
    holder_column->addLayout(slot_grid);
    // The stretch takes the spare height, so a few slots stay at the top instead of spreading down
    // the pane.
    holder_column->addStretch(1);
    list->setWidget(grid_holder);
    // 0.82 against 1.18 of the width.
    row->addWidget(list, 82);

    detail = new QWidget;
    detail->setObjectName(QStringLiteral("ShelfDetail"));
    auto *detail_column = new QVBoxLayout(detail);
    detail_column->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail, 118);

    selection = new QButtonGroup(this);
    // Exclusive means a click on the checked slot leaves it checked, yet clicked is still emitted
    // and the card is built again.
    selection->setExclusive(true);
}

// Names count from zero, so the first button is "ItemSlot0". The button is created without a
// parent and gets one when it joins slot_grid.
QPushButton *InventoryShelf::add_slot(const QString &kind, const QString &title, const QString &count_text,
                                      const ShowItem &show_item) {
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("ItemSlot%1").arg(count));
    button->setToolTip(title);
    button->setMinimumSize(120, 108);
    button->setCheckable(true);
    AppStyle::interactive(button);
    WidgetLook::Button look;
    look.boxes = {{"normal", idle_frame()}, {"hover", selected_frame()}, {"pressed", selected_frame()}};
    WidgetLook::set_button(button, look);
    // A pressed toggle keeps the selected frame.
    button->setStyleSheet(button->styleSheet() + WidgetLook::selector(button) + QStringLiteral(":checked { ") +
                          selected_frame().sheet() + QStringLiteral(" }\n"));
    selection->addButton(button);

    auto *inside = new QVBoxLayout(button);
    inside->setContentsMargins(4, 6, 4, 6);
    auto *picture = new ItemArtwork;
    picture->setObjectName(QStringLiteral("SlotArtwork"));
    picture->set_picture(InventoryCard::item_texture(kind), InventoryCard::art_tint(kind));
    inside->addWidget(picture, 1);
    // The label is a child of the picture and lies on top of it; an empty count text hides it.
    auto *corner = new QLabel(count_text, picture);
    corner->setObjectName(QStringLiteral("SlotCount"));
    corner->setTextFormat(Qt::PlainText);
    corner->setAttribute(Qt::WA_TransparentForMouseEvents);
    corner->setVisible(!count_text.isEmpty());
    WidgetLook::set_text(corner, BoutiqueStyle::GOLD, 18, QString::fromLatin1(AppStyle::FONT));
    auto *shadow = new QGraphicsDropShadowEffect(corner);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(4);
    shadow->setOffset(1, 1);
    corner->setGraphicsEffect(shadow);
    // The stretches before the column and above the label push the count into the bottom right
    // corner.
    auto *corner_row = new QHBoxLayout(picture);
    corner_row->setContentsMargins(0, 0, 2, 0);
    corner_row->addStretch(1);
    auto *corner_column = new QVBoxLayout;
    corner_column->addStretch(1);
    corner_column->addWidget(corner);
    corner_row->addLayout(corner_column);

    // With three columns, slot 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
    slot_grid->addWidget(button, count / COLUMNS, count % COLUMNS);
    // The lambda keeps its own copy of the callback, because the reference passed in may be gone
    // by the time of the click.
    connect(button, &QPushButton::clicked, this, [this, show_item] { _show(show_item); });
    // setChecked does not emit clicked, so the first card is shown by hand. Its callback therefore
    // runs inside add_slot, before the button is returned and while slot_count() is still 0.
    if (count == 0) {
        const QSignalBlocker quiet(button);
        button->setChecked(true);
        _show(show_item);
    }
    ++count;
    return button;
}

void InventoryShelf::_show(const ShowItem &show_item) {
    // The old card leaves the column before the new one is built; it is freed once the event is over.
    for (QWidget *child : detail->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hiding comes first because a widget without a parent counts as a window of its own.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // The layout itself stays on the pane for every card, so a callback can add to
    // detail->layout(). An empty callback leaves the pane blank.
    QLayout *column = detail->layout();
    // What is left are spacers and nested rows, which the column owns.
    while (QLayoutItem *item = column->takeAt(0)) delete item;
    if (show_item) show_item(detail);
}

}  // namespace kovrat
