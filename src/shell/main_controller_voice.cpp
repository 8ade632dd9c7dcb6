// The voice chat's wiring: the real-time voice stand-in with the microphone and the mixer, the voice service
// bound to the game-server room service once the socket is admitted, its frames, the block list from the social
// view, and its end at quit.

#include "shell/main_controller.h"

#include "online/voice/eos_lobby_voice_room.h"
#include "online/voice/eos_voice_service.h"
#include "platform/online_services_binding.h"
#include "platform/microphone_capture.h"
#include "platform/rtc_audio.h"
#include "shell/mixer_voice_playback.h"
#include "shell/quick_match_road.h"
#include "shell/road_identity_binding.h"
#include "shell/settings_file.h"

#include <QTimer>

namespace kovrat {

EOSVoiceService *MainController::voice_service() {
    return voice;
}

void MainController::_wire_voice() {
    if (voice || !road) return;
    rtc_audio = std::make_unique<RtcAudio>();
    if (!voice_capture) voice_capture = new MicrophoneCapture(this);
    rtc_audio->set_capture(voice_capture);
    if (audio_backend) {
        voice_playback = std::make_unique<MixerVoicePlayback>(audio_backend);
        rtc_audio->set_playback(voice_playback.get());
    }
    voice = new EOSVoiceService(rtc_audio.get(), this);
    // The server's lobby voice mode meets in lobbies of this device's online services, whose voice rooms go
    // through the same real-time voice.
    if (OnlineServicesBinding *binding = road->account_identity()->binding()) {
        binding->set_rtc(rtc_audio.get());
        voice->lobby_voice->binding = binding;
    }
    // The user's own level for each participant, kept in the settings file.
    for (auto it = prefs.voice_levels.cbegin(); it != prefs.voice_levels.cend(); ++it) {
        voice->set_participant_level(it.key(), it.value().toDouble());
    }
    connect(voice, &EOSVoiceService::participant_level_changed, this, [this](const QString &actor, double level) {
        prefs.voice_levels.insert(actor, level);
        settings_file.update([this](ConfigDocument &cfg) {
            cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("voice_levels"),
                          prefs.voice_levels);
        });
    });
    connect(road, &QuickMatchRoad::admitted, this, [this] {
        // The relay lives on the game server's own origin.
        rtc_audio->set_relay_origin(road->base_url());
        // The lobbies of the server's lobby voice mode are shared with the other devices through the stand-in
        // the server hosts on its loopback port.
        if (auto *shared = qobject_cast<RoadIdentityBinding *>(road->account_identity()->binding())) {
            shared->use_shared_services(road->transport.services_port);
        }
        voice->bind_dedicated(&road->lobby);
    });
    // The block list from the social view goes to the voice chat with each social change (sync_blocked_voice).
    auto *frames = new QTimer(voice);
    frames->setInterval(VOICE_FRAME_MS);
    connect(frames, &QTimer::timeout, voice, [this] { voice->update(); });
    frames->start();
}

void MainController::_voice_match(const MatchSimulation *simulation) {
    if (voice) voice->simulation = simulation;
}

void MainController::_shutdown_voice() {
    if (voice) voice->shutdown();
}

}  // namespace kovrat
