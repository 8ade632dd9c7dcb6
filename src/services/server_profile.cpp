/*
 * Sends account requests to the server's profile address and keeps the last record that passed a
 * strict shape check. The request methods test their preconditions, some of them against the held
 * record, and then share one start routine that stamps each request with a new generation. The
 * reply handler ignores a reply whose stamp is no longer current. The record belongs to one actor
 * and origin, and a lookup under another pair gives an empty map. The bool a request method
 * returns tells only whether the request was sent; the outcome arrives as a signal.
 */
#include "services/server_profile.h"

#include "platform/server_address.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "services/account_request.h"
#include "platform/http_request.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace kovrat {
namespace {

constexpr qint64 MAX_INT = 2147483647;

// Turns a server error code into the text carried by `failed`. TERMS_REQUIRED passes through
// unchanged, so a receiver gets the code itself rather than a sentence. An unknown or empty code
// falls back to the general connection message.
QString failure_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {"TERMS_REQUIRED", QStringLiteral("TERMS_REQUIRED")},
        {"NAME_TAKEN", QStringLiteral("Bu kullanıcı adı kullanımda.")},
        {"RENAME_CARD_CONFIRM", QStringLiteral("İsim Değiştirme Kartı harcamasını onayla.")},
        {"RENAME_CARD_REQUIRED", QStringLiteral("İsim Değiştirme Kartın yok.")},
        {"PROFILE_STALE", QStringLiteral("Hesabın değişmiş; Yenile ile güncel bilgileri al.")},
        {"AUTH_INVALID", QStringLiteral("Oturum doğrulanamadı; yeniden giriş yap.")},
        {"ACCOUNTS_UNAVAILABLE", QStringLiteral("Hesap hizmeti şu anda kullanılamıyor.")},
        {"PROFILE_RATE_LIMIT", QStringLiteral("Çok sık denedin; biraz sonra tekrar dene.")},
        {"PROFILE_REQUIRED", QStringLiteral("Hesap bulunamadı; hesabını yeniden getir.")},
        {"GOOGLE_REAUTH_REQUIRED", QStringLiteral("Bu işlem için bağlı Google hesabını yeniden doğrulamalısın.")},
    };
    return texts.value(code, QStringLiteral("Hesap bilgileri alınamadı; bağlantını ve sunucu adresini kontrol et."));
}

// Copies by a round trip through JSON, so the result holds only value types that JSON can carry.
QVariantMap deep_copy(const QVariantMap &value) {
    return QJsonDocument::fromVariant(value).toVariant().toMap();
}

}  // namespace

ServerProfile::ServerProfile(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

ServerProfile::~ServerProfile() {
    // `request` is a child object, so it still exists here; QObject deletes it after this body has
    // run.
    cancel();
}

bool ServerProfile::valid_name(const QVariant &value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{3,20}$"));
    // The type is tested as well because toString would turn the number 12345 into text that
    // matches.
    return value.typeId() == QMetaType::QString && pattern.match(value.toString()).hasMatch();
}

bool ServerProfile::valid_level_reward(const QVariant &reward, qint64 level) {
    if (reward.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap r = reward.toMap();
    // The reward's level lies between 2 and the player's level, and its chests do not exceed that
    // level. For a player at level 5, a reward for level 3 with 100 disks and 2 chests passes,
    // while one for level 6 fails. At level 1 no reward is valid.
    return r.size() == 3 && level >= 2 && AccountRequest::whole(r.value("level"), 2, level) &&
           AccountRequest::whole(r.value("disks"), 1, 1000000000) && AccountRequest::whole(r.value("chests"), 0, level);
}

bool ServerProfile::valid_experience(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap e = value.toMap();
    // Six keys are required and `level_up` makes seven, so an extra unknown key changes the size
    // and fails the record.
    if (e.size() != (e.contains("level_up") ? 7 : 6)) return false;
    for (const char *key : {"level", "xp", "next_xp", "total_xp", "earned"}) {
        if (!AccountRequest::whole(e.value(key), 0, MAX_INT)) return false;
    }
    const qint64 level = e.value("level").toLongLong();
    // `xp` stays strictly below `next_xp`: 99 of 100 passes and 100 of 100 does not. As `xp`
    // cannot be negative, this also rules out a `next_xp` of 0.
    if (level < 1 || e.value("xp").toLongLong() >= e.value("next_xp").toLongLong() ||
        e.value("earned").toLongLong() > 111 || e.value("match").typeId() != QMetaType::QString) {
        return false;
    }
    if (e.contains("level_up")) {
        const QVariant up = e.value("level_up");
        if (up.typeId() != QMetaType::QVariantMap) return false;
        // An empty map is accepted and means there is no reward to check.
        if (!up.toMap().isEmpty() && !valid_level_reward(up, level)) return false;
    }
    const QString match = e.value("match").toString();
    // Without a match nothing may have been earned; with one, the id must be 32 hex digits.
    if (match.isEmpty()) return e.value("earned").toLongLong() == 0;
    return AccountRequest::hex(match, 32);
}

bool ServerProfile::valid_response(const QVariant &packet) {
    if (packet.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap wrapper = packet.toMap();
    if (wrapper.size() != 2 || !wrapper.contains("profile") || !AccountRequest::whole(wrapper.value("schema"), 1, 1) ||
        wrapper.value("profile").typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap p = wrapper.value("profile").toMap();
    // Eight fixed keys plus one for each optional key present: with `experience` but no
    // `rename_cards` the size must be 9. Together with the presence loop below, this refuses
    // unknown keys.
    if (p.size() != 8 + int(p.contains("experience")) + int(p.contains("rename_cards"))) return false;
    if (p.contains("experience") && !valid_experience(p.value("experience"))) return false;
    if (p.contains("rename_cards") && !AccountRequest::whole(p.value("rename_cards"), 0, MAX_INT)) return false;
    for (const char *key : {"account_id", "username", "provider", "linked", "ranked_eligible", "name_changes_remaining",
                            "revision", "created_at"}) {
        if (!p.contains(key)) return false;
    }
    if (!AccountRequest::hex(p.value("account_id"), 32)) return false;
    const QVariant username = p.value("username");
    // An empty username is accepted; only a non-empty one has to pass the name rule.
    if (username.typeId() != QMetaType::QString || (!username.toString().isEmpty() && !valid_name(username))) return false;
    // A true `ranked_eligible` refuses the whole packet, not just that field.
    if (p.value("linked").typeId() != QMetaType::Bool || p.value("ranked_eligible").typeId() != QMetaType::Bool ||
        p.value("ranked_eligible").toBool()) {
        return false;
    }
    const QString provider = p.value("provider").toString();
    // `linked` must agree with the provider: "eos_guest" goes with false, "google" and "email"
    // with true.
    if (p.value("provider").typeId() != QMetaType::QString ||
        (provider != u"eos_guest" && provider != u"google" && provider != u"email") ||
        p.value("linked").toBool() != (provider != u"eos_guest")) {
        return false;
    }
    return AccountRequest::whole(p.value("name_changes_remaining"), 0, 1) &&
           AccountRequest::whole(p.value("revision"), 0, MAX_INT) &&
           AccountRequest::whole(p.value("created_at"), 0, 4102444800);
}

// Only an explicit `deleted` of true confirms the deletion; a well-formed packet that says false
// is refused.
bool ServerProfile::deletion_response(const QVariant &packet) {
    const QVariantMap p = packet.toMap();
    return packet.typeId() == QMetaType::QVariantMap && p.size() == 2 && AccountRequest::whole(p.value("schema"), 1, 1) &&
           p.value("deleted").typeId() == QMetaType::Bool && p.value("deleted").toBool();
}

// Takes a record the caller already has instead of fetching it. The values are wrapped in the
// envelope of a server reply so that the same check applies, and a refusal leaves the held record
// untouched. A request in flight is not cancelled, so its reply can still replace what was
// adopted.
bool ServerProfile::adopt(const QVariantMap &values, EOSIdentity *identity, const QString &origin) {
    if (!identity || identity->actor_id.isEmpty()) return false;
    if (!valid_response(QVariantMap{{"schema", 1}, {"profile", values}})) return false;
    profile = deep_copy(values);
    profile_actor = identity->actor_id;
    profile_origin = origin;
    return true;
}

// An empty result means there is no usable record for this pair; the other methods here rely on
// that instead of comparing actor and origin themselves.
QVariantMap ServerProfile::current(EOSIdentity *identity, const QString &origin) const {
    if (!identity || identity->actor_id.isEmpty() || identity->actor_id != profile_actor || origin != profile_origin) {
        return {};
    }
    return deep_copy(profile);
}

bool ServerProfile::fetch(const QString &origin, EOSIdentity *identity) {
    return _start(origin, identity, "GET", {});
}

bool ServerProfile::acknowledge_level(const QString &origin, EOSIdentity *identity, const QString &owner,
                                      qint64 level) {
    // The test for an empty owner is needed: without a held record the account id reads as empty
    // text, which would equal an empty owner. A refusal here emits no signal.
    if (busy || owner.isEmpty() || current(identity, origin).value("account_id").toString() != owner) return false;
    return _start(origin, identity, "POST", {{"account_id", owner}, {"seen_level", level}});
}

bool ServerProfile::rename(const QString &origin, EOSIdentity *identity, const QString &username, bool spend_card) {
    if (busy) return false;
    const QVariantMap held = current(identity, origin);
    // A missing record or a bad name emits `failed`, whereas a busy client only returns false.
    if (held.isEmpty() || !valid_name(username)) {
        emit failed(QStringLiteral("Önce hesabını getir; kullanıcı adı 3–20 harf, rakam veya alt çizgi olmalı."));
        return false;
    }
    QVariantMap body{{"username", username}, {"revision", held.value("revision").toLongLong()}};
    if (spend_card) body.insert("spend_card", true);
    return _start(origin, identity, "POST", body);
}

bool ServerProfile::delete_profile(const QString &origin, EOSIdentity *identity, const QVariantMap &expected) {
    if (busy) return false;
    const QVariantMap held = current(identity, origin);
    // The whole record is compared with what the caller expects, so a single difference, such as
    // revision 5 against 4, stops the deletion before anything is sent. A linked account is
    // refused here too.
    if (held.isEmpty() || held != expected || held.value("linked").toBool()) {
        emit failed(QStringLiteral("Profil değişti veya Google doğrulaması gerekiyor; hesabını yeniden getir."));
        return false;
    }
    return _start(origin, identity, "DELETE",
                  {{"account_id", held.value("account_id")},
                   {"revision", held.value("revision").toLongLong()},
                   {"confirmation", "DELETE"}});
}

// Raises the generation before stopping the request, so a `finished` signal raised during the stop
// already counts as stale. The held record stays.
void ServerProfile::cancel() {
    ++generation;
    busy = false;
    request->cancel();
}

bool ServerProfile::_start(const QString &origin, EOSIdentity *identity, const QByteArray &method,
                           const QVariantMap &body) {
    if (busy) return false;
    if (!ServerAddress::valid(origin) || !identity || identity->actor_id.isEmpty()) {
        emit failed(QStringLiteral("Hesap sunucusu adresi veya online oturum hazır değil."));
        return false;
    }
    QByteArray token = identity->copy_connect_token().toLatin1();
    if (token.isEmpty()) {
        emit failed(QStringLiteral("Online kimliğin doğrulanamadı; yeniden giriş yap."));
        return false;
    }
    // A record of another pair is dropped before the request goes out, so it cannot reappear if
    // the request fails. For the same pair the old record stays readable until a valid reply
    // replaces it.
    if (profile_actor != identity->actor_id || profile_origin != origin) profile.clear();
    busy = true;
    // The handler keeps this number by value; a later cancel or start raises the counter, and the
    // reply no longer matches.
    const quint64 bound = ++generation;
    const bool deletion = method == "DELETE";
    // The request object is reused, so without this each start would add another handler to the
    // earlier ones.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    // The QPointer becomes null if the identity is destroyed, and the copied actor id reveals an
    // identity object that has since changed to another actor.
    connect(request, &HttpRequest::finished, this,
            [this, bound, who = QPointer<EOSIdentity>(identity), actor = identity->actor_id, origin,
             deletion](const HttpReply &reply) { _answered(bound, who, actor, origin, deletion, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    options.extra_headers = {{"X-Kovrat-Experience", "1"}, {"X-Kovrat-Level-Rewards", "1"}, {"X-Kovrat-Rename-Cards", "1"}};
    token.fill('\0');
    const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
    if (!request->send(method, QUrl(origin + QStringLiteral("/profile")), text, options)) {
        // Clear `busy` before the signal, so a slot that tries again from `failed` is not turned
        // away.
        cancel();
        emit failed(QStringLiteral("Hesap isteği başlatılamadı."));
        return false;
    }
    return true;
}

void ServerProfile::_answered(quint64 bound, const QPointer<EOSIdentity> &who, const QString &actor,
                              const QString &origin, bool deletion, const HttpReply &reply) {
    if (bound != generation || !busy) return;
    // Released before any signal below, so a receiver can start the next request straight from its
    // slot.
    busy = false;
    if (!who || who->actor_id != actor) {
        // The identity that asked is gone or another one: nothing is kept under the old actor.
        profile.clear();
        profile_actor.clear();
        profile_origin.clear();
        emit failed(QStringLiteral("Online oturum değişti; hesabını yeniden getir."));
        return;
    }
    // Parsed before the status is tested because an error reply may carry its code in the JSON
    // field `error`. A body that is not a JSON object gives an empty code and thus the general
    // text.
    const std::optional<QVariantMap> object = reply.json_object();
    if (!reply.ok(200)) {
        emit failed(failure_text(object ? object->value("error").toString() : QString()));
        return;
    }
    if (deletion) {
        if (object && deletion_response(*object)) {
            profile.clear();
            profile_actor.clear();
            profile_origin.clear();
            emit deleted();
        } else {
            emit failed(QStringLiteral("Hesap silme yanıtı doğrulanamadı; hesabını yeniden getir."));
        }
        return;
    }
    // A reply that fails the check changes nothing, so an earlier record of the same pair remains.
    if (!object || !valid_response(*object)) {
        emit failed(QStringLiteral("Hesap yanıtı doğrulanamadı."));
        return;
    }
    profile = deep_copy(object->value("profile").toMap());
    profile_actor = actor;
    profile_origin = origin;
    emit completed(deep_copy(profile));
}

}  // namespace kovrat
