/*
 * Opens the menu screens in a real window, takes a picture of each and checks a few colours and
 * control positions in it. The parameterised tests run once per window size: the fixture shows an
 * empty window, the test adds a screen as its child, and shoot settles, grabs and saves the
 * picture that the colour helpers then sample. A last test outside the fixture counts the renders
 * of the showcase disc and inspects the image read back. A screen has to be shown explicitly,
 * because Qt does not show a child added to a window that is already visible.
 */
#include "core/catalog/remote_market.h"
#include "kit/ui/product_art.h"
#include "kit/ui/ui_motion.h"
#include "engine/scene/viewport3d.h"
#include "menu/featured_disc.h"
#include "menu/main_menu.h"
#include "menu/mode_selection_screen.h"
#include "menu/play_mode_art.h"
#include "menu/settings_screen.h"
#include "menu/settings_values.h"
#include "menu/training_screen.h"
#include "menu/welcome_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Every menu screen opened in a real window under the virtual display at a desktop size and at a compact phone
// size; each picture is kept beside the test executable (artifacts/menu) and checked at a few key pixels.
const QList<QSize> SIZES{QSize(1280, 720), QSize(800, 480)};

QString artifact_dir() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts/menu");
    QDir().mkpath(dir);
    return dir;
}

// Five rounds of event processing let queued layout and paint work finish, since one round can
// post more events for the next. The window size in the file name keeps the two runs from
// overwriting each other: home-1280x720.png and home-800x480.png.
QImage shoot(QWidget &window, const QString &name) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage image = window.grab().toImage();
    image.save(artifact_dir() + QStringLiteral("/%1-%2x%3.png").arg(name).arg(window.width()).arg(window.height()));
    return image;
}

// The colour at the centre of a control, in the window's picture.
QColor centre_of(const QImage &image, QWidget &window, QWidget *control) {
    // mapTo turns the control's own coordinates into window coordinates; these index the picture
    // directly as long as one window unit is one pixel.
    const QPoint at = control->mapTo(&window, control->rect().center());
    return image.pixelColor(at);
}

// Red must be bright and lead blue by more than 40: (230, 180, 60) passes, while white fails
// because 255 is not above 255 + 40.
bool gold(const QColor &c) { return c.red() > 150 && c.red() > c.blue() + 40 && c.green() > c.blue(); }
bool dark(const QColor &c) { return c.lightness() < 70; }

class MenuScreenshotTest : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        UiMotion::reduced = true;  // no fade: the first picture shows the finished screen
        window.resize(GetParam());
        window.show();
    }
    // The flag is static and outlives the test, so it is put back for whatever runs next in this
    // process.
    void TearDown() override { UiMotion::reduced = false; }

    QString label(const char *screen) const { return QString::fromUtf8(screen); }

    // Declared before the window so that it is destroyed after it: the menu, a child of the
    // window, was built with this market.
    RemoteMarket market;
    QWidget window;
};

TEST_P(MenuScreenshotTest, HomeMenu) {
    auto *menu = new MainMenu(market, &window);
    menu->configure(QStringLiteral("Deniz"));
    menu->set_account({{"linked", true}, {"provider", "google"}}, QStringLiteral("plain"));
    menu->set_balance({{"coins", 1250}, {"hearts", 12}});
    menu->show();
    const QImage image = shoot(window, label("home"));
    EXPECT_TRUE(gold(centre_of(image, window, menu->online_button)));
    EXPECT_TRUE(dark(image.pixelColor(4, window.height() - 4)));
    // Everything fits: the Play button lies fully inside the window.
    const QRect play(menu->online_button->mapTo(&window, QPoint(0, 0)), menu->online_button->size());
    EXPECT_TRUE(window.rect().contains(play));
}

TEST_P(MenuScreenshotTest, ModeSelection) {
    auto *screen = new ModeSelectionScreen(&window);
    QVariantList entries;
    for (const char *id : {"sniper", "turbo", "ice", "dodgeball", "spacebounce"}) {
        const QString mode = QString::fromUtf8(id);
        entries.append(QVariantMap{{"id", mode},
                                   {"title", mode.toUpper()},
                                   {"detail", QStringLiteral("Eğlence modu")},
                                   {"button", QStringLiteral("ODA KUR  ›")},
                                   {"node", QStringLiteral("Fun_") + mode}});
    }
    screen->configure(entries, true, QStringLiteral("ice"));
    screen->family = QStringLiteral("fun");
    screen->show();
    const QImage image = shoot(window, label("modes"));
    EXPECT_TRUE(gold(centre_of(image, window, screen->launch)));
    // The drawn ice pitch of the hero shows its ice floor somewhere across the portrait's middle row.
    const QRect art(screen->artwork->mapTo(&window, QPoint(0, 0)), screen->artwork->size());
    bool ice = false;
    // Samples every second pixel of the row 60 % of the way down; one match is enough. Ice means
    // blue more than 20 above red and green above red, so (180, 210, 230) counts and a grey pixel
    // does not.
    for (int x = art.left(); x < art.right(); x += 2) {
        const QColor c = image.pixelColor(x, art.top() + int(art.height() * 0.6));
        if (c.blue() > c.red() + 20 && c.green() > c.red()) ice = true;
    }
    EXPECT_TRUE(ice);
}

TEST_P(MenuScreenshotTest, Settings) {
    auto *screen = new SettingsScreen(&window);
    screen->configure(SettingsValues::defaults());
    screen->show();
    const QImage image = shoot(window, label("settings"));
    auto *save = screen->findChild<QPushButton *>(QStringLiteral("SaveSettings"));
    EXPECT_TRUE(save->isVisible());
    EXPECT_TRUE(window.rect().contains(QRect(save->mapTo(&window, QPoint(0, 0)), save->size())));
    EXPECT_FALSE(dark(centre_of(image, window, save)) && !gold(centre_of(image, window, save)));
}

TEST_P(MenuScreenshotTest, WelcomeAndTraining) {
    auto *welcome = new WelcomeScreen(&window);
    welcome->show();
    QImage image = shoot(window, label("welcome"));
    auto *guest = welcome->findChild<QPushButton *>(QStringLiteral("WelcomeGuest"));
    EXPECT_TRUE(window.rect().contains(QRect(guest->mapTo(&window, QPoint(0, 0)), guest->size())));
    // Removes the page from the window, since the next one is placed on the same area and must not
    // share its picture.
    delete welcome;

    // The two training pages, each as the page shell's column holds it.
    auto *hub = new QWidget(&window);
    hub->resize(window.size());
    new QVBoxLayout(hub);
    TrainingScreen::populate(
        hub, 2, 1, [] {}, [](int, int) {}, [] {});
    hub->show();
    image = shoot(window, label("training"));
    auto *start = hub->findChild<QPushButton *>(QStringLiteral("StartBotMatch"));
    EXPECT_TRUE(window.rect().contains(QRect(start->mapTo(&window, QPoint(0, 0)), start->size())));
    delete hub;

    auto *records = new QWidget(&window);
    records->resize(window.size());
    new QVBoxLayout(records);
    TrainingScreen::populate_records(records, {{"shot", 125}}, [](const QString &) {});
    records->show();
    image = shoot(window, label("records"));
    auto *shot = records->findChild<QPushButton *>(QStringLiteral("Record_shot"));
    EXPECT_TRUE(gold(centre_of(image, window, shot)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuScreenshotTest, ::testing::ValuesIn(SIZES),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             // Gives readable names such as 1280x720; gtest accepts letters,
                             // digits and underscores here and needs each name to be unique.
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The showcase disc is drawn by real GL off screen, once per change of skin, and read back.
TEST(FeaturedDiscGlTest, RendersOncePerSkinChange) {
    ASSERT_FALSE(FeaturedDisc::headless()) << "GL tests need a display (xvfb-run -a)";
    RemoteMarket market;
    QWidget window;
    window.resize(1280, 720);
    auto *menu = new MainMenu(market, &window);
    menu->configure(QStringLiteral("Deniz"));
    window.show();
    FeaturedDisc *disc = menu->featured;
    ASSERT_NE(disc->featured_view, nullptr);
    EXPECT_FALSE(disc->featured_skin->isVisible());
    // The spy is attached before the skin is set, so no frame can be missed. wait() reports only a
    // signal that arrives while it runs the event loop, for up to 5 seconds, so the frame has to
    // come later than the call to set_account.
    QSignalSpy frames(disc->featured_view.get(), &Viewport3D::frame_drawn);
    menu->set_account({}, QStringLiteral("plain"));
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(disc->renders_requested(), 1);
    menu->set_account({}, QStringLiteral("plain"));
    menu->set_account({}, QStringLiteral("unknown-skin"));  // shows "plain" too: nothing to redo
    EXPECT_EQ(disc->renders_requested(), 1);

    const QImage picture = disc->featured_view->image();
    ASSERT_EQ(picture.size(), QSize(FeaturedDisc::VIEW_WIDTH, FeaturedDisc::VIEW_HEIGHT));
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_EQ(picture.pixelColor(2, 2).alpha(), 0);  // transparent around the disc
    picture.save(artifact_dir() + QStringLiteral("/featured-disc.png"));
    const QImage home = shoot(window, QStringLiteral("home-featured"));
    const QRect art = disc->featured_art->geometry();
    // The off-screen image alone would not prove that the home screen shows it, so the window's
    // own picture is sampled at the art's centre too.
    EXPECT_GT(home.pixelColor(art.center()).lightness(), 60);
}

}  // namespace
}  // namespace kovrat
