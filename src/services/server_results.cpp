/*
 * Fetches a player's match list from the server and holds it for one actor and address. A fetch
 * clears the old list, stamps the request with the current generation and sends it. The reply
 * handler accepts only that stamp, checks the identity again and stores the list once the whole
 * packet has passed validation. Readers go through a lookup that gives an empty list for another
 * pair.
 */
#include "services/server_results.h"

#include "platform/server_address.h"
#include "core/records/match_journal.h"
#include "core/records/room_invite.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "services/account_request.h"
#include "platform/http_request.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>

namespace kovrat {

ServerResults::ServerResults(QObject *parent) : QObject(parent), request(new HttpRequest(this)) {}

ServerResults::~ServerResults() {
    clear();
}

// Stops the request but keeps the list, unlike clear(). The generation rises first, so a reply
// signalled during the stop is already stale.
void ServerResults::cancel() {
    ++generation;
    busy = false;
    request->cancel();
}

void ServerResults::clear() {
    cancel();
    entries.clear();
    actor.clear();
    origin.clear();
}

// An empty list can mean another pair or simply no matches; the caller cannot tell which from the
// result.
QVariantList ServerResults::current(EOSIdentity *identity, const QString &address) const {
    if (!identity || identity->actor_id.isEmpty() || identity->actor_id != actor || address != origin) return {};
    return QJsonDocument::fromVariant(entries).toVariant().toList();
}

bool ServerResults::valid_entry(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap e = value.toMap();
    // Every key an entry may have; a key outside this set fails the entry, so a new field must be
    // added here before the server's entries may carry it.
    static const QSet<QString> listed{"id",    "size",    "ended",   "team", "red",     "blue",      "outcome",
                                      "reason", "stats",  "defense", "started", "room", "opponents", "ranked"};
    for (auto it = e.cbegin(); it != e.cend(); ++it) {
        if (!listed.contains(it.key())) return false;
    }
    for (const char *key : {"id", "size", "ended", "team", "red", "blue", "outcome", "reason"}) {
        if (!e.contains(key)) return false;
    }
    if (e.contains("ranked") && e.value("ranked").typeId() != QMetaType::Bool) return false;
    if (e.contains("stats") && !MatchJournal::valid_stats(e.value("stats"))) return false;
    if (e.contains("defense") && !MatchJournal::valid_stats(e.value("defense"))) return false;
    if (!AccountRequest::whole(e.value("size"), 1, 5)) return false;
    const qint64 size = e.value("size").toLongLong();
    if (e.contains("opponents")) {
        const QVariant names = e.value("opponents");
        // There must be exactly `size` names: a match of size 3 needs three, each 1 to 32
        // characters long and without line breaks.
        if (names.typeId() != QMetaType::QVariantList || names.toList().size() != size) return false;
        for (const QVariant &name : names.toList()) {
            const QString text = name.toString();
            if (name.typeId() != QMetaType::QString || text.isEmpty() || text.size() > 32 || text.contains(u'\n') ||
                text.contains(u'\r')) {
                return false;
            }
        }
    }
    if (!AccountRequest::whole(e.value("ended"), 1, 4102444800)) return false;
    // `started` may equal `ended` but not come after it.
    if (e.contains("started") && (!AccountRequest::whole(e.value("started"), 1, 4102444800) ||
                                  e.value("started").toLongLong() > e.value("ended").toLongLong())) {
        return false;
    }
    if (e.contains("room")) {
        const QVariant room = e.value("room");
        // An empty room is accepted; other text has to be a valid room.
        if (room.typeId() != QMetaType::QString || (!room.toString().isEmpty() && !RoomInvite::valid_room(room))) {
            return false;
        }
    }
    if (!AccountRequest::hex(e.value("id"), 32) || !AccountRequest::whole(e.value("team"), 0, 1) ||
        !AccountRequest::whole(e.value("red"), 0, 1000000) || !AccountRequest::whole(e.value("blue"), 0, 1000000)) {
        return false;
    }
    const int team = e.value("team").toInt();
    // The score seen from the player's side: team 1 with red 2 and blue 5 gives own 5 and other 2.
    const qint64 own = team == 0 ? e.value("red").toLongLong() : e.value("blue").toLongLong();
    const qint64 other = team == 0 ? e.value("blue").toLongLong() : e.value("red").toLongLong();
    const QString outcome = e.value("outcome").toString();
    const QString reason = e.value("reason").toString();
    if (e.value("outcome").typeId() != QMetaType::QString || e.value("reason").typeId() != QMetaType::QString) return false;
    // For these reasons the outcome is fixed whatever the score, so a player who left while ahead
    // still has a loss. Only "normal" derives it from the score: own 5 against other 2 must say
    // "win", and equal scores "draw". An unknown reason fails the entry.
    if (reason == u"abandoned" || reason == u"server_restart") return outcome == u"aborted";
    if (reason == u"left_match") return outcome == u"loss";
    if (reason == u"forfeit") return outcome == u"win";
    if (reason == u"normal") {
        return outcome == (own == other ? u"draw" : own > other ? u"win" : u"loss");
    }
    return false;
}

// One bad entry or a repeated id refuses the whole packet, so a list is never stored in part. An
// empty list is valid.
bool ServerResults::valid(const QVariant &packet) {
    if (packet.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap p = packet.toMap();
    if (p.size() != 2 || !AccountRequest::whole(p.value("schema"), 1, 1) ||
        p.value("matches").typeId() != QMetaType::QVariantList || p.value("matches").toList().size() > MAX_ENTRIES) {
        return false;
    }
    QSet<QString> ids;
    for (const QVariant &entry : p.value("matches").toList()) {
        if (!valid_entry(entry)) return false;
        const QString id = entry.toMap().value("id").toString();
        if (ids.contains(id)) return false;
        ids.insert(id);
    }
    return true;
}

bool ServerResults::fetch(const QString &address, EOSIdentity *identity) {
    // These refusals and the empty token below emit no signal and leave the held list alone, since
    // clearing comes after them.
    if (busy || !ServerAddress::valid(address) || !identity || identity->actor_id.isEmpty()) return false;
    QByteArray token = identity->copy_connect_token().toLatin1();
    if (token.isEmpty()) return false;
    clear();
    busy = true;
    // Read after clear(), which raises the generation through cancel(); a value taken earlier
    // would make this request's own reply look stale.
    const quint64 bound = generation;
    // Drop the previous handler, as the same request object serves each fetch and handlers would
    // otherwise pile up.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound, who = QPointer<EOSIdentity>(identity), bound_actor = identity->actor_id,
             address](const HttpReply &reply) { _answered(bound, who, bound_actor, address, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT_NO_TYPE;
    options.token = token;
    options.extra_headers = {{"X-Kovrat-Stats", "1"}, {"X-Kovrat-Details", "1"}, {"X-Kovrat-Ranked", "1"},
                             {"X-Kovrat-Defense", "1"}};
    token.fill('\0');
    if (!request->get(QUrl(address + QStringLiteral("/matches")), options)) {
        // Resets `busy` before the signal, so a slot may fetch again at once.
        cancel();
        emit failed(QStringLiteral("Maç geçmişi isteği başlatılamadı."));
        return false;
    }
    return true;
}

void ServerResults::_answered(quint64 bound, const QPointer<EOSIdentity> &who, const QString &bound_actor,
                              const QString &address, const HttpReply &reply) {
    if (bound != generation || !busy) return;
    busy = false;
    if (!who || who->actor_id != bound_actor) {
        clear();
        emit failed(QStringLiteral("Oturum değişti; maç geçmişini yeniden getir."));
        return;
    }
    const std::optional<QVariantMap> object = reply.json_object();
    // The fetch has already cleared the list, so after a failure there is no earlier one to fall
    // back on.
    if (!reply.ok(200) || !object || !valid(*object)) {
        emit failed(QStringLiteral("Sunucu maç geçmişi alınamadı; bağlantını kontrol edip yeniden dene."));
        return;
    }
    entries = QJsonDocument::fromVariant(object->value("matches")).toVariant().toList();
    // The pair is set together with the checked list, which is what makes the lookup start
    // returning it.
    actor = bound_actor;
    origin = address;
    emit completed();
}

}  // namespace kovrat
