/*
 * Keeps one member in one voice room by driving RtcAudio and listening to its signals. The
 * constructor tries to join at once; an empty token, a refused join or a lost connection arms a
 * timer that tries again. `joining` marks an attempt under way and `stopped` ends the cycle for
 * good.
 */
#include "platform/lobby_rtc_room.h"

#include "platform/online_services_binding.h"
#include "platform/rtc_audio.h"

namespace kovrat {

LobbyRtcRoom::LobbyRtcRoom(RtcAudio *audio, const QString &name, const QString &member, const RtcLocalOptions &options,
                           std::function<QString()> make_token, QObject *parent)
    : QObject(parent), rtc(audio), room_name(name), participant(member), local(options), token(std::move(make_token)) {
    // Single shot, so each failure has to arm it again and a successful join leaves no timer
    // running.
    retry.setSingleShot(true);
    retry.setInterval(RETRY_MS);
    connect(&retry, &QTimer::timeout, this, &LobbyRtcRoom::_join);
    if (!rtc) return;
    connect(rtc, &RtcAudio::join_completed, this,
            [this](const QString &room, int result, qint64) { _joined(room, result); });
    connect(rtc, &RtcAudio::disconnected, this, &LobbyRtcRoom::_lost);
    // The signals carry a room name and may concern other rooms, so each handler compares it
    // first.
    connect(rtc, &RtcAudio::participant_updated, this, [this](const QString &room, const QString &who, bool talks) {
        if (room == room_name) speaking.insert(who, talks);
    });
    connect(rtc, &RtcAudio::participant_status_changed, this,
            [this](const QString &room, const QString &who, bool joined) {
                // Forgetting a member who leaves keeps one who left in mid-speech from still
                // counting as talking.
                if (room == room_name && !joined) speaking.remove(who);
            });
    _join();
}

LobbyRtcRoom::~LobbyRtcRoom() {
    stop();
}

void LobbyRtcRoom::stop() {
    // Makes a second call harmless, as when the destructor runs after an explicit stop.
    if (stopped) return;
    stopped = true;
    retry.stop();
    speaking.clear();
    if (rtc) {
        // Disconnecting comes first so that leaving the room cannot call back into _lost or
        // _joined.
        rtc->disconnect(this);
        rtc->update_sending(room_name, false, 0, false);
        rtc->leave_room(room_name);
    }
}

void LobbyRtcRoom::_join() {
    if (stopped || !rtc || joining || rtc->in_room(room_name)) return;
    RtcJoinOptions options;
    options.room_name = room_name;
    options.participant_id = participant;
    options.participant_token = token ? token() : QString();
    options.flags = local.flags;
    options.manual_audio_input = local.manual_audio_input;
    options.manual_audio_output = local.manual_audio_output;
    if (options.participant_token.isEmpty()) {
        retry.start();
        return;
    }
    // Set before the call, because _joined ignores a completion that arrives while this is false.
    joining = true;
    rtc->join_room(options, 0);
}

void LobbyRtcRoom::_joined(const QString &room, int result) {
    if (room != room_name || !joining) return;
    joining = false;
    if (stopped) return;
    if (result != OnlineServicesBinding::SUCCESS) {
        retry.start();
        return;
    }
    // The room opens muted; only local options that say otherwise open the microphone with it.
    if (!local.local_audio_input_muted) rtc->update_sending(room_name, true, 0, false);
}

void LobbyRtcRoom::_lost(const QString &room) {
    if (room != room_name) return;
    // A loss can come while a join is still pending. Without this reset _join would return early
    // at every retry.
    joining = false;
    speaking.clear();
    if (!stopped) retry.start();
}

bool LobbyRtcRoom::connected() const {
    return !stopped && rtc && rtc->in_room(room_name);
}

bool LobbyRtcRoom::contains(const QString &member) const {
    if (!connected()) return false;
    // The local member is matched by name, without looking in the participant list.
    return member == participant || rtc->participants(room_name).contains(member);
}

bool LobbyRtcRoom::talking(const QString &member) const {
    // value() gives false for a member who has never been reported as speaking.
    return connected() && speaking.value(member);
}

}  // namespace kovrat
