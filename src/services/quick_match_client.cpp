/*
 * Follows one matchmaking search from join to room. join, accept and cancel each send a packet and
 * mark it pending; the server's queue packets, checked by valid_packet, then replace current and
 * settle the request, and a room message ends the wait after a match. A timer runs while there is
 * something to follow: it polls, enforces the deadline and refreshes the countdowns, so _run has
 * to be on for these to work. Times in current are as of received_at, and the getters allow for
 * the time passed since.
 */
#include "services/quick_match_client.h"

#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "online/server/dedicated_transport.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

const QString JOIN = QStringLiteral("queue_join");
const QString CANCEL = QStringLiteral("queue_cancel");
const QString REPLY = QStringLiteral("queue_reply");

// Takes integers and whole doubles, as JSON numbers may arrive as either: 3 and 3.0 give 3, while
// 3.5, true and the string 3 give nothing.
std::optional<qint64> whole(const QVariant &value, qint64 lowest, qint64 highest) {
    const int type = value.typeId();
    if (type == QMetaType::Bool || type == QMetaType::QString) return std::nullopt;
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double real = value.toDouble();
        // Range and finiteness are checked before the cast, because converting an out-of-range
        // double to an integer is undefined.
        if (!std::isfinite(real) || std::floor(real) != real || real < 0 || real > 28800000.0) return std::nullopt;
    } else if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
               type != QMetaType::ULongLong) {
        return std::nullopt;
    }
    const qint64 number = qint64(value.toDouble());
    if (number < 0 || number > 28800000 || number < lowest || number > highest) return std::nullopt;
    return number;
}

// Rounds up, so a countdown shows 0 only when nothing is left: 1 ms gives 1, 1000 gives 1, 1001
// gives 2.
qint64 seconds_up(qint64 ms) { return (std::max<qint64>(ms, 0) + 999) / 1000; }

QString error_text(const QString &code) {
    if (code == u"ACTOR_BUSY") return QStringLiteral("Önce açık odadan veya maçtan ayrıl.");
    if (code == u"QUEUE_COOLDOWN") return QStringLiteral("Hazır kabulünü reddettin; tekrar aramadan önce 15 saniye bekle.");
    if (code == u"CANCEL_FIRST") return QStringLiteral("Mod değiştirmeden önce mevcut aramayı iptal et.");
    if (code == u"OFFER_EXPIRED") return QStringLiteral("Maç teklifinin süresi doldu.");
    if (code == u"DISCIPLINE_UNAVAILABLE") return QStringLiteral("Eşleşme kaydı şu anda kullanılamıyor; tekrar dene.");
    if (code == u"QUEUE_FULL") return QStringLiteral("Eşleştirme şu anda dolu; biraz sonra tekrar dene.");
    return QStringLiteral("Hızlı maç isteği kabul edilmedi.");
}

QString reason_text(const QString &reason) {
    if (reason == u"OFFER_TIMEOUT") return QStringLiteral("Bir oyuncu zamanında kabul etmedi; arama yenilenebilir.");
    if (reason == u"OFFER_DECLINED") return QStringLiteral("Maç teklifi iptal edildi.");
    if (reason == u"PLAYER_DISCONNECTED") return QStringLiteral("Bir oyuncunun bağlantısı kesildi.");
    if (reason == u"QUEUE_EXPIRED") return QStringLiteral("Aramanın süresi doldu; tekrar başlatabilirsin.");
    return QStringLiteral("Hazır olduğunda maç ara.");
}

// matched is left out: the search is over then, and waiting_room tracks the wait for the room
// instead.
bool queued_phase(const QString &phase) {
    return phase == u"penalty" || phase == u"searching" || phase == u"offer";
}

}  // namespace

QuickMatchClient::QuickMatchClient(const CosmeticCatalog *cosmetics, QObject *parent)
    : QObject(parent), catalog(cosmetics), frame(new QTimer(this)) {
    frame->setInterval(FRAME_MS);
    connect(frame, &QTimer::timeout, this, &QuickMatchClient::update);
}

QuickMatchClient::~QuickMatchClient() = default;

// Checks fields against the phase as well as their type, so the rest of the class can read current
// without further checks.
bool QuickMatchClient::valid_packet(const QVariantMap &packet) {
    static const QStringList KEYS{"type", "schema", "phase", "size", "remaining_ms", "wait_ms",
                                  "accepted_count", "total", "cooldown_ms", "accepted", "offer", "reason"};
    if (packet.size() != KEYS.size()) return false;
    for (const QString &key : KEYS) {
        if (!packet.contains(key)) return false;
    }
    if (packet.value("type") != QVariant(QStringLiteral("queue"))) return false;
    if (packet.value("type").typeId() != QMetaType::QString) return false;
    const std::optional<qint64> schema = whole(packet.value("schema"), 1, 1);
    if (!schema) return false;
    if (packet.value("phase").typeId() != QMetaType::QString) return false;
    const QString phase = packet.value("phase").toString();
    static const QStringList PHASES{"idle", "penalty", "searching", "offer", "matched"};
    if (!PHASES.contains(phase)) return false;
    const bool queued = queued_phase(phase);
    // A queued phase needs a real team size; idle and matched may carry 0.
    const std::optional<qint64> size = whole(packet.value("size"), queued ? 1 : 0, 5);
    // Only penalty and offer count down; in the other phases remaining_ms must be 0.
    const qint64 remaining_limit = phase == u"penalty" ? 30000 : (phase == u"offer" ? 15000 : 0);
    const std::optional<qint64> remaining = whole(packet.value("remaining_ms"), 0, remaining_limit);
    const std::optional<qint64> wait = whole(packet.value("wait_ms"), 0, 28800000);
    const std::optional<qint64> total = whole(packet.value("total"), 0, 10);
    const std::optional<qint64> cooldown = whole(packet.value("cooldown_ms"), 0, 15000);
    if (!size || !remaining || !wait || !total || !cooldown) return false;
    const bool offer = phase == u"offer";
    // The limit is the total just read, which is why total is checked for a value first.
    const std::optional<qint64> accepted_count = whole(packet.value("accepted_count"), 0, offer ? *total : 0);
    if (!accepted_count) return false;
    // An offer covers both teams: size 2 needs a total of 4. Outside an offer the total is 0.
    if (offer ? *total != *size * 2 : *total != 0) return false;
    if (packet.value("accepted").typeId() != QMetaType::Bool) return false;
    if (!offer && packet.value("accepted").toBool()) return false;
    if (packet.value("offer").typeId() != QMetaType::QString || packet.value("reason").typeId() != QMetaType::QString) {
        return false;
    }
    static const QRegularExpression OFFER_ID(QStringLiteral("^[0-9a-f]{32}$"));
    const QString id = packet.value("offer").toString();
    if (offer ? !OFFER_ID.match(id).hasMatch() : !id.isEmpty()) return false;
    return packet.value("reason").toString().size() <= 40;
}

void QuickMatchClient::bind(DedicatedTransport *provider) {
    if (provider == bound) return;
    disconnect(packet_link);
    disconnect(lost_link);
    bound = provider;
    // State of the old transport means nothing to the new one. A timer still running stops itself
    // at the next update if that finds nothing to follow.
    current.clear();
    waiting_room = false;
    pending = false;
    pending_type.clear();
    fresh_join_at = -1;
    if (provider) {
        packet_link = connect(provider, &ITransport::packet_received, this, &QuickMatchClient::_received);
        lost_link = connect(provider, &ITransport::connection_lost, this, &QuickMatchClient::_lost);
    }
    emit changed();
}

bool QuickMatchClient::available() const { return bound && bound->is_authenticated && bound->quick_match_available; }

QString QuickMatchClient::phase() const {
    return current.isEmpty() ? QStringLiteral("idle") : current.value("phase").toString();
}

// A pending request counts as active before the server has answered, and so does a pending cancel
// until it is settled.
bool QuickMatchClient::active() const { return pending || queued_phase(phase()); }

bool QuickMatchClient::updating() const { return frame->isActive(); }

// Keeps the player out of two queues at once. The other queue also blocks while it awaits its
// room, and the refusal leaves a note for description.
bool QuickMatchClient::_refused_for_other_queue() {
    if (!other_queue || (!other_queue->active() && !other_queue->awaiting_room())) return false;
    last_note = CANCEL_FIRST_NOTE;
    emit changed();
    return true;
}

bool QuickMatchClient::join(int size, const QString &player_name, const QString &skin) {
    if (active() || waiting_room || size < 1 || size > 3) return false;
    if (_refused_for_other_queue()) return false;
    const QString disk = catalog ? catalog->disk(skin) : (skin.isEmpty() ? QStringLiteral("plain") : skin);
    return _request({{"type", JOIN}, {"size", size}, {"name", player_name.left(NAME_LIMIT)}, {"disk_skin", disk}});
}

bool QuickMatchClient::cancel() {
    // A second cancel is refused while the first is unanswered, but a join still pending can be
    // cancelled.
    if (!active() || (pending && pending_type == CANCEL)) return false;
    return _request({{"type", CANCEL}});
}

bool QuickMatchClient::accept() {
    // remaining_ms runs on the local clock, so an offer that has run out here is not accepted even
    // if no newer packet has come.
    if (phase() != u"offer" || current.value("accepted").toBool() || remaining_ms() <= 0) return false;
    return _request({{"type", REPLY}, {"offer", current.value("offer")}, {"accept", true}});
}

void QuickMatchClient::application_suspended() {
    if (!active()) return;
    // An accepted offer is the player's promise to play: leaving the app for a moment must not turn it into a
    // decline (the server would count it and set the cooldown). The offer's own clock still runs on the server.
    const bool accepted_offer = phase() == u"offer" && (current.value("accepted").toBool() ||
                                                       (pending && pending_type == _accept_type()));
    if (accepted_offer) return;
    cancel();
}

bool QuickMatchClient::_request(const QVariantMap &message) {
    // On failure only failed is emitted; the state and any earlier pending request stay as they
    // were.
    if (!available() || bound->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), message, true) != NetError::OK) {
        emit failed(NOT_READY);
        return false;
    }
    const qint64 now = MonotonicClock::msec();
    pending = true;
    pending_type = message.value("type").toString();
    // Remembered so that search_elapsed_ms cannot show more time than has passed since this join.
    if (pending_type == JOIN) fresh_join_at = now;
    request_deadline = now + REQUEST_TIMEOUT_MS;
    last_note.clear();
    // The deadline is checked in update, so the timer has to run from here on.
    _run(true);
    emit changed();
    return true;
}

void QuickMatchClient::_clear_request() {
    pending = false;
    pending_type.clear();
}

void QuickMatchClient::_received(const QString &sender, const QVariantMap &data) {
    if (sender != QLatin1String(DedicatedTransport::SERVER) || !available()) return;
    const QString type = data.value("type").toString();
    const qint64 now = MonotonicClock::msec();
    if (type == u"left" || type == u"removed" || type == u"room") return _room_message(type);
    if (type == u"queue_error") {
        last_note = error_text(data.value("code").toString());
        // An error ends the request but keeps current: after a refused cancel the search is shown
        // again.
        _clear_request();
        if (!active()) fresh_join_at = -1;
        emit changed();
        return;
    }
    if (type != u"queue" || !valid_packet(data)) return;
    const QString next = data.value("phase").toString();
    // A queued phase arriving after a cancel may have been sent before the server saw it; taking
    // it would bring the search back. idle and matched do settle the cancel.
    if (pending && pending_type == CANCEL && queued_phase(next)) return;
    // Likewise, an idle packet sent before the join arrived must not end it.
    if (pending && pending_type == JOIN && next == u"idle") return;
    pending_type.clear();
    if (next == u"idle") fresh_join_at = -1;
    current = data;
    pending = false;
    received_at = now;
    poll_at = now + POLL_MS;
    rendered_second = -1;
    waiting_room = next == u"matched";
    // The wait for the room gets a fresh deadline, since no request is pending any more.
    if (waiting_room) request_deadline = now + REQUEST_TIMEOUT_MS;
    // A cooldown alone keeps the timer going, so its seconds count down on screen.
    _run(active() || waiting_room || cooldown_ms() > 0);
    emit changed();
}

void QuickMatchClient::_room_message(const QString &type) {
    if (type == u"left" || type == u"removed") {
        // The player is out of its room. A join sent meanwhile is not answered by this: it ends here rather than
        // waiting out its deadline and taking the connection down with it.
        current.clear();
        _clear_request();
        waiting_room = false;
        fresh_join_at = -1;
        _run(false);
        emit changed();
        return;
    }
    // Being in a room settles a join or cancel still waiting for its answer.
    if (pending && (pending_type == JOIN || pending_type == CANCEL)) {
        _clear_request();
        fresh_join_at = -1;
    }
    waiting_room = false;
    if (phase() == u"matched") _run(false);
}

bool QuickMatchClient::cancelling() const { return pending && pending_type == _cancel_type(); }

QString QuickMatchClient::_accept_type() const { return REPLY; }

QString QuickMatchClient::_cancel_type() const { return CANCEL; }

void QuickMatchClient::_lost(const QString &) {
    pending_type.clear();
    fresh_join_at = -1;
    current.clear();
    waiting_room = false;
    pending = false;
    // With current empty, description falls back to this note.
    last_note = CONNECTION_LOST_NOTE;
    _run(false);
    emit changed();
}

void QuickMatchClient::_run(bool on) {
    // Starting an active QTimer would restart its interval, so repeated calls could keep delaying
    // the next frame.
    if (on && !frame->isActive()) frame->start();
    if (!on) frame->stop();
}

void QuickMatchClient::update() {
    const qint64 now = MonotonicClock::msec();
    // One deadline serves both an unanswered request and a match whose room does not open; past it
    // the transport itself is failed.
    if ((pending || waiting_room) && now >= request_deadline) {
        if (bound) bound->_fail(QStringLiteral("QUEUE_TIMEOUT"));
        return;
    }
    // poll_at also moves with each accepted queue packet, so a poll goes out only after POLL_MS
    // without news.
    if (!pending && active() && now >= poll_at) {
        poll_at = now + POLL_MS;
        if (bound) bound->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), {{"type", "queue_poll"}}, true);
    }
    // Emits at most once per clock second here, which is as fine as the shown times get.
    if (now / 1000 != rendered_second) {
        rendered_second = now / 1000;
        emit changed();
    }
    if (!active() && !waiting_room && cooldown_ms() == 0) {
        _run(false);
        emit changed();
    }
}

// 15000 ms in a packet received 4000 ms ago gives 11000; once past, or with no state, it is 0.
qint64 QuickMatchClient::remaining_ms() const {
    const qint64 since = MonotonicClock::msec() - received_at;
    return std::max<qint64>(current.value("remaining_ms").toLongLong() - since, 0);
}

qint64 QuickMatchClient::cooldown_ms() const {
    const qint64 since = MonotonicClock::msec() - received_at;
    return std::max<qint64>(current.value("cooldown_ms").toLongLong() - since, 0);
}

qint64 QuickMatchClient::search_elapsed_ms() const {
    if (phase() != u"searching" || (pending && pending_type == CANCEL)) return 0;
    const qint64 now = MonotonicClock::msec();
    qint64 elapsed = current.value("wait_ms").toLongLong() + std::max<qint64>(now - received_at, 0);
    // Caps the wait at the time since this join: wait_ms 9000 plus 1000 since the packet gives
    // 10000, but a join sent 3000 ms ago brings it down to 3000.
    if (fresh_join_at >= 0) elapsed = std::min(elapsed, std::max<qint64>(now - fresh_join_at, 0));
    return elapsed;
}

// The first match wins: pending request, then phase, then cooldown, last_note and finally the
// server's reason. Any pending request but a cancel gives an empty text.
QString QuickMatchClient::description() const {
    if (pending && pending_type == CANCEL) return QStringLiteral("Arama iptal ediliyor…");
    if (pending) return QString();
    const QString now_phase = phase();
    const qint64 size = current.value("size").toLongLong();
    if (now_phase == u"penalty") {
        return QStringLiteral("Maçtan ayrılma cezası · %1 sn\nBu bekleme bitince eşleşme araması başlayacak.")
            .arg(seconds_up(remaining_ms()));
    }
    if (now_phase == u"searching") {
        return QStringLiteral("Oyuncular aranıyor · %1v%1\nBekleme: %2 sn\nYeterli oyuncu bulunduğunda hazır kabulü açılır.")
            .arg(size)
            .arg(search_elapsed_ms() / 1000);
    }
    if (now_phase == u"offer") {
        return QStringLiteral("Maç bulundu · %1v%1\n%2 / %3 oyuncu kabul etti · %4 sn\n%5")
            .arg(size)
            .arg(current.value("accepted_count").toLongLong())
            .arg(current.value("total").toLongLong())
            .arg(seconds_up(remaining_ms()))
            .arg(current.value("accepted").toBool() ? QStringLiteral("Kabulün kaydedildi; diğer oyuncular bekleniyor.")
                                                    : QStringLiteral("Bu maça katılmak için kabul et."));
    }
    if (now_phase == u"matched") return QStringLiteral("Herkes hazır · aynı maç açılıyor…");
    if (cooldown_ms() > 0) return QStringLiteral("Yeni arama için %1 saniye bekle.").arg(seconds_up(cooldown_ms()));
    if (!last_note.isEmpty()) return last_note;
    return reason_text(current.value("reason").toString());
}

}  // namespace kovrat
