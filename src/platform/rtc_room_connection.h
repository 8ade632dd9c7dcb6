#pragma once

#include "platform/opus_voice_codec.h"
#include "platform/rtc_options.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace kovrat {

class VoicePlayback;

// One joined voice room of the real-time audio stand-in: a WebSocket of its own to the game server's voice relay
// ("/voice" on the relay origin). The first text message joins the room with the participant token; the relay
// answers "joined" with the participants already there, or closes the socket. After that binary frames carry the
// Opus packets: to the relay [1, sequence (2 bytes, big-endian), packet], from it [1, speaker (16 bytes, the
// actor id's 32 hexadecimal digits), sequence, packet]. Text messages announce participants coming and going.
class RtcRoomConnection : public QObject {
    Q_OBJECT

public:
    static constexpr char FRAME_KIND = 1;
    static constexpr int SPEAKER_BYTES = 16;
    static constexpr int HEADER_TO_RELAY = 3;
    static constexpr int HEADER_FROM_RELAY = 1 + SPEAKER_BYTES + 2;
    static constexpr int MAX_PARTICIPANTS = 64;
    // At most this many lost frames in a row are concealed; a longer gap starts over in silence.
    static constexpr int MAX_CONCEALED = 2;
    // RMS level above which a participant counts as talking, and how long talking outlasts the last such frame.
    static constexpr double SPEAKING_LEVEL = 0.02;
    static constexpr qint64 SPEAKING_HOLD_MS = 300;

    struct Participant {
        std::shared_ptr<OpusVoiceDecoder> decoder;
        int stream = -1;
        int last_sequence = -1;
        double volume = 50.0;
        double level = 0.0;  // RMS of the last received frame, before any volume
        qint64 frames = 0;
        qint64 last_loud_ms = -1;
        bool speaking = false;
    };

    RtcRoomConnection(const RtcJoinOptions &options, const QUrl &relay, QObject *parent = nullptr);
    ~RtcRoomConnection() override;

    const QString &name() const { return options.room_name; }
    bool joined() const { return is_joined; }
    void leave();

    bool sending = false;
    double receive_volume = 50.0;
    VoicePlayback *playback = nullptr;
    // Called with each decoded frame of a participant, before volumes (benchmarks time the road with it).
    std::function<void(const QString &participant, const float *samples)> frame_observer;

    void send_frame(const float *samples);
    bool set_participant_volume(const QString &participant, double volume);
    QStringList participant_ids() const { return participants.keys(); }
    const Participant *participant(const QString &id) const;
    qint64 frames_sent() const { return sent; }
    // Ends talking for participants that went quiet; called on a short timer.
    void refresh_speaking(qint64 now_ms);

signals:
    // The relay admitted the participant (SUCCESS) or refused it (an OnlineServicesBinding::Result code).
    void join_finished(int result);
    void lost();
    void participant_status(const QString &participant, bool present);
    void participant_speaking(const QString &participant, bool speaking);

private:
    void _opened();
    void _text(const QString &text);
    void _binary(const QByteArray &bytes);
    void _closed();
    void _add(const QString &id);
    void _remove(const QString &id);
    void _play(const QString &id, Participant &p, const float *samples);

    RtcJoinOptions options;
    QWebSocket socket;
    bool is_joined = false;
    bool finished = false;
    OpusVoiceEncoder encoder;
    quint16 sequence = 0;
    qint64 sent = 0;
    QHash<QString, Participant> participants;
};

}  // namespace kovrat
