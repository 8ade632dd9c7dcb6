/*
 * Exercises the mode selection screen: the widgets it builds, the carousel's drag, tap, wheel and
 * key handling, the family tabs and the signals it sends. Tests open a screen through the fixture,
 * which fills it with generated entries and puts a spy on selection_changed before showing it.
 * Gestures arrive either as direct calls in the order begin_drag, move_drag, end_drag or as real
 * Qt events sent to the strip. On the full-size screen a card is 220 px wide with a 14 px gap, so
 * entry n rests at scroll offset n * 234.
 */
#include "menu/mode_selection_screen.h"

#include "kit/ui/ui_motion.h"
#include "menu/play_mode_art.h"

#include <QApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Derives every text from the id, so a test can predict the labels: "ranked" gives the title
// "RANKED" and the button "BAŞLA RANKED". The node value is the object name under which
// findChild() finds the card.
QVariantList family_entries(const QStringList &ids) {
    QVariantList entries;
    for (const QString &id : ids) {
        entries.append(QVariantMap{{"id", id},
                                   {"title", id.toUpper()},
                                   {"detail", QStringLiteral("Açıklama ") + id},
                                   {"button", QStringLiteral("BAŞLA ") + id.toUpper()},
                                   {"node", QStringLiteral("Mode_") + id}});
    }
    return entries;
}

// Nine entries, so the last index is 8. The order matters: tests refer to entries by index and
// expect clamping at 8.
const QStringList FUN{"sniper", "turbo", "ice", "dodgeball", "spacebounce", "penalty", "futsal", "power", "split"};

class ModeSelectionTest : public ::testing::Test {
protected:
    // May be called repeatedly in one test: replacing window deletes the old screen along with it.
    // The spy is attached after configure() but before show(), so it catches the selection
    // reported while the screen is being shown.
    void open(const QString &family, const QStringList &ids, bool entertainment = false,
              const QString &initial = QString(), QSize size = QSize(1280, 720)) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new ModeSelectionScreen(window.get());
        screen->configure(family_entries(ids), entertainment, initial);
        screen->family = family;
        changes = std::make_unique<QSignalSpy>(screen, &ModeSelectionScreen::selection_changed);
        window->show();
        QApplication::processEvents();
    }

    // The flag is static and would otherwise carry over into the tests that run after one that set
    // it.
    void TearDown() override { UiMotion::reduced = false; }

    // The strip's centre, where the selected card sits.
    QPointF centre() const { return QPointF(screen->strip->width() / 2.0, screen->strip->height() / 2.0); }

    std::unique_ptr<QWidget> window;
    // A child of window, which deletes it; the pointer is renewed by each open().
    ModeSelectionScreen *screen = nullptr;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(ModeSelectionTest, BuildsItsNamedTreeAndReportsTheFirstSelection) {
    open(QStringLiteral("main"), {"quick", "ranked", "cup"}, false, QStringLiteral("ranked"));
    for (const char *name : {"ModeBack", "ModeGuide", "ModeHero", "ModeArtwork", "ModeCarousel", "ModePrevious",
                             "ModeNext", "ModeContinue", "ModeTryBots", "ModeFamilies", "ModeFamily_main",
                             "ModeFamily_fun", "ModeFamily_custom", "Mode_quick", "Mode_ranked", "Mode_cup"}) {
        EXPECT_NE(screen->findChild<QWidget *>(QString::fromUtf8(name)), nullptr) << name;
    }
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("Mode_cup"))->findChildren<PlayModeArt *>().size(), 1);
    EXPECT_EQ(screen->selected, 1);
    // The very first report must already name the requested entry, not entry 0 followed by a
    // correction.
    ASSERT_GE(changes->count(), 1);
    EXPECT_EQ(changes->first().first().toString(), QStringLiteral("ranked"));
    EXPECT_EQ(screen->launch->text(), QStringLiteral("BAŞLA RANKED"));
    EXPECT_EQ(screen->hero_title->text(), QStringLiteral("RANKED"));
    EXPECT_EQ(screen->artwork->mode, QStringLiteral("ranked"));
    // The screen was configured with entertainment off; with it on, the button is visible, as the
    // launch test checks.
    EXPECT_FALSE(screen->try_bot->isVisible());
    // Index 1 times the pitch of 234 px, so the strip rests with the ranked card centred.
    EXPECT_DOUBLE_EQ(screen->scroll_offset(), 234.0);
    EXPECT_EQ(screen->strip->minimumHeight(), 102);
}

TEST_F(ModeSelectionTest, AnUnknownInitialIdSelectsTheFirstEntry) {
    open(QStringLiteral("custom"), {"bots", "rooms", "practice"}, false, QStringLiteral("nope"));
    EXPECT_EQ(screen->selected, 0);
}

// Each row is one gesture on the fun family (220 px cards, pitch 234) from a starting entry: press at the strip's
// centre, move by (dx, dy), release there.
TEST_F(ModeSelectionTest, TheCarouselGestureTable) {
    struct Case {
        const char *what;
        int start;
        // In px; a negative value moves the finger left, which leads to later entries.
        double dx;
        double dy;
        int expected;
    };
    // The nearest card to the dragged offset wins, and a long enough flick adds a step only when
    // rounding has not moved the selection. -50 is 0.21 of a pitch and stays; -70 rounds to 0 as
    // well but counts as a flick, giving 1; -130 is 0.56, rounds to 1 and gets no further step.
    // -480 is 2.05 pitches, hence 2. From entry 3, +70 leaves 632 px, which rounds back to 3, and
    // the flick makes it 2.
    const QList<Case> cases{
        {"short drag settles back", 0, -50, 0, 0},
        {"flick moves one", 0, -70, 0, 1},
        {"long drag rounds, flick adds nothing", 0, -130, 0, 1},
        {"flick right moves back one", 3, 70, 0, 2},
        {"flick past the last stays", 8, -70, 0, 8},
        {"drag right on the first stays", 0, 200, 0, 0},
        {"drag of exactly 12 px is a tap", 4, -12, 0, 4},
        {"mostly vertical swipe settles back", 2, 20, 60, 2},
        {"small vertical wobble is a tap", 2, 3, 10, 2},
        {"drag across two cards", 0, -480, 0, 2},
    };
    for (const Case &c : cases) {
        open(QStringLiteral("fun"), FUN, true);
        // false places the strip without a slide, so the drag starts exactly at the entry's own
        // offset.
        screen->select_entry(c.start, false);
        const QPointF press = centre();
        screen->begin_drag(press, 0);
        screen->move_drag(press + QPointF(c.dx / 2, c.dy / 2), 0);
        screen->move_drag(press + QPointF(c.dx, c.dy), 0);
        screen->end_drag(press + QPointF(c.dx, c.dy), 0);
        EXPECT_EQ(screen->selected, c.expected) << c.what;
        // However the gesture ends, it must release its pointer, or the next begin_drag() would be
        // ignored as a second finger.
        EXPECT_EQ(screen->pointer, ModeSelectionScreen::NO_POINTER) << c.what;
        EXPECT_FALSE(screen->dragging) << c.what;
    }
}

TEST_F(ModeSelectionTest, ATapSelectsTheCardUnderTheFinger) {
    open(QStringLiteral("fun"), FUN, true);
    struct Case {
        // Card 0 reaches 110 px to the right of the centre and its gap ends at 124, so 115 still
        // hits card 0 and 125 hits card 1. Left of the first card and beyond the last, the result
        // is clamped to 0 and 8.
        double x_from_centre;
        int expected;
    };
    // Cards are 220 wide with the selected one centred; the 14 px gap after a card counts for that card.
    for (const Case &c :
         {Case{0, 0}, Case{234, 1}, Case{110 + 5, 0}, Case{110 + 15, 1}, Case{-200, 0}, Case{5000, 8}}) {
        // Reset for each case, because a tapped card moves to the centre and would change what the
        // next distance hits.
        screen->select_entry(0, false);
        const QPointF at = centre() + QPointF(c.x_from_centre, 0);
        screen->begin_drag(at, ModeSelectionScreen::MOUSE);
        // The release is about 5.7 px away from the press, within the 12 px that still make a tap.
        screen->end_drag(at + QPointF(4, 4), ModeSelectionScreen::MOUSE);
        EXPECT_EQ(screen->selected, c.expected) << c.x_from_centre;
    }
}

TEST_F(ModeSelectionTest, ASecondPointerIsIgnoredUntilTheFirstLifts) {
    open(QStringLiteral("fun"), FUN, true);
    const QPointF press = centre();
    screen->begin_drag(press, 0);
    screen->move_drag(press + QPointF(-100, 0), 0);
    screen->begin_drag(press + QPointF(300, 0), 1);  // second finger
    EXPECT_EQ(screen->pointer, 0);
    screen->move_drag(press + QPointF(400, 0), 1);
    screen->end_drag(press + QPointF(400, 0), 1);
    EXPECT_TRUE(screen->dragging);
    // Still the 100 px of the first finger; the second one's move and release at +400 changed
    // nothing.
    EXPECT_DOUBLE_EQ(screen->scroll_offset(), 100.0);
    screen->end_drag(press + QPointF(-100, 0), 0);
    // 100 px is only 0.43 of a pitch, so the step comes from the flick, not from rounding.
    EXPECT_EQ(screen->selected, 1);
}

TEST_F(ModeSelectionTest, RealMouseTouchWheelAndKeyEventsDriveTheCarousel) {
    open(QStringLiteral("fun"), FUN, true);
    // Each selection then lands at once, so the next gesture starts from a strip at rest.
    UiMotion::reduced = true;
    const QPoint at = centre().toPoint();
    // A mouse drag of 140 px to the left.
    QTest::mousePress(screen->strip, Qt::LeftButton, Qt::NoModifier, at);
    // As Qt reports a drag, a move names no changed button but lists the left one as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(at - QPoint(70, 0)),
                     screen->strip->mapToGlobal(QPointF(at - QPoint(70, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(screen->strip, &move);
    QMouseEvent further(QEvent::MouseMove, QPointF(at - QPoint(140, 0)),
                        screen->strip->mapToGlobal(QPointF(at - QPoint(140, 0))), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(screen->strip, &further);
    QTest::mouseRelease(screen->strip, Qt::LeftButton, Qt::NoModifier, at - QPoint(140, 0));
    EXPECT_EQ(screen->selected, 1);

    // A touch flick of 80 px to the left.
    QPointingDevice *device = QTest::createTouchDevice();
    // Each touchEvent() is a temporary that sends its event when destroyed at the end of the
    // statement, so the strip receives four separate events.
    QTest::touchEvent(screen->strip, device).press(0, at);
    QTest::touchEvent(screen->strip, device).move(0, at - QPoint(40, 0));
    QTest::touchEvent(screen->strip, device).move(0, at - QPoint(80, 0));
    QTest::touchEvent(screen->strip, device).release(0, at - QPoint(80, 0));
    EXPECT_EQ(screen->selected, 2);

    // Fills only the angle delta, where 120 is one notch of a common wheel; the pixel delta stays
    // empty.
    const auto wheel = [this](QPoint delta) {
        QWheelEvent event(centre(), screen->strip->mapToGlobal(centre()), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(screen->strip, &event);
    };
    wheel(QPoint(0, -120));
    EXPECT_EQ(screen->selected, 3);
    // Wheel up and a positive horizontal delta each go back one entry: 3, 2, 1.
    wheel(QPoint(0, 120));
    wheel(QPoint(120, 0));
    EXPECT_EQ(screen->selected, 1);

    QTest::keyClick(screen, Qt::Key_Right);
    QTest::keyClick(screen, Qt::Key_Right);
    EXPECT_EQ(screen->selected, 3);
    // The last argument marks an auto-repeat. A held key must not run through the entries, so the
    // selection stays at 3.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(screen, &repeat);
    EXPECT_EQ(screen->selected, 3);
    QTest::keyClick(screen, Qt::Key_Left);
    EXPECT_EQ(screen->selected, 2);
}

TEST_F(ModeSelectionTest, SelectionSlidesUnlessMotionIsReduced) {
    open(QStringLiteral("fun"), FUN, true);
    screen->select_entry(3);
    // The selection changes at once while the strip is still on its way there.
    EXPECT_TRUE(screen->snapping());
    EXPECT_EQ(screen->selected, 3);
    UiMotion::reduced = true;
    // Called during the slide to entry 3: with reduced motion that slide ends and the strip jumps
    // straight to its new offset.
    screen->select_entry(5);
    EXPECT_FALSE(screen->snapping());
    EXPECT_DOUBLE_EQ(screen->scroll_offset(), 5 * 234.0);
}

TEST_F(ModeSelectionTest, ArrowButtonsAndCancelledGesturesReselect) {
    open(QStringLiteral("main"), {"quick", "ranked", "cup"});
    // Opening may already have reported a selection, and only the reports of the buttons are to be
    // counted.
    changes->clear();
    // There is nothing before the first entry, yet the press reports quick again; it does not wrap
    // round to cup.
    screen->findChild<QPushButton *>(QStringLiteral("ModePrevious"))->click();
    ASSERT_EQ(changes->count(), 1);
    EXPECT_EQ(changes->takeFirst().first().toString(), QStringLiteral("quick"));
    screen->findChild<QPushButton *>(QStringLiteral("ModeNext"))->click();
    EXPECT_EQ(changes->takeFirst().first().toString(), QStringLiteral("ranked"));
    screen->begin_drag(centre(), 0);
    screen->move_drag(centre() + QPointF(-80, 0), 0);
    // Released here, 80 px would count as a flick. The cancel drops the movement, reports ranked
    // again and puts the strip back at 234 without a slide.
    screen->cancel_gesture();
    EXPECT_EQ(screen->pointer, ModeSelectionScreen::NO_POINTER);
    EXPECT_FALSE(screen->dragging);
    EXPECT_EQ(changes->takeFirst().first().toString(), QStringLiteral("ranked"));
    EXPECT_DOUBLE_EQ(screen->scroll_offset(), 234.0);
}

TEST_F(ModeSelectionTest, FamilyTabsLaunchAndTryWithBots) {
    open(QStringLiteral("fun"), FUN, true, QStringLiteral("ice"));
    QSignalSpy families(screen, &ModeSelectionScreen::family_requested);
    QSignalSpy launches(screen, &ModeSelectionScreen::launch_requested);
    QSignalSpy bots(screen, &ModeSelectionScreen::bot_requested);
    QSignalSpy back(screen, &ModeSelectionScreen::back_requested);
    QSignalSpy guide(screen, &ModeSelectionScreen::guide_requested);
    // The tab of the family already open requests nothing; only the other two send a signal.
    screen->findChild<QPushButton *>(QStringLiteral("ModeFamily_fun"))->click();
    EXPECT_EQ(families.count(), 0);
    screen->findChild<QPushButton *>(QStringLiteral("ModeFamily_custom"))->click();
    screen->findChild<QPushButton *>(QStringLiteral("ModeFamily_main"))->click();
    ASSERT_EQ(families.count(), 2);
    EXPECT_EQ(families[0].first().toString(), QStringLiteral("custom"));
    EXPECT_EQ(families[1].first().toString(), QStringLiteral("main"));
    EXPECT_TRUE(screen->try_bot->isVisible());
    screen->try_bot->click();
    screen->launch->click();
    screen->findChild<QPushButton *>(QStringLiteral("ModeBack"))->click();
    screen->findChild<QPushButton *>(QStringLiteral("ModeGuide"))->click();
    // Both signals carry the id of the selected entry, here the initial one.
    EXPECT_EQ(bots.value(0).first().toString(), QStringLiteral("ice"));
    EXPECT_EQ(launches.value(0).first().toString(), QStringLiteral("ice"));
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(guide.count(), 1);
}

TEST_F(ModeSelectionTest, CompactScreensUseSmallerCardsAndType) {
    open(QStringLiteral("fun"), FUN, true, QString(), QSize(800, 480));
    EXPECT_DOUBLE_EQ(screen->card_width(), 196.0);
    EXPECT_EQ(screen->strip->minimumHeight(), 174);
    EXPECT_EQ(screen->hero_title->font().pixelSize(), 38);
    EXPECT_EQ(screen->cards[0]->width(), 196);
    open(QStringLiteral("custom"), {"bots", "rooms", "practice"});
    // With the same window size and number of entries the main family's strip is 102 px high, so
    // the height does not follow from the size alone.
    EXPECT_EQ(screen->strip->minimumHeight(), 232);
    EXPECT_EQ(screen->hero_title->font().pixelSize(), 52);
}

}  // namespace
}  // namespace kovrat
