/*
 * Announces cup check-ins to one controller on different screens and reads back the message box
 * that is showing, pressing its buttons by their text. The single test walks from the menu to the
 * cup page and then into a match, so each step relies on the screen the step before left.
 */
#include "controller_fixture.h"

#include "shell/quick_match_road.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

namespace kovrat {
namespace {

using testing::ControllerTest;

// A box that was closed may still be a child of the controller, so finding it by name is not
// enough: only a visible one counts, and null means that no notice is showing.
QMessageBox *notice(MainController &controller) {
    for (QMessageBox *box : controller.findChildren<QMessageBox *>("CupCheckinNotice")) {
        if (box->isVisible()) return box;
    }
    return nullptr;
}

QAbstractButton *button_of(QMessageBox *box, const QString &text) {
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// A check-in announced away from the cup page offers a way there; on the cup page or during a match it shows
// nothing, and closing it leaves the page as it was.
TEST_F(ControllerTest, ACupCheckInNoticeLeadsToTheCupPage) {
    start();
    controller->show();
    // The argument is the team size: 3 reads as "3v3" in the text.
    controller->cup_checkin_notice(3);
    QMessageBox *box = notice(*controller);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "3v3 kupa eşleşmen hazır. Katılım süren bitmeden kupaya dön.");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    button_of(box, "KAPAT")->click();
    settle();
    EXPECT_EQ(notice(*controller), nullptr);
    EXPECT_EQ(controller->screen(), Screen::MENU) << "closing changes no page";

    controller->cup_checkin_notice(1);
    box = notice(*controller);
    ASSERT_NE(box, nullptr);
    button_of(box, "KUPAYA GİT")->click();
    settle();
    EXPECT_EQ(controller->screen(), Screen::CUP);
    bool unavailable = false;
    for (QLabel *label : controller->findChildren<QLabel *>()) unavailable |= label->text() == "Kupalar şu anda kullanılamıyor.";
    EXPECT_TRUE(unavailable) << "no cup server here";
    EXPECT_FALSE(controller->existing_road()->cups.visible_page) << "the unavailable page leaves it as it was";

    controller->cup_checkin_notice(1);
    EXPECT_EQ(notice(*controller), nullptr) << "nothing on the cup page itself";
    // Leaves the cup page first, so that the silence checked below comes from the match.
    controller->menu();
    settle();
    controller->start_training();
    settle();
    controller->cup_checkin_notice(1);
    EXPECT_EQ(notice(*controller), nullptr) << "nothing during a match";
    controller->stop_game();
}

}  // namespace
}  // namespace kovrat
