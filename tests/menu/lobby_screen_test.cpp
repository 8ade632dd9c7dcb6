/*
 * Checks how the lobby screen arranges its tabs, its sections and its status lines. The fixture
 * configures one 1280x720 screen, and the tests read its public members or look widgets up by
 * object name. A tab's caption is also its key in the sections and tabs maps. Only the scrolling
 * test shows the screen, because it needs a real layout pass; the others work on a screen that
 * stays hidden.
 */
#include "menu/lobby_screen.h"

#include "kit/ui/touch_scroll.h"
#include "kit/ui/widget_look.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

// The lobby's page layout: the tab rail beside the body, one section per tab, compact sizes by screen size.

namespace kovrat {
namespace {

class LobbyScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.resize(1280, 720);
        screen.configure(QStringLiteral("ÖZEL ODA"), QString(), [] {});
    }
    QStringList visible_sections() {
        QStringList out;
        for (auto it = screen.sections.cbegin(); it != screen.sections.cend(); ++it) {
            // isHidden() is true only for a section that is itself hidden. isVisible() would be
            // false for every section while the screen has not been shown.
            if (!it.value()->isHidden()) out.append(it.key());
        }
        return out;
    }
    LobbyScreen screen;
};

TEST_F(LobbyScreenTest, AFreshLobbyShowsTheTeamsTab) {
    EXPECT_EQ(screen.active_tab, QStringLiteral("Takımlar"));
    EXPECT_EQ(visible_sections(), QStringList{QStringLiteral("Takımlar")});
    for (int i = 0; i < LobbyScreen::TABS.size(); ++i) {
        auto *tab = screen.findChild<QPushButton *>(QStringLiteral("LobbyTab%1").arg(i));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->text(), LobbyScreen::TABS[i]);
        EXPECT_EQ(tab->isChecked(), i == 0);
        EXPECT_NE(screen.findChild<QWidget *>(QStringLiteral("LobbySection%1").arg(i)), nullptr);
        EXPECT_EQ(screen.sections.value(LobbyScreen::TABS[i])->parentWidget(), screen.page);
    }
}

TEST_F(LobbyScreenTest, SelectingATabShowsItsSectionAndScrollsToTheTop) {
    auto *filler = new QWidget;
    filler->setMinimumHeight(4000);
    screen.sections.value(QStringLiteral("Ses"))->layout()->addWidget(filler);
    screen.show();
    screen.select_tab(QStringLiteral("Ses"));
    QScrollBar *bar = screen.body_scroll->verticalScrollBar();
    // The scroll range stays 0 until a layout pass has run; the limit of five rounds keeps a
    // failure from looping for ever.
    for (int i = 0; i < 5 && bar->maximum() == 0; ++i) QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    // This tab is already the selected one, so the click has to scroll back to the top and leave
    // the button pressed.
    screen.findChild<QPushButton *>("LobbyTab3")->click();
    EXPECT_EQ(visible_sections(), QStringList{QStringLiteral("Ses")});
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(screen.tabs.value(QStringLiteral("Ses"))->isChecked());
    EXPECT_FALSE(screen.tabs.value(QStringLiteral("Takımlar"))->isChecked()) << "only the selected tab is pressed";

    screen.select_tab(QStringLiteral("Ayarlar"));
    EXPECT_EQ(screen.active_tab, QStringLiteral("Ses")) << "an unknown key changes nothing";
    EXPECT_EQ(visible_sections(), QStringList{QStringLiteral("Ses")});
}

TEST_F(LobbyScreenTest, TheRailIsCompactOnSmallScreens) {
    // Either side can make the rail compact: 1280x619 is compact through its height alone, while
    // 1120x620 is wide and high enough.
    const struct {
        QSize size;
        bool compact;
    } cases[] = {{{1100, 700}, true}, {{1280, 619}, true}, {{1120, 620}, false}, {{1280, 720}, false}};
    for (const auto &c : cases) {
        screen.resize(c.size);
        // Qt holds back the resize event of a screen that is not shown, so the sizes are updated
        // by hand.
        screen.adapt_navigation();
        EXPECT_EQ(screen.compact(), c.compact) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(screen.navigation->maximumWidth(), c.compact ? 122 : 151);
        QPushButton *tab = screen.tabs.value(QStringLiteral("Oda"));
        EXPECT_EQ(tab->maximumHeight(), c.compact ? 46 : 54);
        EXPECT_EQ(WidgetLook::text_size(tab), c.compact ? 19 : 22);
    }
}

TEST_F(LobbyScreenTest, TheStatusAndFooterStayBelowTheWorkspace) {
    auto *column = qobject_cast<QBoxLayout *>(screen.shell->layout());
    ASSERT_NE(column, nullptr);
    const int workspace = column->indexOf(screen.workspace);
    // indexOf gives -1 for a widget that is not in the layout; with the workspace at 0 or more, a
    // missing status or footer fails the comparisons below.
    ASSERT_GE(workspace, 0);
    EXPECT_GT(column->indexOf(screen.status), workspace);
    EXPECT_GT(column->indexOf(screen.footer), workspace);
    auto *scroll = screen.findChild<QWidget *>(QStringLiteral("RoomBodyScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(screen.workspace->isAncestorOf(scroll));
    EXPECT_TRUE(scroll->isAncestorOf(screen.page));
    EXPECT_NE(screen.findChild<QWidget *>(QStringLiteral("LobbyNavigationRail")), nullptr);
}

}  // namespace
}  // namespace kovrat
