/*
 * Asks a server for the online configuration, one HTTP POST at a time, and reports the checked
 * result by signal. start and start_automatic validate their input and go to _post, whose reply
 * comes back through _reply. generation ties a reply to its request: each _post and each cancel
 * raises it, and _reply drops a reply with an older number. _reply and cancel are the two places
 * that let go of request, and both leave busy false.
 */
#include "online/identity/eos_setup.h"

#include "core/base/build_identity.h"
#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "online/server/dedicated_session.h"
#include "online/identity/eos_identity.h"
#include "platform/http_request.h"
#include "platform/server_address.h"
#include "core/base/build_identity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace kovrat {

EOSSetup::EOSSetup(QObject *parent) : QObject(parent) {}

EOSSetup::~EOSSetup() {
    cancel();
}

// Compares ASCII ranges, so accented letters and non-Latin digits are refused. The separator |
// isn't allowed either, so a code can't split an invitation into extra fields.
bool EOSSetup::valid_code(const QString &value) {
    if (value.size() != CODE_CHARACTERS) return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                             u == u'_' || u == u'-';
        if (!allowed) return false;
    }
    return true;
}

bool EOSSetup::valid_response(const QVariantMap &data) {
    // Size and both names together mean exactly these two members; a reply with a third one is
    // refused.
    if (data.size() != 2 || !data.contains(QStringLiteral("schema")) || !data.contains(QStringLiteral("config"))) {
        return false;
    }
    if (!Strict::is_number(data.value(QStringLiteral("schema"))) ||
        data.value(QStringLiteral("schema")).toDouble() != 1.0) {
        return false;
    }
    const auto config = Strict::map(data.value(QStringLiteral("config")));
    if (!config || !Strict::exact_keys(*config, EOSIdentity::CONFIG_KEYS)) return false;
    return EOSIdentity::valid_values(*config);
}

QVariantMap EOSSetup::parse_invitation(const QString &value) {
    if (value.size() > MAX_INVITATION_CHARACTERS) return {};
    // Only the whole text is trimmed: a blank beside a separator stays in its field, so "KOVRAT1
    // |" fails the prefix test. A fourth field fails the count.
    const QStringList fields = value.trimmed().split(u'|');
    if (fields.size() != 3 || fields.at(0) != QLatin1String("KOVRAT1") || !ServerAddress::valid(fields.at(1)) ||
        !valid_code(fields.at(2))) {
        return {};
    }
    return {{QStringLiteral("address"), fields.at(1)}, {QStringLiteral("code"), fields.at(2)}};
}

bool EOSSetup::start_automatic(const QString &base_url) {
    // Busy returns false in silence, while a bad address also emits failed, so false alone doesn't
    // tell the caller which it was.
    if (busy) return false;
    if (!ServerAddress::valid(base_url)) {
        emit failed(QStringLiteral("Online hizmet adresi geçersiz."));
        return false;
    }
    return _post(base_url, QStringLiteral("/bootstrap"), {{QStringLiteral("game_protocol"), BuildIdentity::PROTOCOL}});
}

bool EOSSetup::start(const QString &base_url, const QString &code) {
    if (busy) return false;
    if (!ServerAddress::valid(base_url) || !valid_code(code)) {
        emit failed(QStringLiteral("Kurulum adresini ve 32 karakterli tek kullanımlık kodu kontrol edin."));
        return false;
    }
    return _post(base_url, QStringLiteral("/setup"), {{QStringLiteral("code"), code}});
}

bool EOSSetup::_post(const QString &base_url, const QString &path, QVariantMap body) {
    // The lambda keeps this number. If it is 1 and cancel then raises generation to 2, a late
    // reply still carries 1 and _reply ignores it.
    const int bound = ++generation;
    busy = true;
    request = new HttpRequest(this);
    connect(request, &HttpRequest::finished, this, [this, bound](const HttpReply &reply) {
        // A redirect is an answer of its own status here, refused like any status but 200.
        const bool transferred = reply.transferred() || reply.failure == HttpReply::Fault::REDIRECT;
        _reply(bound, transferred, transferred ? reply.status : 0, reply.body);
    });
    QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact);
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::JSON_NO_STORE;
    const bool started = request->post(QUrl(base_url + path), text, std::move(options));
    // The one-time code does not stay in memory.
    text.fill('\0');
    body.clear();
    if (!started) {
        // cancel comes before failed, so busy is already down and a slot may start again at once.
        cancel();
        emit failed(QStringLiteral("Kurulum isteği başlatılamadı."));
        return false;
    }
    return true;
}

void EOSSetup::_reply(int bound, bool transferred, int status, QByteArray body) {
    if (bound != generation || !busy) return;
    request->disconnect(this);
    // This runs inside the request's own finished signal, so deletion waits for the event loop.
    // request and busy are reset before a signal is emitted, which lets a slot start the next
    // attempt.
    request->deleteLater();
    request = nullptr;
    busy = false;
    if (!transferred) {
        body.fill('\0');
        emit failed(QStringLiteral("Kurulum sunucusuna ulaşılamadı. İnternet bağlantını kontrol edip tekrar dene."));
        return;
    }
    if (status != 200) {
        body.fill('\0');
        if (status == 404 || status == 503) {
            emit failed(QStringLiteral("Online bağlantı hizmeti şu anda hazır değil. Biraz sonra yeniden dene."));
        } else if (status == 429) {
            emit failed(QStringLiteral("Çok fazla kurulum denemesi yapıldı. Bir dakika bekleyip tekrar dene."));
        } else {
            emit failed(QStringLiteral("Online bağlantı hazırlanamadı. Yeniden dene."));
        }
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    body.fill('\0');
    // Bad JSON and a non-object both become an empty map, which valid_response refuses at its size
    // test, so they share one failure message.
    QVariantMap reply = error.error == QJsonParseError::NoError && document.isObject()
                            ? document.object().toVariantMap()
                            : QVariantMap();
    if (!valid_response(reply)) {
        emit failed(QStringLiteral("Kurulum yanıtı doğrulanamadı; mevcut ayarlar korundu."));
        return;
    }
    emit completed(reply.value(QStringLiteral("config")).toMap());
    reply.clear();
}

void EOSSetup::cancel() {
    // Raised before request->cancel(): should that emit finished at once, _reply returns at its
    // first test instead of taking the request apart in the middle of this method. A repeated call
    // finds no request and returns.
    ++generation;
    busy = false;
    if (!request) return;
    request->cancel();
    request->disconnect(this);
    request->deleteLater();
    request = nullptr;
}

}  // namespace kovrat
