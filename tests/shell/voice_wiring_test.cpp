/*
 * Checks that a voice level set for one participant outlives the controller. The level goes from
 * the voice service into the settings file, and a second controller on the same data folder reads
 * it back. The voice service exists only after online_road(), so each controller must take that
 * step first.
 */
#include "controller_fixture.h"

#include "online/voice/eos_voice_service.h"
#include "shell/settings_file.h"

#include <gtest/gtest.h>

namespace kovrat::testing {
namespace {

class VoiceWiringTest : public ControllerTest {};

TEST_F(VoiceWiringTest, ParticipantLevelsAreKeptInTheSettingsFile) {
    start();
    EXPECT_EQ(controller->voice_service(), nullptr) << "made with the online road";
    controller->online_road();
    EOSVoiceService *voice = controller->voice_service();
    ASSERT_NE(voice, nullptr);
    const QString actor(32, u'a');
    // No save is asked for: setting the level must itself write it to the file, which is read
    // next.
    voice->set_participant_level(actor, 0.4);

    ConfigDocument cfg;
    ASSERT_TRUE(SettingsFile().load(cfg));
    EXPECT_DOUBLE_EQ(
        cfg.value(QStringLiteral("settings"), QStringLiteral("voice_levels")).toMap().value(actor).toDouble(), 0.4);

    // A new start reads them back into the voice chat.
    controller.reset();
    // The old controller is destroyed first; assigning straight away would build the new one while
    // the old still lived.
    controller = std::make_unique<MainController>(market, loop.get());
    start();
    controller->online_road();
    ASSERT_NE(controller->voice_service(), nullptr);
    EXPECT_DOUBLE_EQ(controller->voice_service()->participant_level(actor), 0.4);
}

}  // namespace
}  // namespace kovrat::testing
