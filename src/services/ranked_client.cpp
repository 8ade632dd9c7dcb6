/*
 * Drives the player through the server's ranked queue by sending small typed messages and
 * rebuilding the inherited state map from each valid "ranked_state" reply. Replies enter through
 * _received(), which checks them whole, stores any standing, and decides whether the timer keeps
 * running. update() runs on that timer and does the timeouts, the queue polls and the result
 * polls, which share one poll time. join() snapshots the standing, finish_match() starts asking
 * for the new one, and result_text() compares the two. A new transport or a lost connection wipes
 * all of this.
 */
#include "services/ranked_client.h"

#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "online/server/dedicated_transport.h"

#include <QTimer>

namespace kovrat {

namespace {

const QString JOIN = QStringLiteral("ranked_join");
const QString CANCEL = QStringLiteral("ranked_cancel");
const QString READY = QStringLiteral("ranked_ready");
const QString POLL = QStringLiteral("ranked_poll");
const QString STANDING = QStringLiteral("ranked_standing");

// Names the server may send as a tier. Membership alone is tested, so the order carries no meaning
// in the code; the last one is the tier without divisions.
const QStringList TIERS{QStringLiteral("Demir"),  QStringLiteral("Bronz"),  QStringLiteral("Gümüş"),
                        QStringLiteral("Altın"),  QStringLiteral("Platin"), QStringLiteral("Zümrüt"),
                        QStringLiteral("Elmas"),  QStringLiteral("Ustalık")};
const QStringList DIVISIONS{QStringLiteral("IV"), QStringLiteral("III"), QStringLiteral("II"), QStringLiteral("I")};

// Player text for a server code. An unknown or empty code gives an empty string, so a state
// without a code also clears the note left by an earlier one.
QString code_text(const QString &code) {
    if (code == u"RANKED_CLOSED") return QStringLiteral("Dereceli maçlar şu anda açık değil.");
    if (code == u"RANKED_ACCOUNT_REQUIRED") {
        return QStringLiteral("Dereceli için Google'a bağlı, kullanıcı adı oluşturulmuş bir profil gerekli.");
    }
    if (code == u"OFFER_EXPIRED") return QStringLiteral("Maç kabul süresi doldu.");
    if (code == u"START_REJECTED") return QStringLiteral("Bu eşleşme başlatılamadı; arama durumu yenilendi.");
    if (code == u"CANCEL_FIRST") return QuickMatchClient::CANCEL_FIRST_NOTE;
    if (code == u"RANKED_UNAVAILABLE") return QStringLiteral("Dereceli kayıtlarına şu anda ulaşılamıyor. Tekrar dene.");
    return QString();
}

// Upper case letter by letter, without the Turkish dotted and dotless i rules: "Platin" gives "PLATIN".
QString plain_upper(const QString &text) {
    QString upper;
    for (const QChar c : text) upper.append(c.toUpper());
    return upper;
}

}  // namespace

RankedClient::RankedClient(QObject *parent) : QuickMatchClient(nullptr, parent) {}

RankedClient::RankedClient(const CosmeticCatalog *skins, QObject *parent) : QuickMatchClient(skins, parent) {}

// Accepts a standing when its fields agree with each other, not merely when each is in range. The
// key set must match exactly: a missing or an extra key refuses the whole map.
bool RankedClient::valid_standing(const QVariant &value) {
    const std::optional<QVariantMap> standing = Strict::map(value);
    if (!standing || !Strict::exact_keys(*standing, {"size", "season", "marks", "games", "wins", "placements_left",
                                                     "tier", "division"})) {
        return false;
    }
    auto get = [&](const char *key) { return standing->value(QString::fromLatin1(key)); };
    const std::optional<qint64> size = Strict::whole(get("size"), 1, 1);
    const std::optional<QString> season = Strict::characters(get("season"), 7, 7);
    const std::optional<qint64> marks = Strict::whole(get("marks"), 0, 1000000);
    const std::optional<qint64> games = Strict::whole(get("games"), 0, 1000000);
    const std::optional<qint64> wins = Strict::whole(get("wins"), 0, 1000000);
    const std::optional<qint64> left = Strict::whole(get("placements_left"), 0, PLACEMENTS);
    if (!size || !season || !marks || !games || !wins || !left || *wins > *games) return false;
    // The remaining placements must follow from the games played: 3 games require 2 left, and 7
    // games require 0, not -2.
    if (*left != std::max<qint64>(PLACEMENTS - *games, 0)) return false;
    const QVariant tier = get("tier");
    const QVariant division = get("division");
    // Until the fifth game there is no tier, and both fields must be null; from then on a known
    // tier is required. rank_title() relies on this split.
    if (*games < PLACEMENTS) return tier.isNull() && division.isNull();
    if (tier.typeId() != QMetaType::QString || !TIERS.contains(tier.toString())) return false;
    // The top tier stands alone, so a division next to it is refused; the other tiers need one of
    // the four.
    if (tier.toString() == u"Ustalık") return division.isNull();
    return division.typeId() == QMetaType::QString && DIVISIONS.contains(division.toString());
}

// Checks a "ranked_state" message before anything is stored from it. Unlike the standing, unlisted
// keys are tolerated here; the code and the standing are optional but must be well formed when
// present.
bool RankedClient::valid_state(const QVariantMap &message) {
    if (message.value("type") != QVariant(QStringLiteral("ranked_state"))) return false;
    const QString state = message.value("state").typeId() == QMetaType::QString ? message.value("state").toString() : QString();
    static const QStringList STATES{"idle", "searching", "ready_check", "assigned"};
    if (!STATES.contains(state)) return false;
    if (message.contains("code") && message.value("code").typeId() != QMetaType::QString) return false;
    if (message.contains("standing") && !valid_standing(message.value("standing"))) return false;
    if (state == u"ready_check") {
        if (!Strict::hex(message.value("offer"), 32, true)) return false;
        const std::optional<bool> accepted = Strict::boolean(message.value("accepted"));
        const std::optional<qint64> remaining = Strict::whole(message.value("remaining_ms"), 0, 15000);
        const std::optional<qint64> total = Strict::whole(message.value("total"), 2, 2);
        const std::optional<qint64> count = Strict::whole(message.value("accepted_count"), 0, 2);
        if (!accepted || !remaining || !total || !count) return false;
        // The player's own acceptance is part of the count, so accepted with a count of 0
        // contradicts itself.
        if (*accepted && *count < 1) return false;
    }
    // The wait is optional while searching; when given it may be at most 28,800,000 ms, which is 8
    // hours.
    if (state == u"searching" && message.contains("wait_ms") && !Strict::whole(message.value("wait_ms"), 0, 28800000)) {
        return false;
    }
    return true;
}

void RankedClient::_clear_own() {
    ranked_room = false;
    result_pending = false;
    attempts = 0;
    own_standing.clear();
    standing_before.clear();
}

// Binding the same transport again returns early and so keeps the standing and a running result
// check; a different one, or null, starts from nothing.
void RankedClient::bind(DedicatedTransport *provider) {
    if (provider == transport()) return;
    _clear_own();
    QuickMatchClient::bind(provider);
}

bool RankedClient::available() const {
    const DedicatedTransport *bound_transport = transport();
    return bound_transport && bound_transport->is_authenticated && bound_transport->ranked_available;
}

// The ranked join names nothing: the size is always 1v1, and the ladder seats the disc as it admitted the player.
bool RankedClient::join(int, const QString &, const QString &) {
    if (active() || awaiting_room()) return false;
    if (_refused_for_other_queue()) return false;
    ranked_room = false;
    // The snapshot is what result_text() measures the match against. If no standing has arrived
    // yet it is empty, and the result then shows the rank without a change in marks.
    standing_before = own_standing;
    return _request({{"type", JOIN}});
}

bool RankedClient::cancel() {
    // A second cancel while one is on its way would only repeat it (and restart its deadline).
    if (!active() || cancelling()) return false;
    return _request({{"type", CANCEL}});
}

bool RankedClient::accept() {
    // An offer whose decline is on its way is not accepted any more.
    if (phase() != u"offer" || state().value("accepted").toBool() || remaining_ms() <= 0 || cancelling()) return false;
    // The offer's id goes back with the answer, so the acceptance names the offer the player saw.
    // Declining goes through cancel() instead.
    return _request({{"type", READY}, {"offer", state().value("offer")}, {"accept", true}});
}

// Sent directly and not through _request(), so it sets no pending request and no deadline: an
// unanswered one cannot fail the transport, and the result polls just ask again.
void RankedClient::fetch_standing() {
    if (available()) transport()->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), {{"type", STANDING}}, true);
}

QString RankedClient::_accept_type() const { return READY; }

QString RankedClient::_cancel_type() const { return CANCEL; }

// A note from the server wins over everything else. While a request is out the text is empty, and
// the remaining phases use the quick match's wording.
QString RankedClient::description() const {
    if (!note().isEmpty()) return note();
    if (state().isEmpty() || phase() == u"idle") return QStringLiteral("1v1 · Gerçek rakipler · Eşitlikte altın gol");
    if (requesting()) return QString();
    return QuickMatchClient::description();
}

// Short label of the league position. With 3 games it shows the placement count "3 / 5"; after
// placement, tier "Platin" with division "II" gives "PLATIN II", and the top tier appears without
// a division.
QString RankedClient::rank_title() const {
    if (own_standing.isEmpty()) return QStringLiteral("DERECELİ");
    const qint64 games = own_standing.value("games").toLongLong();
    if (games < PLACEMENTS) return QStringLiteral("YERLEŞTİRME  %1 / 5").arg(games);
    QString title = plain_upper(own_standing.value("tier").toString());
    const QVariant division = own_standing.value("division");
    if (!division.isNull() && !division.toString().isEmpty()) title += u' ' + division.toString();
    return title;
}

// Drops what is left of the queue state and starts the result polls. The poll time is set to now,
// so the first standing request goes out on the next update instead of a second later.
void RankedClient::finish_match() {
    current.clear();
    waiting_room = false;
    _clear_request();
    result_pending = true;
    attempts = 0;
    poll_at = MonotonicClock::msec();
    _run(true);
}

QString RankedClient::result_text() const {
    if (result_pending) return QStringLiteral("Dereceli sonuç doğrulanıyor…");
    if (own_standing.isEmpty()) return QStringLiteral("Lig bilgisi için dereceli ekranını yenile.");
    // Marks from different seasons are not comparable, so a season change shows the new rank
    // alone.
    if (standing_before.isEmpty() || standing_before.value("season") != own_standing.value("season")) return rank_title();
    const qint64 games = own_standing.value("games").toLongLong();
    // An unchanged game count means the match did not count towards the ladder, whatever the marks
    // say.
    if (games == standing_before.value("games").toLongLong()) {
        return QStringLiteral("Lig ilerlemesi değişmedi · ") + rank_title();
    }
    if (games < PLACEMENTS) return rank_title();
    const qint64 change = own_standing.value("marks").toLongLong() - standing_before.value("marks").toLongLong();
    // A negative number brings its own sign, so the plus is added by hand: 120 to 138 marks gives
    // "+18", 120 to 105 gives "-15", and no change gives "+0". The first arg() call fills the
    // title and sign together, leaving the third place for the number.
    return QStringLiteral("%1  ·  %2%3 işaret").arg(rank_title(), change >= 0 ? QStringLiteral("+") : QString()).arg(change);
}

void RankedClient::_received(const QString &sender, const QVariantMap &data) {
    // Messages from any other sender are dropped, and so is everything while ranked play is
    // unavailable on this transport.
    if (sender != QLatin1String(DedicatedTransport::SERVER) || !available()) return;
    const QString type = data.value("type").toString();
    if (type == u"room") {
        const std::optional<QVariantMap> view = Strict::map(data.value("view"));
        // Remembered because the room can arrive before the "assigned" state; that state must then
        // not start a wait for a room already here.
        if (view && view->value("ranked") == QVariant(true)) ranked_room = true;
    }
    if (type != u"ranked_state") {
        if (type == u"room" || type == u"left" || type == u"removed") {
            _room_message(type);
            // The room's end may reach the result polls first (they start when the lobby reports the
            // departure): they go on, or the result would stay unconfirmed.
            if (result_pending && attempts < RESULT_ATTEMPTS) _run(true);
        }
        return;
    }
    // A malformed state changes nothing, so a pending request stays pending and runs into its
    // deadline in update().
    if (!valid_state(data)) return;
    const QString server_state = data.value("state").toString();
    if (data.contains("standing")) {
        own_standing = Strict::map(data.value("standing")).value_or(QVariantMap());
        // A standing that comes with the idle state is taken as the confirmed result. One attached
        // to a search or an offer is stored but does not end the result polls.
        if (server_state == u"idle") result_pending = false;
    }
    const QString mapped = server_state == u"ready_check" ? QStringLiteral("offer")
                           : server_state == u"assigned"  ? QStringLiteral("matched")
                                                          : server_state;
    const bool offer = server_state == u"ready_check";
    // The map is built afresh, so nothing from an earlier phase survives: outside an offer its id,
    // counts and countdown are empty or zero.
    current = {{"phase", mapped},
               {"size", 1},
               {"wait_ms", Strict::whole(data.value("wait_ms")).value_or(0)},
               {"remaining_ms", offer ? Strict::whole(data.value("remaining_ms")).value_or(0) : 0},
               {"accepted_count", offer ? Strict::whole(data.value("accepted_count")).value_or(0) : 0},
               {"total", offer ? 2 : 0},
               {"offer", offer ? data.value("offer").toString() : QString()},
               {"accepted", offer && data.value("accepted").toBool()},
               {"cooldown_ms", 0}};
    last_note = code_text(data.value("code").toString());
    _clear_request();
    const qint64 now = MonotonicClock::msec();
    received_at = now;
    // This POLL_MS is the class's own 1000 ms, which hides the inherited 5000. Each valid state
    // pushes the next poll a full interval away.
    poll_at = now + POLL_MS;
    // Assigned without the room yet: the wait gets its own 15 s and reuses the request deadline,
    // which update() checks for both cases.
    waiting_room = server_state == u"assigned" && !ranked_room;
    if (waiting_room) request_deadline = now + ROOM_WAIT_MS;
    _run(active() || waiting_room || result_pending);
    emit changed();
}

void RankedClient::_lost(const QString &reason) {
    _clear_own();
    QuickMatchClient::_lost(reason);
}

void RankedClient::update() {
    const qint64 now = MonotonicClock::msec();
    // A missed deadline fails the whole transport, and the return keeps polls from being sent on
    // it in the same step.
    if ((requesting() || waiting_room) && now >= request_deadline) {
        if (transport()) transport()->_fail(QStringLiteral("QUEUE_TIMEOUT"));
        return;
    }
    // Result polls come first and move the shared poll time, so the queue poll below does not also
    // go out in this step. After the eighth attempt they stop.
    if (result_pending && now >= poll_at && attempts < RESULT_ATTEMPTS) {
        poll_at = now + POLL_MS;
        ++attempts;
        fetch_standing();
    }
    if (!requesting() && active() && now >= poll_at) {
        poll_at = now + POLL_MS;
        if (transport()) transport()->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), {{"type", POLL}}, true);
    }
    // The timer fires far more often than the countdowns change, so listeners are told once per
    // whole second: 12,999 ms and 13,000 ms fall in different seconds, 13,000 and 13,016 do not.
    if (now / 1000 != rendered_second) {
        rendered_second = now / 1000;
        emit changed();
    }
    if (!active() && !waiting_room && (!result_pending || attempts >= RESULT_ATTEMPTS)) _run(false);
}

}  // namespace kovrat
