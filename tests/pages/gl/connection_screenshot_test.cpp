// The connection page in a real window under the virtual display, against the real server's release origin,
// which hands out no configuration: the picture is kept beside the test executable (artifacts/connection) and
// checked at a few pixels, the setup's failure written under the panel.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "pages/connection_setup_page.h"
#include "shell/main_controller.h"
#include "support/screenshot.h"
#include "support/server_page_test.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

bool light(const QColor &c) { return c.lightness() > 150; }

class ConnectionScreenshotTest : public kovrat::testing::ServerPageTest {
protected:
    QString origin() const override { return server.release_origin(); }
};

TEST_F(ConnectionScreenshotTest, ThePageShowsItsBackButtonAndTheSetupsFailure) {
    controller->online_from_menu(QStringLiteral("quick"));
    ASSERT_EQ(controller->screen(), Screen::CONNECTION);
    QLabel *status = controller->pages().status();
    ASSERT_TRUE(status);
    ASSERT_TRUE(kovrat::testing::wait_until([&] { return status->isVisible() && !status->text().isEmpty(); }, 9000));
    auto *page = controller->pages().page_as<ConnectionSetupPage>();
    ASSERT_TRUE(page);
    kovrat::testing::wait_until([] { return false; }, 200);
    const QImage shot = kovrat::testing::shoot(*controller, QStringLiteral("connection"), QStringLiteral("failed"));
    ASSERT_EQ(controller->screen(), Screen::CONNECTION) << "the page stays after the failure";

    // The back button's label and the status line's text are drawn in light letters on the dark page.
    const auto light_pixels = [&](QWidget *widget) {
        const QRect box(widget->mapTo(controller.get(), QPoint(0, 0)), widget->size());
        int count = 0;
        for (int y = box.top(); y < box.bottom(); y += 2) {
            for (int x = box.left(); x < box.right(); x += 2) count += light(shot.pixelColor(x, y));
        }
        return count;
    };
    QPushButton *back = page->back_button();
    ASSERT_TRUE(back->isVisible());
    EXPECT_EQ(back->text(), u"‹ Ana menü");
    EXPECT_GT(light_pixels(back), 10);
    EXPECT_GT(light_pixels(status), 10) << status->text().toStdString();
    // The title over the panel.
    QLabel *title = nullptr;
    for (QLabel *label : controller->pages().page()->findChildren<QLabel *>()) {
        if (label->text() == u"OYNA") title = label;
    }
    ASSERT_TRUE(title && title->isVisible());
    EXPECT_GT(light_pixels(title), 10);
}

}  // namespace
}  // namespace kovrat
