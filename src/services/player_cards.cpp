/*
 * Sends one card request at a time to the server and checks the JSON answer before passing it on.
 * send binds the request to the player and server, and the payload travels with it to _answered,
 * where its keys decide how the answer is read: a search yields rows, a non-empty get yields
 * another player's card, and anything else replaces own. Callers get the outcome through signals,
 * since the return value of send only tells whether the request started.
 */
#include "services/player_cards.h"

#include "core/catalog/cosmetic_catalog.h"
#include "online/identity/eos_identity.h"
#include "platform/http_request.h"
#include "platform/server_address.h"
#include "services/account_request.h"
#include "services/server_profile.h"

#include <QJsonDocument>
#include <QUrl>

namespace kovrat {
namespace {

// The avatars and frames a card may show. The visual kit draws them (ProfileAvatars, ProfilePortrait), which
// this library may not use, so their ids are repeated here: the nine portraits and the six frames.
const QStringList PORTRAITS{"avatar_lion",   "avatar_wolf",  "avatar_viper",   "avatar_raptor", "avatar_orbit",
                            "avatar_keeper", "avatar_shark", "avatar_samurai", "avatar_falcon"};
const QStringList FRAMES{"starter", "first_win", "rising", "regular", "master", "legend"};

bool valid_avatar(const QString &id) {
    return PORTRAITS.contains(id) || CosmeticCatalog::builtin_ids(QStringLiteral("disk")).contains(id);
}

// TERMS_REQUIRED is passed on as the bare code, so a listener to failed can tell it apart; the
// others become sentences, and an unknown or empty code gives the general one.
QString failure_text(const QString &code) {
    if (code == u"TERMS_REQUIRED") return QStringLiteral("TERMS_REQUIRED");
    if (code == u"TITLE_LOCKED") return QStringLiteral("Bu unvan için yeterli eşleşme galibiyetin yok.");
    if (code == u"FRAME_LOCKED") return QStringLiteral("Bu çerçeve için yeterli eşleşme galibiyetin yok.");
    return QStringLiteral("Oyuncu bilgileri alınamadı. Biraz sonra tekrar dene.");
}

}  // namespace

PlayerCards::PlayerCards(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

PlayerCards::~PlayerCards() {
    request->cancel();
}

// The card is refused whole on the first bad value, so own and the inspected signal receive only
// complete cards.
bool PlayerCards::valid_card(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap c = value.toMap();
    if (!AccountRequest::hex(c.value("account"), 32, true) || c.value("username").typeId() != QMetaType::QString ||
        c.value("avatar").typeId() != QMetaType::QString || !valid_avatar(c.value("avatar").toString()) ||
        c.value("bio").typeId() != QMetaType::QString || c.value("bio").toString().size() > 120 ||
        c.value("title").typeId() != QMetaType::QString || !AccountRequest::whole(c.value("wins"), 0, 2147483647)) {
        return false;
    }
    // frame may be missing, but when present it must be a known id.
    if (c.contains("frame") && (c.value("frame").typeId() != QMetaType::QString ||
                                !FRAMES.contains(c.value("frame").toString()))) {
        return false;
    }
    const QVariant titles = c.value("titles");
    if (titles.typeId() != QMetaType::QVariantList || titles.toList().size() != 6) return false;
    for (const QVariant &item : titles.toList()) {
        const QVariantMap t = item.toMap();
        if (item.typeId() != QMetaType::QVariantMap || t.value("id").typeId() != QMetaType::QString ||
            t.value("label").typeId() != QMetaType::QString || t.value("unlocked").typeId() != QMetaType::Bool ||
            !AccountRequest::whole(t.value("required"), 0, 1000)) {
            return false;
        }
    }
    return true;
}

bool PlayerCards::send(const QString &base, EOSIdentity *who, const QVariantMap &payload, bool quiet) {
    if (busy || !ServerAddress::valid(base) || !who || who->actor_id.isEmpty()) return false;
    QByteArray token = who->copy_connect_token().toLatin1();
    if (token.isEmpty()) return false;
    // Cleared before the request goes out, so the previous player's card is not shown while the
    // new one loads.
    if (who->actor_id != actor || base != origin) own.clear();
    actor = who->actor_id;
    origin = base;
    identity = who;
    busy = true;
    // Each request connects a lambda holding its own payload; without this disconnect an answer
    // would also run the lambdas of earlier requests.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound_actor = actor, payload, quiet](const HttpReply &reply) { _answered(bound_actor, payload, quiet, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    options.extra_headers = {{"X-Kovrat-Avatars", "2"}};
    token.fill('\0');
    if (!request->post(QUrl(base + QStringLiteral("/player-card")),
                       QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact), options)) {
        // busy was set before post, so it has to be released here or every later send would be
        // refused.
        busy = false;
        if (!quiet) emit failed(QStringLiteral("Oyuncu bilgileri alınamadı."));
        return false;
    }
    return true;
}

void PlayerCards::_answered(const QString &bound_actor, const QVariantMap &payload, bool quiet, const HttpReply &reply) {
    // Released before any signal, so a listener may start the next request from its slot.
    busy = false;
    // The player may have changed or gone while the request ran; such an answer is dropped without
    // a signal.
    if (!identity || identity->actor_id != bound_actor) {
        own.clear();
        return;
    }
    const std::optional<QVariantMap> object = reply.json_object();
    if (!reply.ok(200) || !object || !AccountRequest::whole(object->value("schema"), 1, 1)) {
        if (!quiet) emit failed(failure_text(object ? object->value("error").toString() : QString()));
        return;
    }
    if (payload.contains("search")) {
        const QVariant players = object->value("players");
        // One bad row or more than 12 rows refuses the whole list, and a quiet request reports
        // this too.
        bool good = players.typeId() == QMetaType::QVariantList && players.toList().size() <= MAX_SEARCH_ROWS;
        for (const QVariant &row : players.toList()) {
            const QVariantMap r = row.toMap();
            good = good && row.typeId() == QMetaType::QVariantMap && AccountRequest::hex(r.value("account"), 32, true) &&
                   ServerProfile::valid_name(r.value("username"));
        }
        if (good) {
            emit searched(QJsonDocument::fromVariant(players).toVariant().toList());
        } else {
            emit failed(QStringLiteral("Arama yanıtı geçersiz."));
        }
        return;
    }
    const QVariant card = object->value("card");
    if (!valid_card(card)) {
        if (!quiet) emit failed(QStringLiteral("Profil yanıtı geçersiz."));
        return;
    }
    const QVariantMap copy = QJsonDocument::fromVariant(card).toVariant().toMap();
    const QString wanted = payload.value("get").toString();
    // An empty get asks for the own card, so it falls through to the end, as does a payload
    // without get.
    if (payload.contains("get") && !wanted.isEmpty()) {
        // The ids are compared without case, so ab12 and AB12 name the same account; a card for
        // someone else is reported as a failure.
        if (copy.value("account").toString().toLower() == wanted.toLower()) {
            emit inspected(copy);
        } else {
            emit failed(QStringLiteral("Profil yanıtı başka bir oyuncuya ait."));
        }
        return;
    }
    own = copy;
    emit changed();
}

}  // namespace kovrat
