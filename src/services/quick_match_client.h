#pragma once

#include "online/server/dedicated_transport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QTimer;

namespace kovrat {

class CosmeticCatalog;


// The game server's quick match queue (1v1, 2v2, 3v3) from this device: joins, cancels (also how an offer is
// declined), accepts an offer, polls while queued and keeps the countdowns between the server's states. The
// match room itself arrives through the server lobby service; this client only ends its wait when the "room"
// message comes. Every message goes to "@server", reliable. One request at a time; each request and the wait for
// the room time out after 10 s by failing the transport (its recovery reconnects). Main thread only.
//
// The per-frame update runs on a timer only while something needs it; tests step it through update() with a
// ManualClock.
class QuickMatchClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 REQUEST_TIMEOUT_MS = 10000;
    static constexpr qint64 POLL_MS = 5000;
    static constexpr int FRAME_MS = 16;
    static constexpr int NAME_LIMIT = 24;
    static inline const QString NOT_READY = QStringLiteral("Hızlı maç bağlantısı hazır değil; sunucuya yeniden bağlan.");
    static inline const QString CONNECTION_LOST_NOTE =
        QStringLiteral("Bağlantı kesildi; arama kapatıldı. Yeniden bağlanıp tekrar başlat.");

    explicit QuickMatchClient(const CosmeticCatalog *catalog = nullptr, QObject *parent = nullptr);
    ~QuickMatchClient() override;

    virtual void bind(DedicatedTransport *provider);
    DedicatedTransport *transport() const { return bound; }

    virtual bool available() const;
    bool active() const;
    virtual bool join(int size, const QString &player_name, const QString &skin);
    virtual bool cancel();
    virtual bool accept();
    // A cancel of this queue is in flight (it is also how an offer is declined): the offer is on its way out and
    // the overlays hide it at once.
    virtual bool cancelling() const;
    // The platform's focus loss or pause: a running search is cancelled, but an offer the player accepted (or is
    // accepting) stays, since cancelling it would count as a decline.
    void application_suspended();

    qint64 search_elapsed_ms() const;
    qint64 remaining_ms() const;
    qint64 cooldown_ms() const;
    virtual QString description() const;
    QString phase() const;

    const QVariantMap &state() const { return current; }
    QString note() const { return last_note; }
    // The device's other queue (quick match and ranked are one another's): one search at a time, so a join
    // while the other searches, holds an offer or waits for its room is refused at once with CANCEL_FIRST's
    // text, as the server would refuse it.
    const QuickMatchClient *other_queue = nullptr;
    static inline const QString CANCEL_FIRST_NOTE =
        QStringLiteral("Mod değiştirmeden önce mevcut aramayı iptal et.");
    bool requesting() const { return pending; }
    bool awaiting_room() const { return waiting_room; }
    QString intent() const { return pending_type; }
    bool updating() const;

    static bool valid_packet(const QVariantMap &packet);
    // The per-frame update: deadlines, polls and the per-second refresh.
    virtual void update();

signals:
    void changed();
    void failed(const QString &text);

protected:
    // The request path: records the request with its deadline, or emits `failed` when it cannot go out.
    bool _request(const QVariantMap &message);
    virtual void _received(const QString &sender, const QVariantMap &data);
    virtual void _lost(const QString &reason);
    // The room messages ("room", "left", "removed") as every queue of the server handles them.
    void _room_message(const QString &type);
    void _clear_request();
    void _run(bool on);
    // The message types of this queue's accept and cancel.
    virtual QString _accept_type() const;
    virtual QString _cancel_type() const;

    const CosmeticCatalog *catalog;
    QPointer<DedicatedTransport> bound;
    QVariantMap current;
    QString last_note;
    // Whether the other queue holds the player; if so the note says so and `changed` is emitted.
    bool _refused_for_other_queue();
    bool pending = false;
    qint64 request_deadline = 0;
    qint64 poll_at = 0;
    qint64 received_at = 0;
    qint64 rendered_second = -1;
    bool waiting_room = false;
    QString pending_type;
    qint64 fresh_join_at = -1;
    QTimer *frame;
    QMetaObject::Connection packet_link;
    QMetaObject::Connection lost_link;
};

}  // namespace kovrat
