/*
 * Fills two drop-down lists, preselects the given choices and emits the current ones when the
 * start button is pressed. The lists themselves hold the state: the getters read them on demand,
 * so there is no second copy to keep in step. A size travels as item data, a level as the row's
 * index.
 */
#include "pages/bot_selection_page.h"

#include "core/records/match_labels.h"
#include "core/sim/game_config.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_tree.h"
#include "menu/menu_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kovrat {

namespace {

// One labelled choice of the page, in the menus' option look.
QComboBox *labelled_choice(QWidget *row, const QString &caption) {
    // The caption and its list share a column of their own, and each column gets the same stretch
    // in the row.
    auto *column = new QWidget;
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    RoomScreen::text(caption, column, 17, RoomScreen::MUTED);
    auto *list = new QComboBox;
    MenuStyle::choice(list, 22);
    list->setMinimumHeight(52);
    box->addWidget(list);
    UiTree::add(row, column, {}, 1);
    return list;
}

}  // namespace

BotSelectionPage::BotSelectionPage(const PageKit &kit, const PageKit::Frame &frame, qint64 team_size,
                                   qint64 bot_level)
    : QObject(frame.root) {
    QWidget *section = RoomScreen::section(frame.page->parentWidget(), QStringLiteral("MAÇ AYARLARI"));
    auto *choices = new QWidget;
    auto *line = new QHBoxLayout(choices);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    UiTree::add(section, choices);
    sizes = labelled_choice(choices, QStringLiteral("Takım boyutu"));
    sizes->setObjectName(QStringLiteral("TrainingTeamSize"));
    for (qint64 size : GameConfig::MODES) {
        // Both %1 take the same number, so 3 shows as "3 v 3". The number is also stored as item
        // data, which findData and team_size() rely on.
        sizes->addItem(QStringLiteral("%1 v %1").arg(size), size);
    }
    levels = labelled_choice(choices, QStringLiteral("Bot seviyesi"));
    levels->setObjectName(QStringLiteral("TrainingDifficulty"));
    // The index is the level, so the order of these labels matters.
    levels->addItems(MatchLabels::BOT_LABELS);
    // Must follow the filling of the list; findData gives -1 for a size it lacks.
    const int index = sizes->findData(team_size);
    sizes->setCurrentIndex(index < 0 ? 0 : index);
    levels->setCurrentIndex(int(std::clamp<qint64>(bot_level, 0, 3)));
    // The choices are read at the click, not now. `this->` is needed because the constructor's
    // parameters hide the getters of the same names.
    QPushButton *start = kit.button(frame.footer, QStringLiteral("MAÇI BAŞLAT  ›"),
                                    [this] { emit start_requested(this->team_size(), this->bot_level()); });
    start->setObjectName(QStringLiteral("StartBotMatch"));
    PageKit::primary_action(start);
}

qint64 BotSelectionPage::team_size() const { return sizes->currentData().toLongLong(); }

qint64 BotSelectionPage::bot_level() const { return levels->currentIndex(); }

// The two choices are handled separately: an unknown size with level 2 still changes the level.
// Unlike in the constructor, a bad value keeps the present selection.
void BotSelectionPage::choose(qint64 team_size, qint64 bot_level) {
    if (const int index = sizes->findData(team_size); index >= 0) {
        sizes->setCurrentIndex(index);
    }
    if (bot_level >= 0 && bot_level < levels->count()) {
        levels->setCurrentIndex(int(bot_level));
    }
}

}  // namespace kovrat
