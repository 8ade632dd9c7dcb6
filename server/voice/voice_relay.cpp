/*
 * Forwards voice frames between the sockets of a channel. accept() registers a socket, _text()
 * turns it into a channel member once its join passes the checks, and _binary() then copies its
 * frames to the other members. Two tables must agree: sockets owns the state of each connection,
 * channels lists the joined ones, and _gone() takes a socket out of both. Block lists arrive
 * through numbered queries, which decide whether a listener's frames are sent, dropped or held.
 */
#include "server/voice/voice_relay.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace kovrat::server {
namespace {

// Exactly 32 lowercase digits, so that fromHex() in _text() yields the 16 bytes of a frame's
// speaker field. Refusing uppercase gives each id one spelling, so plain string comparison is
// enough to find the same actor.
bool actor_id(const QString &text) {
    if (text.size() != 32) return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString json_text(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

VoiceRelay::VoiceRelay(TokenCheck check, MayUse may, Blocks block_check, QObject *parent)
    : QObject(parent),
      token_check(std::move(check)),
      may_use(std::move(may)),
      blocks(std::move(block_check)),
      timer(new QTimer(this)) {
    timer->setInterval(int(REFRESH_MS));
    connect(timer, &QTimer::timeout, this, [this] { _recheck(false); });
    timer->start();
}

VoiceRelay::~VoiceRelay() {
    // keys() is a copy, and the signals are cut before abort(), so _gone() cannot run here and
    // change the table or schedule a second deletion of the socket.
    for (QWebSocket *socket : sockets.keys()) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void VoiceRelay::accept(QWebSocket *socket) {
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(MAX_TEXT_BYTES);
    socket->setMaxAllowedIncomingMessageSize(MAX_TEXT_BYTES);
    Participant participant;
    participant.socket = socket;
    participant.opened_ms = MonotonicClock::msec();
    // Counts up for each accepted socket, so a late blocks answer can be told from one meant for
    // an earlier socket at the same address.
    participant.serial = ++next_serial;
    sockets.insert(socket, participant);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { _text(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray &bytes) { _binary(socket, bytes); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _gone(socket); });
}

void VoiceRelay::_close(QWebSocket *socket, const QString &reason) {
    Log::event(QStringLiteral("voice_relay_refused"), {{QStringLiteral("reason"), reason}});
    // This only starts the close: the entry in sockets stays until the disconnected signal brings
    // _gone().
    socket->close(QWebSocketProtocol::CloseCode(CLOSE_POLICY), reason);
}

void VoiceRelay::_text(QWebSocket *socket, const QString &text) {
    const auto found = sockets.find(socket);
    if (found == sockets.end()) return;
    Participant &p = found.value();
    if (!p.channel.isEmpty()) return;  // joined: text carries nothing more from a participant
    const QJsonObject join = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString actor = join.value("participant").toString();
    const QString channel = join.value("channel").toString();
    const QString token = join.value("token").toString();
    // Malformed JSON gives an empty object, and a missing or non-text value an empty string, so
    // both end here. The size of 4 refuses extra keys.
    if (join.value("type").toString() != QLatin1String("join") || join.size() != 4 || !actor_id(actor) ||
        channel.isEmpty() || channel.size() > 96) {
        return _close(socket, QStringLiteral("JOIN_REQUIRED"));
    }
    if (!token_check(token, actor, channel)) {
        return _close(socket, QStringLiteral("TOKEN_REJECTED"));
    }
    if (!may_use(actor, channel)) return _close(socket, QStringLiteral("NOT_MEMBER"));
    QList<QWebSocket *> &members = channels[channel];
    // A participant joins a channel once: a second socket of the same actor replaces the first.
    for (QWebSocket *other : std::as_const(members)) {
        if (sockets.value(other).actor == actor) _close(other, QStringLiteral("REPLACED"));
    }
    // The actor's older socket leaves the list before the count is taken, without waiting for its
    // disconnect. In a channel of 12 that includes it, 11 remain and the new socket fits.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](QWebSocket *other) { return sockets.value(other).actor == actor; }),
                  members.end());
    if (members.size() >= MAX_PARTICIPANTS) return _close(socket, QStringLiteral("CHANNEL_FULL"));
    p.actor = actor;
    p.channel = channel;
    p.speaker = QByteArray::fromHex(actor.toLatin1());
    p.budget = TokenBucket(FRAMES_PER_SECOND, FRAME_BURST, MonotonicClock::msec());
    // From here on only voice frames are expected, so the limit falls from the 8192 bytes a join
    // may need to 1278.
    socket->setMaxAllowedIncomingFrameSize(MAX_FRAME_BYTES);
    socket->setMaxAllowedIncomingMessageSize(MAX_FRAME_BYTES);
    // Collected before the newcomer is appended, so the list it receives names only the others.
    QJsonArray present;
    for (QWebSocket *other : std::as_const(members)) present.append(sockets.value(other).actor);
    members.append(socket);
    // The hold begins in the same call that makes the socket a member, so no frame from another
    // speaker can reach it before its blocks are known.
    _ask_blocks(p, true);
    socket->sendTextMessage(json_text({{"type", "joined"}, {"participants", present}}));
    _announce(p, QStringLiteral("joined"));
    Log::event(QStringLiteral("voice_relay_joined"),
               {{QStringLiteral("actor"), actor}, {QStringLiteral("participants"), int(members.size())}});
}

void VoiceRelay::_announce(const Participant &about, const QString &status) {
    const QString message = json_text({{"type", "participant"}, {"participant", about.actor}, {"status", status}});
    for (QWebSocket *other : channels.value(about.channel)) {
        if (other != about.socket) other->sendTextMessage(message);
    }
}

void VoiceRelay::_binary(QWebSocket *socket, const QByteArray &bytes) {
    const auto found = sockets.find(socket);
    if (found == sockets.end()) return;
    Participant &speaker = found.value();
    if (speaker.channel.isEmpty()) return _close(socket, QStringLiteral("JOIN_REQUIRED"));
    // The order matters: the size test makes bytes.at(0) valid, and the budget comes last so that
    // a malformed frame spends none of it. Three bytes are a header without a packet.
    if (bytes.size() <= 3 || bytes.size() > MAX_FRAME_BYTES || bytes.at(0) != FRAME_KIND ||
        !speaker.budget.take(MonotonicClock::msec())) {
        // Counts once for the whole frame, while the drops in the loop below count once per
        // listener.
        dropped += 1;
        return;
    }
    QByteArray frame;
    frame.reserve(bytes.size() + SPEAKER_BYTES);
    frame.append(FRAME_KIND);
    frame.append(speaker.speaker);
    // Skips the kind byte, which is already written. A frame of 103 bytes goes out as 1 + 16 + 102
    // = 119.
    frame.append(bytes.constData() + 1, bytes.size() - 1);
    for (QWebSocket *other : channels.value(speaker.channel)) {
        if (other == socket) continue;
        Participant &listener = sockets[other];
        if (listener.hold_until != 0) {
            // When the queue is full the new frame is dropped and the older ones keep their place.
            if (listener.held.size() >= MAX_HELD) {
                dropped += 1;
            } else {
                listener.held.append({speaker.actor, frame});
            }
            continue;
        }
        if (listener.blocked.contains(speaker.actor)) {
            dropped += 1;
            continue;
        }
        other->sendBinaryMessage(frame);
        forwarded += 1;
    }
}

void VoiceRelay::_ask_blocks(Participant &listener, bool hold) {
    const quint64 query = ++listener.asked;
    // A later holding query moves the mark forward. If query 5 holds and a refresh asks 6, the
    // answer to 5 updates the blocks but releases nothing; frames wait for 6 or a newer one.
    if (hold) listener.hold_until = query;
    QWebSocket *socket = listener.socket;
    const quint64 serial = listener.serial;
    // The answer may come at once, from inside this call: the participant is looked up again when it does.
    blocks(listener.actor, [this, socket, serial, query](const std::optional<QSet<QString>> &blocked) {
        _blocks_answered(socket, serial, query, blocked);
    });
}

void VoiceRelay::_blocks_answered(QWebSocket *socket, quint64 serial, quint64 query,
                                  const std::optional<QSet<QString>> &blocked) {
    const auto found = sockets.find(socket);
    // Ignores failed reads, sockets that have gone or been succeeded by another, and answers
    // overtaken by a newer one. If 7 was answered before 6, the older list of 6 must not replace
    // it.
    if (!blocked || found == sockets.end() || found->serial != serial || query <= found->answered) return;
    Participant &listener = found.value();
    listener.answered = query;
    listener.blocked = *blocked;
    listener.blocked.remove(listener.actor);
    if (listener.hold_until == 0 || query < listener.hold_until) return;
    listener.hold_until = 0;
    const QList<QPair<QString, QByteArray>> held = std::exchange(listener.held, {});
    // Held frames are judged by the list just stored, not by the one known when they came in, and
    // go out in their order of arrival.
    for (const auto &[speaker, frame] : held) {
        if (listener.blocked.contains(speaker)) {
            dropped += 1;
            continue;
        }
        socket->sendBinaryMessage(frame);
        forwarded += 1;
    }
}

void VoiceRelay::refresh() {
    _recheck(true);
}

void VoiceRelay::_recheck(bool hold) {
    const qint64 now = MonotonicClock::msec();
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        const Participant &p = it.value();
        if (p.channel.isEmpty()) {
            // Looked at only when a recheck runs, so a silent socket can outlast the 5000 ms until
            // the next tick.
            if (now - p.opened_ms > JOIN_TIMEOUT_MS) _close(it.key(), QStringLiteral("JOIN_TIMEOUT"));
        } else if (!may_use(p.actor, p.channel)) {
            _close(it.key(), QStringLiteral("NOT_MEMBER"));
        }
    }
    for (const QList<QWebSocket *> &members : std::as_const(channels)) {
        for (QWebSocket *listener : members) _ask_blocks(sockets[listener], hold);
    }
}

void VoiceRelay::_gone(QWebSocket *socket) {
    const auto found = sockets.find(socket);
    if (found == sockets.end()) return;
    // Copied because erasing the entry destroys the original, and the channel and actor are still
    // needed for the clean-up and the "left" message.
    const Participant p = found.value();
    sockets.erase(found);
    socket->deleteLater();
    if (p.channel.isEmpty()) return;
    auto members = channels.find(p.channel);
    if (members != channels.end()) {
        members->removeAll(socket);
        // Empty lists are removed so that the table does not grow with every channel name ever
        // used.
        if (members->isEmpty()) channels.erase(members);
    }
    // A participant whose socket another of its own replaced is still there.
    for (QWebSocket *other : channels.value(p.channel)) {
        if (sockets.value(other).actor == p.actor) return;
    }
    _announce(p, QStringLiteral("left"));
}

void VoiceRelay::close_all(const QString &reason) {
    // Works on a copied list, since a socket that disconnects is removed from the table by
    // _gone().
    const QList<QWebSocket *> open = sockets.keys();
    for (QWebSocket *socket : open) socket->close(QWebSocketProtocol::CloseCodeGoingAway, reason);
}

int VoiceRelay::participant_count(const QString &channel) const {
    // Counts joined sockets only; an unknown channel gives 0 and no entry is created for it.
    return int(channels.value(channel).size());
}

}  // namespace kovrat::server
