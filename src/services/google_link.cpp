/*
 * Takes one account operation through three phases: "challenge" gets a nonce from the server,
 * "picker" hands it to the Google plugin, and "complete" sends the resulting ID token to the
 * server. `busy`, `phase` and `generation` decide whether a reply or plugin result still counts,
 * and `actor` ties the run to the identity it began with. A run ends through cancel(), directly or
 * by way of _end() with a text for the player. One deadline covers all phases, and a token that
 * arrives in the background waits for the focus to return.
 */
#include "services/google_link.h"

#include "platform/server_address.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "online/identity/eos_identity.h"
#include "platform/server_address.h"
#include "platform/kovrat_google.h"
#include "services/account_request.h"
#include "platform/http_request.h"
#include "services/server_profile.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace kovrat {
namespace {

const QStringList OPERATIONS{"link", "recover", "unlink", "delete"};
// The generation doubles as the plugin's int request id. It stays between 0 and 2147483646, so
// adding 1 cannot overflow: 2147483646 + 1 wraps to 0.
constexpr int GENERATION_MODULUS = 2147483647;

QString failure_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {"GOOGLE_UNAVAILABLE", QStringLiteral("Google bağlantısı sunucuda henüz etkin değil.")},
        {"GOOGLE_ALREADY_LINKED", QStringLiteral("Bu Google hesabı kayıtlı. Mevcut hesabıma giriş seçeneğini kullan.")},
        {"GOOGLE_AUTH_INVALID", QStringLiteral("Google oturumu doğrulanamadı; hesap seçimini yeniden başlat.")},
        {"PROFILE_RATE_LIMIT", QStringLiteral("Çok sık denedin; biraz bekleyip yeniden dene.")},
        {"ACCOUNT_ALREADY_LINKED", QStringLiteral("Bu profil başka bir Google hesabına bağlı.")},
        {"RECOVERY_NOT_FOUND", QStringLiteral("Bu Google hesabına bağlı bir Kovrat profili bulunamadı.")},
        {"PROFILE_STALE", QStringLiteral("Profil değişti; Yenile ile tekrar dene.")},
        {"CHALLENGE_INVALID", QStringLiteral("İşlemin süresi doldu veya kullanıldı; yeniden başlat.")},
        {"GOOGLE_ACCOUNT_MISMATCH", QStringLiteral("Bu profile bağlı Google hesabını seçmelisin.")},
        {"GOOGLE_LINK_REQUIRED", QStringLiteral("Bu profil artık Google hesabına bağlı değil.")},
    };
    return texts.value(code, QStringLiteral("Google işlemi doğrulanamadı; yeniden deneyebilirsin."));
}

const QString SESSION_CHANGED = QStringLiteral("Online oturum değişti; hesabını yeniden getir.");
const QString TIMED_OUT = QStringLiteral("Google işleminin süresi doldu; yeniden başlat.");

}  // namespace

GoogleLink::GoogleLink(QObject *parent)
    : QObject(parent), request(new HttpRequest(this)), plugin(KovratGoogle::singleton()), checker(new QTimer(this)) {
    if (plugin) {
        // The string form is matched at run time: renaming the slot or changing its parameters
        // would break this link without a compile error.
        connect(plugin, SIGNAL(google_result(int, QString, QString)), this, SLOT(on_google_result(int, QString, QString)));
    }
    connect(checker, &QTimer::timeout, this, &GoogleLink::_check);
    Log::event(QStringLiteral("google_bridge"), {{QStringLiteral("present"), plugin != nullptr},
                                                 {QStringLiteral("available"), available()}});
}

GoogleLink::~GoogleLink() {
    // Also tells the plugin to stop, so no sign-in is left running for an object that is going
    // away.
    if (busy) cancel();
    if (plugin) disconnect(plugin, nullptr, this, nullptr);
}

bool GoogleLink::available() const {
    // No plugin, a call without an answer and an answer of false all count as unavailable.
    const auto answer = plugin ? KovratGoogle::call(plugin, "isAvailable") : std::nullopt;
    return answer && answer->toBool();
}

bool GoogleLink::valid_challenge(const QVariant &data, const QString &expected_action, std::optional<qint64> seconds_left) {
    static const QRegularExpression client(QStringLiteral("^[0-9]+-[A-Za-z0-9_-]+\\.apps\\.googleusercontent\\.com$"));
    if (data.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap c = data.toMap();
    // Exactly these five keys are accepted. The client id must fit Google's OAuth client form
    // because it is handed on to the plugin.
    return c.size() == 5 && AccountRequest::whole(c.value("schema"), 1, 1) && c.value("action") == expected_action &&
           c.value("client_id").typeId() == QMetaType::QString && client.match(c.value("client_id").toString()).hasMatch() &&
           AccountRequest::nonce(c.value("nonce")) && AccountRequest::whole(c.value("expires_at"), 0, 4102444800) &&
           seconds_left && *seconds_left > 0 && *seconds_left <= MAX_CHALLENGE_SECONDS;
}

bool GoogleLink::start(const QString &base_url, EOSIdentity *who, const QString &operation, const QVariantMap &expected) {
    if (busy) return false;
    if (!available()) {
        emit failed(QStringLiteral("Google girişi bu cihazda kullanılamıyor; Google Play Hizmetleri olan Android gerekir."));
        return false;
    }
    if (!ServerAddress::valid(base_url) || !OPERATIONS.contains(operation) || !who || who->actor_id.isEmpty()) {
        emit failed(QStringLiteral("Önce online hesabını getir ve sunucu adresini kontrol et."));
        return false;
    }
    const bool needs_record = operation == u"unlink" || operation == u"delete";
    // Unlinking and deleting need the linked record the caller holds. valid_response() judges a
    // whole reply, so the bare profile is wrapped with a schema first.
    if (needs_record && (!ServerProfile::valid_response(QVariantMap{{"schema", 1}, {"profile", expected}}) ||
                         !expected.value("linked").toBool())) {
        emit failed(QStringLiteral("Bağlı hesabını yeniden getir ve işlemi tekrar onayla."));
        return false;
    }
    generation = (generation + 1) % GENERATION_MODULUS;
    busy = true;
    origin = base_url;
    actor = who->actor_id;
    identity = who;
    action = operation;
    phase = QStringLiteral("challenge");
    deadline = MonotonicClock::msec() + OPERATION_MS;
    foreground = true;
    checker->start(CHECK_MS);
    emit state_changed();
    QVariantMap body{{"action", operation}};
    if (needs_record) {
        // Names the account and revision the caller acted on, so the server can tell when the
        // profile has changed since.
        body.insert("account_id", expected.value("account_id"));
        body.insert("revision", expected.value("revision").toLongLong());
    }
    _send(QStringLiteral("/google/challenge"), body);
    // _send() may already have ended the run, for lack of a token or because the post was refused;
    // then this is false and failed has been emitted.
    return busy;
}

void GoogleLink::cancel() {
    // A new generation makes replies and plugin results of the ended run stale. It and busy change
    // before request->cancel(), so a reply raised inside that call is ignored.
    generation = (generation + 1) % GENERATION_MODULUS;
    busy = false;
    phase.clear();
    nonce.clear();
    pending_token.fill(u'\0');
    pending_token.clear();
    checker->stop();
    request->cancel();
    if (plugin) KovratGoogle::call(plugin, "cancel");
    emit state_changed();
}

void GoogleLink::_end(const QString &text) {
    // Cancels before reporting, so a slot on failed finds busy false and can call start() again.
    cancel();
    emit failed(text);
}

void GoogleLink::_send(const QString &path, const QVariantMap &body) {
    // The token is taken only while the identity is still the one that started the run; otherwise
    // the operation would go out for another actor.
    QByteArray token = identity && identity->actor_id == actor ? identity->copy_connect_token().toLatin1() : QByteArray();
    if (token.isEmpty()) return _end(SESSION_CHANGED);
    const int bound = generation;
    // The challenge and the completion of one run share a generation, so the phase is bound as
    // well to tell their replies apart.
    const QString bound_phase = phase;
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound, bound_phase](const HttpReply &reply) { _answered(bound, bound_phase, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    token.fill('\0');
    QByteArray text = QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
    const bool sent = request->post(QUrl(origin + path), text, options);
    text.fill('\0');
    if (!sent) _end(QStringLiteral("Google bağlantı isteği başlatılamadı."));
}

void GoogleLink::_answered(int bound, const QString &bound_phase, const HttpReply &reply) {
    if (!busy || bound != generation || bound_phase != phase) return;
    if (!identity || identity->actor_id != actor) return _end(SESSION_CHANGED);
    const std::optional<QVariantMap> object = reply.json_object();
    if (!reply.ok(200)) {
        const QString code = object ? object->value("error").toString() : QString();
        _end(failure_text(code));
        // Comes after failed, when the run is already closed, so a listener can start a "recover"
        // at once.
        if (reply.transferred() && reply.status == 409 && code == u"GOOGLE_ALREADY_LINKED") emit existing_account();
        return;
    }
    if (phase == u"challenge") {
        const auto left = object ? AccountRequest::seconds_left(object->value("expires_at"), reply.header("Date"))
                                 : std::nullopt;
        if (!object || !valid_challenge(*object, action, left)) return _end(QStringLiteral("Google kurulum yanıtı doğrulanamadı."));
        nonce = object->value("nonce").toString();
        // Set before signIn, because on_google_result() accepts a result only in this phase; the
        // generation passed along comes back as its request id.
        phase = QStringLiteral("picker");
        KovratGoogle::call(plugin, "signIn", {object->value("client_id"), nonce, generation});
        return;
    }
    // A deletion has a reply shape of its own, so it is judged before the profile rules.
    if (action == u"delete") {
        if (object && ServerProfile::deletion_response(*object)) {
            cancel();
            emit deleted();
        } else {
            _end(QStringLiteral("Hesap silme yanıtı doğrulanamadı; hesabını yeniden getir."));
        }
        return;
    }
    // A well-formed profile is not enough: "link" and "recover" must show linked true, "unlink"
    // must show it false.
    const bool linked_wanted = action != u"unlink";
    if (object && ServerProfile::valid_response(*object) &&
        object->value("profile").toMap().value("linked").toBool() == linked_wanted) {
        const QVariantMap profile = QJsonDocument::fromVariant(object->value("profile")).toVariant().toMap();
        cancel();
        emit completed(profile);
        return;
    }
    _end(QStringLiteral("Google hesap yanıtı doğrulanamadı."));
}

void GoogleLink::on_google_result(int request_id, const QString &token, const QString &error) {
    if (!busy || phase != u"picker" || request_id != generation) return;
    // The token length must lie between 64 and 4096; anything else ends the run like a plugin
    // error.
    if (!identity || identity->actor_id != actor || !error.isEmpty() || token.size() < 64 || token.size() > 4096) {
        return _end(error == u"CANCELED" ? QStringLiteral("Google işlemi iptal edildi.")
                                         : QStringLiteral("Google hesabı seçilemedi; bağlantını ve cihazını kontrol et."));
    }
    pending_token = token;
    // Submitting is queued, so the plugin's callback returns first. In the background the token
    // stays in pending_token until on_focus() queues the same step.
    if (foreground) QTimer::singleShot(0, this, &GoogleLink::_submit);
}

void GoogleLink::_submit() {
    // Repeats the checks because state may change before the queued call runs. If two calls were
    // queued, the second finds the phase moved on or the token gone and does nothing.
    if (!busy || phase != u"picker" || pending_token.isEmpty() || !foreground) return;
    if (MonotonicClock::msec() >= deadline) return _end(TIMED_OUT);
    phase = QStringLiteral("complete");
    QString token = pending_token;
    pending_token.fill(u'\0');
    pending_token.clear();
    _send(QStringLiteral("/google/complete"),
          {{"nonce", nonce}, {"id_token", token}, {"confirm_recovery", action == u"recover"}});
    token.fill(u'\0');
}

void GoogleLink::_check() {
    if (!busy) return;
    // Polled because the picker may stay open with no reply on its way; this is what ends such a
    // run at the deadline or after a change of identity.
    if (MonotonicClock::msec() >= deadline || !identity || identity->actor_id != actor) _end(TIMED_OUT);
}

void GoogleLink::on_focus(bool in_foreground) {
    foreground = in_foreground;
    if (!in_foreground) {
        // Losing focus is tolerated in the picker phase, where choosing an account can itself
        // cover the app. In the other phases it cancels the run, with state_changed but no failed
        // signal.
        if (busy && phase != u"picker") cancel();
        return;
    }
    if (!pending_token.isEmpty()) QTimer::singleShot(0, this, &GoogleLink::_submit);
}

}  // namespace kovrat
