/*
 * Joins and leaves one real-time voice room at a time through RtcAudio and turns its callbacks
 * into signals with map payloads. A join first records the room through _watch(), then mutes it,
 * then starts the join with client data that carries this object's identity and the caller's
 * generation. The join result is matched by that identity, while the other notices are matched by
 * the room name in notification_room. Leaving the watched room drops its connections and clears
 * the name.
 */
#include "online/voice/eos_direct_rtc.h"

#include "platform/rtc_audio.h"

#include <atomic>

namespace kovrat {
namespace {

// A join's client data: the wrapper's identity in the high 16 bits, the generation in the low 47.
constexpr int GENERATION_BITS = 47;
// With identity 3 and generation 5 a join carries 3 * 2^47 + 5; shifting right by 47 gives back 3,
// and this mask gives back 5.
constexpr qint64 GENERATION_MASK = (qint64(1) << GENERATION_BITS) - 1;

qint64 next_identity() {
    static std::atomic<qint64> serial{0};
    // Fifteen bits shifted by 47 end below the sign bit, so the value stays positive and the right
    // shift in the join handler returns the same identity.
    return (serial.fetch_add(1) + 1) & 0x7fff;
}

}  // namespace

EOSDirectRTC::EOSDirectRTC(RtcAudio *rtc_audio, QObject *parent)
    : QObject(parent), rtc(rtc_audio), identity(next_identity()) {
    if (!rtc) return;
    connect(rtc, &RtcAudio::join_completed, this, [this](const QString &room, int result, qint64 client_data) {
        if ((client_data >> GENERATION_BITS) != identity) return;
        emit joined({{QStringLiteral("room"), room},
                     {QStringLiteral("result"), result},
                     {QStringLiteral("generation"), client_data & GENERATION_MASK}});
    });
    // Runs inside the notice rather than queued, so sending is switched off before the join goes
    // on.
    connect(rtc, &RtcAudio::room_before_join, this, [this](const QString &room) {
        if (!notification_room.isEmpty() && room == notification_room) mute(room);
    });
}

EOSDirectRTC::~EOSDirectRTC() {
    if (!notification_room.isEmpty()) leave_room(notification_room);
    _unwatch();
}

void EOSDirectRTC::_watch(const QString &room) {
    // Old connections go first, otherwise a second join would report each notice twice. This also
    // clears notification_room, so `room` must not refer to that field.
    _unwatch();
    notification_room = room;
    if (!rtc) return;
    notifications.append(connect(
        rtc, &RtcAudio::disconnected, this,
        [this](const QString &name) {
            // The name is compared on delivery, because the watched room may have changed while
            // the notice was queued.
            if (name == notification_room) emit disconnected({{QStringLiteral("room"), name}});
        },
        Qt::QueuedConnection));
    notifications.append(connect(
        rtc, &RtcAudio::participant_status_changed, this,
        [this](const QString &name, const QString &id, bool present) {
            if (name == notification_room) {
                emit participant({{QStringLiteral("room"), name},
                                  {QStringLiteral("participant"), id},
                                  {QStringLiteral("joined"), present}});
            }
        },
        Qt::QueuedConnection));
    notifications.append(connect(
        rtc, &RtcAudio::participant_updated, this,
        [this](const QString &name, const QString &id, bool talking) {
            if (name == notification_room) {
                emit speaking({{QStringLiteral("room"), name},
                               {QStringLiteral("participant"), id},
                               {QStringLiteral("speaking"), talking}});
            }
        },
        Qt::QueuedConnection));
}

void EOSDirectRTC::_unwatch() {
    for (const QMetaObject::Connection &connection : std::as_const(notifications)) disconnect(connection);
    notifications.clear();
    notification_room.clear();
}

void EOSDirectRTC::join_room(const QVariantMap &grant, qint64 generation) {
    const QString channel = grant.value(QStringLiteral("channel")).toString();
    // Must come before the join: the before-join handler mutes a room that is already in
    // notification_room.
    _watch(channel);
    RtcJoinOptions options;
    options.room_name = channel;
    options.client_base_url = grant.value(QStringLiteral("url")).toString();
    options.participant_id = grant.value(QStringLiteral("actor")).toString();
    options.participant_token = grant.value(QStringLiteral("token")).toString();
    mute(channel);
    if (rtc) rtc->join_room(options, (identity << GENERATION_BITS) | (generation & GENERATION_MASK));
    options.participant_token.fill(u'0');
}

void EOSDirectRTC::leave_room(const QString &room_name) {
    mute(room_name);
    if (rtc && !room_name.isEmpty()) rtc->leave_room(room_name);
    // Leaving some other room keeps the watch. When the argument is notification_room itself, as
    // in the destructor, _unwatch() empties it, so room_name must not be read afterwards.
    if (!room_name.isEmpty() && room_name == notification_room) _unwatch();
}

void EOSDirectRTC::mute(const QString &room_name) {
    if (rtc && !room_name.isEmpty()) rtc->update_sending(room_name, false, 0, false);
}

}  // namespace kovrat
