/*
 * Runs voice chat for the current game room as a sequence of request, grant and join. _follow()
 * picks the room, update() asks the server for a grant, _packet() checks it and starts the native
 * join, and _joined() completes it. update() must be called regularly, since it sends the requests
 * and enforces deadline and retry_at. generation ties the steps together: stop() raises it, so
 * answers to an abandoned attempt no longer match. A failed attempt goes through stop() and sets
 * retry_at for a later one.
 */
#include "online/voice/dedicated_voice_room.h"

#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "online/voice/eos_direct_rtc.h"
#include "online/voice/voice_policy.h"
#include "protocol/voice_url.h"

#include <QRegularExpression>

namespace kovrat {
namespace {

const QString SERVER = QStringLiteral("@server");

// Accepts a number stored as an integer or a double, so 7 and 7.0 both equal 7, while the text "7"
// and true do not.
bool whole_equal(const QVariant &value, qint64 expected) {
    const QMetaType::Type type = QMetaType::Type(value.typeId());
    if (type == QMetaType::Int || type == QMetaType::LongLong) return value.toLongLong() == expected;
    if (type == QMetaType::Double) return value.toDouble() == double(expected);
    return false;
}

}  // namespace

DedicatedVoiceRoom::DedicatedVoiceRoom(RtcAudio *rtc, QObject *parent) : QObject(parent) {
    native = new EOSDirectRTC(rtc, this);
    connect(native, &EOSDirectRTC::joined, this, &DedicatedVoiceRoom::_joined);
    connect(native, &EOSDirectRTC::disconnected, this, &DedicatedVoiceRoom::_disconnected);
    connect(native, &EOSDirectRTC::participant, this, &DedicatedVoiceRoom::_participant);
    connect(native, &EOSDirectRTC::speaking, this, &DedicatedVoiceRoom::_speaking);
}

DedicatedVoiceRoom::~DedicatedVoiceRoom() = default;

bool DedicatedVoiceRoom::valid_grant(const QVariantMap &data, const QString &actor) {
    static const QRegularExpression CHANNEL(QStringLiteral("^kovrat-[A-Za-z0-9_-]*$"));
    const QVariant grant_actor = data.value(QStringLiteral("actor"));
    const QVariant channel = data.value(QStringLiteral("channel"));
    const QVariant token = data.value(QStringLiteral("token"));
    const QVariant url = data.value(QStringLiteral("url"));
    // The types are tested first because toString() would also turn a number into text.
    if (grant_actor.typeId() != QMetaType::QString || channel.typeId() != QMetaType::QString ||
        token.typeId() != QMetaType::QString || url.typeId() != QMetaType::QString) {
        return false;
    }
    const QString channel_text = channel.toString();
    const qsizetype token_size = token.toString().size();
    const QString url_text = url.toString();
    // An empty actor refuses every grant, so none is accepted while the transport has no actor. A
    // token of 15 characters fails, one of 16 passes.
    return !actor.isEmpty() && grant_actor.toString() == actor && channel_text.size() <= 96 &&
           CHANNEL.match(channel_text).hasMatch() && token_size >= 16 && token_size <= 4096 &&
           VoiceUrl::valid(url_text);
}

bool DedicatedVoiceRoom::_accepted() const {
    return lobby && lobby->accepted;
}

void DedicatedVoiceRoom::bind(DedicatedLobbyService *provider) {
    // Without this, signals of the previous lobby and transport would still drive this room.
    for (const QMetaObject::Connection &connection : std::as_const(bindings)) disconnect(connection);
    bindings.clear();
    lobby = provider;
    transport = provider ? provider->transport : nullptr;
    if (lobby) {
        bindings.append(connect(lobby, &ILobbyService::room_changed, this, &DedicatedVoiceRoom::_follow));
    }
    if (transport) {
        bindings.append(connect(transport, &ITransport::packet_received, this, &DedicatedVoiceRoom::_packet));
        bindings.append(connect(transport, &ITransport::connection_lost, this, &DedicatedVoiceRoom::_lost));
    }
    _follow(lobby ? lobby->view : QVariantMap());
}

void DedicatedVoiceRoom::_follow(const QVariantMap &view) {
    if (stopped_for_good) return;
    const QString next = enabled && lobby && _accepted() && VoicePolicy::room_allowed(view)
                             ? view.value(QStringLiteral("id")).toString()
                             : QString();
    // Updates to the same room leave a running connection alone. A different or empty id ends it,
    // and retry_at = 0 lets update() ask without delay.
    if (next != game_room) {
        stop();
        game_room = next;
        retry_at = 0;
    }
    if (next.isEmpty()) status = IDLE_STATUS;
    emit changed();
}

void DedicatedVoiceRoom::stop() {
    // Request 4 abandoned here makes generation 5, and the next request carries 6, so a late
    // answer to 4 is ignored.
    generation += 1;
    waiting = false;
    deadline = 0;
    // Needs the names before they are cleared below; joining covers a channel whose join has not
    // finished.
    native->leave_room(room.isEmpty() ? joining : room);
    room.clear();
    joining.clear();
    participants.clear();
    talking.clear();
    emit changed();
}

void DedicatedVoiceRoom::_lost() {
    stop();
    status = QStringLiteral("Ses bağlantısı kesildi · oyun bağlantısı bekleniyor");
}

void DedicatedVoiceRoom::shutdown() {
    enabled = false;
    stop();
    // Set last; from then on _follow(), update() and _packet() return at once. With enabled off, a
    // join that still succeeds late is left again by _joined().
    stopped_for_good = true;
}

void DedicatedVoiceRoom::update() {
    if (stopped_for_good) return;
    if (transport && transport->voice_mode == QLatin1String("lobby")) {
        if (_busy()) stop();
        return;
    }
    if (!enabled || !lobby || !transport || !_accepted() || game_room.isEmpty()) {
        if (_busy()) stop();
        return;
    }
    if (!transport->voice_available) {
        status = QStringLiteral("Sunucuda sesli sohbet yapılandırılmamış");
        return;
    }
    const qint64 now = MonotonicClock::msec();
    // One deadline serves both waits, first for the grant and then for the join; 0 means none is
    // running.
    if (deadline != 0 && now > deadline) {
        stop();
        retry_at = now + RETRY_MS;
        status = QStringLiteral("Ses bağlantısı zaman aşımı · tekrar denenecek");
    }
    if (!_busy() && now >= retry_at) {
        generation += 1;
        waiting = true;
        deadline = now + GRANT_WAIT_MS;
        status = QStringLiteral("Ses sunucusuna bağlanılıyor");
        const NetError sent = transport->send_packet(
            SERVER,
            {{QStringLiteral("type"), QStringLiteral("voice")},
             {QStringLiteral("room"), game_room},
             {QStringLiteral("request"), generation}},
            true);
        if (sent != NetError::OK) {
            // No answer can come to an unsent request, so the wait ends now instead of at the
            // deadline.
            stop();
            retry_at = now + RETRY_MS;
        }
        emit changed();
    }
}

void DedicatedVoiceRoom::_packet(const QString &sender, const QVariantMap &data) {
    const QString type = data.value(QStringLiteral("type")).toString();
    if (!type.startsWith(QLatin1String("voice_")) || sender != SERVER || stopped_for_good) return;
    if (!enabled || !lobby || !_accepted() || game_room.isEmpty() ||
        data.value(QStringLiteral("room")) != QVariant(game_room)) {
        return;
    }
    const qint64 now = MonotonicClock::msec();
    // Tested ahead of the request number, because a reset also applies to a channel already
    // joined, when waiting is false.
    if (type == QLatin1String("voice_reset")) {
        stop();
        retry_at = now + RETRY_MS;
        status = QStringLiteral("Ses odası yenileniyor · mikrofon kapalı");
        return;
    }
    if (!waiting || !whole_equal(data.value(QStringLiteral("request")), generation)) return;
    if (type == QLatin1String("voice_error")) {
        stop();
        retry_at = now + REFUSED_RETRY_MS;
        status = QStringLiteral("Ses sunucusu şu anda kullanılamıyor");
    } else if (type == QLatin1String("voice_grant")) {
        if (!valid_grant(data, transport ? transport->actor : QString())) {
            stop();
            retry_at = now + REFUSED_RETRY_MS;
            status = QStringLiteral("Ses bağlantısı doğrulanamadı");
            return;
        }
        waiting = false;
        // Set before join_room(), since _joined() and the other native events are matched against
        // this name.
        joining = data.value(QStringLiteral("channel")).toString();
        deadline = now + JOIN_WAIT_MS;
        native->join_room(data, generation);
    }
}

void DedicatedVoiceRoom::_joined(const QVariantMap &data) {
    const QString name = data.value(QStringLiteral("room")).toString();
    const bool success = data.value(QStringLiteral("result")).toInt() == 0;
    const bool stale = data.value(QStringLiteral("generation")).toLongLong() != generation || name != joining ||
                       !enabled || !_accepted();
    if (stale) {
        // A late success means the native side is in a channel that is no longer wanted, so it is
        // left. If the name is also the current one, the local state is reset too, as that channel
        // has just been given up.
        if (success) {
            native->leave_room(name);
            if (!name.isEmpty() && (name == room || name == joining)) stop();
        }
        return;
    }
    if (success) {
        room = joining;
        joining.clear();
        deadline = 0;
        status = QStringLiteral("Ses bağlı · Mikrofon kapalı");
    } else {
        stop();
        retry_at = MonotonicClock::msec() + RETRY_MS;
        status = QStringLiteral("Ses bağlantısı kurulamadı · tekrar denenecek");
    }
    emit changed();
}

void DedicatedVoiceRoom::_disconnected(const QVariantMap &data) {
    const QString name = data.value(QStringLiteral("room")).toString();
    // stop() clears both names, so the event caused by leaving on purpose is ignored here.
    if (name.isEmpty() || (name != room && name != joining)) return;
    stop();
    retry_at = MonotonicClock::msec() + RETRY_MS;
    status = QStringLiteral("Ses bağlantısı yenileniyor · mikrofon kapalı");
}

void DedicatedVoiceRoom::_participant(const QVariantMap &data) {
    const QString name = data.value(QStringLiteral("room")).toString();
    // Participants are also taken while the join is pending, so those announced before _joined()
    // runs are not lost.
    if (name.isEmpty() || (name != room && name != joining)) return;
    const QString id = data.value(QStringLiteral("participant")).toString();
    if (data.value(QStringLiteral("joined")).toBool()) {
        participants.insert(id, true);
    } else {
        participants.remove(id);
        talking.remove(id);
    }
    emit changed();
}

void DedicatedVoiceRoom::_speaking(const QVariantMap &data) {
    const QString name = data.value(QStringLiteral("room")).toString();
    const QString id = data.value(QStringLiteral("participant")).toString();
    // Speaking counts only in a joined room and for a listed participant, so talking gains no id
    // that participants lacks.
    if (name.isEmpty() || name != room || !participants.contains(id)) return;
    talking.insert(id, data.value(QStringLiteral("speaking")).toBool());
    emit changed();
}

}  // namespace kovrat
