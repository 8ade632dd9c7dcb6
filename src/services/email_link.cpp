/*
 * Runs the account operations confirmed by a mailed code over one reused HTTP request. start()
 * asks for a challenge, and _answered() keeps its nonce and local expiry; verify() sends that
 * nonce with the typed code, and _answered() turns the reply into a completed, deleted or failed
 * signal. options() stands apart from this pair and refreshes `methods` without a token.
 * `generation` ties a reply to its request, and the actor stored by start() must still be the
 * identity's actor when the code is sent and when an account reply arrives.
 */
#include "services/email_link.h"

#include "core/base/monotonic_clock.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "services/account_request.h"
#include "platform/http_request.h"
#include "platform/server_address.h"
#include "services/server_profile.h"

#include <QJsonDocument>
#include <QUrl>

namespace kovrat {
namespace {

const QStringList OPERATIONS{"link", "recover", "delete", "unlink"};

// A missing or unknown code gets the general text, so a new server code still gives the player a
// message.
QString failure_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {"EMAIL_UNAVAILABLE", QStringLiteral("E-posta girişi henüz aktif değil.")},
        {"EMAIL_RATE_LIMIT", QStringLiteral("Yeni kod için biraz bekle.")},
        {"EMAIL_CODE_INVALID", QStringLiteral("Kod yanlış veya süresi doldu.")},
        {"EMAIL_ALREADY_LINKED", QStringLiteral("Bu adres kayıtlı. Mevcut hesaba giriş seçeneğini kullan.")},
        {"RECOVERY_NOT_FOUND", QStringLiteral("Bu adrese bağlı hesap bulunamadı.")},
        {"ACCOUNT_ALREADY_LINKED", QStringLiteral("Bu profil başka bir hesaba bağlı.")},
        {"PROFILE_STALE", QStringLiteral("Profil değişti. İşlemi yeniden başlat.")},
    };
    return texts.value(code, QStringLiteral("İşlem tamamlanamadı. Yeniden dene."));
}

}  // namespace

EmailLink::EmailLink(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

EmailLink::~EmailLink() {
    // Stepped before cancel(), so a reply raised during the cancel would match no request.
    ++generation;
    request->cancel();
}

bool EmailLink::valid_challenge(const QVariant &value, const QString &operation, std::optional<qint64> seconds_left) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap c = value.toMap();
    // Four checked keys and a size of exactly four mean that no further key is accepted. The time
    // left must be 1 to 330 seconds: 300 passes, 0 and 331 fail.
    return c.size() == 4 && AccountRequest::whole(c.value("schema"), 1, 1) && c.value("action") == operation &&
           AccountRequest::nonce(c.value("nonce")) && AccountRequest::whole(c.value("expires_at"), 0, 4102444800) &&
           seconds_left && *seconds_left > 0 && *seconds_left <= MAX_CHALLENGE_SECONDS;
}

void EmailLink::options(const QString &base) {
    if (busy || !ServerAddress::valid(base)) return;
    // A different server starts again from guest only, so the previous server's methods are not
    // offered while its reply is awaited. For the same server the known answer stays during the
    // refresh.
    if (base != methods_origin) {
        methods_origin = base;
        methods = {{"google", false}, {"email", false}, {"guest", true}};
        emit options_changed();
    }
    _send(Kind::OPTIONS, base, "GET", QStringLiteral("/access-options"), {});
}

void EmailLink::start(const QString &base, EOSIdentity *who, const QString &address, const QString &operation) {
    if (busy || !OPERATIONS.contains(operation)) return;
    // The old nonce goes before the new request, so a code mailed for an earlier operation cannot
    // complete this one, even if the request fails.
    nonce.clear();
    action = operation;
    actor = who ? who->actor_id : QString();
    origin = base;
    identity = who;
    _send(Kind::CHALLENGE, base, "POST", QStringLiteral("/email/challenge"),
          {{"email", address.trimmed()}, {"action", operation}});
}

void EmailLink::verify(const QString &code) {
    // A code typed while the last request is still on its way waits for it, and is told so: it has not expired.
    if (busy) {
        emit failed(QStringLiteral("Önceki istek sürüyor; biraz bekle."));
        return;
    }
    if (nonce.isEmpty() || MonotonicClock::msec() >= expires_ms) {
        emit failed(QStringLiteral("Kodun süresi doldu; yeni kod iste."));
        return;
    }
    // The nonce was requested for `actor`; after a change of identity it must not be completed
    // with the new identity's token.
    if (!identity || identity->actor_id != actor) {
        cancel();
        emit failed(QStringLiteral("Oturum değişti. Yeniden giriş yap."));
        return;
    }
    _send(Kind::COMPLETION, origin, "POST", QStringLiteral("/email/complete"),
          {{"nonce", nonce}, {"code", code}, {"confirm_recovery", action == u"recover"}});
}

void EmailLink::cancel() {
    ++generation;
    busy = false;
    nonce.clear();
    request->cancel();
    emit state_changed();
}

void EmailLink::_send(Kind kind, const QString &base, const QByteArray &method, const QString &path,
                      const QVariantMap &body) {
    if (busy || !ServerAddress::valid(base)) return;
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    // The options GET carries no token; it keeps the content type and no-store of the account requests.
    options.headers = HttpRequest::Headers::ACCOUNT;
    QByteArray token;
    if (kind != Kind::OPTIONS) {
        token = identity ? identity->copy_connect_token().toLatin1() : QByteArray();
        // Nothing has been marked busy yet, so failing here leaves no state to undo.
        if (token.isEmpty()) {
            emit failed(QStringLiteral("Önce hesabına bağlan."));
            return;
        }
        options.token = token;
        token.fill('\0');
    } else {
        options.headers = HttpRequest::Headers::NONE;
        options.extra_headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
    }
    busy = true;
    // busy and the generation are set before the send, so the handler is bound to this request and
    // a slot on state_changed already sees it as running.
    const quint64 bound = ++generation;
    emit state_changed();
    // The request object is reused; without this every send would leave one more handler
    // connected.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound, kind](const HttpReply &reply) { _answered(bound, kind, reply); });
    // An empty map goes out as no body at all, not as "{}"; the options GET relies on this.
    const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
    if (!request->send(method, QUrl(base + path), text, options)) {
        cancel();
        emit failed(QStringLiteral("İstek başlatılamadı."));
    }
}

void EmailLink::_answered(quint64 bound, Kind kind, const HttpReply &reply) {
    if (bound != generation) return;
    // Released before the outcome signals, so a slot on failed or code_sent can start the next
    // request directly.
    busy = false;
    emit state_changed();
    const std::optional<QVariantMap> object = reply.json_object();
    // An account reply for an identity that has gone or changed is dropped without a failure text;
    // state_changed is the only signal it gives.
    if (kind != Kind::OPTIONS && (!identity || identity->actor_id != actor)) {
        nonce.clear();
        return;
    }
    if (!reply.ok(200)) {
        // The nonce is kept here, so after a wrong code the player can type again until the
        // expiry.
        emit failed(failure_text(object ? object->value("error").toString() : QString()));
        return;
    }
    if (kind == Kind::OPTIONS) {
        if (object && object->size() == 4 && AccountRequest::whole(object->value("schema"), 1, 1) &&
            object->value("google").typeId() == QMetaType::Bool && object->value("email").typeId() == QMetaType::Bool &&
            object->value("guest").typeId() == QMetaType::Bool && object->value("guest").toBool()) {
            // Replaced only when the reply has the exact shape and guest is true; otherwise the
            // earlier methods stay.
            methods = {{"google", object->value("google")}, {"email", object->value("email")}, {"guest", true}};
            emit options_changed();
        }
        return;
    }
    if (kind == Kind::CHALLENGE) {
        const auto left = object ? AccountRequest::seconds_left(object->value("expires_at"), reply.header("Date"))
                                 : std::nullopt;
        if (!object || !valid_challenge(*object, action, left)) {
            emit failed(QStringLiteral("Kod isteği doğrulanamadı."));
            return;
        }
        nonce = object->value("nonce").toString();
        expires = object->value("expires_at").toLongLong();
        // `left` is known to hold a value, since valid_challenge() refuses an empty one. With 300
        // seconds left at a clock reading of 50000 ms, the code ends at 350000 ms.
        expires_ms = MonotonicClock::msec() + *left * 1000;
        emit code_sent();
        return;
    }
    if (object && object->value("deleted").typeId() == QMetaType::Bool && object->value("deleted").toBool()) {
        nonce.clear();
        emit deleted();
    } else if (object && ServerProfile::valid_response(*object)) {
        nonce.clear();
        emit completed(object->value("profile").toMap());
    } else {
        emit failed(QStringLiteral("Hesap yanıtı doğrulanamadı."));
    }
}

}  // namespace kovrat
