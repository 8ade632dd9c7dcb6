/*
 * Runs player clubs behind the single route POST /club, where the "action" field picks what to do.
 * A request is authenticated, a transaction is opened, the caller's club is read, and one action
 * method checks its rules and writes through the account store. A refusal returns without a
 * commit; a success commits and answers with a fresh view of the caller's club or invitations. The
 * action methods therefore rely on _handle for the transaction and for the `club` value they
 * receive, which is empty when the caller has none.
 */
#include "server/faces/club_face.h"

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "core/base/strict.h"
#include "protocol/room_state.h"

#include <QSqlQuery>

// Sections:
//   1. constants, routes and reads
//   2. the request and the view
//   3. create, invite, answers, remove and leave

namespace kovrat::server {

namespace {

ServerReply unavailable() { return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE"); }

}  // namespace

// --- constants, routes and reads ---

const QStringList &ClubFace::colors() {
    // _create accepts only the names in this list, and likewise for the crests below.
    static const QStringList list{"gold", "blue", "red", "green", "purple"};
    return list;
}

const QStringList &ClubFace::crests() {
    static const QStringList list{"shield", "star", "diamond"};
    return list;
}

ClubFace::ClubFace(AccountFace &account_face) : accounts(account_face) {}

QList<ServerRoute> ClubFace::routes() {
    ServerRoute club;
    club.method = "POST";
    club.path = QStringLiteral("/club");
    club.body = ServerRoute::Body::JSON_OBJECT;
    club.max_body_bytes = MAX_BODY_BYTES;
    club.handler = [this](const ServerRequest &request) { return _handle(request); };
    return {club};
}

std::optional<QString> ClubFace::_club_of(const QString &account) const {
    // Three outcomes that callers must keep apart: nullopt when the query failed, an empty string
    // when the account has no club, else the club's id.
    auto rows = accounts.store().run(QStringLiteral("SELECT club FROM club_members WHERE account = ?"), {account});
    if (!rows) return std::nullopt;
    return rows->next() ? rows->value(0).toString() : QString();
}

std::optional<QString> ClubFace::_leader_of(const QString &club) const {
    // As with _club_of, nullopt is a failed query, while an empty string means that no such club
    // row exists.
    auto rows = accounts.store().run(QStringLiteral("SELECT leader FROM clubs WHERE id = ?"), {club});
    if (!rows) return std::nullopt;
    return rows->next() ? rows->value(0).toString() : QString();
}

std::optional<qint64> ClubFace::_members(const QString &club) const {
    auto rows = accounts.store().run(QStringLiteral("SELECT COUNT(*) FROM club_members WHERE club = ?"), {club});
    // COUNT(*) gives a row even for a club without members, so a missing row is treated as a
    // failure and not as zero.
    if (!rows || !rows->next()) return std::nullopt;
    return rows->value(0).toLongLong();
}

// --- the request and the view ---

std::optional<QVariantMap> ClubFace::_view(const Account &caller) const {
    // Builds the answer to every successful action. A member gets the club record and an empty
    // invitation list; a player without a club gets an empty record and the open invitations.
    AccountStore &store = accounts.store();
    const std::optional<QString> club = _club_of(caller.id);
    if (!club) return std::nullopt;
    QVariantMap record;
    QVariantList invites;
    if (!club->isEmpty()) {
        auto head = store.run(QStringLiteral("SELECT name, color, crest, leader FROM clubs WHERE id = ?"), {*club});
        // A membership that points to a club without a row counts as a storage failure, not as
        // having no club.
        if (!head || !head->next()) return std::nullopt;
        record = {{"name", head->value(0).toString()},
                  {"color", head->value(1).toString()},
                  {"crest", head->value(2).toString()},
                  {"leader", head->value(3).toString()}};
        // The LEFT JOIN keeps a member whose account row is absent, with an empty username.
        // Ordering by seq lists members as they joined, which is also the order in which
        // leadership passes on.
        auto rows = store.run(QStringLiteral("SELECT m.account, a.username FROM club_members m LEFT JOIN accounts a "
                                             "ON a.id = m.account WHERE m.club = ? ORDER BY m.seq LIMIT %1")
                                  .arg(MAX_MEMBERS),
                              {*club});
        if (!rows) return std::nullopt;
        QVariantList members;
        while (rows->next()) {
            members.append(QVariantMap{{"account", rows->value(0).toString()}, {"username", rows->value(1).toString()}});
        }
        record.insert("members", members);
    } else {
        // The inner join drops invitations to clubs that have no row, and the time test drops
        // expired ones, which may still be in the table. Those that run out soonest come first.
        auto rows = store.run(QStringLiteral("SELECT c.id, c.name, c.color FROM club_invites i JOIN clubs c ON c.id = "
                                             "i.club WHERE i.account = ? AND i.expires_at > ? ORDER BY i.expires_at "
                                             "LIMIT %1")
                                  .arg(MAX_INVITES_SHOWN),
                              {caller.id, accounts.now()});
        if (!rows) return std::nullopt;
        while (rows->next()) {
            invites.append(QVariantMap{{"id", rows->value(0).toString()},
                                       {"name", rows->value(1).toString()},
                                       {"color", rows->value(2).toString()}});
        }
    }
    return QVariantMap{{"schema", 1}, {"account", caller.id}, {"club", record}, {"invites", invites}};
}

ServerReply ClubFace::_handle(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const QString action = body.value("action").toString();
    // QVariant::toString also converts numbers and other types, so the type is tested apart from
    // the text.
    if (body.value("action").typeId() != QMetaType::QString) return ServerReply::error(400, "CLUB_INVALID");
    if (caller.account.username.isEmpty()) return ServerReply::error(403, "PROFILE_REQUIRED");
    // Opened before the club is read, so the membership the action is judged by and the writes
    // that follow belong to one transaction.
    AccountStore::Transaction transaction(accounts.store().connection());
    if (!transaction.begun()) return unavailable();
    const std::optional<QString> club = _club_of(caller.account.id);
    if (!club) return unavailable();
    // The default answer: an unknown action, or a known one with a missing or extra key, matches
    // no branch below and ends as this 400. For example, "leave" sent together with a "club" key
    // is refused here.
    ServerReply refusal = ServerReply::error(400, "CLUB_INVALID");
    bool refused = true;
    // Keeps only whether the action succeeded, and its refusal if not; the empty JSON of a success
    // is never sent, since the view takes its place.
    auto run = [&](ServerReply reply) {
        refused = reply.status != 200;
        refusal = std::move(reply);
    };
    if (action == u"get" && Strict::exact_keys(body, {"action"})) {
        refused = false;
    } else if (action == u"create" && Strict::exact_keys(body, {"action", "name", "color", "crest"})) {
        run(_create(body, caller.account, *club));
    } else if (action == u"invite" && Strict::exact_keys(body, {"action", "username"})) {
        run(_invite(body, caller.account, *club));
    } else if ((action == u"accept" || action == u"decline") && Strict::exact_keys(body, {"action", "club"})) {
        run(_answer(body, caller.account, *club, action == u"accept"));
    } else if (action == u"remove" && Strict::exact_keys(body, {"action", "account"})) {
        run(_remove(body, caller.account, *club));
    } else if (action == u"leave" && Strict::exact_keys(body, {"action"})) {
        run(_leave(caller.account, *club));
    }
    // Leaves before commit(), even when the action had already run a statement, as _answer has
    // when it refuses after its DELETE.
    if (refused) return refusal;
    if (action != u"get" && !transaction.commit()) return unavailable();
    // Read after the commit, so the client sees the state its own action produced; `club` above
    // still holds the value from before it.
    const std::optional<QVariantMap> view = _view(caller.account);
    if (!view) return unavailable();
    return ServerReply::json(*view);
}

// --- create, invite, answers, remove and leave ---

ServerReply ClubFace::_create(const QVariantMap &body, const Account &caller, const QString &club) {
    // The limit of 64 applies to the raw text, and the tighter MIN_NAME to MAX_NAME range to the
    // trimmed name, so spaces around a name do not count towards its length and a name of spaces
    // alone is measured as empty.
    const std::optional<QString> raw = Strict::display_text(body.value("name"), 64);
    const QString name = raw ? raw->trimmed() : QString();
    if (!raw || !Strict::characters_within(name, MAX_NAME, MIN_NAME) || !colors().contains(body.value("color").toString()) ||
        !crests().contains(body.value("crest").toString()) || body.value("color").typeId() != QMetaType::QString ||
        body.value("crest").typeId() != QMetaType::QString) {
        return ServerReply::error(400, "CLUB_INVALID");
    }
    const auto terms = accounts.store().latest_terms();
    if (!terms) return unavailable();
    // A club's name is shown to other players: only after the current terms are accepted.
    if (terms->version > 0 && (caller.terms_version != terms->version || caller.terms_digest != terms->digest)) {
        return ServerReply::error(403, "TERMS_REQUIRED");
    }
    if (!club.isEmpty()) return ServerReply::error(409, "ALREADY_IN_CLUB");
    // Names that differ only in case share one key: "Foxes" and "FOXES" both become "foxes", so
    // the second is refused as taken.
    const QString key = name.toCaseFolded();
    auto taken = accounts.store().run(QStringLiteral("SELECT COUNT(*) FROM clubs WHERE name_key = ?"), {key});
    if (!taken || !taken->next()) return unavailable();
    if (taken->value(0).toLongLong() > 0) return ServerReply::error(409, "CLUB_NAME_TAKEN");
    const QString id = RoomState::secure_hex(16);
    const qint64 now = accounts.now();
    // The chain stops at the first statement that fails, and the 503 makes _handle return without
    // committing the earlier ones. The founder gets seq 0, and joiners get higher numbers from
    // _answer. The last statement drops the caller's invitations from all clubs, as a member can
    // accept none of them.
    if (id.isEmpty() ||
        !accounts.store().run(QStringLiteral("INSERT INTO clubs (id, name, name_key, color, crest, leader, created_at) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {id, name, key, body.value("color").toString(), body.value("crest").toString(), caller.id,
                               now}) ||
        !accounts.store().run(QStringLiteral("INSERT INTO club_members (account, club, joined_at, seq) VALUES (?, ?, ?, 0)"),
                              {caller.id, id, now}) ||
        !accounts.store().run(QStringLiteral("DELETE FROM club_invites WHERE account = ?"), {caller.id})) {
        return unavailable();
    }
    Log::event(QStringLiteral("club_created"), {});
    return ServerReply::json({});
}

ServerReply ClubFace::_invite(const QVariantMap &body, const Account &caller, const QString &club) {
    // Having no club gets the same answer as being a member who does not lead.
    if (club.isEmpty()) return ServerReply::error(403, "CLUB_LEADER_REQUIRED");
    const std::optional<QString> leader = _leader_of(club);
    if (!leader) return unavailable();
    if (*leader != caller.id) return ServerReply::error(403, "CLUB_LEADER_REQUIRED");
    const std::optional<QString> raw = Strict::text(body.value("username"), 64);
    const QString name = raw ? raw->trimmed() : QString();
    if (!raw || !AccountFace::valid_name(name)) return ServerReply::error(400, "CLUB_INVALID");
    // The lookup relies on accounts.name_key holding the lower-case name, unlike clubs, whose key
    // is case-folded.
    auto found = accounts.store().run(QStringLiteral("SELECT id FROM accounts WHERE name_key = ?"), {name.toLower()});
    if (!found) return unavailable();
    if (!found->next()) return ServerReply::error(404, "PLAYER_NOT_FOUND");
    const QString target = found->value(0).toString();
    const std::optional<QString> target_club = _club_of(target);
    const std::optional<qint64> members = _members(club);
    if (!target_club || !members) return unavailable();
    // This also covers leaders who invite themselves, since their own club is found here.
    if (!target_club->isEmpty()) return ServerReply::error(409, "ALREADY_IN_CLUB");
    // An invitation reserves no place: several may be open for the last one, so _answer counts the
    // members again.
    if (*members >= MAX_MEMBERS) return ServerReply::error(409, "CLUB_FULL");
    const qint64 now = accounts.now();
    // The invited account is left out of the count, so an invitation that is already open can be
    // renewed at the limit. If it is one of exactly MAX_PENDING_INVITES, the count is one lower
    // and passes.
    auto pending = accounts.store().run(
        QStringLiteral("SELECT COUNT(*) FROM club_invites WHERE club = ? AND expires_at > ? AND account <> ?"),
        {club, now, target});
    if (!pending || !pending->next()) return unavailable();
    if (pending->value(0).toLongLong() >= MAX_PENDING_INVITES) return ServerReply::error(409, "CLUB_INVITE_LIMIT");
    // Deleting first leaves one row for this club and account, with its time starting anew from
    // now.
    if (!accounts.store().run(QStringLiteral("DELETE FROM club_invites WHERE club = ? AND account = ?"), {club, target}) ||
        !accounts.store().run(QStringLiteral("INSERT INTO club_invites (club, account, expires_at) VALUES (?, ?, ?)"),
                              {club, target, now + INVITE_SECONDS})) {
        return unavailable();
    }
    return ServerReply::json({});
}

ServerReply ClubFace::_answer(const QVariantMap &body, const Account &caller, const QString &club, bool accept) {
    const std::optional<QString> target = Strict::hex(body.value("club"), 32);
    if (!target) return ServerReply::error(400, "CLUB_INVALID");
    auto invite = accounts.store().run(
        QStringLiteral("SELECT COUNT(*) FROM club_invites WHERE club = ? AND account = ? AND expires_at > ?"),
        {*target, caller.id, accounts.now()});
    if (!invite || !invite->next()) return unavailable();
    // Noted before the DELETE below, which removes the invitation whether it is open or expired.
    const bool open = invite->value(0).toLongLong() > 0;
    if (!accounts.store().run(QStringLiteral("DELETE FROM club_invites WHERE club = ? AND account = ?"), {*target, caller.id})) {
        return unavailable();
    }
    // Declining succeeds even when the invitation had expired or never existed, so repeating it
    // does no harm.
    if (!accept) return ServerReply::json({});
    if (!open) return ServerReply::error(409, "CLUB_INVITE_EXPIRED");
    // Tested only for accepting; a player who is already in a club may still decline.
    if (!club.isEmpty()) return ServerReply::error(409, "ALREADY_IN_CLUB");
    const std::optional<qint64> members = _members(*target);
    const std::optional<QString> leader = _leader_of(*target);
    if (!members || !leader) return unavailable();
    // No leader means that the club row is gone, so the invitation is answered as expired.
    if (leader->isEmpty()) return ServerReply::error(409, "CLUB_INVITE_EXPIRED");
    if (*members >= MAX_MEMBERS) return ServerReply::error(409, "CLUB_FULL");
    // One above the highest seq places the newcomer behind all present members: with 0, 1 and 4
    // the next is 5. Counting members instead would give 3 and put the newcomer ahead of the
    // member with 4.
    auto last = accounts.store().run(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM club_members WHERE club = ?"), {*target});
    if (!last || !last->next()) return unavailable();
    if (!accounts.store().run(QStringLiteral("INSERT INTO club_members (account, club, joined_at, seq) VALUES (?, ?, ?, ?)"),
                              {caller.id, *target, accounts.now(), last->value(0).toLongLong() + 1}) ||
        !accounts.store().run(QStringLiteral("DELETE FROM club_invites WHERE account = ?"), {caller.id})) {
        return unavailable();
    }
    return ServerReply::json({});
}

ServerReply ClubFace::_remove(const QVariantMap &body, const Account &caller, const QString &club) {
    if (club.isEmpty()) return ServerReply::error(403, "CLUB_LEADER_REQUIRED");
    const std::optional<QString> leader = _leader_of(club);
    if (!leader) return unavailable();
    if (*leader != caller.id) return ServerReply::error(403, "CLUB_LEADER_REQUIRED");
    const std::optional<QString> target = Strict::hex(body.value("account"), 32);
    // Leaders cannot remove themselves; they have to use "leave", which also hands the club on.
    if (!target || *target == caller.id) return ServerReply::error(400, "CLUB_INVALID");
    const std::optional<QString> target_club = _club_of(*target);
    if (!target_club) return unavailable();
    // Since `club` is not empty here, this refuses both a member of another club and a player with
    // none. Only after this test is it right to delete by account alone, as the statement below
    // does.
    if (*target_club != club) return ServerReply::error(400, "CLUB_INVALID");
    if (!accounts.store().run(QStringLiteral("DELETE FROM club_members WHERE account = ?"), {*target})) return unavailable();
    return ServerReply::json({});
}

ServerReply ClubFace::_leave(const Account &caller, const QString &club) {
    if (club.isEmpty()) return ServerReply::error(400, "CLUB_INVALID");
    const std::optional<QString> leader = _leader_of(club);
    // The row goes before a successor is looked up, or the leader who leaves could be picked
    // again. The leader is read first to know whether the club needs a new one.
    if (!leader || !accounts.store().run(QStringLiteral("DELETE FROM club_members WHERE account = ?"), {caller.id})) {
        return unavailable();
    }
    if (*leader != caller.id) return ServerReply::json({});
    // The member who has been there longest takes over: if the leader with seq 0 leaves and 3 and
    // 5 remain, 3 becomes leader.
    auto next = accounts.store().run(QStringLiteral("SELECT account FROM club_members WHERE club = ? ORDER BY seq LIMIT 1"),
                                     {club});
    if (!next) return unavailable();
    if (next->next()) {
        if (!accounts.store().run(QStringLiteral("UPDATE clubs SET leader = ? WHERE id = ?"), {next->value(0).toString(), club})) {
            return unavailable();
        }
        return ServerReply::json({});
    }
    // The last member went: the club and its invitations go with it, and its name is free again.
    if (!accounts.store().run(QStringLiteral("DELETE FROM club_invites WHERE club = ?"), {club}) ||
        !accounts.store().run(QStringLiteral("DELETE FROM clubs WHERE id = ?"), {club})) {
        return unavailable();
    }
    return ServerReply::json({});
}

}  // namespace kovrat::server
