/*
 * Puts VoiceControls on top of an EOSVoiceService and checks that the widgets and the service stay
 * in step. Levels and scope are set through the widgets and read back from the service, while the
 * speaker button is checked through the signal the control emits. The member list reaches the
 * control as a QVariantMap given to render_members(), which makes the per-player sliders. No voice
 * room is joined in these tests.
 */
#include "online/voice/eos_voice_service.h"
#include "pages/voice_controls.h"
#include "platform/rtc_audio.h"
#include "shell/page_kit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Three ids of 32 characters that differ from one another; ME is the one handed to the control as
// the local player.
const QString ME = QString(32, QLatin1Char('a'));
const QString ANA = QString(32, QLatin1Char('b'));
const QString BORA = QString(32, QLatin1Char('c'));

// The order of the members matters. The service holds the address of rtc, so rtc comes first and
// is destroyed last. The parent comes after voice and kit, so the controls placed in it are
// deleted while both still exist. The layout belongs to the parent and needs no delete.
struct VoiceControlsTest : ::testing::Test {
    RtcAudio rtc;
    EOSVoiceService voice{&rtc};
    PageKit kit;
    QWidget parent;
    QVBoxLayout *box = new QVBoxLayout(&parent);
    QVariantMap view{{"members", QVariantMap{{ME, QVariantMap{{"name", "Ben"}}},
                                             {ANA, QVariantMap{{"name", "<b>Ana</b>"}}},
                                             {BORA, QVariantMap{{"name", "Bot"}, {"bot", true}}}}}};
};

// One slider per other human player; moving it sets the service's level in steps of 5, and the mute button
// silences and restores the last level.
TEST_F(VoiceControlsTest, SlidersFollowAndSetTheServicesLevels) {
    auto *controls = new VoiceControls(&voice, ME, false, kit, &parent);
    controls->render_members(view);
    const QList<QSlider *> sliders = parent.findChildren<QSlider *>("PlayerVoiceLevel");
    ASSERT_EQ(sliders.size(), 1) << "neither the player nor bots get a slider";
    EXPECT_EQ(parent.findChild<QLabel *>("PlayerVoiceName")->text(), "<b>Ana</b>");
    EXPECT_EQ(parent.findChild<QLabel *>("PlayerVoiceName")->textFormat(), Qt::PlainText);
    // 42 is not a multiple of 5, so it ends on the step 40: the service gets 0.40 and the label
    // reads 40%.
    sliders[0]->setValue(42);
    EXPECT_DOUBLE_EQ(voice.participant_level(ANA), 0.40);
    EXPECT_EQ(parent.findChild<QLabel *>("PlayerVoicePercent")->text(), "40%");
    QPushButton *mute = parent.findChild<QPushButton *>("PlayerVoiceMute");
    // The button names what the next click will do: SUSTUR while the player is heard, SESİ AÇ once
    // muted.
    EXPECT_EQ(mute->text(), QStringLiteral("SUSTUR"));
    mute->click();
    EXPECT_DOUBLE_EQ(voice.participant_level(ANA), 0.0);
    EXPECT_EQ(mute->text(), QStringLiteral("SESİ AÇ"));
    mute->click();
    EXPECT_DOUBLE_EQ(voice.participant_level(ANA), 0.40) << "the last level comes back";
    // The same members again rebuild nothing.
    controls->render_members(view);
    EXPECT_EQ(parent.findChildren<QSlider *>("PlayerVoiceLevel").first(), sliders[0]);
}

TEST_F(VoiceControlsTest, ButtonsAskTheControllerAndTheRowHidesInAMatch) {
    auto *controls = new VoiceControls(&voice, ME, false, kit, &parent);
    QSignalSpy microphone(controls, &VoiceControls::microphone_toggled);
    QSignalSpy speaker(controls, &VoiceControls::speaker_toggled);
    EXPECT_FALSE(parent.findChild<QPushButton *>("VoiceMicrophone")->isEnabled()) << "no voice room yet";
    EXPECT_EQ(parent.findChild<QComboBox *>("VoiceScope")->count(), 4);
    parent.findChild<QPushButton *>("VoiceListen")->click();
    // Emits activated() directly, the signal Qt sends when a user picks an item; setCurrentIndex()
    // would not send it. Entry 1 is the team scope.
    parent.findChild<QComboBox *>("VoiceScope")->activated(1);
    EXPECT_EQ(voice.scope, QStringLiteral("team"));
    EXPECT_EQ(speaker.size(), 1);
    EXPECT_EQ(microphone.size(), 0);

    QWidget match;
    new QVBoxLayout(&match);
    // The true marks a control inside a match: its button row is hidden, but the part with the
    // individual levels is still created.
    new VoiceControls(&voice, ME, true, kit, &match);
    EXPECT_TRUE(match.findChild<QWidget *>("VoiceButtons")->isHidden());
    EXPECT_TRUE(match.findChild<QWidget *>("IndividualVoiceLevels"));
}

}  // namespace
}  // namespace kovrat
