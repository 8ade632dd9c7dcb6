// The purchase review: which currencies are offered, the stepper, the balance note, the confirm button and its
// size limits, and that a hidden review frees itself.
#include "market/visual_review_dialog.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The dialog sits in a QPointer because it deletes itself once hidden; the pointer then reads null
// instead of dangling.
struct Review {
    explicit Review(QSize window = QSize(1280, 720)) {
        host.resize(window);
        host.show();
        dialog = new VisualReviewDialog(&host);
        dialog->configure("SATIN AL", "SATIN AL");
        dialog->show_product(nullptr, "Aurora");
    }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(name); }
    QString balance() const { return dialog->findChild<QLabel *>("ReviewBalance")->text(); }
    QWidget host;
    QPointer<VisualReviewDialog> dialog;
};

TEST(VisualReviewDialogTest, OnlyOfferedCurrenciesGetButtonsAndThePreferredOneIsPressed) {
    Review hearts_only;
    // The arguments are prices, balances and the preferred currency. A price of 0 means not
    // offered, so the preferred coins give way to hearts.
    hearts_only.dialog->choose_payment({{"coins", 0}, {"hearts", 25}}, {{"hearts", 30}}, "coins");
    EXPECT_FALSE(hearts_only.button("PayCoins"));
    ASSERT_TRUE(hearts_only.button("PayHearts"));
    EXPECT_EQ(hearts_only.dialog->payment_currency, "hearts");

    Review both;
    both.dialog->choose_payment({{"coins", 120}, {"hearts", 3}}, {{"coins", 100}, {"hearts", 5}}, "hearts");
    EXPECT_TRUE(both.button("PayHearts")->isChecked());
    EXPECT_EQ(both.balance(), "Bakiye · 5");
    EXPECT_TRUE(both.dialog->confirm_button()->isEnabled());
    // Switching currency recomputes note and confirm button: 5 hearts cover a price of 3, but 100
    // coins do not cover 120.
    both.button("PayCoins")->click();
    EXPECT_EQ(both.dialog->payment_currency, "coins");
    EXPECT_FALSE(both.button("PayHearts")->isChecked());
    EXPECT_EQ(both.balance(), "Bakiye yetersiz · 100");
    EXPECT_FALSE(both.dialog->confirm_button()->isEnabled());

    Review none;
    // A negative price counts as not offered too. With no currency left the selection is empty and
    // nothing can be confirmed.
    none.dialog->choose_payment({{"coins", -5}}, {}, "coins");
    EXPECT_FALSE(none.button("PayCoins"));
    EXPECT_TRUE(none.dialog->payment_currency.isEmpty());
    EXPECT_FALSE(none.dialog->confirm_button()->isEnabled());
    EXPECT_EQ(none.balance(), "Bakiye · 0");
}

// The currency choices keep the kit's navigation look at their text size of 18: a text style of their own
// had replaced the look and left two white platform buttons on the dark dialog.
TEST(VisualReviewDialogTest, TheCurrencyChoicesKeepTheNavigationLook) {
    Review review;
    review.dialog->choose_payment({{"coins", 120}, {"hearts", 3}}, {{"coins", 500}, {"hearts", 9}}, "coins");
    review.dialog->show_review();
    // Fonts and palettes from a style settle once the widgets are shown and polished, so this runs
    // before anything is measured or grabbed.
    QCoreApplication::processEvents();
    for (const char *name : {"PayCoins", "PayHearts"}) {
        SCOPED_TRACE(name);
        QPushButton *button = review.button(name);
        ASSERT_TRUE(button);
        EXPECT_EQ(QFontInfo(button->font()).pixelSize(), 18);
        const QImage shot = button->grab().toImage();
        // Near the left edge, to hit the button's plate and not its caption. Lightness runs from 0
        // to 255, so a white button would read 255.
        const QColor face = shot.pixelColor(6, shot.height() / 2);
        EXPECT_LT(face.lightness(), 80) << face.name().toStdString();
    }
    const QColor gold = review.button("PayCoins")->palette().color(QPalette::ButtonText);
    const QColor muted = review.button("PayHearts")->palette().color(QPalette::ButtonText);
    EXPECT_EQ(gold.rgb(), QColor(0xd7, 0xbc, 0x83).rgb()) << "the chosen one in gold";
    EXPECT_EQ(muted.rgb(), QColor(0x93, 0xa9, 0xb6).rgb()) << "the other muted";
}

TEST(VisualReviewDialogTest, TheStepperScalesTheTotalWithinItsBounds) {
    Review review;
    // Unit price 50, balance 200, at most 10 pieces. Three presses from 1 give 4, and 4 × 50 = 200
    // is just affordable; the fifth piece makes 250 and blocks the confirm button.
    review.dialog->choose_payment({{"coins", 50}}, {{"coins", 200}}, "coins", 10);
    QPushButton *more = review.button("CheckoutMore");
    QPushButton *less = review.button("CheckoutLess");
    EXPECT_FALSE(less->isEnabled());
    for (int i = 0; i < 3; ++i) more->click();
    EXPECT_EQ(review.dialog->quantity, 4);
    EXPECT_EQ(review.dialog->findChild<QLabel *>("CheckoutQuantity")->text(), "4 ADET");
    EXPECT_EQ(review.button("PayCoins")->text(), "200 Saflaştırılmış Disk");
    EXPECT_TRUE(review.dialog->confirm_button()->isEnabled()) << "a balance equal to the total is enough";
    EXPECT_EQ(review.balance(), "Bakiye · 200");
    more->click();
    EXPECT_FALSE(review.dialog->confirm_button()->isEnabled());
    // Ten presses from 5 would reach 15; the quantity stops at 10. Only the maximum bounds the
    // stepper, not the balance, which ran out at 4.
    for (int i = 0; i < 10; ++i) more->click();
    EXPECT_EQ(review.dialog->quantity, 10);
    EXPECT_FALSE(more->isEnabled());
    // The caption is the minus sign U+2212, not a hyphen.
    EXPECT_EQ(review.button("CheckoutLess")->text(), "−");
}

TEST(VisualReviewDialogTest, ItNeverOutgrowsTheViewAndFreesItselfWhenHidden) {
    Review review(QSize(800, 600));
    review.dialog->choose_payment({{"coins", 50}}, {{"coins", 200}}, "coins");
    // Forty lines ask for more height than the 520 pixels allowed below, so the dialog has to cap
    // itself instead of growing with its body.
    for (int i = 0; i < 40; ++i) review.dialog->body->addWidget(new QLabel("satır"));
    review.dialog->show_review();
    EXPECT_LE(review.dialog->height(), 520);
    EXPECT_LE(review.dialog->width(), 690);
    ASSERT_TRUE(review.dialog->backdrop);
    review.dialog->cancel_button()->click();
    // A deferred deletion is only a posted event, and no event loop is running here to carry it
    // out, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(review.dialog) << "freed once hidden";
}

}  // namespace
}  // namespace kovrat
