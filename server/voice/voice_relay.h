#pragma once

#include "server/token_bucket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

namespace kovrat::server {

// The voice relay: the sockets of "/voice" on the game origin, one per participant and channel. The first
// message is a text join, {"type": "join", "channel", "participant", "token"}, with a token that proves that
// actor for that channel (TokenCheck), while the actor may still use the channel (a member of the channel's
// game room); it is
// answered {"type": "joined", "participants": [...]} and the others hear {"type": "participant", "participant",
// "status": "joined"} (or "left" when it goes). Anything else first, a refused token or a silent socket closes
// it 1008. After the join a binary frame [1, sequence (2 bytes), Opus packet] from a participant goes to every
// other participant of its channel as [1, speaker (16 bytes of its actor id), sequence, packet], except to those
// who block the speaker: the relay drops those frames, so a blocked speaker's voice never reaches the listener.
// The relay never decodes audio. Frames past a participant's budget, or larger than one Opus packet, are dropped.
// Once a second (and on refresh()) it rechecks who may use each channel and whom each participant blocks.
//
// The blocks are read elsewhere (on the database worker) and answered later on the relay's thread, so the disk
// never holds up the loop. Until a listener's blocks are known (after its join, and after refresh(), which is
// called when a block changed) the frames for it wait, at most MAX_HELD of them, and are judged by the answer:
// a speaker it has just blocked is never heard. The once-a-second recheck holds nothing back: the blocks it
// reads replace the known ones when they come. A read that fails changes nothing: waiting frames wait for the
// next read that answers, and never go out on a guess.
class VoiceRelay : public QObject {
    Q_OBJECT

public:
    static constexpr char FRAME_KIND = 1;
    static constexpr int SPEAKER_BYTES = 16;
    static constexpr int MAX_PACKET = 1275;
    static constexpr int MAX_FRAME_BYTES = 3 + MAX_PACKET;
    static constexpr int MAX_TEXT_BYTES = 8192;
    static constexpr int MAX_PARTICIPANTS = 12;
    static constexpr qint64 JOIN_TIMEOUT_MS = 5000;
    static constexpr qint64 REFRESH_MS = 1000;
    static constexpr int CLOSE_POLICY = 1008;
    // A speaker sends 50 frames a second; the budget leaves room for jitter, and a second of burst.
    static constexpr double FRAMES_PER_SECOND = 60.0;
    static constexpr double FRAME_BURST = 60.0;
    // A second of one speaker's frames may wait for a listener's blocks; more are dropped.
    static constexpr int MAX_HELD = 50;

    // Whether `token` proves `actor` for `channel` now; whether `actor` may use `channel` now (a member of its
    // room); and whom `listener` blocks (one query per participant and check), answered through `done` on the
    // relay's thread, at once or later (nothing when the read failed).
    using TokenCheck = std::function<bool(const QString &token, const QString &actor, const QString &channel)>;
    using MayUse = std::function<bool(const QString &actor, const QString &channel)>;
    // Nothing when the blocks could not be read: the known ones stay, and frames that wait go on waiting.
    using BlocksAnswer = std::function<void(const std::optional<QSet<QString>> &blocked)>;
    using Blocks = std::function<void(const QString &listener, BlocksAnswer done)>;

    VoiceRelay(TokenCheck token_check, MayUse may_use, Blocks blocks, QObject *parent = nullptr);
    ~VoiceRelay() override;

    // Takes over a socket that asked for "/voice".
    void accept(QWebSocket *socket);
    // Rechecks membership (closing the sockets of those who may no longer use their channel) and reads the blocks
    // again, holding each listener's frames until its blocks are answered.
    void refresh();

    // Closes every socket going away with `reason`, as the server stops; each leaves as it goes.
    void close_all(const QString &reason);
    // Sockets taken and not yet gone, joined or not.
    int socket_count() const { return int(sockets.size()); }

    int participant_count(const QString &channel) const;
    qint64 forwarded_frames() const { return forwarded; }
    qint64 dropped_frames() const { return dropped; }

private:
    struct Participant {
        QWebSocket *socket = nullptr;
        QString actor;
        QString channel;
        QByteArray speaker;  // the actor id's 16 bytes
        qint64 opened_ms = 0;
        TokenBucket budget{FRAMES_PER_SECOND, FRAME_BURST, 0};
        QSet<QString> blocked;  // speakers this participant blocks
        quint64 serial = 0;     // tells this participant from a later one on a reused socket address
        quint64 asked = 0;      // the last blocks query asked for it
        quint64 answered = 0;   // the last one answered
        quint64 hold_until = 0; // frames for it wait until this query is answered; 0: none wait
        QList<QPair<QString, QByteArray>> held;  // speaker and frame, oldest first
    };

    void _text(QWebSocket *socket, const QString &text);
    void _binary(QWebSocket *socket, const QByteArray &bytes);
    void _gone(QWebSocket *socket);
    void _close(QWebSocket *socket, const QString &reason);
    void _announce(const Participant &about, const QString &status);
    void _recheck(bool hold);
    void _ask_blocks(Participant &listener, bool hold);
    void _blocks_answered(QWebSocket *socket, quint64 serial, quint64 query,
                          const std::optional<QSet<QString>> &blocked);

    TokenCheck token_check;
    MayUse may_use;
    Blocks blocks;
    QHash<QWebSocket *, Participant> sockets;
    QHash<QString, QList<QWebSocket *>> channels;  // joined participants by channel
    QTimer *timer;
    qint64 forwarded = 0;
    qint64 dropped = 0;
    quint64 next_serial = 0;
};

}  // namespace kovrat::server
