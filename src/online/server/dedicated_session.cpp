/*
 * Trades an EOS connect token for an admission ticket over HTTP and opens the socket link with
 * that ticket. open() starts the POST; _reply checks the answer, builds the socket address, hooks
 * the transport's signals through _bind and connects. connected follows once the transport reports
 * the expected actor, while failures of a started attempt go through _end, which frees busy before
 * emitting failed. Starting an attempt or calling close() raises generation, and callbacks that
 * carry an older number do nothing. The transport object is kept between attempts, so its signal
 * hooks are replaced each time.
 */
#include "online/server/dedicated_session.h"

#include "core/base/build_identity.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/game_config.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "platform/http_request.h"
#include "platform/server_address.h"
#include "core/base/build_identity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

const QString NOT_READY = QStringLiteral("Sunucu adresi veya EOS oturumu hazır değil.");

// A finite number equal to `expected` (1.0 equals 1).
bool number_equals(const QVariant &value, double expected) {
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double) return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number == expected;
}

// A finite integral number, as a whole value; nothing for anything else.
std::optional<qint64> integral(const QVariant &value) {
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double) return std::nullopt;
    const double number = value.toDouble();
    // 9.0e15 lies just under 2^53 (about 9.007e15), the range in which a double holds whole
    // numbers exactly, so the cast to qint64 loses nothing. 1700000000.0 passes; 1.5 gives
    // nullopt.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15) return std::nullopt;
    return qint64(number);
}

}  // namespace

DedicatedSession::DedicatedSession(QObject *parent) : QObject(parent) {}

DedicatedSession::~DedicatedSession() {
    close();
}

// Both times come from the ticket and are compared only with each other, so a wrong local clock
// cannot spoil the check. Local time enters only as elapsed_ms.
bool DedicatedSession::valid_ticket(const QVariantMap &ticket, const QString &expected_actor, qint64 elapsed_ms) {
    const QVariant ticket_text = ticket.value(QStringLiteral("ticket"));
    const auto issued = integral(ticket.value(QStringLiteral("issued_at")));
    const auto expires = integral(ticket.value(QStringLiteral("expires_at")));
    // An empty expected_actor is refused by itself; otherwise it would match a ticket whose actor
    // is empty too.
    if (ticket.value(QStringLiteral("actor")).typeId() != QMetaType::QString ||
        ticket.value(QStringLiteral("actor")).toString() != expected_actor || expected_actor.isEmpty()) {
        return false;
    }
    if (ticket.value(QStringLiteral("ws_path")).typeId() != QMetaType::QString ||
        ticket.value(QStringLiteral("ws_path")).toString() != QLatin1String("/ws")) {
        return false;
    }
    if (!number_equals(ticket.value(QStringLiteral("protocol")), DedicatedWire::VERSION) ||
        !number_equals(ticket.value(QStringLiteral("game_protocol")), double(BuildIdentity::PROTOCOL))) {
        return false;
    }
    // The same length limit is applied by connect_server, which would answer a longer ticket with
    // INVALID_PARAMETER.
    if (ticket_text.typeId() != QMetaType::QString || ticket_text.toString().isEmpty() ||
        ticket_text.toString().size() > DedicatedTransport::MAX_TICKET_CHARACTERS) {
        return false;
    }
    if (!issued || !expires || *issued <= 0) return false;
    const qint64 lifetime = *expires - *issued;
    // Capping the lifetime here also keeps the multiplication below small: at most 120 * 1000.
    if (lifetime <= 0 || lifetime > MAX_TICKET_TTL_SECONDS) return false;
    // The ticket must outlast the time already spent waiting. Issued 1000 and expires 1005 give 5
    // s: after 3000 ms it passes (5000 > 3000), after 5000 ms it is refused.
    return elapsed_ms <= MAX_AUTH_RESPONSE_MS && lifetime * 1000 > elapsed_ms;
}

bool DedicatedSession::open(const QString &base_url, EOSIdentity *identity) {
    // These early refusals emit failed but leave busy, generation and a running attempt untouched.
    if (busy || !ServerAddress::valid(base_url) || !identity || identity->actor_id.isEmpty()) {
        emit failed(NOT_READY);
        return false;
    }
    QString token = identity->copy_connect_token();
    if (token.isEmpty()) {
        emit failed(QStringLiteral("EOS kimliği doğrulanamadı. Tekrar giriş yapın."));
        return false;
    }
    busy = true;
    auth_started_ms = MonotonicClock::msec();
    // The reply and the transport hooks of this attempt carry this number. It is raised before the
    // old link and request are dropped, so whatever they still deliver counts as stale.
    const int attempt = ++generation;
    if (transport) {
        transport->disconnect_server();
    } else {
        transport = new DedicatedTransport(this);
        transport->background_poll = true;
    }
    _drop_request();
    request = new HttpRequest(this);
    // The identity may be destroyed or switch player while the request runs. The QPointer turns
    // null in the first case, and the copied actor id exposes the second.
    const QPointer<EOSIdentity> watched(identity);
    const QString expected = identity->actor_id;
    connect(request, &HttpRequest::finished, this, [this, attempt, base_url, watched, expected](const HttpReply &reply) {
        // A redirect is an answer of its own status here, refused below like any other.
        const bool transferred = reply.transferred() || reply.failure == HttpReply::Fault::REDIRECT;
        _reply(attempt, base_url, watched, expected, transferred, transferred ? reply.status : 0, reply.body);
    });
    HttpRequest::Options options;
    options.timeout_ms = AUTH_TIMEOUT_MS;
    options.max_bytes = MAX_AUTH_REPLY_BYTES;
    options.headers = HttpRequest::Headers::BEARER;
    options.token = token.toUtf8();
    // "/auth" is appended as is, so base_url must not end in a slash; the same holds for "/ws" in
    // _reply.
    const bool started = request->post(QUrl(base_url + QStringLiteral("/auth")), QByteArray(), std::move(options));
    token.fill(QChar(u'\0'));
    token.clear();
    if (!started) {
        _end(QStringLiteral("Sunucu giriş isteği başlatılamadı."));
        return false;
    }
    return true;
}

void DedicatedSession::_reply(int attempt, const QString &origin, QPointer<EOSIdentity> identity,
                              const QString &expected, bool transferred, int status, QByteArray body) {
    // A newer open() or a close() has taken over; touching busy or the request here would disturb
    // that attempt.
    if (attempt != generation) return;
    // The request is finished either way, and body is a copy of our own, so it can go before the
    // answer is examined.
    _drop_request();
    if (!identity || identity->actor_id != expected) {
        body.fill('\0');
        _end(QStringLiteral("EOS oturumu değişti. Yeniden bağlanın."));
        return;
    }
    if (!transferred || status != 200) {
        body.fill('\0');
        _end(QStringLiteral("Sunucu EOS girişini doğrulayamadı (HTTP %1).").arg(transferred ? status : 0));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    body.fill('\0');
    const bool parsed = error.error == QJsonParseError::NoError && document.isObject();
    QVariantMap ticket = parsed ? document.object().toVariantMap() : QVariantMap();
    // Counted from open(), so it covers the token exchange and any delay before this handler ran.
    const qint64 elapsed = MonotonicClock::msec() - auth_started_ms;
    if (!parsed || !valid_ticket(ticket, expected, elapsed)) {
        _log_rejection(parsed, ticket, expected, elapsed);
        _end(QStringLiteral("Sunucu giriş yanıtı geçersiz."));
        return;
    }
    QString url = origin;
    if (url.startsWith(QLatin1String("https://"))) {
        url.replace(0, 8, QStringLiteral("wss://"));
    } else {
        url.replace(0, 7, QStringLiteral("ws://"));
    }
    url += QStringLiteral("/ws");
    // Hooked up before connecting, so the signals of the new link find the handlers of this
    // attempt.
    _bind(attempt, identity, expected);
    QString ticket_text = ticket.value(QStringLiteral("ticket")).toString();
    const NetError result = transport->connect_server(url, ticket_text);
    ticket_text.fill(QChar(u'\0'));
    ticket.clear();
    if (result != NetError::OK) _end(QStringLiteral("Sunucuya bağlanılamadı."));
}

void DedicatedSession::_bind(int attempt, QPointer<EOSIdentity> identity, const QString &expected) {
    // The transport outlives an attempt; without this, each retry would leave another pair of
    // handlers on it.
    disconnect(authenticated_callback);
    disconnect(lost_callback);
    authenticated_callback =
        connect(transport, &DedicatedTransport::authenticated, this, [this, attempt, identity, expected](const QString &actor) {
            if (attempt != generation) return;
            // The identity is compared again because it can change between the ticket reply and
            // the welcome.
            if (!identity || actor != expected || identity->actor_id != expected) {
                transport->disconnect_server();
                _end(QStringLiteral("Sunucunun oyuncu kimliği eşleşmedi."));
                return;
            }
            // The attempt is over, but lost_callback stays connected with the same generation, so
            // a later loss still reaches _end.
            busy = false;
            emit connected(actor);
        });
    lost_callback = connect(transport, &ITransport::connection_lost, this, [this, attempt](const QString &reason) {
        if (attempt != generation) return;
        // The two account codes are passed on unchanged so that receivers can tell them apart;
        // other reasons become one general text.
        const bool account = reason == QLatin1String("ACCOUNT_SESSION_REVOKED") ||
                             reason == QLatin1String("ACCOUNT_IN_USE");
        _end(account ? reason : QStringLiteral("Sunucu bağlantısı kesildi."));
    });
}

void DedicatedSession::_end(const QString &reason) {
    // Cleared before the signal, so that a slot of failed may call open() again at once.
    busy = false;
    _drop_request();
    emit failed(reason);
}

void DedicatedSession::_drop_request() {
    if (!request) return;
    request->cancel();
    request->disconnect(this);
    // _reply runs inside this object's own finished signal, so it must not be deleted on the spot.
    request->deleteLater();
    request = nullptr;
}

void DedicatedSession::close() {
    // Raised first, so nothing that the cancel or the disconnect below sets off can count as a
    // live attempt. No signal is emitted from here.
    ++generation;
    busy = false;
    _drop_request();
    if (transport) transport->disconnect_server();
}

// Records which checks matched, as flags and numbers, and leaves the ticket text and the actor id
// out of the log. After a parse failure the map is empty.
void DedicatedSession::_log_rejection(bool parsed, const QVariantMap &ticket, const QString &expected,
                                      qint64 elapsed_ms) {
    const auto issued = integral(ticket.value(QStringLiteral("issued_at")));
    const auto expires = integral(ticket.value(QStringLiteral("expires_at")));
    // A real lifetime is clamped to one day either way, so -99999 falls outside that range and can
    // only mean that a time was missing or not a whole number.
    const qint64 ttl = issued && expires ? std::clamp<qint64>(*expires - *issued, -86400, 86400) : -99999;
    const QVariant actor = ticket.value(QStringLiteral("actor"));
    Log::event(QStringLiteral("admission_rejected"),
               {{QStringLiteral("parsed"), parsed},
                {QStringLiteral("actor_match"), actor.typeId() == QMetaType::QString && actor.toString() == expected},
                {QStringLiteral("wire_match"), number_equals(ticket.value(QStringLiteral("protocol")), 1)},
                {QStringLiteral("game_match"),
                 number_equals(ticket.value(QStringLiteral("game_protocol")), double(BuildIdentity::PROTOCOL))},
                {QStringLiteral("ttl"), ttl},
                {QStringLiteral("response_ms"), elapsed_ms},
                {QStringLiteral("ws_match"), ticket.value(QStringLiteral("ws_path")) == QStringLiteral("/ws")},
                {QStringLiteral("ticket_string"),
                 ticket.value(QStringLiteral("ticket")).typeId() == QMetaType::QString}});
}

}  // namespace kovrat
