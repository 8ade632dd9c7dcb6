/*
 * Drives a real settings screen through its named widgets and checks what reaches the draft, the
 * labels, the signals and the visible category. Each test calls open(), which builds a window,
 * hands a value map to configure and shows the result; the test then clicks or moves widgets found
 * by object name and reads the screen's public fields. The draft carries the edits and the
 * baseline what was handed in, and going back raises a question when the two differ. Signal spies
 * are attached before the action they count, since a spy records only later emissions.
 */
#include "menu/settings_screen.h"

#include "core/sim/game_config.h"
#include "menu/settings_values.h"
#include "core/base/build_identity.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Nothing here deletes screen: it lives as a child of window and goes with it. The pointer, and
// every widget taken from it, is therefore good only until the next open() or the end of the test.
class SettingsScreenTest : public ::testing::Test {
protected:
    // May be called repeatedly in one test; each call replaces the window, so spies and widget
    // pointers from the earlier screen must not be used afterwards. The size is set before the
    // screen is created, so a test for a narrow window never starts from a wide one.
    void open(QVariantMap values = SettingsValues::defaults(), QSize size = QSize(1280, 720),
              std::function<void(bool)> plugin = {}) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new SettingsScreen(window.get());
        // Set before configure so that the screen already has the callback when the values arrive.
        // An empty function stands for a platform without the plugin.
        screen->offer_notification_permission = std::move(plugin);
        screen->configure(values);
        // isVisible() is true only when all ancestors are shown too, so visibility checks need the
        // window on screen. Running the events then delivers pending show and resize work before a
        // test measures anything.
        window->show();
        QApplication::processEvents();
    }

    // The search is recursive and matches both name and type, so null means either that no such
    // widget exists or that it is not a T.
    template <class T = QWidget>
    T *node(const QString &name) {
        return screen->findChild<T *>(name);
    }
    QPushButton *button(const QString &name) { return node<QPushButton>(name); }
    // The key must be one the table knows: find() gives null for others and the result is
    // dereferenced at once. value_text() has the same precondition and also needs the label named
    // after the node with "Value" appended.
    QSlider *slider(const QString &key) { return node<QSlider>(SettingsValues::find(key)->node); }
    QString value_text(const QString &key) {
        return node<QLabel>(SettingsValues::find(key)->node + QStringLiteral("Value"))->text();
    }
    // A closed dialog can still be a child of the screen, so finding it by name is not enough;
    // only visible ones count as open.
    QList<QDialog *> unsaved_dialogs() {
        QList<QDialog *> open;
        for (QDialog *dialog : screen->findChildren<QDialog *>(QStringLiteral("UnsavedSettings"))) {
            if (dialog->isVisible()) open.append(dialog);
        }
        return open;
    }

    std::unique_ptr<QWidget> window;
    SettingsScreen *screen = nullptr;
};

TEST_F(SettingsScreenTest, EveryKeyWithAControlHasItsNamedNode) {
    open();
    for (const char *name :
         {"SettingsMargin", "SettingsShell", "SettingsNavigation", "SettingsNavigationScroll", "SettingsBodyScroll",
          "SettingsContent", "CancelSettings", "SaveSettings", "TouchSettingsButton", "SettingsTerms",
          "SettingsPrivacy", "CheckUpdates", "ResetPracticeTuning"}) {
        EXPECT_NE(node(QString::fromUtf8(name)), nullptr) << name;
    }
    for (const QString &title : SettingsValues::CATEGORIES) {
        // Each category title names two widgets: the navigation button, with the prefix
        // "Category", and the page itself, under the bare title.
        EXPECT_NE(button(QStringLiteral("Category") + title), nullptr) << title.toStdString();
        EXPECT_NE(node(title), nullptr) << title.toStdString();
    }
    for (const SettingsValues::Key &key : SettingsValues::table()) {
        SCOPED_TRACE(key.key.toStdString());
        // The table row decides which widgets must exist. A toggle is a pair of buttons with the
        // suffixes Off and On, a slider or choice is one widget under the plain node name, and
        // NONE has no control, so nothing is looked up for it.
        switch (key.control) {
        case SettingsValues::Control::TOGGLE:
            EXPECT_NE(button(key.node + QStringLiteral("Off")), nullptr);
            EXPECT_NE(button(key.node + QStringLiteral("On")), nullptr);
            break;
        case SettingsValues::Control::SLIDER:
            EXPECT_NE(node<QSlider>(key.node), nullptr);
            break;
        case SettingsValues::Control::CHOICE:
            EXPECT_NE(node<QComboBox>(key.node), nullptr);
            break;
        case SettingsValues::Control::NONE:
            break;
        }
    }
    EXPECT_EQ(screen->active_category, QStringLiteral("GENEL"));
    // The practice category's button is created but hidden; in_match() with practice set is what
    // reveals it.
    EXPECT_FALSE(button(QStringLiteral("CategoryANTRENMAN"))->isVisible());
    EXPECT_EQ(screen->note->text(), QStringLiteral("Değişikliklerin Kaydet ile uygulanır."));
}

TEST_F(SettingsScreenTest, SavingUntouchedEmitsTheNormalisedValuesOnTheBuiltInServer) {
    // Each altered entry breaks a different rule: a number above its range, a missing key, an
    // unknown choice, wrong types for two toggles, and the connection keys, which are forced
    // whatever is handed in. The default map supplies the rest, and sensitivity is compared at the
    // end to show that a valid value passes through unchanged.
    QVariantMap values = SettingsValues::defaults();
    values.insert(QStringLiteral("music"), 150.0);
    values.remove(QStringLiteral("crowd"));
    values.insert(QStringLiteral("camera_view"), QStringLiteral("top"));
    values.insert(QStringLiteral("auto_render"), QStringLiteral("yes"));
    values.insert(QStringLiteral("connection_mode"), QStringLiteral("p2p"));
    values.insert(QStringLiteral("server_url"), QStringLiteral("https://elsewhere.example"));
    values.insert(QStringLiteral("share_match_diagnostics"), 1);
    open(values);
    EXPECT_EQ(value_text(QStringLiteral("music")), QStringLiteral("100.0%"));
    EXPECT_EQ(value_text(QStringLiteral("crowd")), QStringLiteral("55.0%"));
    QSignalSpy saves(screen, &SettingsScreen::save_requested);
    button(QStringLiteral("SaveSettings"))->click();
    ASSERT_EQ(saves.count(), 1);
    const QVariantMap saved = saves.first().first().toMap();
    EXPECT_EQ(saved.value(QStringLiteral("music")), 100.0);
    EXPECT_EQ(saved.value(QStringLiteral("crowd")), 55.0);
    EXPECT_EQ(saved.value(QStringLiteral("camera_view")), QStringLiteral("fps"));
    // The text "yes" ends up as false even though this toggle's default is true, so a wrongly
    // typed value here does not simply fall back to the default.
    EXPECT_EQ(saved.value(QStringLiteral("auto_render")), false);
    EXPECT_EQ(saved.value(QStringLiteral("connection_mode")), QStringLiteral("server"));
    EXPECT_EQ(saved.value(QStringLiteral("server_url")), BuildIdentity::DEFAULT_SERVER_URL);
    EXPECT_EQ(saved.value(QStringLiteral("share_match_diagnostics")), false);
    EXPECT_EQ(saved.value(QStringLiteral("sensitivity")), values.value(QStringLiteral("sensitivity")));
    // The forced connection keys touch the draft only: the baseline keeps what was handed in.
    EXPECT_EQ(screen->baseline.value(QStringLiteral("connection_mode")), QStringLiteral("p2p"));
}

// Each slider: its range and step, the label's form, and where out-of-range values show.
TEST_F(SettingsScreenTest, SlidersSnapToTheirStepsAndStayInRange) {
    struct Case {
        const char *key;
        double moved_to;  // a value the player drags to
        double lands_on;  // where the step puts it
        const char *label;
        double beyond;  // a handed-in value outside the range
        const char *beyond_label;
        double kept;  // what the draft holds before the slider moves
    };
    // The volumes and the overview angle are clamped when the screen opens; every other key keeps the handed-in
    // value until its slider moves.
    const QList<Case> cases{
        {"overview_angle", 52.4, 52.0, "52.0°", 90.0, "80.0°", 80.0},
        {"rear_opacity", 47.0, 45.0, "45.0%", 10.0, "25.0%", 10.0},
        {"sensitivity", 6.44, 6.4, "6.4", 20.0, "12.0", 20.0},
        {"follow_speed", 7.3, 7.5, "7.5", 0.0, "1.0", 0.0},
        {"music", 33.4, 33.0, "33.0%", -5.0, "0.0%", 0.0},
        {"sfx", 70.6, 71.0, "71.0%", 300.0, "100.0%", 300.0},
        {"crowd", 12.0, 12.0, "12.0%", 101.0, "100.0%", 100.0},
        {"practice_acceleration", 1.42, 1.4, "1.4×", 9.0, "2.0×", 9.0},
        {"practice_turn", 0.62, 0.6, "0.6×", 0.1, "0.5×", 0.1},
        {"practice_glide", 4.44, 4.4, "4.4 m", 12.0, "8.0 m", 12.0},
        {"practice_speed", 1.42, 1.4, "1.4×", 3.0, "1.6×", 3.0},
    };
    // Label and draft are checked separately because they can disagree at opening: sfx handed in
    // as 300.0 is labelled 100.0% while the draft still holds 300.0, whereas crowd at 101.0
    // becomes 100.0 in both.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromUtf8(c.key);
        QVariantMap values = SettingsValues::defaults();
        values.insert(key, c.beyond);
        // By default the follow_speed slider is disabled, so following is switched on to run its
        // case with a working slider.
        values.insert(QStringLiteral("follow_ball"), true);
        open(values);
        EXPECT_EQ(value_text(key), QString::fromUtf8(c.beyond_label));
        EXPECT_EQ(screen->draft.value(key), c.kept);
        const SettingsValues::Key *row = SettingsValues::find(key);
        QSlider *bar = slider(key);
        // Slider positions are whole steps counted from the row's minimum. Music starts at 0 with
        // a step of 1, so 33.4 rounds to position 33 and the draft receives 33.0. The comparison
        // has a tolerance because fractional steps such as 0.1 are not exact in binary.
        bar->setValue(int(std::lround((c.moved_to - row->minimum) / row->step)));
        EXPECT_NEAR(screen->draft.value(key).toDouble(), c.lands_on, 1e-9);
        EXPECT_EQ(value_text(key), QString::fromUtf8(c.label));
        // QSlider limits the position to its own maximum, so asking for ten more lands on the last
        // step. That step must give the row's maximum, which holds only if the slider's step count
        // fits the range.
        bar->setValue(bar->maximum() + 10);
        EXPECT_NEAR(screen->draft.value(key).toDouble(), row->maximum, 1e-9);
    }
}

TEST_F(SettingsScreenTest, OnlyTheMusicAndCrowdSlidersPreview) {
    open();
    QSignalSpy music(screen, &SettingsScreen::music_preview_requested);
    QSignalSpy crowd(screen, &SettingsScreen::crowd_preview_requested);
    // Music opens at 60, and a slider reports only a changed value, so starting at 61 makes all
    // four moves count. The sfx move that follows must add to neither spy.
    for (int step = 61; step <= 64; ++step) slider(QStringLiteral("music"))->setValue(step);
    slider(QStringLiteral("sfx"))->setValue(10);
    slider(QStringLiteral("crowd"))->setValue(20);
    ASSERT_EQ(music.count(), 4);
    EXPECT_EQ(music.last().first().toDouble(), 64.0);
    ASSERT_EQ(crowd.count(), 1);
    EXPECT_EQ(crowd.first().first().toDouble(), 20.0);
}

TEST_F(SettingsScreenTest, TogglesAndChoicesWriteTheDraft) {
    open();
    EXPECT_TRUE(button(QStringLiteral("AutoRenderOn"))->isChecked());
    EXPECT_TRUE(button(QStringLiteral("BallArrowOff"))->isChecked());
    button(QStringLiteral("BallArrowOn"))->click();
    EXPECT_EQ(screen->draft.value(QStringLiteral("ball_arrow")), true);
    // The two buttons of a toggle exclude each other: checking On must clear Off without a click
    // on Off.
    EXPECT_FALSE(button(QStringLiteral("BallArrowOff"))->isChecked());
    struct Case {
        const char *node;
        const char *key;
        int index;
        QVariant value;
        int starts_at;
    };
    // starts_at is the list position of the key's default, such as index 1 for 60 in FrameRate.
    // Index and stored value differ in general: index 3 there means 120, and index 1 in CameraView
    // means "field".
    for (const Case &c : {Case{"RenderQuality", "render_scale", 2, 0.7, 0}, Case{"FrameRate", "fps", 3, 120, 1},
                          Case{"BotDifficulty", "bot_level", 3, 3, 1},
                          Case{"CameraView", "camera_view", 1, QStringLiteral("field"), 0}}) {
        auto *list = node<QComboBox>(QString::fromUtf8(c.node));
        EXPECT_EQ(list->currentIndex(), c.starts_at) << c.node;
        list->setCurrentIndex(c.index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the test emits it to stand in for one.
        emit list->activated(c.index);
        EXPECT_EQ(screen->draft.value(QString::fromUtf8(c.key)), c.value) << c.node;
    }
    // A value that matches no choice selects nothing and stays in the draft.
    QVariantMap odd = SettingsValues::defaults();
    odd.insert(QStringLiteral("fps"), 75);
    open(odd);
    EXPECT_EQ(node<QComboBox>(QStringLiteral("FrameRate"))->currentIndex(), -1);
    EXPECT_EQ(screen->draft.value(QStringLiteral("fps")), 75);
}

TEST_F(SettingsScreenTest, FollowSpeedMovesOnlyWhileFollowingTheBall) {
    open();
    // The same pointer is used across both clicks, so the toggle has to enable and disable the
    // existing slider, not rebuild it.
    QSlider *speed = slider(QStringLiteral("follow_speed"));
    EXPECT_FALSE(speed->isEnabled());
    button(QStringLiteral("FollowBallOn"))->click();
    EXPECT_TRUE(speed->isEnabled());
    button(QStringLiteral("FollowBallOff"))->click();
    EXPECT_FALSE(speed->isEnabled());
}

TEST_F(SettingsScreenTest, ResetPutsBackThePracticeDefaults) {
    QVariantMap values = SettingsValues::defaults();
    values.insert(QStringLiteral("practice_acceleration"), 0.6);
    values.insert(QStringLiteral("practice_glide"), 7.0);
    open(values);
    // No practice match is running, so the category button is hidden; click() requires an enabled
    // button, not a visible one. Only two values were changed, yet all four labels are checked, so
    // the reset must leave the other two at their defaults.
    button(QStringLiteral("ResetPracticeTuning"))->click();
    EXPECT_EQ(value_text(QStringLiteral("practice_acceleration")), QStringLiteral("1.5×"));
    EXPECT_EQ(value_text(QStringLiteral("practice_turn")), QStringLiteral("2.0×"));
    EXPECT_EQ(value_text(QStringLiteral("practice_glide")), QStringLiteral("2.8 m"));
    EXPECT_EQ(value_text(QStringLiteral("practice_speed")), QStringLiteral("1.0×"));
    EXPECT_DOUBLE_EQ(screen->draft.value(QStringLiteral("practice_glide")).toDouble(), 2.8);
}

TEST_F(SettingsScreenTest, RowsStackBelowElevenHundredPixels) {
    // The limit is exclusive: 1099 still stacks the rows and 1100 puts them side by side. The
    // assertion on setting_rows keeps the loop from passing with no rows, and the cast below
    // requires each row's layout to be a QBoxLayout.
    for (const auto &[width, stacked] : {std::pair{1000, true}, std::pair{1099, true}, std::pair{1100, false}}) {
        open(SettingsValues::defaults(), QSize(width, 720));
        ASSERT_FALSE(screen->setting_rows.isEmpty());
        for (QWidget *row : screen->setting_rows) {
            const auto direction = static_cast<QBoxLayout *>(row->layout())->direction();
            EXPECT_EQ(direction == QBoxLayout::TopToBottom, stacked) << width;
        }
    }
    open(SettingsValues::defaults(), QSize(800, 480));
    EXPECT_EQ(button(QStringLiteral("SaveSettings"))->maximumHeight(), 50);
    EXPECT_EQ(node(QStringLiteral("SettingsNavigationScroll"))->width(), 148);
}

TEST_F(SettingsScreenTest, ThePhoneNotificationButtonNeedsThePlugin) {
    open();
    // Without the callback the button is not created at all, unlike the practice category, which
    // exists and is hidden.
    EXPECT_EQ(button(QStringLiteral("AndroidNotificationSettings")), nullptr);
    // The lambda refers to this local list, while the screen lives on until the fixture is torn
    // down, so the callback may run only inside the test body. Comparing the whole list checks
    // both the argument and that there was a single call.
    QList<bool> asked;
    open(SettingsValues::defaults(), QSize(1280, 720), [&asked](bool value) { asked.append(value); });
    button(QStringLiteral("CategoryBİLDİRİMLER"))->click();
    button(QStringLiteral("AndroidNotificationSettings"))->click();
    EXPECT_EQ(asked, QList<bool>{true});
}

TEST_F(SettingsScreenTest, CategoriesShowOneAtATimeWithTheirHint) {
    open();
    button(QStringLiteral("CategorySES"))->click();
    EXPECT_EQ(screen->active_category, QStringLiteral("SES"));
    EXPECT_EQ(screen->note->text(), QStringLiteral("Müziği anında dinleyebilirsin. Kaydet ile korunur."));
    EXPECT_TRUE(node(QStringLiteral("SES"))->isVisible());
    EXPECT_FALSE(node(QStringLiteral("GENEL"))->isVisible());
    button(QStringLiteral("CategoryKAMERA"))->click();
    EXPECT_EQ(screen->note->text(), QStringLiteral("Değişikliklerin Kaydet ile uygulanır."));
    // An unknown title is ignored and the current category stays active.
    screen->select_category(QStringLiteral("YOK"));
    EXPECT_EQ(screen->active_category, QStringLiteral("KAMERA"));
}

TEST_F(SettingsScreenTest, TheMatchModeHidesWhatAMatchForbids) {
    struct Case {
        bool online;
        bool practice;
        bool bot_level;
        const char *category;
        const char *note;
    };
    for (const Case &c :
         {Case{true, false, false, "GENEL", "Online maç devam ediyor; kontrollerin ayarlardan çıkana kadar bekler."},
          Case{false, false, true, "GENEL", "Antrenman duraklatıldı; aynı sahaya geri döneceksin."},
          Case{false, true, true, "ANTRENMAN", "Antrenman duraklatıldı; aynı sahaya geri döneceksin."}}) {
        // A new screen for each case keeps one mode's hidden and disabled controls from leaking
        // into the next. The bot_level field says whether BotDifficulty stays usable, which only
        // the online mode prevents.
        open();
        screen->in_match(c.online, c.practice);
        EXPECT_FALSE(button(QStringLiteral("CategoryBAĞLANTI"))->isVisible());
        EXPECT_FALSE(button(QStringLiteral("CheckUpdates"))->isVisible());
        EXPECT_EQ(node<QComboBox>(QStringLiteral("BotDifficulty"))->isEnabled(), c.bot_level);
        EXPECT_EQ(button(QStringLiteral("CategoryANTRENMAN"))->isVisible(), c.practice);
        EXPECT_EQ(screen->active_category, QString::fromUtf8(c.category));
        EXPECT_EQ(screen->note->text(), QString::fromUtf8(c.note));
    }
}

TEST_F(SettingsScreenTest, TheWalkthroughLeadsThroughFiveStepsWithEverythingLocked) {
    open();
    // Practice mode comes first because the fifth step shows ANTRENMAN, whose category is
    // otherwise hidden.
    screen->in_match(false, true);
    screen->begin_walkthrough();
    QSignalSpy saves(screen, &SettingsScreen::save_requested);
    QSignalSpy finished(screen, &SettingsScreen::walkthrough_finished);
    QSignalSpy back(screen, &SettingsScreen::back_requested);
    EXPECT_FALSE(button(QStringLiteral("CancelSettings"))->isVisible());
    // The lock covers the controls inside content. The save button must lie outside it, since
    // click() does nothing on a disabled button and this one drives the steps below.
    for (QWidget *control : screen->content->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control) ||
            qobject_cast<QSlider *>(control)) {
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    EXPECT_TRUE(button(QStringLiteral("CategoryGENEL"))->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QStringList categories{"GENEL", "KAMERA", "SES", "BİLDİRİMLER", "ANTRENMAN"};
    QPushButton *save = button(QStringLiteral("SaveSettings"));
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(screen->walkthrough_step, step);
        EXPECT_EQ(screen->active_category, categories[step]);
        EXPECT_TRUE(screen->note->text().startsWith(QStringLiteral("REHBER %1/5  ·  ").arg(step + 1)));
        EXPECT_EQ(save->text(), step == 4 ? QStringLiteral("SAHAYA DÖN") : QStringLiteral("SONRAKİ AYAR  ›"));
        // Going back is tried at every step and must neither leave nor advance; only the click
        // moves on. At step index 0 the note reads 1/5, and the click at index 4 emits
        // walkthrough_finished instead of advancing.
        screen->request_back();
        save->click();
    }
    EXPECT_EQ(finished.count(), 1);
    // Finishing does not close or reset the screen, so a further click on the last step emits the
    // signal again. None of these clicks may save.
    save->click();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(back.count(), 0);
}

TEST_F(SettingsScreenTest, LeavingAsksOnlyWhenSomethingChanged) {
    open();
    QSignalSpy back(screen, &SettingsScreen::back_requested);
    button(QStringLiteral("CancelSettings"))->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(unsaved_dialogs().isEmpty());

    // A toggle changed and changed back is no change.
    button(QStringLiteral("ReduceMotionOn"))->click();
    button(QStringLiteral("ReduceMotionOff"))->click();
    screen->request_back();
    EXPECT_EQ(back.count(), 2);

    slider(QStringLiteral("music"))->setValue(20);
    screen->request_back();
    // A second request while the question is open must not stack another dialog. Neither request
    // may emit back_requested yet.
    screen->request_back();
    ASSERT_EQ(unsaved_dialogs().size(), 1);
    EXPECT_EQ(back.count(), 2);
    unsaved_dialogs()[0]->findChild<QPushButton *>(QStringLiteral("UnsavedStay"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(unsaved_dialogs().isEmpty());
    EXPECT_EQ(back.count(), 2);
    // Staying keeps the edit, so the next request has to ask again.
    screen->request_back();
    ASSERT_EQ(unsaved_dialogs().size(), 1);
    unsaved_dialogs()[0]->findChild<QPushButton *>(QStringLiteral("UnsavedLeave"))->click();
    EXPECT_EQ(back.count(), 3);
}

TEST_F(SettingsScreenTest, EditsBeforeADetourStillCountAsUnsaved) {
    // The shell hands the carried draft to configure and puts its saved values back as the baseline.
    QVariantMap carried = SettingsValues::defaults();
    carried.insert(QStringLiteral("sfx"), 12.0);
    open(carried);
    // configure() takes the handed-in map as the baseline too, so this assignment must come after
    // open(). With sfx at 12.0 in the draft and 65.0 in the baseline, the question appears
    // although no widget was touched.
    screen->baseline = SettingsValues::defaults();
    QSignalSpy back(screen, &SettingsScreen::back_requested);
    QSignalSpy controls(screen, &SettingsScreen::controls_requested);
    QSignalSpy updates(screen, &SettingsScreen::updates_requested);
    screen->request_back();
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(unsaved_dialogs().size(), 1);
    unsaved_dialogs()[0]->reject();
    button(QStringLiteral("TouchSettingsButton"))->click();
    button(QStringLiteral("CheckUpdates"))->click();
    ASSERT_EQ(controls.count(), 1);
    ASSERT_EQ(updates.count(), 1);
    // Both detour signals carry the draft, unsaved edits included, which is what lets the caller
    // hand it back later.
    EXPECT_EQ(controls.first().first().toMap().value(QStringLiteral("sfx")), 12.0);
    EXPECT_EQ(updates.first().first().toMap(), screen->draft);
}

}  // namespace
}  // namespace kovrat
