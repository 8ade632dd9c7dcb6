// Two devices of the program itself against a server in its lobby voice mode: each controller's online road
// signs its binding in to the online-services stand-in the server hosts, the server assigns the room's voice
// lobby, and the two meet in it with nothing shared between them but the server.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "online/voice/eos_lobby_voice_room.h"
#include "online/voice/eos_voice_service.h"
#include "platform/online_lobby.h"
#include "platform/tone_capture.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "shell/road_identity_binding.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless device: its own key, frame loop and controller, a synthetic tone in place of its microphone.
struct Device {
    Device(const QString &nickname, const QString &username, double frequency)
        : nickname(nickname), username(username), tone(frequency, 0.5) {
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"));
        controller->set_voice_capture(&tone);
        controller->set_display_name_for_test(nickname);
    }
    QString nickname;
    QString username;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    ToneCapture tone;
    std::unique_ptr<MainController> controller;
    MainController &c() const { return *controller; }
    QuickMatchRoad &road() const { return *controller->existing_road(); }
    EOSVoiceService &voice() const { return *controller->voice_service(); }
};

class ProgramLobbyVoiceTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start({"--voice-mode", "lobby"})) << server.output().toStdString();
        for (Device *d : {&ana, &bora}) {
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(d->c(), server.origin(), QStringLiteral("rooms"),
                                                                        d->username, [&](auto done) { return until(done); }));
            ASSERT_TRUE(until([&] { return d->c().screen() == Screen::ROOMS; }));
        }
        ASSERT_TRUE(until([&] { return ana.road().lobby.available() && bora.road().lobby.available(); }));
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 20000) {
        return kovrat::testing::frames_until({&ana.loop, &bora.loop}, done, limit_ms);
    }

    ServerProcess server;
    Device ana{QStringLiteral("Ana"), QStringLiteral("Ana_30"), 440.0};
    Device bora{QStringLiteral("Bora"), QStringLiteral("Bora_30"), 660.0};
};

TEST_F(ProgramLobbyVoiceTest, TwoDevicesMeetInTheRoomsVoiceLobbyAndHearEachOther) {
    for (Device *d : {&ana, &bora}) {
        auto *binding = qobject_cast<RoadIdentityBinding *>(d->road().account_identity()->binding());
        ASSERT_NE(binding, nullptr);
        EXPECT_TRUE(binding->shared_services()) << "signed in to the server's stand-in once admitted";
    }
    ana.road().lobby.create({{"name", "Sesli oda"}, {"size", 2}, {"seconds", 180}});
    ASSERT_TRUE(until([&] { return ana.road().lobby.accepted; }));
    bora.road().lobby.join(ana.road().lobby.view.value("id").toString());
    ASSERT_TRUE(until([&] { return bora.road().lobby.accepted; }));

    for (Device *d : {&ana, &bora}) {
        ASSERT_TRUE(until([&] { return !d->voice().room.isEmpty(); })) << d->voice().status.toStdString();
        ASSERT_EQ(d->voice().set_scope("all"), NetError::OK);
        d->voice().toggle_microphone();
    }
    const EOSLobbyVoiceRoom &lobby = *ana.voice().lobby_voice;
    ASSERT_NE(lobby.lobby, nullptr);
    EXPECT_EQ(ana.voice().room, bora.voice().room) << "one voice room, the lobby's";
    EXPECT_EQ(ana.voice().room, lobby.lobby->rtc_room_name());
    // Each hears the other's tone: the other side measures it loud enough to count as talking.
    ASSERT_TRUE(until([&] {
        return ana.voice().microphone_active && bora.voice().microphone_active &&
               lobby.lobby->rtc_talking(bora.road().actor()) &&
               bora.voice().lobby_voice->lobby && bora.voice().lobby_voice->lobby->rtc_talking(ana.road().actor());
    })) << ana.voice().status.toStdString() << " / " << bora.voice().status.toStdString();
    EXPECT_EQ(ana.voice().participant_count(), 2);
    EXPECT_EQ(bora.voice().participant_count(), 2);
}

}  // namespace
}  // namespace kovrat
