/*
 * Puts a rail of tab buttons beside the shell's scroll area and gives each tab its own section,
 * one of which is visible at a time. configure() builds the buttons and the sections from the same
 * list, with the caption as key in both maps. select_tab() then switches visibility and looks, and
 * adapt_navigation() sets the rail's sizes after each restyling and each resize. The base class
 * has to lay out its shell first, because the scroll area is taken from there.
 */
#include "menu/lobby_screen.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/widget_look.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollBar>

namespace kovrat {

LobbyScreen::LobbyScreen(QWidget *parent) : RoomScreen(parent) {}

// One short side is enough: 1119 × 800 and 1280 × 619 are compact, 1120 × 620 is not.
bool LobbyScreen::compact_at(QSize size) {
    return size.width() < COMPACT_BELOW_WIDTH || size.height() < COMPACT_BELOW_HEIGHT;
}

bool LobbyScreen::compact() const { return compact_at(size()); }

void LobbyScreen::configure(const QString &title, const QString &subtitle, std::function<void()> back) {
    RoomScreen::configure(title, subtitle, std::move(back));
    // The scroll leaves the shell's column for a row beside the rail, in the same place, so the status line
    // and the footer stay below it.
    auto *column = qobject_cast<QBoxLayout *>(shell->layout());
    // The position is read while the scroll is still in the column; -1 means there is no place to
    // swap.
    const int at = column ? column->indexOf(body_scroll) : -1;
    workspace = new QWidget;
    workspace->setObjectName(QStringLiteral("LobbyWorkspace"));
    workspace->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *row = new QHBoxLayout(workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    if (column && at >= 0) {
        // The stretch belongs to the layout item and is lost with removeWidget(), so it is read
        // first. A stretch of 0 becomes 1, which lets the workspace take the spare height.
        const int stretch = column->stretch(at);
        column->removeWidget(body_scroll);
        column->insertWidget(at, workspace, stretch > 0 ? stretch : 1);
    }
    auto *rail = new QWidget;
    rail->setObjectName(QStringLiteral("LobbyNavigationRail"));
    auto *rail_layout = new QVBoxLayout(rail);
    rail_layout->setContentsMargins(0, 0, 0, 0);
    navigation = new QWidget;
    navigation->setObjectName(QStringLiteral("LobbyNavigation"));
    auto *tab_column = new QVBoxLayout(navigation);
    tab_column->setContentsMargins(0, 0, 0, 0);
    tab_column->setSpacing(6);
    rail_layout->addWidget(navigation);
    rail_layout->addStretch(1);
    row->addWidget(rail, 0, Qt::AlignTop);
    body_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Adding the scroll to the row also makes the workspace its parent. The stretch of 1 gives it
    // the width the rail leaves.
    row->addWidget(body_scroll, 1);
    auto *page_layout = page->layout();
    for (int i = 0; i < TABS.size(); ++i) {
        const QString caption = TABS[i];
        auto *tab = new QPushButton(caption);
        tab->setObjectName(QStringLiteral("LobbyTab%1").arg(i));
        tab->setCheckable(true);
        tab->setFixedHeight(54);
        tab->setStyleSheet(QString());
        BoutiqueStyle::apply(tab, false);
        tab_column->addWidget(tab);
        // The caption is captured by value, as the loop variable is gone by the time the tab is
        // clicked.
        connect(tab, &QPushButton::clicked, this, [this, caption] { select_tab(caption); });
        tabs.insert(caption, tab);
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("LobbySection%1").arg(i));
        section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *section_layout = new QVBoxLayout(section);
        section_layout->setContentsMargins(0, 0, 0, 0);
        section_layout->setSpacing(14);
        if (page_layout) page_layout->addWidget(section);
        sections.insert(caption, section);
    }
    // Runs after the loop, since select_tab() can hide the other sections only once they are all
    // in the map.
    select_tab(active_tab);
    adapt_navigation();
}

void LobbyScreen::select_tab(const QString &key) {
    // An unknown key changes nothing: the current tab stays selected and visible.
    if (!sections.contains(key)) return;
    active_tab = key;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) it.value()->setVisible(it.key() == key);
    for (auto it = tabs.cbegin(); it != tabs.cend(); ++it) {
        const bool selected = it.key() == key;
        BoutiqueStyle::navigation(it.value(), selected);
        it.value()->setChecked(selected);
        // Appended after the navigation look, so that this alignment stands later in the sheet.
        it.value()->setStyleSheet(it.value()->styleSheet() + QStringLiteral(" QPushButton { text-align: left; }"));
    }
    // The restyling above brings its own font size, so the rail's size has to be put back on top.
    adapt_navigation();
    // All sections share one scroll area; without this a new section would open at the previous
    // one's position.
    if (body_scroll) body_scroll->verticalScrollBar()->setValue(0);
}

void LobbyScreen::adapt_navigation() {
    // Without a rail, as before configure(), there is nothing to size; a resize event can arrive
    // that early.
    if (!navigation) return;
    const bool small = compact();
    navigation->setFixedWidth(small ? 122 : 151);
    const int font = small ? 19 : 22;
    for (QPushButton *tab : std::as_const(tabs)) {
        tab->setFixedHeight(small ? 46 : 54);
        // The navigation look sets its own font size: the rail's goes on top of it.
        QString sheet = tab->styleSheet();
        // The marker, a style sheet comment, shows where an earlier call added its font rule.
        // Cutting there before adding the new rule keeps the sheet from growing with every resize
        // and leaves one rail rule, such as 19 px after 22 px.
        const qsizetype marker = sheet.indexOf(QStringLiteral(" /*rail*/"));
        if (marker >= 0) sheet.truncate(marker);
        tab->setStyleSheet(sheet + QStringLiteral(" /*rail*/ %1 { font-size: %2px; }").arg(WidgetLook::selector(tab)).arg(font));
        tab->setProperty("kovrat_text_size", font);
    }
}

void LobbyScreen::resizeEvent(QResizeEvent *event) {
    RoomScreen::resizeEvent(event);
    adapt_navigation();
}

}  // namespace kovrat
