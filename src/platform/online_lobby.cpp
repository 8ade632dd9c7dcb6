/*
 * Represents one user's membership of one lobby. Actions go to the hub in that user's name and
 * answer NOT_FOUND once the user is no longer joined. Details are read live from the hub while
 * joined and from a saved copy afterwards. The lobby can also own a voice room, which is stopped
 * when the membership ends.
 */
#include "platform/online_lobby.h"

#include "platform/online_services_binding.h"
#include "platform/lobby_rtc_room.h"
#include "platform/online_services_hub.h"
#include "platform/rtc_audio.h"

namespace kovrat {

using Result = OnlineServicesBinding::Result;

OnlineLobby::OnlineLobby(OnlineServicesHub *owner, const QString &id, const QString &local_user, QObject *parent)
    : QObject(parent), hub(owner), lobby_id(id), user(local_user) {
    if (hub) {
        hub->attach(this);
        // Gives details() something to fall back on from the start.
        if (const std::optional<LobbyDetails> current = hub->lobby(id)) last_seen = *current;
    }
}

OnlineLobby::~OnlineLobby() {
    _close_voice();
    if (hub) hub->detach(this);
}

QString OnlineLobby::rtc_room_name() const {
    // Built from the lobby id alone, so members of the same lobby get the same name: id "42" gives
    // "kovrat-lobby-42".
    return voice_room() ? QStringLiteral("kovrat-lobby-") + lobby_id : QString();
}

void OnlineLobby::open_voice(RtcAudio *rtc, const RtcLocalOptions &local, std::function<QString()> token) {
    // `voice` is kept after it has been stopped, so a lobby object opens its voice room at most
    // once.
    if (voice || !rtc || !joined() || !voice_room()) return;
    voice = std::make_unique<LobbyRtcRoom>(rtc, rtc_room_name(), user, local, std::move(token));
    // A member who is no longer in the lobby is no longer in its voice room either.
    connect(this, &OnlineLobby::local_member_removed, this, &OnlineLobby::_close_voice);
}

void OnlineLobby::_close_voice() {
    // Stops the room but keeps the object, so rtc_local_options() still answers afterwards.
    if (voice) voice->stop();
}

bool OnlineLobby::rtc_connected() const {
    // Membership is checked as well as the room, so the voice queries turn false as soon as the
    // user is out of the lobby.
    return voice && joined() && voice->connected();
}

bool OnlineLobby::in_rtc_room(const QString &member) const {
    return rtc_connected() && voice->contains(member);
}

bool OnlineLobby::rtc_talking(const QString &member) const {
    return rtc_connected() && voice->talking(member);
}

std::optional<RtcLocalOptions> OnlineLobby::rtc_local_options() const {
    if (!voice) return std::nullopt;
    return voice->local_options();
}

LobbyDetails OnlineLobby::details() const {
    if (joined()) {
        // joined() also vouches for the hub pointer, which is why it is used here without another
        // check. If the hub no longer knows the lobby, the saved copy is returned.
        if (const std::optional<LobbyDetails> current = hub->lobby(lobby_id)) return *current;
    }
    return last_seen;
}

bool OnlineLobby::joined() const {
    return hub && status == JOINED;
}

int OnlineLobby::update_attributes(const QVariantMap &values) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->update_attributes(user, lobby_id, values);
}

int OnlineLobby::kick(const QString &target) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->kick(user, lobby_id, target);
}

int OnlineLobby::send_invite(const QString &target) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->invite(user, lobby_id, target);
}

int OnlineLobby::leave() {
    if (!joined()) return Result::NOT_FOUND;
    // The copy must be taken before leaving, while details() still reads from the hub.
    last_seen = details();
    const int result = hub->leave(user, lobby_id);
    // The user counts as gone whatever the hub answered; the result is only passed back to the
    // caller.
    status = LEFT;
    _close_voice();
    return result;
}

}  // namespace kovrat
