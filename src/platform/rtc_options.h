#pragma once

#include <QString>

namespace kovrat {

// Joining a real-time voice room directly with a participant token that the game server issued.
struct RtcJoinOptions {
    QString room_name;
    QString client_base_url;
    QString participant_id;
    QString participant_token;
    int flags = 0;
    bool manual_audio_input = false;
    bool manual_audio_output = false;
};

// The input device settings: an empty device id is the default device.
struct RtcInputDeviceOptions {
    QString device_id;
    bool platform_echo_cancellation = false;
};

// The local options of a lobby that has a voice room.
struct RtcLocalOptions {
    int flags = 0;
    bool manual_audio_input = false;
    bool manual_audio_output = false;
    bool local_audio_input_muted = true;
};

}  // namespace kovrat
