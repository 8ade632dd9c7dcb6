#pragma once

#include "platform/rtc_options.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace kovrat {

class RtcAudio;

// The voice room of one lobby that has one, as the online services give it to each member: joined on the
// member's behalf as soon as the member is in the lobby, with the lobby's local options (the microphone starts
// muted unless they say otherwise), and joined again after a refusal or a lost connection for as long as the
// member stays. The room is a room of the real-time audio stand-in like any other, so the voice service sends,
// listens and sets volumes in it by its name. The member proves itself with its own connect token: the relay
// admits it only where the game server assigned it to the lobby.
class LobbyRtcRoom : public QObject {
    Q_OBJECT

public:
    static constexpr int RETRY_MS = 2000;

    // `token` makes a fresh connect token for each attempt ("" when it cannot).
    LobbyRtcRoom(RtcAudio *rtc, const QString &room_name, const QString &participant, const RtcLocalOptions &local,
                 std::function<QString()> token, QObject *parent = nullptr);
    ~LobbyRtcRoom() override;

    const QString &name() const { return room_name; }
    const RtcLocalOptions &local_options() const { return local; }
    bool connected() const;
    // The members in the room: the local member while connected, and every remote participant.
    bool contains(const QString &member) const;
    bool talking(const QString &member) const;
    // Leaves the room for good (the member left the lobby).
    void stop();

private:
    void _join();
    void _joined(const QString &room, int result);
    void _lost(const QString &room);

    QPointer<RtcAudio> rtc;
    QString room_name;
    QString participant;
    RtcLocalOptions local;
    std::function<QString()> token;
    QTimer retry;
    bool joining = false;
    bool stopped = false;
    QHash<QString, bool> speaking;
};

}  // namespace kovrat
