/*
 * Keeps the latest cup snapshot received from a bound transport and turns it into signals and
 * requests. Binding a transport asks for a first snapshot; each valid one replaces the last, is
 * compared with it to decide on `changed`, and is searched for check-ins open to the player's
 * entry. Requests leave as packets through one method, and errors come back as packets that end in
 * `failed`. Losing the connection drops the snapshot and the memory of announced check-ins.
 */
#include "services/weekly_cup_client.h"

#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"

#include <QSet>

#include <cmath>

namespace kovrat {

namespace {

// NaN and infinity are refused because server_now() converts such a value to an integer, which is
// undefined for them.
bool number(const QVariant &value) { return Strict::is_number(value) && std::isfinite(value.toDouble()); }

// A reference is either empty, for none, or a key of `entries`, so looking up a non-empty one in a
// valid event finds an entry.
bool empty_or_key(const QVariant &value, const QVariantMap &entries) {
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    return text.isEmpty() || entries.contains(text);
}

bool valid_event(const QVariant &value) {
    const std::optional<QVariantMap> event = Strict::map(value);
    if (!event) return false;
    auto get = [&](const char *key) { return event->value(QString::fromLatin1(key)); };
    static const QStringList PHASES{"registration", "closed", "published", "live", "completed", "cancelled"};
    const std::optional<qint64> size = Strict::whole(get("size"), 1, 3);
    const std::optional<QVariantMap> entries = Strict::map(get("entries"));
    const std::optional<QVariantList> matches = Strict::list(get("matches"), 0, 15);
    // The range check on `size` lets 2 through, so 1 and 3 are named separately.
    if (!Strict::text(get("id"), 32) || !size || (*size != 1 && *size != 3) ||
        get("phase").typeId() != QMetaType::QString || !PHASES.contains(get("phase").toString()) || !entries ||
        entries->size() > 16 || !matches) {
        return false;
    }
    // Only finite numbers are required here; no order between the times is enforced.
    for (const char *key : {"open", "close", "publish", "start", "count", "capacity"}) {
        if (!number(get(key))) return false;
    }
    if (!empty_or_key(get("own"), *entries) || !empty_or_key(get("champion"), *entries) ||
        !Strict::boolean(get("leader"))) {
        return false;
    }
    for (const QVariant &entry_value : *entries) {
        const std::optional<QVariantMap> entry = Strict::map(entry_value);
        if (!entry || !Strict::text(entry->value("name"), 32)) return false;
        // The member count equals the event size: an event of size 3 needs exactly three names in
        // each entry.
        const std::optional<QVariantList> members = Strict::list(entry->value("members"), *size, *size);
        if (!members) return false;
        for (const QVariant &member : *members) {
            if (!Strict::text(member, 24)) return false;
        }
    }
    static const QStringList STATUSES{"waiting", "checkin", "running", "done"};
    for (const QVariant &match_value : *matches) {
        const std::optional<QVariantMap> match = Strict::map(match_value);
        if (!match) return false;
        auto m = [&](const char *key) { return match->value(QString::fromLatin1(key)); };
        if (m("id").typeId() != QMetaType::QString || m("status").typeId() != QMetaType::QString ||
            !STATUSES.contains(m("status").toString()) || !Strict::boolean(m("checked")) ||
            !empty_or_key(m("red"), *entries) || !empty_or_key(m("blue"), *entries) ||
            !empty_or_key(m("winner"), *entries) || m("reason").typeId() != QMetaType::QString) {
            return false;
        }
        // `ready_count` can reach both full sides: 2 for size 1 and 6 for size 3.
        if (!Strict::whole(m("deadline"), 0, Strict::MAX_WHOLE) || !Strict::whole(m("round"), 1, 4) ||
            !Strict::whole(m("ready_count"), 0, 2 * *size)) {
            return false;
        }
        const std::optional<QVariantList> score = Strict::list(m("score"), 0, 2);
        // A score is either empty or a pair; a single number passes the length range above and is
        // refused here.
        if (!score || score->size() == 1) return false;
        for (const QVariant &goals : *score) {
            if (!Strict::whole(goals, 0, 99)) return false;
        }
    }
    return true;
}

}  // namespace

WeeklyCupClient::WeeklyCupClient(QObject *parent) : QObject(parent) {}

WeeklyCupClient::~WeeklyCupClient() = default;

bool WeeklyCupClient::integer(const QVariant &value) { return Strict::whole(value).has_value(); }

// One invalid event refuses the whole packet, while an empty event list passes.
bool WeeklyCupClient::valid(const QVariantMap &data) {
    if (!Strict::whole(data.value("schema"), 1, 1) || !Strict::boolean(data.value("available")) ||
        !number(data.value("now"))) {
        return false;
    }
    const std::optional<QVariantList> events = Strict::list(data.value("events"), 0, 6);
    if (!events) return false;
    return std::all_of(events->cbegin(), events->cend(), valid_event);
}

QString WeeklyCupClient::error_text(const QString &code) {
    if (code == u"UNAVAILABLE") return QStringLiteral("Kupalar şu anda kullanılamıyor.");
    if (code == u"STORAGE_UNAVAILABLE") return QStringLiteral("Başvuru kaydedilemedi. Lütfen yeniden dene.");
    if (code == u"REGISTRATION_CLOSED") return QStringLiteral("Başvurular kapalı.");
    if (code == u"ALREADY_REGISTERED") return QStringLiteral("Bu kupada zaten bir başvurun var.");
    if (code == u"FULL") return QStringLiteral("Kupa kontenjanı doldu.");
    if (code == u"ROSTER_REQUIRED") {
        return QStringLiteral("Üç kişilik grubun lideri başvurmalı. Her üye hazır olmalı ve odadan çıkmalı.");
    }
    if (code == u"LEADER_REQUIRED") return QStringLiteral("Bu işlemi takım lideri yapabilir.");
    if (code == u"CHECKIN_CLOSED") return QStringLiteral("Bu eşleşmenin katılım süresi kapalı.");
    // A code without a text of its own gets this general message.
    return QStringLiteral("Kupa işlemi tamamlanamadı.");
}

// Binding the same transport again does nothing and keeps the snapshot. Otherwise the old links go
// first, so the previous transport can no longer feed this client, and the snapshot is dropped
// with them. A null provider leaves the client unbound.
void WeeklyCupClient::bind(DedicatedTransport *provider) {
    if (provider == bound) return;
    disconnect(packet_link);
    disconnect(lost_link);
    bound = provider;
    current.clear();
    if (provider) {
        packet_link = connect(provider, &ITransport::packet_received, this, &WeeklyCupClient::_received);
        lost_link = connect(provider, &ITransport::connection_lost, this, &WeeklyCupClient::_lost);
        action(QStringLiteral("get"));
    }
    emit changed();
}

// `bound` is tested first, so the flags are not read through a null pointer.
bool WeeklyCupClient::available() const { return bound && bound->is_authenticated && bound->weekly_cup_available; }

// True means the transport took the packet, not that the server carried out the request. A "get"
// ignores the event and match given by the caller, and an "unsubscribe" ignores the skin as well,
// because the inserts overwrite those keys.
bool WeeklyCupClient::action(const QString &kind, const QString &event, const QString &match_id, const QString &skin) {
    if (!available()) return false;
    QVariantMap message{{"type", QStringLiteral("cup_") + kind}, {"event", event}, {"match", match_id}, {"skin", skin}};
    if (kind == u"get") {
        // One rule for the skin: "get" carries the caller's skin like every other request ("plain" unless given).
        message.insert("event", GET_EVENT);
        message.insert("match", QString());
    } else if (kind == u"unsubscribe") {
        message.insert("event", QString());
        message.insert("match", QString());
        message.insert("skin", QStringLiteral("plain"));
    }
    return bound->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), message, true) == NetError::OK;
}

// Carries the server's time forward by the whole seconds since the snapshot arrived: a `now` of
// 1000.7 received 2500 ms ago gives 1000 + 2 = 1002. The monotonic clock keeps changes to the
// device's date out of it. Without a snapshot the result is 0.
qint64 WeeklyCupClient::server_now() const {
    if (current.isEmpty()) return 0;
    const qint64 elapsed = std::max<qint64>(MonotonicClock::msec() - received_at, 0) / 1000;
    return qint64(std::floor(current.value("now").toDouble())) + elapsed;
}

void WeeklyCupClient::_received(const QString &sender, const QVariantMap &data) {
    if (sender != QLatin1String(DedicatedTransport::SERVER)) return;
    const QString type = data.value("type").toString();
    if (type == u"cup_error") {
        emit failed(error_text(data.value("code").toString()));
        return;
    }
    // An invalid snapshot is dropped without a signal, and the previous one stays in use.
    if (type != u"cup" || !valid(data)) return;
    // Taken before the overwrite for the comparison below. A packet that differs only in `now`
    // renews the time base without emitting `changed`.
    const QVariantList held_events = current.value("events").toList();
    const bool held_available = current.value("available").toBool();
    current = data;
    received_at = MonotonicClock::msec();
    const QVariantList events = current.value("events").toList();
    if (events != held_events || current.value("available").toBool() != held_available) emit changed();
    bool stake = false;
    for (const QVariant &event_value : events) {
        const QVariantMap event = event_value.toMap();
        const QString own = event.value("own").toString();
        if (own.isEmpty()) continue;
        const QString phase = event.value("phase").toString();
        // An entry in an event that is neither completed nor cancelled keeps the subscription
        // alive, even with the page hidden.
        if (phase != u"completed" && phase != u"cancelled") stake = true;
        for (const QVariant &match_value : event.value("matches").toList()) {
            const QVariantMap match = match_value.toMap();
            // Only a check-in the player's side has yet to confirm is announced, and only if that
            // entry plays in the match.
            if (match.value("status").toString() != u"checkin" || match.value("checked").toBool()) continue;
            if (match.value("red") != own && match.value("blue") != own) continue;
            // The deadline is part of the key, so the same match is announced again when its
            // deadline changes: "a/b/500" and "a/b/800" are two notices, while a repeated snapshot
            // gives none.
            const QString key = event.value("id").toString() + u'/' + match.value("id").toString() + u'/' +
                                QString::number(Strict::whole(match.value("deadline")).value_or(0));
            if (announced.contains(key)) continue;
            // Recorded before the signal, so a packet handled from within a slot cannot announce
            // it twice.
            announced.insert(key);
            emit checkin_ready(int(event.value("size").toLongLong()));
        }
    }
    // Decided after the loop, because one live entry in any event is enough to stay subscribed.
    if (!visible_page && !stake) action(QStringLiteral("unsubscribe"));
}

void WeeklyCupClient::_lost(const QString &) {
    current.clear();
    // Forgetting the keys lets a check-in that is still open be announced again after a reconnect.
    announced.clear();
    emit changed();
}

}  // namespace kovrat
