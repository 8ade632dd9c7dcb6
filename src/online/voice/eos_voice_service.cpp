/*
 * Brings one voice room into line with what the player wants, one request at a time. update()
 * picks the room and, when nothing is pending, runs _sync(), which compares the wanted settings
 * with `applied` and sends the first difference through _request(). The answer must match
 * `pending` before its value is stored in `applied`, and then the next pass may follow. Room
 * changes raise `generation` and forced muting raises `request_id`, so late answers are ignored.
 * Errors, time-outs, loss of focus and deafening all turn the microphone off through force_mute().
 */
#include "online/voice/eos_voice_service.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/match_simulation.h"
#include "online/net/i_lobby_service.h"
#include "online/peer/eos_lobby_service.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "online/voice/dedicated_voice_room.h"
#include "online/voice/eos_lobby_voice_room.h"
#include "online/voice/voice_policy.h"
#include "platform/online_services_binding.h"
#include "platform/online_lobby.h"
#include "platform/rtc_audio.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

// Sections:
//   1. set-up and the user's operations (scope, microphone, deafening, levels, blocks)
//   2. the per-frame update: choosing the room, time-outs, the status without a room
//   3. the sync pass: receiving, echo cancellation, sending, participant volumes, the status line
//   4. the binding's results, the audio input state and the microphone permission
//   5. focus, the diagnostics report and the participant count

namespace kovrat {
namespace {

// These keys name a setting both in `applied` and in `pending`; a participant's volume uses the
// prefix followed by the actor id.
const QString KEY_RECEIVE = QStringLiteral("receive");
const QString KEY_INPUT_DEVICE = QStringLiteral("input_device");
const QString KEY_SEND = QStringLiteral("send");
const QString VOLUME_PREFIX = QStringLiteral("volume:");

// Rounds to the nearest multiple: 0.4567 with a step of 0.1 gives 0.5. Small shifts in a computed
// volume then cause no new request.
double snap(double value, double step) {
    return std::round(value / step) * step;
}

QString bool_text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// --- set-up and the user's operations ---

EOSVoiceService::EOSVoiceService(RtcAudio *rtc_audio, QObject *parent) : IVoiceService(parent), rtc(rtc_audio) {
    supported = true;
    scope = QStringLiteral("nearby");
    // Both rooms exist even without rtc, so the other methods use them with no null test;
    // `enabled` tells whether they are in play.
    direct = new DedicatedVoiceRoom(rtc_audio, this);
    lobby_voice = new EOSLobbyVoiceRoom(this);
    if (!rtc) return;
    connect(rtc, &RtcAudio::receiving_updated, this,
            [this](const QString &name, int result, qint64 data) { _result(KEY_RECEIVE, name, result, data); });
    connect(rtc, &RtcAudio::sending_updated, this,
            [this](const QString &name, int result, qint64 data) { _result(KEY_SEND, name, result, data); });
    connect(rtc, &RtcAudio::participant_volume_updated, this,
            [this](const QString &name, const QString &participant, int result, qint64 data) {
                _result(VOLUME_PREFIX + participant, name, result, data);
            });
    connect(rtc, &RtcAudio::input_device_updated, this, &EOSVoiceService::_device_result);
    // Input state reports are handled at the end of the frame.
    connect(rtc, &RtcAudio::audio_input_state, this, &EOSVoiceService::_input_state, Qt::QueuedConnection);
}

EOSVoiceService::~EOSVoiceService() = default;

RtcInputDeviceOptions EOSVoiceService::input_device_options() {
    RtcInputDeviceOptions options;
    options.device_id = QString();
    options.platform_echo_cancellation = true;
    return options;
}

// The lobby voice room passes these when it creates or joins a lobby; the input starts muted, and
// sound goes out only after _sync() has enabled sending.
RtcLocalOptions EOSVoiceService::local_options() {
    RtcLocalOptions options;
    options.flags = 0;
    options.manual_audio_input = false;
    options.manual_audio_output = false;
    options.local_audio_input_muted = true;
    return options;
}

void EOSVoiceService::bind_dedicated(DedicatedLobbyService *provider) {
    // Mutes while `room` still names the current room. Both dedicated rooms are then enabled
    // together, and the server's voice mode decides which one is read.
    force_mute();
    direct->enabled = provider != nullptr;
    lobby_voice->enabled = provider != nullptr;
    direct->bind(provider);
    lobby_voice->bind(provider);
}

NetError EOSVoiceService::set_scope(const QString &value) {
    if (!VoicePolicy::valid_scope(value)) return NetError::INVALID_PARAMETER;
    scope = value;
    // Other scopes leave the microphone as it is and act through the participant volumes of the
    // next passes.
    if (value == QLatin1String("off")) force_mute();
    _resync();
    return NetError::OK;
}

// Switching off works at once. Switching on needs a room, focus and a scope other than off;
// without the permission it opens a window tied to this room and generation, and _apply_grant()
// turns the microphone on if the grant comes in time.
void EOSVoiceService::toggle_microphone() {
    if (microphone_requested) {
        force_mute();
    } else if (!room.isEmpty() && foreground && scope != QLatin1String("off")) {
        if (has_permission()) {
            device_error.clear();
            microphone_requested = true;
        } else {
            status = QStringLiteral("Mikrofon izni bekleniyor");
            // The window is filled in before the request goes out, so an answer given during that
            // call already finds it.
            permission_room = room;
            permission_generation = generation;
            permission_deadline = MonotonicClock::msec() + PERMISSION_WINDOW_MS;
            permission_granted = false;
            if (request_permission) request_permission(MIC_PERMISSION);
        }
        error_text.clear();
    }
    _resync();
    emit changed();
}

void EOSVoiceService::toggle_deafened() {
    deafened = !deafened;
    // Deafening also takes the microphone away, and ending it does not bring the microphone back:
    // the player has to switch it on again.
    if (deafened) force_mute();
    _resync();
    emit changed();
}

// An actor with no stored level plays at full level, 1.0.
double EOSVoiceService::participant_level(const QString &actor) const {
    const auto found = participant_levels.constFind(actor);
    if (found == participant_levels.cend() || !std::isfinite(found.value())) return 1.0;
    return std::clamp(found.value(), 0.0, 1.0);
}

void EOSVoiceService::set_participant_level(const QString &actor, double level) {
    if (actor.isEmpty() || !std::isfinite(level)) return;
    // The limit applies to new actors; a level already stored can still be changed when the table
    // is full.
    if (!participant_levels.contains(actor) && participant_levels.size() >= MAX_PARTICIPANTS) return;
    const double stored = std::clamp(level, 0.0, 1.0);
    participant_levels.insert(actor, stored);
    _resync();
    emit participant_level_changed(actor, stored);
}

void EOSVoiceService::set_blocked_participants(const QVariantList &actors) {
    QSet<QString> next;
    for (const QVariant &actor : actors) {
        // Entries that are not strings or are too long are skipped, and the rest of the list is
        // ignored once the set is full. An unchanged set causes no new pass.
        if (next.size() >= MAX_PARTICIPANTS) break;
        if (actor.typeId() == QMetaType::QString && actor.toString().size() <= MAX_BLOCK_ID_CHARACTERS) {
            next.insert(actor.toString());
        }
    }
    if (next == blocked_participants) return;
    blocked_participants = next;
    _resync();
}

// Does not wait for the request queue: it abandons the pending request, closes the permission
// window and calls rtc directly. The send key is then removed from `applied`, so the next pass
// sends the mute again as a tracked request and confirms it.
void EOSVoiceService::force_mute() {
    _close_window();
    request_id += 1;
    pending.clear();
    microphone_requested = false;
    microphone_active = false;
    if (!room.isEmpty() && rtc) {
        // Incoming sound is cut at once too, but only when listening is no longer allowed; a plain
        // microphone switch leaves it alone.
        if (!can_listen()) {
            rtc->update_receiving_volume(room, 0.0, 0, false);
            applied.remove(KEY_RECEIVE);
        }
        rtc->update_sending(room, false, 0, false);
    }
    applied.remove(KEY_SEND);
    _resync();
}

bool EOSVoiceService::can_listen() const {
    return foreground && !deafened && scope != QLatin1String("off");
}

// On Android a missing check counts as no permission; elsewhere the permission is taken as given.
bool EOSVoiceService::has_permission() const {
    if (!android) return true;
    return permission_granted_check && permission_granted_check();
}

void EOSVoiceService::clear_notifications() {
    input_registered = false;
}

void EOSVoiceService::shutdown() {
    // Has to run while `room` is still set, since the direct mute calls need its name.
    force_mute();
    clear_notifications();
    room.clear();
    pending.clear();
    direct->shutdown();
    lobby_voice->shutdown();
    stopped = true;
}

void EOSVoiceService::_resync() {
    // One rule for every resync: the next pass comes as early as the spacing allows, never sooner.
    next_sync = std::min(next_sync, last_sync + SYNC_SPACING_MS);
}

// --- the per-frame update ---

bool EOSVoiceService::_lobby_mode() const {
    return direct->enabled && direct->transport && direct->transport->voice_mode == QLatin1String("lobby");
}

// A snapshot of the peer lobby's voice room, taken from the peer_room callback when one is set.
// Without a joined lobby it stays empty, and a member talks in it only if also present in the
// voice room.
EOSVoiceService::PeerRoom EOSVoiceService::_peer() const {
    if (peer_room) return peer_room();
    PeerRoom peer;
    const auto *lobbies = qobject_cast<const EOSLobbyService *>(service.data());
    const OnlineLobby *lobby = lobbies ? lobbies->held_lobby() : nullptr;
    if (!lobby || !lobby->joined()) return peer;
    peer.has_lobby = true;
    peer.has_rtc_room = lobby->voice_room();
    peer.connected = lobby->rtc_connected();
    peer.rtc_room = lobby->rtc_room_name();
    for (const QString &member : lobby->member_ids()) {
        if (!lobby->in_rtc_room(member)) continue;
        peer.in_room.insert(member);
        if (lobby->rtc_talking(member)) peer.talking.insert(member);
    }
    return peer;
}

// Dedicated rooms take precedence over a peer lobby. The name stays empty until the peer room is
// accepted and connected, which keeps update() from sending requests too early.
QString EOSVoiceService::_next_room() const {
    if (direct->enabled) return _lobby_mode() ? lobby_voice->room : direct->room;
    const PeerRoom peer = _peer();
    const bool accepted = service && service->accepted;
    return peer.has_lobby && accepted && peer.has_rtc_room && peer.connected ? peer.rtc_room : QString();
}

QString EOSVoiceService::_no_room_status() const {
    if (direct->enabled) return _lobby_mode() ? lobby_voice->status : direct->status;
    const PeerRoom peer = _peer();
    if (!peer.has_lobby) return NO_ROOM_STATUS;
    if (!peer.has_rtc_room) return QStringLiteral("Bu odada ses kapalı");
    return QStringLiteral("Ses sunucusu bağlantısı bekleniyor");
}

void EOSVoiceService::_change_room(const QString &next) {
    clear_notifications();
    // Called before `room` changes, so the mute reaches the room being left and not the new one.
    force_mute();
    room = next;
    Log::event(QStringLiteral("voice_room"), {{QStringLiteral("connected"), bool_text(!room.isEmpty())}});
    device_error.clear();
    device_setup_note.clear();
    input_status = RtcAudio::IDLE;
    if (!room.isEmpty()) input_registered = true;
    generation += 1;
    pending.clear();
    // Nothing is known to be set in the new room, so the later passes send every setting again.
    applied.clear();
    microphone_requested = false;
    error_text.clear();
    retry_at = 0;
}

void EOSVoiceService::update() {
    if (stopped) return;
    // The rooms go first because _next_room() reads the names they have just refreshed.
    direct->update();
    lobby_voice->update();
    const qint64 now = MonotonicClock::msec();
    if (!enabled) {
        if (!room.isEmpty()) {
            clear_notifications();
            force_mute();
            room.clear();
        }
        status = QStringLiteral("Ayrı sunucuda ses bağlantısı henüz hazır değil");
        emit changed();
        return;
    }
    if (!service && !direct->enabled) return;
    const QString next = _next_room();
    if (next != room) _change_room(next);
    // Runs after the room change, so a permission window opened for the former room is closed
    // instead of enabling the microphone in the new one.
    _apply_grant();
    // An answer that never comes would block every later pass. The request is dropped and the
    // microphone muted, and _status() shows the reason now because no pass runs before retry_at.
    if (!pending.isEmpty() && now > pending.value(QStringLiteral("deadline")).toLongLong()) {
        error_text = QStringLiteral("Ses işlemi zaman aşımı; mikrofon kapalı");
        pending.clear();
        force_mute();
        retry_at = now + TIMEOUT_RETRY_MS;
        _status();
    }
    if (room.isEmpty()) {
        status = _no_room_status();
        emit changed();
        return;
    }
    // Three brakes: the spacing between passes, the delay after a failure, and one request at a
    // time.
    if (now < next_sync || now < retry_at || !pending.isEmpty()) return;
    next_sync = now + SYNC_SPACING_MS;
    last_sync = now;
    _sync(now);
}

// --- the sync pass ---

bool EOSVoiceService::_sending() const {
    // Wanting the microphone is not enough: focus, permission, hearing and scope are checked again
    // on each pass, so losing one of them leads to a request that stops sending.
    return microphone_requested && foreground && has_permission() && !deafened && scope != QLatin1String("off");
}

void EOSVoiceService::_request(const QString &key, const QVariant &value, qint64 now) {
    request_id += 1;
    // The id travels as client data and comes back with the result; together with room and
    // generation it ties the answer to this request.
    pending = {{QStringLiteral("key"), key},
               {QStringLiteral("value"), value},
               {QStringLiteral("id"), request_id},
               {QStringLiteral("room"), room},
               {QStringLiteral("generation"), generation},
               {QStringLiteral("deadline"), now + REQUEST_WAIT_MS}};
    if (!rtc) return;
    if (key == KEY_RECEIVE) {
        rtc->update_receiving_volume(room, value.toBool() ? 50.0 : 0.0, request_id);
    } else if (key == KEY_INPUT_DEVICE) {
        rtc->set_input_device_settings(input_device_options(), request_id);
    } else if (key == KEY_SEND) {
        rtc->update_sending(room, value.toBool(), request_id);
    } else {
        // Levels from 0 to 1 are scaled by 50, so 0.8 is sent as 40.
        rtc->update_participant_volume(room, key.mid(VOLUME_PREFIX.size()), value.toDouble() * 50.0, request_id);
    }
}

QString EOSVoiceService::_listener() const {
    if (direct->enabled && direct->transport) return direct->transport->actor;
    if (peer_actor.isEmpty()) {
        if (const auto *lobbies = qobject_cast<const EOSLobbyService *>(service.data())) return lobbies->local_actor();
    }
    return peer_actor;
}

QVariantMap EOSVoiceService::_roster() const {
    if (direct->enabled && direct->lobby) return direct->lobby->view.value(QStringLiteral("members")).toMap();
    return service ? service->view.value(QStringLiteral("members")).toMap() : QVariantMap();
}

// Collects the dedicated room's players and adds those of a peer lobby without duplicates. Sorting
// is needed because hash order varies, and _sync() should walk the participants in a steady order.
void EOSVoiceService::_participants(QStringList &connected, QSet<QString> &talking_set) const {
    if (direct->enabled) {
        const bool lobby_mode = _lobby_mode();
        const QHash<QString, bool> &present = lobby_mode ? lobby_voice->participants : direct->participants;
        const QHash<QString, bool> &talks = lobby_mode ? lobby_voice->talking : direct->talking;
        connected = present.keys();
        for (auto it = talks.cbegin(); it != talks.cend(); ++it) {
            if (it.value()) talking_set.insert(it.key());
        }
    }
    const PeerRoom peer = _peer();
    if (peer.has_lobby) {
        for (const QString &member : peer.in_room) {
            if (!connected.contains(member)) connected.append(member);
        }
        talking_set.unite(peer.talking);
    }
    std::sort(connected.begin(), connected.end());
}

// Settings go out in a fixed order: receiving, input device, sending, then volumes. The pass
// returns after the first request, so a fresh room with the microphone wanted and two other
// players needs five confirmed requests before the status is rebuilt at the end.
void EOSVoiceService::_sync(qint64 now) {
    const bool listen = can_listen();
    // A missing entry means unknown, which is different from false: after a mute or a room change
    // the value must be sent even if it is false.
    if (!applied.contains(KEY_RECEIVE) || applied.value(KEY_RECEIVE).toBool() != listen) {
        return _request(KEY_RECEIVE, listen, now);
    }
    const bool sending = _sending();
    // The input device is set up before sending starts, and not at all for a player who only
    // listens.
    if (sending && applied.value(KEY_INPUT_DEVICE) != QVariant(true)) return _request(KEY_INPUT_DEVICE, true, now);
    if (!applied.contains(KEY_SEND) || applied.value(KEY_SEND).toBool() != sending) {
        return _request(KEY_SEND, sending, now);
    }
    QVariantMap positions;
    if (simulation) {
        for (const PlayerMap::Entry &entry : simulation->players) {
            // Players outside teams 0 and 1 get no position entry, so the gain rule finds none for
            // them.
            if (entry.state.team == 0 || entry.state.team == 1) {
                positions.insert(entry.id, QPointF(entry.state.position.x, entry.state.position.y));
            }
        }
    }
    const QString listener = _listener();
    const QVariantMap roster = _roster();
    QStringList connected;
    QSet<QString> talking_set;
    _participants(connected, talking_set);
    for (const QString &participant : std::as_const(connected)) {
        if (participant == listener) continue;
        double gain = deafened || !foreground
                          ? 0.0
                          : VoicePolicy::gain(scope, listener, participant, roster, positions, simulation != nullptr);
        gain = snap(gain, 0.1);
        // A gain of 0.74 becomes 0.7 and with a level of 0.5 gives 0.35, which _request() sends as
        // 17.5. Blocking overrides both with 0.
        const double listening = blocked_participants.contains(participant)
                                     ? 0.0
                                     : snap(std::clamp(gain, 0.0, 1.0) * participant_level(participant), 0.01);
        const QString key = VOLUME_PREFIX + participant;
        // Different values lie at least 0.01 apart after rounding, so the tiny tolerance hides
        // floating-point noise and no real change.
        if (!applied.contains(key) || std::abs(applied.value(key).toDouble() - listening) > 1e-9) {
            return _request(key, listening, now);
        }
    }
    _status();
    emit changed();
}

// Later assignments win: a device error covers a general error, which covers the waiting texts,
// then the deafened text, then the normal line with the talkers.
void EOSVoiceService::_status() {
    QString text = QStringLiteral("Ses bağlı · ") +
                   (microphone_active ? QStringLiteral("Mikrofon açık") : QStringLiteral("Mikrofon kapalı"));
    const QVariantMap roster = _roster();
    QStringList connected;
    QSet<QString> talking_set;
    _participants(connected, talking_set);
    QStringList names;
    QStringList talkers = talking_set.values();
    std::sort(talkers.begin(), talkers.end());
    for (const QString &actor : std::as_const(talkers)) {
        // Talkers missing from the roster are left out, and at most three names are shown, in
        // order of actor id so that the list does not jump about.
        if (!roster.contains(actor) || names.size() >= 3) continue;
        const QString name = roster.value(actor).toMap().value(QStringLiteral("name")).toString();
        names.append(name.isEmpty() ? QStringLiteral("Oyuncu") : name.left(24));
    }
    if (!names.isEmpty()) text += QStringLiteral(" · Konuşan: ") + names.join(QStringLiteral(", "));
    if (deafened) text = QStringLiteral("Ses ve mikrofon kapalı");
    if (microphone_active && input_status != RtcAudio::RECORDING) {
        text = waiting_for_peer() ? QStringLiteral("Mikrofon hazır · Ses kanalında başka oyuncu bekleniyor")
                                  : QStringLiteral("Mikrofon açılıyor · ses aygıtı bekleniyor");
    }
    if (!error_text.isEmpty()) text = error_text;
    if (!device_error.isEmpty()) text = device_error;
    status = text;
}

// --- the binding's results ---

void EOSVoiceService::_result(const QString &key, const QString &result_room, int result, qint64 client_data) {
    // An answer to an abandoned request, or one from a room already left, fails one of these tests
    // and changes nothing.
    if (pending.isEmpty() || pending.value(QStringLiteral("key")).toString() != key ||
        pending.value(QStringLiteral("id")).toLongLong() != client_data || result_room != room ||
        pending.value(QStringLiteral("generation")).toLongLong() != generation) {
        return;
    }
    if (result == OnlineServicesBinding::SUCCESS) {
        // The result does not carry the value that was set, so it is taken from the request that
        // asked for it.
        applied.insert(key, pending.value(QStringLiteral("value")));
        if (key == KEY_SEND) {
            microphone_active = pending.value(QStringLiteral("value")).toBool();
            Log::event(QStringLiteral("voice_send"), {{QStringLiteral("confirmed"), bool_text(microphone_active)}});
        }
        error_text.clear();
    } else {
        // A failed volume request counts as much as a failed send: the microphone goes off and no
        // pass runs until the retry time.
        const QString name = OnlineServicesBinding::result_name(result);
        error_text = QStringLiteral("Ses kullanılamıyor: ") + name;
        microphone_requested = false;
        microphone_active = false;
        retry_at = MonotonicClock::msec() + FAILURE_RETRY_MS;
        Log::event(QStringLiteral("voice_result=") + name);
        force_mute();
        // The status is rebuilt only by a pass that reaches its end, and none does before the retry: the user
        // would never see why the microphone went off.
        _status();
    }
    pending.clear();
    _resync();
    emit changed();
}

void EOSVoiceService::_device_result(int result, qint64 client_data) {
    if (pending.value(QStringLiteral("key")).toString() != KEY_INPUT_DEVICE ||
        pending.value(QStringLiteral("id")).toLongLong() != client_data ||
        pending.value(QStringLiteral("room")).toString() != room ||
        pending.value(QStringLiteral("generation")).toLongLong() != generation) {
        return;
    }
    const bool success = result == OnlineServicesBinding::SUCCESS;
    // Marked as done on failure as well: the microphone goes on with the current device, and the
    // set-up is not repeated until a room change clears `applied`.
    applied.insert(KEY_INPUT_DEVICE, true);
    device_setup_note = success ? QStringLiteral("Varsayılan mikrofon · desteklenen aygıtlarda yankı azaltma istendi")
                                : QStringLiteral("Yankı azaltma ayarı kullanılamadı · mevcut mikrofon korunuyor");
    Log::event(QStringLiteral("voice_device"), {{QStringLiteral("setup_success"), bool_text(success)}});
    pending.clear();
    _resync();
    emit changed();
}

void EOSVoiceService::_input_state(const QString &state_room, int value) {
    // The report was queued, so the room may have changed since it was made.
    if (!input_registered || state_room != room || room.isEmpty()) return;
    input_status = value;
    Log::event(QStringLiteral("voice_input"), {{QStringLiteral("status"), value}});
    // A failed or disconnected device mutes the microphone, while a silent one leaves it requested
    // and just shows a message, which is cleared once recording is reported.
    if (value == RtcAudio::FAILED || value == RtcAudio::RECORDING_DISCONNECTED) {
        device_error = QStringLiteral("Mikrofon kullanılamıyor; aygıtı ve sistem iznini kontrol edin");
        force_mute();
    } else if (value == RtcAudio::RECORDING_SILENT) {
        device_error = QStringLiteral("Mikrofon başka bir uygulama tarafından kullanılıyor; ses aygıtı bekleniyor");
    } else if (value == RtcAudio::RECORDING) {
        device_error.clear();
    }
    _resync();
    emit changed();
}

// Focus is deliberately not among the conditions: the window has to outlive a loss of focus, and
// _apply_grant() tests the foreground itself.
bool EOSVoiceService::_window_current() const {
    return !permission_room.isEmpty() && permission_room == room && permission_generation == generation &&
           MonotonicClock::msec() <= permission_deadline && scope != QLatin1String("off") && !deafened;
}

void EOSVoiceService::_close_window() {
    permission_room.clear();
    permission_generation = -1;
    permission_deadline = 0;
    permission_granted = false;
}

// Runs on every enabled frame with a service or dedicated room, so a grant received in the
// background takes effect once the player is back and has_permission() agrees. An expired window
// is closed on the way.
void EOSVoiceService::_apply_grant() {
    if (!_window_current()) {
        _close_window();
    } else if (permission_granted && foreground && has_permission()) {
        microphone_requested = true;
        _close_window();
        _resync();
    }
}

void EOSVoiceService::permission_result(const QString &permission, bool granted) {
    if (permission != MIC_PERMISSION) return;
    // Evaluated before the window can be closed below. A grant that comes too late does not switch
    // the microphone on but still clears the old error text.
    const bool current = _window_current();
    permission_granted = granted && current;
    if (!granted || !current) {
        _close_window();
    } else {
        _apply_grant();
    }
    if (granted) {
        error_text.clear();
    } else {
        error_text = QStringLiteral("Mikrofon izni reddedildi; dinleme açık");
    }
    _resync();
    emit changed();
}

// --- focus, diagnostics, participant count ---

void EOSVoiceService::set_foreground(bool value) {
    if (!value) {
        // force_mute() closes the permission window, so it is saved here and put back afterwards.
        // A system permission prompt may itself take the focus away, and its answer would
        // otherwise find no window.
        const bool keep = _window_current();
        const QString kept_room = permission_room;
        const qint64 kept_generation = permission_generation, kept_deadline = permission_deadline;
        const bool kept_grant = permission_granted;
        // Set before force_mute(), which then sees that listening is not allowed and silences
        // incoming sound immediately as well.
        foreground = false;
        microphone_requested = false;
        force_mute();
        if (keep) {
            permission_room = kept_room;
            permission_generation = kept_generation;
            permission_deadline = kept_deadline;
            permission_granted = kept_grant;
        }
        return;
    }
    // Returning to the foreground restores listening through the next pass; the microphone stays
    // off unless a granted window was waiting.
    foreground = true;
    _apply_grant();
    _resync();
}

int EOSVoiceService::participant_count() const {
    if (direct->enabled) return int(_lobby_mode() ? lobby_voice->participants.size() : direct->participants.size());
    const PeerRoom peer = _peer();
    return peer.has_lobby ? int(peer.in_room.size()) : 0;
}

bool EOSVoiceService::waiting_for_peer() const {
    // A count of one is taken as the player alone in the room; an idle input then means that
    // nobody is there to hear, not that the device is at fault.
    return microphone_requested && microphone_active && input_status == RtcAudio::IDLE && participant_count() <= 1;
}

// Builds the report from current state without changing it. The capture text goes from off, to
// waiting for the device, to either capturing or ready with no other player.
QString EOSVoiceService::diagnostics() const {
    QString capture = QStringLiteral("Kapalı");
    if (microphone_requested) {
        capture = QStringLiteral("Aygıt bekleniyor");
        if (microphone_active && input_status == RtcAudio::RECORDING) {
            capture = QStringLiteral("Ses yakalanıyor");
        } else if (waiting_for_peer()) {
            capture = QStringLiteral("Hazır · ses kanalında başka oyuncu yok");
        }
    }
    QStringList lines{
        QStringLiteral("Kanal: ") + (room.isEmpty() ? QStringLiteral("Bağlı değil") : QStringLiteral("Bağlı")),
        QStringLiteral("Ses kanalındaki oyuncu: ") + QString::number(participant_count()),
        QStringLiteral("Mikrofon izni: ") + (has_permission() ? QStringLiteral("Var") : QStringLiteral("Yok")),
        QStringLiteral("Mikrofon: ") + capture,
        QStringLiteral("Dinleme: ") +
            (deafened || scope == QLatin1String("off") ? QStringLiteral("Kapalı") : QStringLiteral("Açık")),
        QStringLiteral("Kapsam: ") + VoicePolicy::scope_title(scope),
        status,
        QString(),
        QStringLiteral("Yakınlık modunda uzaktaki oyuncular duyulmaz; denemek için Tüm oyuncular seç."),
        QStringLiteral("Kulaklık, sistem ses düzeyi ve diğer oyuncunun mikrofonunu kontrol et.")};
    // Present only after an input device request has been answered in this room.
    if (!device_setup_note.isEmpty()) lines.append(device_setup_note);
    return lines.join(u'\n');
}

}  // namespace kovrat
