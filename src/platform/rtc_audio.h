#pragma once

#include "platform/rtc_options.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <functional>

namespace kovrat {

class RtcRoomConnection;
class VoiceCapture;
class VoicePlayback;

// Our stand-in for the real-time voice part of the online-services binding: rooms by name, joined directly with
// a participant token; participants and who of them talks; sending the captured voice and the volumes of
// receiving and of each participant; the input device; the audio input state. Each room is a connection of its
// own to the game server's voice relay. Every request answers through its completion signal, after the call
// returns (never inside it), with an OnlineServicesBinding::Result code and the caller's client data. Tests
// script the requests by overriding them.
class RtcAudio : public QObject {
    Q_OBJECT

public:
    // The audio input status of a room, numbered as the platform numbers it.
    enum InputStatus { IDLE = 0, RECORDING = 1, RECORDING_SILENT = 2, RECORDING_DISCONNECTED = 3, FAILED = 4 };

    explicit RtcAudio(QObject *parent = nullptr);
    ~RtcAudio() override;

    // The relay's origin (http, https, ws or wss, no path): where every room connects ("/voice" on it). Without
    // one a room connects to its join options' client base URL.
    void set_relay_origin(const QString &origin);
    // The voice source and where remote voices play; neither is owned. Without a capture sending reports FAILED.
    void set_capture(VoiceCapture *capture);
    void set_playback(VoicePlayback *playback);

    virtual void join_room(const RtcJoinOptions &options, qint64 client_data);
    virtual void leave_room(const QString &room);
    // With `answer` false the request is fire-and-forget: nothing is reported back.
    virtual void update_sending(const QString &room, bool enabled, qint64 client_data, bool answer = true);
    virtual void update_receiving_volume(const QString &room, double volume, qint64 client_data, bool answer = true);
    virtual void update_participant_volume(const QString &room, const QString &participant, double volume,
                                           qint64 client_data);
    virtual void set_input_device_settings(const RtcInputDeviceOptions &options, qint64 client_data);

    bool in_room(const QString &room) const;
    QStringList participants(const QString &room) const;
    // RMS level (0..1) of the participant's last frame in the room, before volumes; 0 once quiet.
    double participant_level(const QString &room, const QString &participant) const;
    qint64 frames_received(const QString &room, const QString &participant) const;
    qint64 frames_sent(const QString &room) const;
    bool sending(const QString &room) const;
    RtcRoomConnection *connection(const QString &room) const;
    RtcInputDeviceOptions input_device() const { return device; }

signals:
    void room_before_join(const QString &room);
    void join_completed(const QString &room, int result, qint64 client_data);
    void disconnected(const QString &room);
    void participant_status_changed(const QString &room, const QString &participant, bool joined);
    void participant_updated(const QString &room, const QString &participant, bool speaking);
    void sending_updated(const QString &room, int result, qint64 client_data);
    void receiving_updated(const QString &room, int result, qint64 client_data);
    void participant_volume_updated(const QString &room, const QString &participant, int result, qint64 client_data);
    void input_device_updated(int result, qint64 client_data);
    void audio_input_state(const QString &room, int status);

private:
    QUrl _relay_for(const RtcJoinOptions &options) const;
    void _later(std::function<void()> step);
    void _captured(const QVector<float> &samples);
    void _update_capture();

    QHash<QString, RtcRoomConnection *> rooms;
    QPointer<VoiceCapture> capture;
    VoicePlayback *playback = nullptr;
    QString relay_origin;
    RtcInputDeviceOptions device;
    QHash<QString, bool> recording;  // rooms that reported RECORDING since sending went on
    QTimer speaking_timer;
};

}  // namespace kovrat
