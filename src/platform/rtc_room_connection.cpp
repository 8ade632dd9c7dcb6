/*
 * Runs one voice room over its own WebSocket, from the join request to the close. The constructor
 * opens the socket, _opened sends the join message, and the relay's "joined" reply in _text sets
 * is_joined, without which _binary and send_frame drop every frame. Received packets pass through
 * the speaker's own decoder, are measured for level and talking, and reach playback scaled by
 * _play. The participants table ties these steps together: text messages fill it, and audio from
 * an id not in it is ignored. Talking ends through refresh_speaking, which the owner must keep
 * calling.
 */
#include "platform/rtc_room_connection.h"

#include "core/base/monotonic_clock.h"
#include "platform/online_services_binding.h"
#include "platform/voice_playback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kovrat {
namespace {

constexpr int CLOSE_POLICY = 1008;

// Capital digits are refused because _binary looks speakers up by the lowercase text that toHex
// gives; an id stored in capitals would never match its frames.
bool actor_id(const QString &text) {
    if (text.size() != 32) return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

}  // namespace

RtcRoomConnection::RtcRoomConnection(const RtcJoinOptions &join, const QUrl &relay, QObject *parent)
    : QObject(parent), options(join) {
    // The limits bind text messages too: a "joined" reply listing 64 ids takes about 64 * 35 =
    // 2240 characters for them, within the 4096 spare bytes.
    socket.setMaxAllowedIncomingFrameSize(HEADER_FROM_RELAY + VoiceFrame::MAX_PACKET + 4096);
    socket.setMaxAllowedIncomingMessageSize(HEADER_FROM_RELAY + VoiceFrame::MAX_PACKET + 4096);
    connect(&socket, &QWebSocket::connected, this, &RtcRoomConnection::_opened);
    connect(&socket, &QWebSocket::textMessageReceived, this, &RtcRoomConnection::_text);
    connect(&socket, &QWebSocket::binaryMessageReceived, this, &RtcRoomConnection::_binary);
    connect(&socket, &QWebSocket::disconnected, this, &RtcRoomConnection::_closed);
    socket.open(relay);
}

RtcRoomConnection::~RtcRoomConnection() {
    // Detached first, so that the abort cannot run _closed and emit from an object being
    // destroyed. The playback is not owned and must still exist here if it was set.
    socket.disconnect(this);
    socket.abort();
    for (Participant &p : participants) {
        if (playback && p.stream >= 0) playback->close_stream(p.stream);
    }
}

// A chosen departure is silent: with the socket's signals detached, neither lost nor join_finished
// follows. The participants' streams stay open until the destructor closes them.
void RtcRoomConnection::leave() {
    finished = true;
    sending = false;
    socket.disconnect(this);
    socket.close();
}

void RtcRoomConnection::_opened() {
    const QJsonObject join{{"type", "join"},
                           {"channel", options.room_name},
                           {"participant", options.participant_id},
                           {"token", options.participant_token}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact)));
    // The token was needed once, to join.
    options.participant_token.fill(u'0');
    options.participant_token.clear();
}

void RtcRoomConnection::_text(const QString &text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value("type").toString();
    if (type == QLatin1String("joined") && !is_joined) {
        is_joined = true;
        // Emitted before any participant is announced, so listeners learn that the room is joined
        // before they hear who is in it.
        emit join_finished(OnlineServicesBinding::SUCCESS);
        // The local participant is one of the room's participants too, as the platform reports it.
        emit participant_status(options.participant_id, true);
        for (const QJsonValue &id : message.value("participants").toArray()) _add(id.toString());
    } else if (type == QLatin1String("participant") && is_joined) {
        const QString id = message.value("participant").toString();
        if (message.value("status").toString() == QLatin1String("joined")) {
            _add(id);
        } else {
            _remove(id);
        }
    }
}

void RtcRoomConnection::_add(const QString &id) {
    // A repeated announcement must not replace an entry, which would reset its decoder and volume
    // and leave its old stream open. The local id is refused because _text has already announced
    // it.
    if (!actor_id(id) || id == options.participant_id || participants.contains(id) ||
        participants.size() >= MAX_PARTICIPANTS) {
        return;
    }
    Participant &p = participants[id];
    p.decoder = std::make_shared<OpusVoiceDecoder>();
    // Streams are opened only here, so the playback has to be set before participants arrive.
    // Without one, or when none is free, stream stays -1 and _play skips this participant while
    // the level is still measured.
    if (playback) p.stream = playback->open_stream();
    emit participant_status(id, true);
}

void RtcRoomConnection::_remove(const QString &id) {
    const auto found = participants.find(id);
    if (found == participants.end()) return;
    if (playback && found->stream >= 0) playback->close_stream(found->stream);
    // Copied before the erase invalidates the entry. Listeners hear the end of talking before the
    // departure, and by then the table no longer holds the participant.
    const bool was_speaking = found->speaking;
    participants.erase(found);
    if (was_speaking) emit participant_speaking(id, false);
    emit participant_status(id, false);
}

void RtcRoomConnection::_binary(const QByteArray &bytes) {
    if (!is_joined || bytes.size() <= HEADER_FROM_RELAY || bytes.at(0) != FRAME_KIND) return;
    const QString id = QString::fromLatin1(bytes.mid(1, SPEAKER_BYTES).toHex());
    const auto found = participants.find(id);
    if (found == participants.end()) return;
    Participant &p = found.value();
    // Read as unsigned bytes, since a signed char above 127 would spoil the number; the bytes 1
    // and 2 give 258.
    const auto *header = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int seq = (header[1 + SPEAKER_BYTES] << 8) | header[2 + SPEAKER_BYTES];
    const QByteArray packet = bytes.mid(HEADER_FROM_RELAY);
    float samples[VoiceFrame::SAMPLES];
    if (p.last_sequence >= 0) {
        // Counts the frames missing between the last one and this, modulo 65536. From 10 to 13 the
        // gap is 2, and from 65535 to 0 it is 0. A repeat gives -1, and a frame one step late
        // gives 65534.
        const int gap = ((seq - p.last_sequence) & 0xffff) - 1;
        // A repeated or late frame is dropped; a short gap is concealed by the decoder.
        if (gap < 0 || gap > 0x8000) return;
        // An empty packet asks the decoder for a substitute frame. This runs before the real
        // packet is decoded, to keep the decoder's state and the playback in order; a gap of 5
        // still yields only two substitutes.
        for (int i = 0; i < std::min(gap, MAX_CONCEALED); ++i) {
            p.decoder->decode(QByteArray(), samples);
            _play(id, p, samples);
        }
    }
    p.last_sequence = seq;
    p.decoder->decode(packet, samples);
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    p.level = std::sqrt(sum / VoiceFrame::SAMPLES);
    p.frames += 1;
    if (frame_observer) frame_observer(id, samples);
    const qint64 now = MonotonicClock::msec();
    if (p.level >= SPEAKING_LEVEL) {
        p.last_loud_ms = now;
        if (!p.speaking) {
            p.speaking = true;
            emit participant_speaking(id, true);
        }
    }
    _play(id, p, samples);
}

void RtcRoomConnection::_play(const QString &, Participant &p, const float *samples) {
    if (!playback || p.stream < 0) return;
    // A volume of 50 leaves the sound unchanged and 100 doubles it. With both at 100 the gain is
    // 4, so a sample of 0.5 becomes 2.0 and is clamped to 1.0.
    const float gain = float(std::clamp(receive_volume, 0.0, 100.0) / 50.0 * std::clamp(p.volume, 0.0, 100.0) / 50.0);
    float scaled[VoiceFrame::SAMPLES];
    for (int i = 0; i < VoiceFrame::SAMPLES; ++i) scaled[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
    playback->write(p.stream, scaled, VoiceFrame::SAMPLES);
}

void RtcRoomConnection::refresh_speaking(qint64 now_ms) {
    for (auto it = participants.begin(); it != participants.end(); ++it) {
        // now_ms must come from MonotonicClock, as last_loud_ms does. At exactly 300 ms of quiet
        // the participant still counts as talking.
        if (it->speaking && now_ms - it->last_loud_ms > SPEAKING_HOLD_MS) {
            it->speaking = false;
            it->level = 0.0;
            emit participant_speaking(it.key(), false);
        }
    }
}

void RtcRoomConnection::send_frame(const float *samples) {
    if (!is_joined || !sending) return;
    const QByteArray packet = encoder.encode(samples);
    if (packet.isEmpty()) return;
    QByteArray frame;
    frame.reserve(HEADER_TO_RELAY + packet.size());
    frame.append(FRAME_KIND);
    frame.append(char(sequence >> 8));
    frame.append(char(sequence & 0xff));
    frame.append(packet);
    // Advances even if the socket does not take the whole frame, so the receiver sees a gap. A
    // packet that encoded to nothing uses no number. After 65535 comes 0.
    sequence = quint16(sequence + 1);
    if (socket.sendBinaryMessage(frame) == frame.size()) sent += 1;
}

bool RtcRoomConnection::set_participant_volume(const QString &id, double volume) {
    const auto found = participants.find(id);
    if (found == participants.end()) return false;
    // Stored as given and clamped in _play. It lives in the participant's entry, so someone who
    // leaves and returns starts at 50 again.
    found->volume = volume;
    return true;
}

// The pointer leads into the table and is good only until participants are added or removed; don't
// keep it.
const RtcRoomConnection::Participant *RtcRoomConnection::participant(const QString &id) const {
    const auto found = participants.constFind(id);
    return found == participants.cend() ? nullptr : &found.value();
}

void RtcRoomConnection::_closed() {
    // Ensures one final report at most: join_finished with a failure if the room was never joined,
    // otherwise lost.
    if (finished) return;
    finished = true;
    if (!is_joined) {
        const bool refused = socket.closeCode() == QWebSocketProtocol::CloseCode(CLOSE_POLICY);
        emit join_finished(refused ? OnlineServicesBinding::INVALID_USER : OnlineServicesBinding::NO_CONNECTION);
        return;
    }
    is_joined = false;
    emit lost();
}

}  // namespace kovrat
