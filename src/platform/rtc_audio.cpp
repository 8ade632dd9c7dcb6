/*
 * Keeps voice rooms by name and shares one microphone source and one playback target among them.
 * Each captured frame goes to the rooms that are sending. The answers to the update calls come as
 * signals on a later turn of the event loop, with the caller's client_data where there is one. The
 * microphone is meant to run just while some room sends, so switching `sending` and removing a
 * live room are followed by _update_capture.
 */
#include "platform/rtc_audio.h"

#include "core/base/monotonic_clock.h"
#include "platform/online_services_binding.h"
#include "platform/opus_voice_codec.h"
#include "platform/rtc_room_connection.h"
#include "platform/voice_capture.h"

#include <QTimer>

namespace kovrat {

RtcAudio::RtcAudio(QObject *parent) : QObject(parent) {
    speaking_timer.setInterval(100);
    // Ten times a second each room gets the current time, so its speaking state can change even
    // when no frame arrives.
    connect(&speaking_timer, &QTimer::timeout, this, [this] {
        const qint64 now = MonotonicClock::msec();
        for (RtcRoomConnection *room : std::as_const(rooms)) room->refresh_speaking(now);
    });
    speaking_timer.start();
}

RtcAudio::~RtcAudio() {
    for (RtcRoomConnection *room : std::as_const(rooms)) {
        // Rooms have no parent and are deleted here. They are disconnected first, so that no
        // `lost` handler changes `rooms` during the loop.
        room->disconnect(this);
        delete room;
    }
    if (capture) capture->stop();
}

void RtcAudio::set_relay_origin(const QString &origin) {
    relay_origin = origin;
}

void RtcAudio::set_capture(VoiceCapture *source) {
    if (capture) {
        // The old source is cut off before it stops, so none of its last signals arrive here. It
        // is not deleted: the caller keeps ownership.
        capture->disconnect(this);
        capture->stop();
    }
    capture = source;
    if (capture) {
        connect(capture, &VoiceCapture::frame_captured, this, &RtcAudio::_captured);
        connect(capture, &VoiceCapture::device_lost, this, [this] {
            for (auto it = rooms.begin(); it != rooms.end(); ++it) {
                if (it.value()->sending) emit audio_input_state(it.key(), RECORDING_DISCONNECTED);
            }
        });
    }
    // Starts the new source at once if a room is already sending.
    _update_capture();
}

void RtcAudio::set_playback(VoicePlayback *target) {
    // join_room hands this pointer to each room it creates, so it has to be set before the join.
    playback = target;
}

QUrl RtcAudio::_relay_for(const RtcJoinOptions &options) const {
    QUrl url(relay_origin.isEmpty() ? options.client_base_url : relay_origin);
    if (url.scheme() == QLatin1String("https")) url.setScheme(QStringLiteral("wss"));
    if (url.scheme() == QLatin1String("http")) url.setScheme(QStringLiteral("ws"));
    // A set relay_origin has its path replaced by /voice, while a client_base_url keeps its own
    // path and gets /voice only when it has none. Schemes other than http and https stay as they
    // are, and join_room refuses them unless they are ws or wss.
    if (!relay_origin.isEmpty() || url.path().isEmpty()) url.setPath(QStringLiteral("/voice"));
    return url;
}

void RtcAudio::_later(std::function<void()> step) {
    // The step runs once control is back in the event loop, so a caller never gets its answer
    // inside its own call. With `this` as context, the step is dropped if the object is destroyed
    // first.
    QTimer::singleShot(0, this, std::move(step));
}

void RtcAudio::join_room(const RtcJoinOptions &options, qint64 client_data) {
    const QString name = options.room_name;
    const QUrl relay = _relay_for(options);
    if (name.isEmpty() || rooms.contains(name) || !relay.isValid() ||
        (relay.scheme() != QLatin1String("ws") && relay.scheme() != QLatin1String("wss"))) {
        // A name already in use is reported as a duplicate even if the relay address is bad too.
        const int result = rooms.contains(name) ? OnlineServicesBinding::DUPLICATE_NOT_ALLOWED
                                                : OnlineServicesBinding::INVALID_PARAMETERS;
        _later([this, name, result, client_data] { emit join_completed(name, result, client_data); });
        return;
    }
    emit room_before_join(name);
    auto *room = new RtcRoomConnection(options, relay);
    room->playback = playback;
    rooms.insert(name, room);
    connect(room, &RtcRoomConnection::join_finished, this, [this, room, name, client_data](int result) {
        // The comparison with `room` keeps this handler from removing another connection that has
        // taken the name since. The room is still emitting its signal here, hence deleteLater.
        if (result != OnlineServicesBinding::SUCCESS && rooms.value(name) == room) {
            rooms.remove(name);
            room->deleteLater();
        }
        emit join_completed(name, result, client_data);
    });
    connect(room, &RtcRoomConnection::lost, this, [this, room, name] {
        if (rooms.value(name) == room) {
            rooms.remove(name);
            room->deleteLater();
            _update_capture();
        }
        emit disconnected(name);
    });
    connect(room, &RtcRoomConnection::participant_status, this, [this, name](const QString &participant, bool present) {
        emit participant_status_changed(name, participant, present);
    });
    connect(room, &RtcRoomConnection::participant_speaking, this,
            [this, name](const QString &participant, bool speaking) {
                emit participant_updated(name, participant, speaking);
            });
}

void RtcAudio::leave_room(const QString &name) {
    RtcRoomConnection *room = rooms.take(name);
    recording.remove(name);
    if (!room) return;
    // Disconnected first, so leaving on purpose does not come back as `disconnected`. A join left
    // midway gets no join_completed.
    room->disconnect(this);
    room->leave();
    room->deleteLater();
    _update_capture();
}

void RtcAudio::update_sending(const QString &name, bool enabled, qint64 client_data, bool answer) {
    RtcRoomConnection *room = rooms.value(name);
    int result = OnlineServicesBinding::NOT_FOUND;
    if (room && room->joined()) {
        room->sending = enabled;
        result = OnlineServicesBinding::SUCCESS;
        // With the mark cleared, the next frame sent reports RECORDING again.
        recording.remove(name);
        _update_capture();
        const bool live = enabled && capture && capture->running();
        // When the microphone runs, nothing is reported here, since _captured reports RECORDING
        // with the first frame. Switching off gives IDLE, and switching on without a running
        // microphone gives FAILED, though the room stays marked as sending.
        if (!enabled || !live) {
            const int status = enabled ? FAILED : IDLE;
            _later([this, name, status] { emit audio_input_state(name, status); });
        }
    }
    if (answer) _later([this, name, result, client_data] { emit sending_updated(name, result, client_data); });
}

void RtcAudio::update_receiving_volume(const QString &name, double volume, qint64 client_data, bool answer) {
    RtcRoomConnection *room = rooms.value(name);
    int result = OnlineServicesBinding::NOT_FOUND;
    if (room && room->joined()) {
        // Both ends of the range are allowed, and NaN fails the test as well.
        if (volume >= 0.0 && volume <= 100.0) {
            room->receive_volume = volume;
            result = OnlineServicesBinding::SUCCESS;
        } else {
            result = OnlineServicesBinding::INVALID_PARAMETERS;
        }
    }
    if (answer) _later([this, name, result, client_data] { emit receiving_updated(name, result, client_data); });
}

void RtcAudio::update_participant_volume(const QString &name, const QString &participant, double volume,
                                         qint64 client_data) {
    RtcRoomConnection *room = rooms.value(name);
    int result = OnlineServicesBinding::NOT_FOUND;
    if (room && room->joined() && volume >= 0.0 && volume <= 100.0 &&
        room->set_participant_volume(participant, volume)) {
        result = OnlineServicesBinding::SUCCESS;
    } else if (room && room->joined() && room->participant(participant)) {
        result = OnlineServicesBinding::INVALID_PARAMETERS;
    }
    _later([this, name, participant, result, client_data] {
        emit participant_volume_updated(name, participant, result, client_data);
    });
}

void RtcAudio::set_input_device_settings(const RtcInputDeviceOptions &options, qint64 client_data) {
    // The default device is the only one the stand-in knows; echo cancellation is the device's own business.
    const int result = options.device_id.isEmpty() ? OnlineServicesBinding::SUCCESS : OnlineServicesBinding::NOT_FOUND;
    if (result == OnlineServicesBinding::SUCCESS) device = options;
    _later([this, result, client_data] { emit input_device_updated(result, client_data); });
}

void RtcAudio::_update_capture() {
    bool wanted = false;
    for (RtcRoomConnection *room : std::as_const(rooms)) wanted = wanted || room->sending;
    if (!capture) return;
    // Acts only when the need and the state differ. With two rooms sending, the first to leave
    // changes nothing and the second stops the microphone.
    if (wanted && !capture->running()) {
        capture->start();
    } else if (!wanted && capture->running()) {
        capture->stop();
    }
}

void RtcAudio::_captured(const QVector<float> &samples) {
    // send_frame gets a bare pointer without a length, so a block of any other size must not reach
    // it.
    if (samples.size() != VoiceFrame::SAMPLES) return;
    for (auto it = rooms.begin(); it != rooms.end(); ++it) {
        RtcRoomConnection *room = it.value();
        if (!room->sending) continue;
        room->send_frame(samples.constData());
        // A missing entry reads as false, so RECORDING is reported once, with the first frame
        // after sending was switched on.
        if (!recording.value(it.key())) {
            recording.insert(it.key(), true);
            emit audio_input_state(it.key(), RECORDING);
        }
    }
}

bool RtcAudio::in_room(const QString &name) const {
    const RtcRoomConnection *room = rooms.value(name);
    // A room is in `rooms` from the start of its join, so being listed is not enough.
    return room && room->joined();
}

QStringList RtcAudio::participants(const QString &name) const {
    const RtcRoomConnection *room = rooms.value(name);
    return room ? room->participant_ids() : QStringList();
}

double RtcAudio::participant_level(const QString &name, const QString &participant) const {
    const RtcRoomConnection *room = rooms.value(name);
    const RtcRoomConnection::Participant *p = room ? room->participant(participant) : nullptr;
    // An unknown room or participant gives the same 0 as a silent one.
    return p ? p->level : 0.0;
}

qint64 RtcAudio::frames_received(const QString &name, const QString &participant) const {
    const RtcRoomConnection *room = rooms.value(name);
    const RtcRoomConnection::Participant *p = room ? room->participant(participant) : nullptr;
    return p ? p->frames : 0;
}

qint64 RtcAudio::frames_sent(const QString &name) const {
    const RtcRoomConnection *room = rooms.value(name);
    return room ? room->frames_sent() : 0;
}

bool RtcAudio::sending(const QString &name) const {
    const RtcRoomConnection *room = rooms.value(name);
    return room && room->sending;
}

RtcRoomConnection *RtcAudio::connection(const QString &name) const {
    // Null for an unknown name. The pointer stays owned here and must not be kept, because the
    // room is deleted when it is left or lost.
    return rooms.value(name);
}

}  // namespace kovrat
