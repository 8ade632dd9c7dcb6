/*
 * Assembles the widget tree shared by the matchmaking overlays: a backdrop, a safe area inside
 * fixed margins, a centred plate and the column in it. The caller gets the pieces it fills back
 * from the build step, puts its texts into the column and adds the button row last, because rows
 * appear in the order they are added.
 */
#include "menu/matchmaking_card.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

MatchmakingCard::Parts MatchmakingCard::build(QWidget *overlay, const QString &name) {
    Parts parts;
    parts.backdrop = new MatchmakingBackdrop(overlay);
    auto *safe = new QWidget(overlay);
    safe->setObjectName(name + QStringLiteral("SafeArea"));
    auto *outer = new QVBoxLayout(overlay);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addWidget(safe);
    auto *centre = new QVBoxLayout(safe);
    centre->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the safe area's layout below reparents it, so the
    // overlay ends up owning the whole tree.
    parts.panel = new QWidget;
    parts.panel->setObjectName(name + QStringLiteral("Card"));
    WidgetLook::set_panel(parts.panel, BoutiqueStyle::plate());
    // The centre alignment keeps the plate at its preferred size instead of stretching it over the
    // safe area.
    centre->addWidget(parts.panel, 0, Qt::AlignCenter);
    auto *panel_layout = new QVBoxLayout(parts.panel);
    parts.column = new QWidget;
    panel_layout->addWidget(parts.column);
    auto *rows = new QVBoxLayout(parts.column);
    rows->setContentsMargins(0, 0, 0, 0);
    return parts;
}

QPushButton *MatchmakingCard::button(const QString &text, const QString &name, bool primary) {
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    BoutiqueStyle::apply(button, primary);
    return button;
}

void MatchmakingCard::button_row(QWidget *column, QWidget *row, const QList<QPushButton *> &buttons, int min_height) {
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    UiTree::add(column, row);
    for (QPushButton *button : buttons) {
        button->setMinimumHeight(min_height);
        UiTree::add(row, button);
    }
}

}  // namespace kovrat
