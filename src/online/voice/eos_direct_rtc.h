#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class RtcAudio;

// A thin wrapper around the binding's real-time voice interface for one room at a time: it follows the
// notifications of its notification room, joins with a server grant and leaves, mutes, and passes the binding's
// callbacks on as its own signals. Join results and the before-join notice come at once; disconnections,
// participant and talking notices are handled at the end of the frame (queued).
class EOSDirectRTC : public QObject {
    Q_OBJECT

public:
    explicit EOSDirectRTC(RtcAudio *rtc, QObject *parent = nullptr);
    ~EOSDirectRTC() override;

    // Joins the grant's channel as its actor with its token and base URL, sending disabled.
    void join_room(const QVariantMap &grant, qint64 generation);
    void leave_room(const QString &room_name);
    void mute(const QString &room_name);

    QString notification_room;

signals:
    // {"room", "result", "generation"}
    void joined(const QVariantMap &data);
    // {"room"}
    void disconnected(const QVariantMap &data);
    // {"room", "participant", "joined"}
    void participant(const QVariantMap &data);
    // {"room", "participant", "speaking"}
    void speaking(const QVariantMap &data);

private:
    void _watch(const QString &room);
    void _unwatch();

    QPointer<RtcAudio> rtc;
    const qint64 identity;
    QList<QMetaObject::Connection> notifications;
};

}  // namespace kovrat
