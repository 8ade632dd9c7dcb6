/*
 * Groups players into small parties that can search for a match together. receive() picks a
 * handler by message type; a handler changes the party and broadcasts its new state, or answers
 * the requester with party_error. Requests that need social records run in two steps around
 * _read(), and the second step looks at the hub's state afresh. parties holds the parties by id
 * and actor_parties maps an actor to its party's id, so a change of membership has to touch both.
 * Whether a party is locked is not stored but asked of the queues, and expiry runs on now_ms,
 * which advance_to() moves.
 */
#include "server/rooms/party_hub.h"

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "core/base/strict.h"
#include "protocol/message_keys.h"
#include "protocol/room_state.h"
#include "server/rooms/room_hub.h"

#include <algorithm>
#include <memory>

// Sections:
//   1. dispatch, states and lookups
//   2. requests: get, create, mode, ready, search, leave
//   3. invitations: invite, accept, decline
//   4. departures and time

namespace kovrat::server {

namespace {

const QString PREFIX = QStringLiteral("party_");
const QString LEADER_REQUIRED = QStringLiteral("LEADER_REQUIRED");
const QString INVITE_EXPIRED = QStringLiteral("INVITE_EXPIRED");
const QString ACTOR_BUSY = QStringLiteral("ACTOR_BUSY");
const QString INVALID_MODE = QStringLiteral("INVALID_MODE");
const QString ALREADY_GROUPED = QStringLiteral("ALREADY_GROUPED");
const QString REJECTED = QStringLiteral("PARTY_REJECTED");

}  // namespace

// --- dispatch, states and lookups ---

PartyHub::PartyHub(SocialStore social, RoomHub &room_hub, QueueHub &queue_hub, Sender sender, QObject *parent)
    : QObject(parent), store(std::move(social)), rooms(room_hub), queues(queue_hub), send(std::move(sender)) {
    handlers = {
        {PREFIX + QStringLiteral("get"), &PartyHub::_get},       {PREFIX + QStringLiteral("create"), &PartyHub::_create},
        {PREFIX + QStringLiteral("mode"), &PartyHub::_mode},     {PREFIX + QStringLiteral("ready"), &PartyHub::_ready},
        {PREFIX + QStringLiteral("search"), &PartyHub::_search}, {PREFIX + QStringLiteral("leave"), &PartyHub::_leave},
        {PREFIX + QStringLiteral("invite"), &PartyHub::_invite}, {PREFIX + QStringLiteral("accept"), &PartyHub::_accept},
        {PREFIX + QStringLiteral("decline"), &PartyHub::_decline},
    };
    // A search that ends unlocks the party: its members see it at once.
    connect(&queues, &QueueHub::group_ended, this, [this](const QString &group) {
        // The group's id is the party's own, as _search() passes it to join_group(). The party may
        // be gone by the time its search ends, so a miss is ignored.
        const auto found = parties.constFind(group);
        if (found != parties.cend()) _broadcast(found.value());
    });
}

// The kinds repeat the handler table in the constructor and must be kept in step with it: a type
// listed here without a handler would be dropped by receive().
QStringList PartyHub::message_types() {
    QStringList types;
    for (const char *kind : {"get", "create", "mode", "ready", "search", "leave", "invite", "accept", "decline"}) {
        types.append(PREFIX + QLatin1String(kind));
    }
    return types;
}

void PartyHub::receive(const QString &actor, const QVariantMap &message) {
    const auto handler = handlers.constFind(message.value(MessageKeys::TYPE).toString());
    // An unknown or missing type is dropped without a party_error.
    if (handler == handlers.cend()) return;
    (this->*handler.value())(actor, message);
}

void PartyHub::_error(const QString &actor, const QString &code) {
    send(actor, {{MessageKeys::TYPE, QStringLiteral("party_error")}, {MessageKeys::CODE, code}});
}

// A party is locked for as long as the queues hold a group under its id, so there is no flag here
// to set or to clear when a search ends.
bool PartyHub::_locked(const Party &party) const { return queues.group_active(party.id); }

// An actor without a party gets the same fields with an empty id and no members, which is how a
// client learns that it is in none.
QVariantMap PartyHub::_state_of(const QString &actor) const {
    const auto found = parties.constFind(actor_parties.value(actor));
    QVariantMap state{{MessageKeys::TYPE, QStringLiteral("party")}, {QStringLiteral("schema"), 1},
                      {MessageKeys::ID, QString()}, {QStringLiteral("leader"), QString()},
                      {QStringLiteral("locked"), false}, {QStringLiteral("mode"), 2},
                      {QStringLiteral("members"), QVariantList{}}};
    if (found == parties.cend()) return state;
    const Party &party = found.value();
    QVariantList members;
    for (const Member &member : party.members) {
        members.append(QVariantMap{{QStringLiteral("actor"), member.actor},
                                   {MessageKeys::NAME, member.name},
                                   {QStringLiteral("skin"), member.skin},
                                   {MessageKeys::READY, member.ready}});
    }
    state.insert(MessageKeys::ID, party.id);
    state.insert(QStringLiteral("leader"), party.leader);
    state.insert(QStringLiteral("locked"), _locked(party));
    state.insert(QStringLiteral("mode"), party.mode);
    state.insert(QStringLiteral("members"), members);
    return state;
}

void PartyHub::_send_state(const QString &actor) { send(actor, _state_of(actor)); }

// Each member's state is looked up anew through actor_parties, so a joining actor must be entered
// there before the broadcast or it would be sent the empty state.
void PartyHub::_broadcast(const Party &party) {
    for (const Member &member : party.members) _send_state(member.actor);
}

// The pointer leads into the parties container and must not be kept past an insertion or removal
// there, nor across a _read(). For an actor in no party the lookup uses an empty id, which
// _create() never stores.
PartyHub::Party *PartyHub::_own(const QString &actor) {
    const auto found = parties.find(actor_parties.value(actor));
    return found == parties.end() ? nullptr : &found.value();
}

// Sends the refusal itself, so a caller that gets null just returns: LEADER_REQUIRED to a member
// who does not lead, PARTY_REJECTED to an actor with no party.
PartyHub::Party *PartyHub::_led(const QString &actor) {
    Party *party = _own(actor);
    if (!party || party->leader != actor) {
        _error(actor, party ? LEADER_REQUIRED : REJECTED);
        return nullptr;
    }
    return party;
}

QString PartyHub::_name_in(const SocialStore &social, const QString &actor) {
    const QString name = DisplayName::clean(social.name_of(actor), 24);
    // The fallback keeps a member's name from being empty when there is no name or cleaning leaves
    // nothing of it.
    return name.isEmpty() ? QStringLiteral("Oyuncu") : name;
}

// Without a read_store both steps run before this returns; with one, `done` may come later, when
// parties have changed. So `read` should touch just the store it is given and leave its results in
// shared objects, and `done` should look parties up again instead of using a pointer found
// earlier.
void PartyHub::_read(StoreRead read, std::function<void()> done) {
    if (!read_store) {
        read(store);
        return done();
    }
    read_store(std::move(read), std::move(done));
}

// --- requests ---

void PartyHub::_get(const QString &actor, const QVariantMap &) { _send_state(actor); }

void PartyHub::_create(const QString &actor, const QVariantMap &message) {
    if (!actor_parties.value(actor).isEmpty()) return _error(actor, ALREADY_GROUPED);
    const QString skin = catalog.disk(message.value(QStringLiteral("skin")));
    // Shared by both steps: the read fills it in and the second step takes it, after _create()
    // itself may have returned.
    auto name = std::make_shared<QString>();
    _read([actor, name](const SocialStore &social) { *name = _name_in(social, actor); },
          [this, actor, skin, name] {
              // Looked at again: the actor may have joined a party or gone while its name was read.
              if (!actor_parties.value(actor).isEmpty()) return _error(actor, ALREADY_GROUPED);
              // A departure during the read has already been through disconnected(); a party made
              // now would be left with a member who is gone.
              if (online && !online(actor)) return;
              Party party;
              party.id = RoomState::secure_hex(16);
              // An empty id must not be stored: lookups for actors without a party use an empty
              // id, so all of them would appear to be in this one.
              if (party.id.isEmpty() || parties.contains(party.id)) return _error(actor, REJECTED);
              party.leader = actor;
              party.members.append({actor, *name, skin, false});
              parties.insert(party.id, party);
              actor_parties.insert(actor, party.id);
              Log::event(QStringLiteral("party_created"), {});
              _send_state(actor);
          });
}

void PartyHub::_mode(const QString &actor, const QVariantMap &message) {
    Party *party = _led(actor);
    if (!party) return;
    const std::optional<qint64> mode = Strict::whole(message.value(QStringLiteral("mode")), 2, 3);
    // A mode is the number of players a side and may not fall below the party's size: with three
    // members, mode 2 is refused since 2 < 3, while two members may choose 2 or 3.
    if (!mode || *mode < party->members.size() || _locked(*party)) return _error(actor, INVALID_MODE);
    party->mode = int(*mode);
    _broadcast(*party);
}

void PartyHub::_ready(const QString &actor, const QVariantMap &message) {
    Party *party = _own(actor);
    const std::optional<bool> ready = Strict::boolean(message.value(MessageKeys::READY));
    // Refused during a search too, so a member cannot withdraw its readiness while the party is
    // queued.
    if (!party || !ready || _locked(*party)) return _error(actor, REJECTED);
    for (Member &member : party->members) {
        if (member.actor != actor) continue;
        member.ready = *ready;
        const QVariant skin = message.value(QStringLiteral("skin"));
        // A missing or invalid skin leaves the member's earlier one in place; the readiness is
        // taken either way.
        if (catalog.valid_disk(skin)) member.skin = skin.toString();
    }
    _broadcast(*party);
}

void PartyHub::_search(const QString &actor, const QVariantMap &) {
    Party *party = _led(actor);
    if (!party) return;
    if (_locked(*party) || party->members.size() < 2) return _error(actor, REJECTED);
    QList<QueueHub::GroupSeat> seats;
    for (const Member &member : std::as_const(party->members)) {
        // One member not ready refuses the whole search, and nothing has been queued by then. The
        // leader's own flag counts like the others'.
        if (!member.ready) return _error(actor, REJECTED);
        seats.append({member.actor, member.name, member.skin});
    }
    // Brings the queues' clock up to this hub's before the group joins; the maximum keeps it from
    // being set back when the queues are already ahead.
    queues.now_ms = std::max(queues.now_ms, now_ms);
    const QString code = queues.join_group(party->id, seats, party->mode);
    // An empty code means the group was taken in. ACTOR_BUSY is passed on to the leader, and any
    // other code becomes PARTY_REJECTED.
    if (!code.isEmpty()) return _error(actor, code == QLatin1String("ACTOR_BUSY") ? ACTOR_BUSY : REJECTED);
    Log::event(QStringLiteral("party_search"), {{QStringLiteral("mode"), party->mode}});
    _broadcast(*party);
}

void PartyHub::_leave(const QString &actor, const QVariantMap &) {
    _remove(actor);
    // The leaver is no longer among the members _remove() broadcasts to, so it gets its now empty
    // state here, even if it had no party to leave.
    _send_state(actor);
}

// The actor leaves its party: a running search ends for all, the next member leads, an empty party goes.
void PartyHub::_remove(const QString &actor) {
    // Looked up before the entry is removed, since _own() finds the party through actor_parties.
    Party *party = _own(actor);
    actor_parties.remove(actor);
    if (!party) return;
    // Must come while the party still exists under its id, as _locked() asks the queues by that
    // id; the cancel is sent in the leaver's name.
    if (_locked(*party)) queues.receive(actor, {{MessageKeys::TYPE, QStringLiteral("queue_cancel")}});
    party->members.removeIf([&](const Member &member) { return member.actor == actor; });
    if (party->members.isEmpty()) {
        // A copy, because the party and its own id are destroyed by the removal below. Its
        // invitations go first, so none is left pointing at a party that is gone.
        const QString id = party->id;
        invites.removeIf([&](const Invite &invite) { return invite.party == id; });
        parties.remove(id);
        return;
    }
    // Members are appended as they join, so the longest-standing one takes over: when A leaves A,
    // B, C, B leads. The mode stays as it was, so a 3v3 party that shrinks to two remains 3v3.
    if (party->leader == actor) party->leader = party->members.first().actor;
    // Invitations stand for the party, but only its leader's count: one sent by the leaver lapses.
    invites.removeIf([&](const Invite &invite) { return invite.sender == actor; });
    _broadcast(*party);
}

// --- invitations ---

void PartyHub::_invite(const QString &actor, const QVariantMap &message) {
    Party *party = _led(actor);
    if (!party) return;
    const std::optional<QString> target = Strict::hex(message.value(MessageKeys::TARGET), 32);
    if (!target || *target == actor || party->members.size() >= MAX_MEMBERS || _locked(*party)) {
        return _error(actor, REJECTED);
    }
    // Collects the answers of the read for _invite_checked(). The party goes along as an id, not a
    // pointer, because it may be gone by then.
    auto check = std::make_shared<InviteCheck>();
    _read(
        [actor, target = *target, check](const SocialStore &social) {
            check->friends = social.friends(actor, target);
            check->blocked = social.blocked_either(actor, target);
            check->devices = social.actors_of(social.account_of(target));
            check->sender_name = _name_in(social, actor);
        },
        [this, actor, target = *target, party_id = party->id, check] { _invite_checked(actor, target, party_id, *check); });
}

void PartyHub::_invite_checked(const QString &actor, const QString &target, const QString &party_id,
                               const InviteCheck &check) {
    // The party is looked at again: it may have changed while the records were read.
    Party *party = _own(actor);
    // Comparing the id catches an actor who left and founded or joined another party during the
    // read: the invitation was meant for the earlier one.
    if (!party || party->id != party_id || party->leader != actor) return _error(actor, party ? LEADER_REQUIRED : REJECTED);
    if (party->members.size() >= MAX_MEMBERS || _locked(*party)) return _error(actor, REJECTED);
    // One connected device of the target's account is enough.
    const bool reachable = std::any_of(check.devices.cbegin(), check.devices.cend(),
                                       [this](const QString &device) { return _is_online(device); });
    if (!check.friends || check.blocked || !reachable) return _error(actor, REJECTED);
    // The target names an account: it is grouped when any of its devices is.
    const bool grouped = std::any_of(check.devices.cbegin(), check.devices.cend(),
                                     [this](const QString &device) { return !actor_parties.value(device).isEmpty(); });
    // The target's own id is tested as well, in case the list of devices does not contain it.
    if (grouped || !actor_parties.value(target).isEmpty()) return _error(actor, ALREADY_GROUPED);
    // Taken after the checks above, so an invitation refused by them does not use up the sender's
    // allowance.
    if (!invite_log.take(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
    Invite invite;
    invite.token = RoomState::secure_hex(16);
    if (invite.token.isEmpty()) return _error(actor, REJECTED);
    invite.party = party->id;
    invite.sender = actor;
    invite.sender_name = check.sender_name;
    invite.target = target;
    invite.expires_ms = now_ms + INVITE_MS;
    // One pending invitation for a player: a newer one replaces it.
    invites.removeIf([&](const Invite &other) { return other.target == target; });
    invites.append(invite);
    // The notice carries neither token nor sender; those are in what invitations_of() returns.
    send(target, {{MessageKeys::TYPE, QStringLiteral("party_invite")}});
    _broadcast(*party);
}

void PartyHub::_accept(const QString &actor, const QVariantMap &message) {
    auto name = std::make_shared<QString>();
    auto account = std::make_shared<QString>();
    // The message is captured by value, since the second step may run after the caller's copy is
    // gone.
    _read(
        [actor, name, account](const SocialStore &social) {
            *name = _name_in(social, actor);
            *account = social.account_of(actor);
        },
        [this, actor, message, name, account] { _accept_named(actor, *account, message, *name); });
}

void PartyHub::_accept_named(const QString &actor, const QString &account, const QVariantMap &message, const QString &name) {
    if (online && !online(actor)) return;  // gone while its name was read
    const std::optional<QString> token = Strict::hex(message.value(MessageKeys::TOKEN), 32);
    // A friend is invited by the account the friends list names; the invite is shown to each device of that
    // account and answered from one of them.
    const auto found = std::find_if(invites.begin(), invites.end(), [&](const Invite &invite) {
        // The token is tested first because it is empty when the message's value is malformed;
        // comparing it then would read a value that is not there.
        return token && invite.token == *token && (invite.target == actor || invite.target == account);
    });
    // An invitation is over at the very millisecond it expires, as in advance_to(). A dead one
    // found here is dropped at once.
    if (found == invites.end() || found->expires_ms <= now_ms || !parties.contains(found->party)) {
        if (found != invites.end()) invites.erase(found);
        return _error(actor, INVITE_EXPIRED);
    }
    // This refusal and the two after it leave the invitation in place, so the player can leave its
    // party or room and accept again before it expires.
    if (!actor_parties.value(actor).isEmpty()) return _error(actor, ALREADY_GROUPED);
    if (!rooms.room_of(actor).isEmpty()) return _error(actor, ACTOR_BUSY);
    // The contains() test above matters here: indexing with an unknown id would create an empty
    // party. The reference is taken before the erase, which makes `found` invalid.
    Party &party = parties[found->party];
    if (party.members.size() >= MAX_MEMBERS || _locked(party)) return _error(actor, REJECTED);
    invites.erase(found);
    // The newcomer starts as not ready, so the leader cannot search until it has sent party_ready.
    party.members.append({actor, name, catalog.disk(message.value(QStringLiteral("skin"))), false});
    // A third member needs a 3v3 party.
    party.mode = std::max<int>(party.mode, int(party.members.size()));
    actor_parties.insert(actor, party.id);
    _broadcast(party);
}

void PartyHub::_decline(const QString &actor, const QVariantMap &message) {
    auto account = std::make_shared<QString>();
    _read([actor, account](const SocialStore &social) { *account = social.account_of(actor); },
          [this, actor, message, account] { _decline_for(actor, *account, message); });
}

void PartyHub::_decline_for(const QString &actor, const QString &account, const QVariantMap &message) {
    const std::optional<QString> token = Strict::hex(message.value(MessageKeys::TOKEN), 32);
    const qsizetype removed = invites.removeIf([&](const Invite &invite) {
        return token && invite.token == *token && (invite.target == actor || invite.target == account);
    });
    // Nothing removed means the token was malformed, unknown, already gone or addressed to someone
    // else; the answer is the same for all of these.
    if (removed == 0) return _error(actor, INVITE_EXPIRED);
    _send_state(actor);
}

// Returns at most one entry, the newest, as invitations are appended and read from the back. The
// id must be the one the invitation was addressed to: accounts are not resolved here, unlike in
// accept and decline.
QVariantList PartyHub::invitations_of(const QString &actor) const {
    for (auto it = invites.crbegin(); it != invites.crend(); ++it) {
        if (it->target != actor || it->expires_ms <= now_ms) continue;
        return {QVariantMap{{MessageKeys::ID, it->token},
                            {MessageKeys::TOKEN, it->token},
                            {QStringLiteral("sender"), it->sender},
                            {MessageKeys::NAME, it->sender_name.left(24)},
                            {QStringLiteral("read"), false},
                            {QStringLiteral("remaining_ms"), std::clamp<qint64>(it->expires_ms - now_ms, 0, INVITE_MS)}}};
    }
    return {};
}

// --- departures and time ---

void PartyHub::disconnected(const QString &actor) {
    // Covers invitations addressed to this very id; those it sent are dropped by _remove().
    invites.removeIf([&](const Invite &invite) { return invite.target == actor; });
    _remove(actor);
}

void PartyHub::advance_to(qint64 now) {
    // Time never runs backwards here: after 1000, a call with 900 leaves now_ms at 1000, so an
    // expired invitation cannot come back to life.
    now_ms = std::max(now_ms, now);
    invites.removeIf([&](const Invite &invite) { return invite.expires_ms <= now_ms; });
}

// Gives a copy that stays valid when the party changes, or nothing for an actor without one.
// actors and names run in parallel, in the order of joining.
std::optional<PartyHub::Roster> PartyHub::roster_of(const QString &actor) const {
    const auto found = parties.constFind(actor_parties.value(actor));
    if (found == parties.cend()) return std::nullopt;
    Roster roster;
    roster.leader = found->leader;
    roster.mode = found->mode;
    // Starts true for a party with members and is then narrowed by each flag, so one member not
    // ready makes the roster not ready.
    roster.ready = !found->members.isEmpty();
    for (const Member &member : found->members) {
        roster.actors.append(member.actor);
        roster.names.append(member.name);
        roster.ready = roster.ready && member.ready;
    }
    return roster;
}

}  // namespace kovrat::server
