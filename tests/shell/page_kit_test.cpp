#include "shell/page_kit.h"

#include "kit/ui/app_style.h"
#include "kit/ui/box_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

// A page with a back action is the kit's page shell: its page, status line and footer are the shell's, and its
// back button runs the action. Without one the page is a plain frame in the application theme.
TEST(PageKitTest, FramesAreTheShellWithABackActionAndThemedOtherwise) {
    PageKit kit;
    int backs = 0;
    PageKit::Frame shell = kit.frame(QStringLiteral("BOTLARLA OYNA"), QStringLiteral("Alt başlık"), [&] { ++backs; });
    std::unique_ptr<QWidget> shell_root(shell.root);
    auto *screen = qobject_cast<RoomScreen *>(shell.root);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->match_presentation);
    EXPECT_EQ(shell.page->parentWidget(), screen->page);
    EXPECT_EQ(shell.footer->parentWidget(), screen->footer);
    EXPECT_EQ(shell.status, screen->status);
    screen->findChild<QPushButton *>(QStringLiteral("RoomBack"))->click();
    EXPECT_EQ(backs, 1);

    PageKit::Frame result = kit.frame(QStringLiteral("MAÇ SONU"), QString(), [] {}, true);
    std::unique_ptr<QWidget> result_root(result.root);
    EXPECT_TRUE(qobject_cast<RoomScreen *>(result.root)->match_presentation);

    PageKit::Frame plain = kit.frame(QStringLiteral("Güncellemeler"), QStringLiteral("Kovrat"));
    std::unique_ptr<QWidget> plain_root(plain.root);
    EXPECT_EQ(qobject_cast<RoomScreen *>(plain.root), nullptr);
    EXPECT_NE(UiTheme::own(plain.root), nullptr);
    ASSERT_NE(plain.status, nullptr);
    EXPECT_TRUE(plain.root->isAncestorOf(plain.page->parentWidget()));
    EXPECT_TRUE(plain.root->isAncestorOf(plain.status));
}

// A button's look follows its frame: the shell's textured looks inside a page shell, the theme's gold primary
// look on a plain frame, each with its own list of primary texts.
TEST(PageKitTest, ButtonsTakeTheLookOfTheirFrame) {
    PageKit kit;
    PageKit::Frame shell = kit.frame(QStringLiteral("Kendini Geç"), QString(), [] {});
    std::unique_ptr<QWidget> shell_root(shell.root);
    PageKit::Frame plain = kit.frame(QStringLiteral("Antrenman lobisi"), QString());
    std::unique_ptr<QWidget> plain_root(plain.root);
    struct Case {
        bool in_shell;
        const char *text;
        bool primary;
    };
    const Case cases[] = {
        {true, "Yeni maç", false},       {true, "TEKRAR OYNA  ›", true}, {true, "Maçı başlat", true},
        {false, "Yeni maç", true},       {false, "TEKRAR OYNA  ›", false}, {false, "Düzeni kaydet", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PageKit::Frame &frame = c.in_shell ? shell : plain;
        // In a row of the page, as pages lay out their actions.
        QPushButton *button = kit.button(PageKit::row(frame.page), QString::fromUtf8(c.text), [] {});
        EXPECT_EQ(button->property("primary").toBool(), c.primary);
        const BoxStyle look = BoxStyle::of(button);
        if (c.in_shell) {
            EXPECT_EQ(look.texture, QString::fromLatin1(c.primary ? BoutiqueStyle::PRIMARY_ART
                                                                   : BoutiqueStyle::SECONDARY_ART));
        } else {
            EXPECT_FALSE(look.is_texture());
            EXPECT_EQ(look.fill == AppStyle::GOLD, c.primary);
        }
    }
    // A caller can make any button primary afterwards, in its frame's look.
    QPushButton *later = kit.button(shell.footer, QStringLiteral("Ana menü"), [] {});
    PageKit::primary_action(later);
    EXPECT_EQ(BoxStyle::of(later).texture, QString::fromLatin1(BoutiqueStyle::PRIMARY_ART));
}

}  // namespace
}  // namespace kovrat
