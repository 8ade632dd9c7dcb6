#pragma once

#include "online/net/i_voice_service.h"
#include "platform/rtc_options.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace kovrat {

class DedicatedLobbyService;
class DedicatedVoiceRoom;
class EOSLobbyVoiceRoom;
class ILobbyService;
class MatchSimulation;
class RtcAudio;

// The voice chat: drives the real-time voice of one room at a time, chosen among the peer lobby's voice room, the
// game server's direct voice room and its lobby voice room; asks for the microphone permission; switches sending
// and receiving; sets each remote participant's volume from the hearing scope, the distance between discs in a
// match, the user's own level for that participant and the block list; and composes the status line and the
// diagnostics report. At most one request that waits for the binding is in flight; `request_id` and
// `generation` make every late answer harmless. The owner calls update() once a frame.
//
// The sync pass runs at most every SYNC_SPACING_MS: a request to resync asks for the next pass as early as that
// spacing allows, never sooner, so a burst of changes costs no more than four requests a second.
class EOSVoiceService : public IVoiceService {
    Q_OBJECT

public:
    static inline const QString MIC_PERMISSION = QStringLiteral("android.permission.RECORD_AUDIO");
    static constexpr qint64 SYNC_SPACING_MS = 250;
    static constexpr qint64 REQUEST_WAIT_MS = 5000;
    static constexpr qint64 TIMEOUT_RETRY_MS = 3000;
    static constexpr qint64 FAILURE_RETRY_MS = 5000;
    static constexpr qint64 PERMISSION_WINDOW_MS = 15000;
    static constexpr int MAX_PARTICIPANTS = 128;
    static constexpr int MAX_BLOCK_ID_CHARACTERS = 64;
    static inline const QString NO_ROOM_STATUS = QStringLiteral("Ses: odaya katılın");

    // What the peer lobby service's current lobby gives voice: its voice room and who of its members is in it.
    struct PeerRoom {
        bool has_lobby = false;
        bool has_rtc_room = false;
        bool connected = false;
        QString rtc_room;
        QSet<QString> in_room;
        QSet<QString> talking;
    };

    explicit EOSVoiceService(RtcAudio *rtc, QObject *parent = nullptr);
    ~EOSVoiceService() override;

    static RtcInputDeviceOptions input_device_options();
    static RtcLocalOptions local_options();

    void bind_dedicated(DedicatedLobbyService *provider);
    NetError set_scope(const QString &value) override;
    void toggle_microphone();
    void toggle_deafened();
    double participant_level(const QString &actor) const;
    void set_participant_level(const QString &actor, double level);
    void set_blocked_participants(const QVariantList &actors);
    void force_mute();
    bool can_listen() const;
    bool has_permission() const;
    int participant_count() const;
    bool waiting_for_peer() const;
    QString diagnostics() const;
    void clear_notifications();
    void shutdown();
    // Focus loss or pause (false), focus gain or resume (true).
    void set_foreground(bool value);
    // The platform's answer to a permission request.
    void permission_result(const QString &permission, bool granted);
    // The per-frame update.
    void update();

    bool enabled = true;
    // The peer lobby service (an EOSLobbyService): its held lobby's voice room is the peer source.
    QPointer<ILobbyService> service;
    QString peer_actor;                    // the peer identity's actor id; "": the peer lobby service's own
    // In place of the peer lobby service's lobby, for a caller whose peer lobby is elsewhere; none: the lobby.
    std::function<PeerRoom()> peer_room;
    DedicatedVoiceRoom *direct = nullptr;
    EOSLobbyVoiceRoom *lobby_voice = nullptr;
    const MatchSimulation *simulation = nullptr;
    bool android = false;
    std::function<bool()> permission_granted_check;         // on Android: whether the permission is granted
    std::function<void(const QString &)> request_permission;  // on Android: asks the platform

    bool microphone_requested = false;
    bool microphone_active = false;
    bool deafened = false;
    bool foreground = true;
    QString status = NO_ROOM_STATUS;
    QString room;
    QString error_text;
    qint64 generation = 0;
    qint64 request_id = 0;
    QVariantMap pending;
    QVariantMap applied;
    QHash<QString, double> participant_levels;
    QSet<QString> blocked_participants;
    qint64 retry_at = 0;
    qint64 next_sync = 0;
    qint64 last_sync = -SYNC_SPACING_MS;
    QString permission_room;
    qint64 permission_generation = -1;
    qint64 permission_deadline = 0;
    bool permission_granted = false;
    bool input_registered = false;
    int input_status = 0;
    QString device_error;
    QString device_setup_note;

signals:
    void changed();
    void participant_level_changed(const QString &actor, double level);

private:
    bool _lobby_mode() const;
    QString _next_room() const;
    QString _no_room_status() const;
    void _change_room(const QString &next);
    void _resync();
    void _sync(qint64 now);
    void _request(const QString &key, const QVariant &value, qint64 now);
    bool _sending() const;
    QString _listener() const;
    QVariantMap _roster() const;
    void _participants(QStringList &connected, QSet<QString> &talking_set) const;
    void _status();
    void _result(const QString &key, const QString &result_room, int result, qint64 client_data);
    void _device_result(int result, qint64 client_data);
    void _input_state(const QString &state_room, int value);
    bool _window_current() const;
    void _close_window();
    void _apply_grant();
    PeerRoom _peer() const;

    QPointer<RtcAudio> rtc;
    bool stopped = false;
};

}  // namespace kovrat
