/*
 * Holds one room's settings, members and roles, and decides which requests may change them.
 * Callers pass the acting member's id and, where time matters, the current time in seconds; the
 * answer is a status string or a bool, and a refused request leaves the member table as it was.
 * Dropped members move from the table to reservations, which still count towards teams and
 * capacity. The epoch rises when a match starts or the host role moves. For a change of host,
 * transfer_data writes the state out and from_transfer checks and rebuilds it.
 */
#include "protocol/room_state.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "protocol/message_keys.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>

// Sections:
//   1. option helpers: reading, cutting and checking room options and transfer members
//   2. passwords and tokens: salted digests and secure random hex
//   3. configuration: building a room from its owner's options
//   4. membership: resuming, disconnects, reservations, leaving and passing roles on
//   5. member changes: teams, cosmetics, readiness, admin, removal, bans, invites and shares
//   6. records: public data, transfer data and rebuilding a room from a transfer
//   7. member table helpers: bots, adding, removing and member keys

namespace kovrat {

namespace {


// The first `limit` code points of `text`, never cutting a surrogate pair.
QString cut(const QString &text, int limit) {
    // Counts code points but cuts at UTF-16 units: for a letter, an emoji and a letter with limit
    // 2, units goes 0, 1, 3 and the first three units are kept. A high surrogate at the very end
    // counts as one unit, so units never passes the end.
    qsizetype units = 0;
    int points = 0;
    while (units < text.size() && points < limit) {
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
        ++points;
    }
    return text.left(units);
}

std::optional<qint64> option_whole(const QVariantMap &options, const QString &key) {
    return Strict::whole(options.value(key), -1'000'000'000, 1'000'000'000);
}

// A number beyond a billion either way counts as no number and gives the fallback, not the nearest
// bound. For the seconds option, 5000 is later clamped to 1800, while 5000000000 becomes the
// default 180.
qint64 whole_or(const QVariantMap &options, const QString &key, qint64 fallback) {
    return option_whole(options, key).value_or(fallback);
}

double real_or(const QVariantMap &options, const QString &key, double fallback) {
    return Strict::finite(options.value(key)).value_or(fallback);
}

QString text_or(const QVariantMap &options, const QString &key, const QString &fallback) {
    const QVariant value = options.value(key);
    // No conversion is made: a number stored under the key gives the fallback, not its digits.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// The tolerance absorbs rounding between float and double, since fields are stored as floats and
// goal widths as doubles.
bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

bool same_field(const Vec2 &field, const Vec2 &expected) {
    return near(field.x, expected.x) && near(field.y, expected.y);
}

bool known_stadium(const CosmeticCatalog &catalog, const QVariant &value) {
    // The type is tested first, because toString would turn other types into text that might match
    // an id.
    return value.typeId() == QMetaType::QString &&
           catalog.style_ids(QStringLiteral("arena")).contains(value.toString());
}

bool known_ball(const CosmeticCatalog &catalog, const QVariant &value) {
    return value.typeId() == QMetaType::QString &&
           catalog.style_ids(QStringLiteral("ball")).contains(value.toString());
}

// The gameplay's fixed shapes hold for a record that claims the gameplay.
bool gameplay_shape_holds(const QString &gameplay, int size, const Vec2 &field, double goal_width) {
    // These shapes mirror what configure forces for each gameplay. If one side changes alone,
    // from_transfer refuses rooms that configure built.
    if (gameplay == QLatin1String("futsal")) return same_field(field, {28.0f, 16.0f}) && near(goal_width, 4.5);
    if (gameplay == QLatin1String("arena")) return size == 2 && near(goal_width, 4.0);
    if (gameplay == QLatin1String("split")) return size <= 3;
    if (gameplay == QLatin1String("penalty")) return size == 1;
    if (gameplay == QLatin1String("sniper")) {
        return size == 1 && same_field(field, GameConfig::SNIPER_FIELD) &&
               near(goal_width, GameConfig::SNIPER_GOAL_WIDTH);
    }
    // Gameplays without a fixed shape pass here; the caller has already checked that the name is a
    // known one.
    return true;
}

std::optional<QVariantMap> transfer_member(const CosmeticCatalog &catalog, const QVariant &value) {
    const std::optional<QVariantMap> member = Strict::map(value);
    // Every key is checked: a record that a member of the room rebuilds from must not carry anything the room
    // would then publish to every guest unread.
    if (!member || !Strict::keys_within(*member, {"name", "ready", "team"}, {"disk_skin", "styles", "account", "bot"})) {
        return std::nullopt;
    }
    if (member->contains(MessageKeys::ACCOUNT) && !Strict::text(member->value(MessageKeys::ACCOUNT), 64, 1)) {
        return std::nullopt;
    }
    if (!Strict::display_text(member->value(MessageKeys::NAME), RoomState::MEMBER_NAME_LIMIT)) return std::nullopt;
    if (!Strict::boolean(member->value(MessageKeys::READY)) || !Strict::whole(member->value(MessageKeys::TEAM), 0, 2)) {
        return std::nullopt;
    }
    if (member->contains(MessageKeys::STYLES) &&
        !catalog.valid_flair(member->value(MessageKeys::STYLES))) {
        return std::nullopt;
    }
    // A record without a skin is accepted as "plain", and the copy returned below stores that
    // value, so the rebuilt member has the key.
    const QVariant skin = member->value(MessageKeys::DISK_SKIN, QStringLiteral("plain"));
    if (!catalog.valid_disk(skin)) return std::nullopt;
    if (member->contains(MessageKeys::BOT) && !Strict::boolean(member->value(MessageKeys::BOT))) return std::nullopt;
    QVariantMap clean = *member;
    // Stores the checked whole number in place of whatever numeric form the record carried.
    clean.insert(MessageKeys::TEAM, *Strict::whole(member->value(MessageKeys::TEAM), 0, 2));
    clean.insert(MessageKeys::DISK_SKIN, skin);
    return clean;
}

std::optional<QStringList> id_list(const QVariant &value, int max_count) {
    const std::optional<QVariantList> list = Strict::list(value, 0, max_count);
    if (!list) return std::nullopt;
    QStringList ids;
    for (const QVariant &entry : *list) {
        const std::optional<QString> id = Strict::text(entry, 64);
        // One bad entry refuses the whole list, so a ban or invite is never dropped silently.
        if (!id) return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

}  // namespace

// --- passwords and tokens ---

QString RoomState::password_digest(const QString &salt, const QString &password) {
    // The result is 64 lower-case hex digits. Stored digests depend on the salt coming before the
    // password; share passes use the same function with an empty salt.
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString RoomState::secure_hex(int count) {
    QByteArray bytes(count, '\0');
    // `count` is in bytes, so the text is twice as long: 16 gives 32 digits and 24 gives 48. An
    // empty string tells the caller that the generator failed.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) return QString();
    return QString::fromLatin1(bytes.toHex());
}

// --- configuration ---

void RoomState::configure(const CosmeticCatalog &catalog, const QString &owner, const QVariantMap &options) {
    // Bad options are never refused here: each is replaced by a default or clamped. The gameplay
    // then overrides single settings, so its lines must stay after the general ones.
    id = text_or(options, MessageKeys::ID, QStringLiteral("simulation"));
    // Trimming comes first, so leading spaces don't use up the name limit.
    name = cut(text_or(options, MessageKeys::NAME, QStringLiteral("Kovrat room")).trimmed(), NAME_LIMIT);

    const qint64 wanted_size = whole_or(options, MessageKeys::SIZE, 1);
    // A size out of range falls back to 1 and is not clamped: 7 gives 1, not 5.
    size = (wanted_size >= 1 && wanted_size <= 5) ? static_cast<int>(wanted_size) : 1;

    visibility = text_or(options, MessageKeys::VISIBILITY, QStringLiteral("public"));
    if (visibility != QLatin1String("public") && visibility != QLatin1String("password") &&
        visibility != QLatin1String("private")) {
        visibility = QStringLiteral("public");
    }

    gameplay = text_or(options, MessageKeys::GAMEPLAY, QStringLiteral("classic"));
    if (!GameConfig::GAMEPLAY_MODES.contains(gameplay)) gameplay = QStringLiteral("classic");
    // From here the gameplay wins over the requested size: with 5 asked for, sniper and penalty
    // play 1, arena 2 and split 3.
    if (gameplay == QLatin1String("sniper") || gameplay == QLatin1String("penalty")) size = 1;
    if (gameplay == QLatin1String("arena")) size = 2;
    if (gameplay == QLatin1String("split")) size = std::min(size, 3);

    seconds = static_cast<int>(std::clamp<qint64>(whole_or(options, MessageKeys::SECONDS, 180), 60, 1800));
    // Penalty lowers only the upper limit: 600 becomes 180, while 90 stays 90.
    if (gameplay == QLatin1String("penalty")) seconds = std::min(seconds, 180);

    goals = static_cast<int>(std::clamp<qint64>(whole_or(options, MessageKeys::GOALS, 5), 1, 99));
    if (gameplay == QLatin1String("dodgeball")) goals = 3;
    if (gameplay == QLatin1String("penalty") || gameplay == QLatin1String("arena")) goals = 99;

    // from_transfer refuses fields outside these same bounds, so the two places must change
    // together.
    field = Vec2{static_cast<float>(std::clamp(real_or(options, QStringLiteral("width"), 32.0), 24.0, 48.0)),
                 static_cast<float>(std::clamp(real_or(options, QStringLiteral("height"), 20.0), 16.0, 30.0))};
    goal_width = std::clamp(real_or(options, MessageKeys::GOAL_WIDTH, GameConfig::GOAL_WIDTH), 4.0, 10.0);
    // Fixed shapes replace the clamped values, whatever the options asked for. Arena fixes only
    // the goal width and keeps the chosen field.
    if (gameplay == QLatin1String("sniper")) {
        field = GameConfig::SNIPER_FIELD;
        goal_width = GameConfig::SNIPER_GOAL_WIDTH;
    } else if (gameplay == QLatin1String("futsal")) {
        field = Vec2{28.0f, 16.0f};
        goal_width = 4.5;
    } else if (gameplay == QLatin1String("arena")) {
        goal_width = 4.0;
    }

    arena_theme = catalog.style(QStringLiteral("arena"), options.value(MessageKeys::ARENA_THEME));
    if (arena_theme.isEmpty()) arena_theme = QStringLiteral("classic");
    ball_skin = catalog.ball(options.value(QStringLiteral("ball_skin")));

    // Drawn for every visibility, not just password rooms; 16 bytes make the 32 digits
    // from_transfer expects of a salt.
    salt = secure_hex(16);
    password_hash = visibility == QLatin1String("password")
                        ? password_digest(salt, text_or(options, MessageKeys::PASSWORD, QString()))
                        : QString();

    // Both tables are emptied together, because _add_member appends to arrival only for ids
    // missing from members.
    members.clear();
    arrival.clear();
    admin_id = owner;
    host_id = owner;
    const QString host_name = text_or(options, MessageKeys::PLAYER_NAME, QStringLiteral("Host"));
    _add_member(owner, {{MessageKeys::NAME, cut(host_name, MEMBER_NAME_LIMIT)},
                        {MessageKeys::TEAM, 0},
                        {MessageKeys::READY, false},
                        {MessageKeys::DISK_SKIN, catalog.disk(options.value(MessageKeys::DISK_SKIN))}});
}

// Returns "OK" when the actor is a member afterwards, else the reason for refusal. A ban is tested
// before membership. A valid share token replaces both the invite and the password, but not the
// tests for bans and capacity.
QString RoomState::join(const CosmeticCatalog &catalog, const QString &actor, const QString &display_name,
                        const QString &password, double now, const QString &disk_skin,
                        const QString &invite_token) {
    if (!catalog.valid_disk(disk_skin)) return QStringLiteral("SKIN_INVALID");
    // Must run before the capacity test, or places held by lapsed reservations would still count
    // as taken.
    expire_reservations(now);
    if (bans.contains(actor)) return QStringLiteral("BANNED");
    if (members.contains(actor)) return QStringLiteral("OK");
    const bool reserved = reservations.contains(actor);
    // A returning actor's place is already in the sum, so it skips the test. With a capacity of 4,
    // three members and one reservation, a stranger gets "FULL" and the reserved actor goes on.
    if (!reserved && members.size() + reservations.size() >= capacity()) return QStringLiteral("FULL");
    const bool shared = valid_share(invite_token, now);
    if (visibility == QLatin1String("private") && !invites.contains(actor) && !shared) {
        return QStringLiteral("INVITE_REQUIRED");
    }
    if (visibility == QLatin1String("password") && !shared) {
        Attempts record = attempts.value(actor);
        // Tested before the digest, so even the right password is refused during the wait, and
        // such a try neither raises the count nor extends the wait.
        if (now < record.until) return QStringLiteral("RATE_LIMIT");
        if (password_digest(salt, password) != password_hash) {
            record.count += 1;
            // The count survives the end of a wait. From LONG_WAIT_AFTER wrong tries on, each
            // further one costs the long wait, until a right password removes the record.
            record.until = now + (record.count >= LONG_WAIT_AFTER ? LONG_WAIT_SECONDS : FIRST_WAIT_SECONDS);
            attempts.insert(actor, record);
            return QStringLiteral("PASSWORD_INVALID");
        }
        attempts.remove(actor);
    }
    // Comes after the invite and password tests, so a reservation doesn't bypass them. The stored
    // record is restored, and the name and skin passed in are ignored.
    if (reserved) return resume_member(actor, now);
    // Fills red, then blue, then spectators, with reserved seats counted. With size 2, two red and
    // one blue, the next actor goes to blue; the one after that watches.
    const int team = count_team(0) < size ? 0 : (count_team(1) < size ? 1 : 2);
    _add_member(actor, {{MessageKeys::NAME, cut(display_name.trimmed(), MEMBER_NAME_LIMIT)},
                        {MessageKeys::TEAM, team},
                        {MessageKeys::READY, false},
                        {MessageKeys::DISK_SKIN, disk_skin}});
    return QStringLiteral("OK");
}

// --- membership ---

QString RoomState::resume_member(const QString &actor, double now) {
    // join has already done this, but resume_member can also be called directly, and a lapsed
    // reservation must not be honoured.
    expire_reservations(now);
    if (bans.contains(actor)) return QStringLiteral("BANNED");
    if (members.contains(actor)) return QStringLiteral("OK");
    if (!reservations.contains(actor)) return QStringLiteral("RESERVATION_EXPIRED");
    // take also deletes the reservation; if it stayed, count_team would count this seat twice.
    QVariantMap member = reservations.take(actor).member;
    member.insert(MessageKeys::READY, false);
    // The member keeps team, skin and styles but goes to the end of the arrival order. A role
    // passed on in the meantime is not handed back.
    _add_member(actor, member);
    return QStringLiteral("OK");
}

bool RoomState::disconnected(const QString &actor, double now) {
    // False means nothing was reserved or removed. The host gets no reservation; its departure has
    // to go through leave.
    if (actor == host_id || !members.contains(actor)) return false;
    expire_reservations(now);
    // The record must be copied before leave deletes it, and the `true` below stops leave from
    // erasing the new reservation.
    reservations.insert(actor, Reservation{members.value(actor).toMap(), now + REJOIN_SECONDS});
    leave(actor, true);
    return true;
}

void RoomState::expire_reservations(double now) {
    for (auto it = reservations.begin(); it != reservations.end();) {
        // erase returns the next entry, so the iterator stays valid. A reservation with until 100
        // is already gone at now 100.
        it = it->until <= now ? reservations.erase(it) : std::next(it);
    }
}

void RoomState::leave(const QString &actor, bool preserve_reservation) {
    // Comes before the membership test, so that leave can also cancel the reservation of someone
    // who is no longer a member.
    if (!preserve_reservation) reservations.remove(actor);
    if (!members.contains(actor)) return;
    _remove_member(actor);
    // The last departure clears both roles and returns, so the epoch doesn't rise for an emptied
    // room.
    if (members.isEmpty()) {
        admin_id.clear();
        host_id.clear();
        return;
    }
    _pass_roles_on(actor == admin_id, actor == host_id);
}

void RoomState::_pass_roles_on(bool admin_left, bool host_left) {
    QStringList successors;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (!_is_bot(it.key())) successors.append(it.key());
    }
    // The smallest id inherits, not the longest-present member, so copies with the same members
    // choose the same successor. If admin and host were one person, both roles go to that
    // successor.
    std::sort(successors.begin(), successors.end());
    // With only bots left there is no successor, and the vacated roles become empty.
    const QString first = successors.isEmpty() ? QString() : successors.first();
    if (admin_left) admin_id = first;
    if (host_left) {
        host_id = first;
        epoch += 1;
    }
}

// --- member changes ---

int RoomState::count_team(int team) const {
    int count = 0;
    for (const QVariant &member : members) count += member.toMap().value(MessageKeys::TEAM).toInt() == team ? 1 : 0;
    // Reserved seats count too, so nobody can take a dropped player's place before the reservation
    // ends.
    for (const Reservation &reservation : reservations) {
        count += reservation.member.value(MessageKeys::TEAM).toInt() == team ? 1 : 0;
    }
    return count;
}

// With size 3 each side holds three, while the spectators' limit is two whatever the size.
bool RoomState::_team_full(int team) const { return count_team(team) >= (team == 2 ? 2 : size); }

bool RoomState::set_team(const QString &sender, const QString &actor, int team) {
    // Members may move themselves and the admin may move anyone, but only before the match starts.
    if (started || !members.contains(actor) || (sender != admin_id && sender != actor)) return false;
    if (team < 0 || team > 2) return false;
    // Asked before the seat limit, or a member of a full team would be refused the team it is
    // already on. Readiness is kept in this case.
    if (members.value(actor).toMap().value(MessageKeys::TEAM).toInt() == team) return true;
    if (_team_full(team)) return false;
    _set_member_key(actor, MessageKeys::TEAM, team);
    // A player must confirm again after changing sides. A bot stays ready, since set_ready refuses
    // bots and start needs every player ready.
    _set_member_key(actor, MessageKeys::READY, _is_bot(actor));
    return true;
}

bool RoomState::add_bot(const CosmeticCatalog &catalog, const QString &sender, const QString &actor,
                        const QVariantMap &profile, int team) {
    if (sender != admin_id || started || (team != 0 && team != 1)) return false;
    // Reserved ids are refused as well; otherwise the absent player's return would meet a bot
    // under its own id.
    if (actor.isEmpty() || members.contains(actor) || reservations.contains(actor)) return false;
    if (_team_full(team) || members.size() + reservations.size() >= capacity()) return false;
    const QVariant skin = profile.value(QStringLiteral("skin"), QStringLiteral("plain"));
    if (!catalog.valid_disk(skin)) return false;
    const QString bot_name = text_or(profile, QStringLiteral("name"), QStringLiteral("Bot"));
    // The bot is ready from the start, and account and bot are written together, as
    // RoomMember::valid demands.
    _add_member(actor, {{MessageKeys::NAME, cut(bot_name, MEMBER_NAME_LIMIT)},
                        {MessageKeys::ACCOUNT, text_or(profile, QStringLiteral("account"), QString())},
                        {MessageKeys::TEAM, team},
                        {MessageKeys::READY, true},
                        {MessageKeys::DISK_SKIN, skin.toString()},
                        {MessageKeys::BOT, true}});
    return true;
}

bool RoomState::restore_spectator(const QString &sender, const QString &actor, int team) {
    // The counterpart of set_team during a match: it works only while the match is paused, and
    // only to bring a spectator back to a side.
    if (!started || !paused || sender != admin_id || !members.contains(actor)) return false;
    if (members.value(actor).toMap().value(MessageKeys::TEAM).toInt() != 2 || (team != 0 && team != 1)) return false;
    if (_team_full(team)) return false;
    _set_member_key(actor, MessageKeys::TEAM, team);
    _set_member_key(actor, MessageKeys::READY, false);
    return true;
}

bool RoomState::set_cosmetics(const CosmeticCatalog &catalog, const QString &sender, const QVariant &styles) {
    // There is no test of `started`, so styles may change during a match, unlike the skin in
    // set_skin.
    if (!members.contains(sender) || !catalog.valid_flair(styles)) return false;
    _set_member_key(sender, MessageKeys::STYLES, styles.toMap());
    return true;
}

bool RoomState::set_skin(const CosmeticCatalog &catalog, const QString &sender, const QVariant &value) {
    if (!members.contains(sender) || started || !catalog.valid_disk(value)) return false;
    _set_member_key(sender, MessageKeys::DISK_SKIN, value.toString());
    return true;
}

bool RoomState::set_ready(const QString &sender, bool ready) {
    if (!members.contains(sender) || started || _is_bot(sender)) return false;
    _set_member_key(sender, MessageKeys::READY, ready);
    return true;
}

bool RoomState::transfer_admin(const QString &sender, const QString &target) {
    // Only the admin role moves; the host and the epoch stay as they are. Bots are refused because
    // they can't act as admin.
    if (sender != admin_id || !members.contains(target) || _is_bot(target)) return false;
    admin_id = target;
    return true;
}

bool RoomState::remove(const QString &sender, const QString &actor, bool ban) {
    // The admin can't remove itself or the host, even when these are two different members.
    if (sender != admin_id || actor == sender || actor == host_id || !members.contains(actor)) return false;
    if (ban && !bans.contains(actor)) {
        // With a full ban list nothing happens at all: the member stays, rather than being removed
        // without the ban.
        if (bans.size() >= MAX_BANS) return false;
        bans.append(actor);
        // The name must be read before leave deletes the record, because banned_members later has
        // only this label to show.
        ban_labels.insert(actor, cut(members.value(actor).toMap().value(MessageKeys::NAME).toString(), MEMBER_NAME_LIMIT));
    }
    leave(actor);
    return true;
}

bool RoomState::unban(const QString &sender, const QString &actor) {
    // Lifting a ban doesn't bring the member back; the actor has to join again.
    if (sender != admin_id || !bans.contains(actor)) return false;
    bans.removeAll(actor);
    ban_labels.remove(actor);
    return true;
}

QVariantList RoomState::banned_members() const {
    QVariantList rows;
    for (const QString &actor : bans) {
        const QString label = ban_labels.value(actor);
        rows.append(QVariantMap{{MessageKeys::ACTOR, actor},
                                {MessageKeys::NAME, label.isEmpty() ? BAN_FALLBACK_LABEL : label}});
    }
    return rows;
}

bool RoomState::add_invite(const QString &actor) {
    // Asked before the limit, so repeating an invite succeeds even when the list is full.
    if (invites.contains(actor)) return true;
    if (invites.size() >= MAX_INVITES) return false;
    invites.append(actor);
    return true;
}

QString RoomState::issue_share(const QString &sender, double now) {
    if (sender != admin_id || started) return QString();
    // Drawn before the list is touched, so a failed generator costs no existing pass.
    const QString pass = secure_hex(24);
    if (pass.isEmpty()) return QString();
    // Expired passes go first, so the oldest live one is given up only if the list is still full
    // afterwards.
    share_passes.removeIf([now](const SharePass &entry) { return now >= entry.expiry; });
    if (share_passes.size() >= MAX_SHARE_PASSES) share_passes.removeFirst();
    // Only the digest is kept; the returned text is the one copy of the pass and can't be read
    // back from the room.
    share_passes.append(SharePass{password_digest(QString(), pass), now + SHARE_SECONDS});
    return pass;
}

bool RoomState::valid_share(const QString &token, double now) const {
    // The 48 digits are the 24 bytes drawn in issue_share; a change there must be made here too. A
    // match doesn't use the pass up, so several guests can join with it until it expires.
    if (!Strict::hex(token, 48, true)) return false;
    const QString digest = password_digest(QString(), token);
    return std::any_of(share_passes.cbegin(), share_passes.cend(),
                       [&](const SharePass &entry) { return entry.digest == digest && entry.expiry > now; });
}

bool RoomState::start(const QString &sender) {
    const int red = count_team(0);
    const int blue = count_team(1);
    // set_team and add_bot allow at most two a side at size 2, so four players in an arena means
    // two against two.
    if (gameplay == QLatin1String("arena") && red + blue != 4) return false;
    // An open reservation blocks the start, so the counts above contain only players who are
    // present once this line is passed.
    if (started || !reservations.isEmpty() || sender != admin_id || red == 0 || blue == 0) return false;
    for (const QVariant &value : members) {
        const QVariantMap member = value.toMap();
        // Spectators need not be ready.
        if (member.value(MessageKeys::TEAM).toInt() != 2 && !member.value(MessageKeys::READY).toBool()) return false;
    }
    started = true;
    paused = false;
    epoch += 1;
    return true;
}

// --- records ---

QVariantMap RoomState::public_data() const {
    // Bans, invites, salt and password digest are left out here and added only by transfer_data.
    return {{MessageKeys::ID, id},
            {MessageKeys::NAME, name},
            {MessageKeys::VISIBILITY, visibility},
            {MessageKeys::SIZE, size},
            {MessageKeys::MEMBERS, members},
            {MessageKeys::ADMIN, admin_id},
            {MessageKeys::HOST, host_id},
            {MessageKeys::EPOCH, epoch},
            {MessageKeys::STARTED, started},
            {MessageKeys::PAUSED, paused},
            {MessageKeys::SECONDS, seconds},
            {MessageKeys::GAMEPLAY, gameplay},
            {MessageKeys::GOALS, goals},
            {MessageKeys::FIELD, field.to_variant()},
            {MessageKeys::GOAL_WIDTH, goal_width},
            {MessageKeys::ARENA_THEME, arena_theme},
            {QStringLiteral("ball_skin"), ball_skin}};
}

// Reservations, failed password attempts and share passes are not written, so they don't outlive a
// move to a new host. A further key needs matching code in from_transfer.
QVariantMap RoomState::transfer_data() const {
    QVariantMap data = public_data();
    QVariantMap labels;
    for (auto it = ban_labels.cbegin(); it != ban_labels.cend(); ++it) labels.insert(it.key(), it.value());
    data.insert(MessageKeys::BANS, bans);
    data.insert(QStringLiteral("ban_labels"), labels);
    data.insert(QStringLiteral("invites"), invites);
    data.insert(QStringLiteral("salt"), salt);
    data.insert(QStringLiteral("password_hash"), password_hash);
    return data;
}

std::optional<RoomState> RoomState::from_transfer(const CosmeticCatalog &catalog, const QVariantMap &data) {
    // Keys read below but missing from this list, such as paused, gameplay and ban_labels, are
    // optional and have defaults there.
    for (const char *key : {"id", "name", "visibility", "size", "members", "admin", "host", "epoch", "started",
                            "seconds", "goals", "field", "goal_width", "bans", "invites", "salt", "password_hash"}) {
        if (!data.contains(QString::fromLatin1(key))) return std::nullopt;
    }
    auto value = [&](const char *key) { return data.value(key); };
    // Filled step by step but returned only at the end, so a failed check discards it and the
    // caller never sees a partly built room.
    RoomState room;
    const std::optional<QString> id = Strict::text(value("id"), 64);
    const std::optional<QString> name = Strict::display_text(value("name"), NAME_LIMIT);
    const std::optional<QString> visibility = Strict::text(value("visibility"), 16);
    const std::optional<qint64> size = Strict::whole(value("size"), 1, 5);
    const std::optional<qint64> epoch = Strict::whole(value("epoch"), 1, std::numeric_limits<qint32>::max());
    const std::optional<bool> started = Strict::boolean(value("started"));
    const std::optional<bool> paused = Strict::boolean(data.value(MessageKeys::PAUSED, false));
    const std::optional<qint64> seconds = Strict::whole(value("seconds"), 60, 1800);
    const std::optional<qint64> goals = Strict::whole(value("goals"), 1, 99);
    const std::optional<Vec2> field = Vec2::from_variant(value("field"));
    const std::optional<double> goal_width = Strict::real(value("goal_width"), 4.0, 10.0);
    // The copy of a room that its guests hold carries neither salt nor digest (only the host checks a
    // password); a password room rebuilt from it keeps its members but admits nobody new.
    const bool sealed = value("salt") == QVariant(QString()) && value("password_hash") == QVariant(QString());
    const std::optional<QString> salt = sealed ? std::optional<QString>(QString()) : Strict::hex(value("salt"), 32);
    const std::optional<QString> hash = Strict::text(value("password_hash"), 64);
    // is_finite matters for the bounds check further down: comparisons with NaN are false, so a
    // NaN field would pass it.
    if (!id || !name || !visibility || !size || !epoch || !started || !paused || !seconds || !goals || !field ||
        !field->is_finite() || !goal_width || !salt || !hash) {
        return std::nullopt;
    }
    if (*visibility != QLatin1String("public") && *visibility != QLatin1String("password") &&
        *visibility != QLatin1String("private")) {
        return std::nullopt;
    }
    const bool hashed = Strict::hex(*hash, 64).has_value();
    const bool password_room = *visibility == QLatin1String("password");
    // Unless sealed, a digest must be present exactly when the room is a password room: a public
    // room with a 64-digit digest is refused, and so is a password room without one. The second
    // half refuses text that is neither empty nor a digest.
    if ((!sealed && password_room != hashed) || (!hashed && !hash->isEmpty())) return std::nullopt;
    if (field->x < 24.0f || field->x > 48.0f || field->y < 16.0f || field->y > 30.0f) return std::nullopt;

    const QVariant gameplay = data.value(MessageKeys::GAMEPLAY, QStringLiteral("classic"));
    const QVariant theme = data.value(MessageKeys::ARENA_THEME, QStringLiteral("classic"));
    const QVariant ball = data.value(QStringLiteral("ball_skin"), QStringLiteral("classic"));
    // The order matters: the name must be known before gameplay_shape_holds, which lets unknown
    // names pass.
    if (gameplay.typeId() != QMetaType::QString || !GameConfig::GAMEPLAY_MODES.contains(gameplay.toString()) ||
        !gameplay_shape_holds(gameplay.toString(), static_cast<int>(*size), *field, *goal_width) ||
        !known_stadium(catalog, theme) || !known_ball(catalog, ball)) {
        return std::nullopt;
    }

    const std::optional<QVariantMap> members = Strict::map(value("members"));
    const std::optional<QStringList> bans = id_list(value("bans"), MAX_BANS);
    const std::optional<QStringList> invites = id_list(value("invites"), MAX_INVITES);
    const std::optional<QVariantMap> labels = Strict::map(data.value(QStringLiteral("ban_labels"), QVariantMap{}));
    if (!members || members->size() > MAX_TRANSFER_MEMBERS || !bans || !invites || !labels ||
        labels->size() > MAX_BANS) {
        return std::nullopt;
    }
    for (auto it = members->cbegin(); it != members->cend(); ++it) {
        const std::optional<QVariantMap> member = transfer_member(catalog, it.value());
        if (it.key().isEmpty() || it.key().size() > 64 || !member) return std::nullopt;
        // The map is walked in key order, so arrival in the rebuilt room follows the ids, not the
        // original order of joining.
        room._add_member(it.key(), *member);
    }
    const std::optional<QString> admin = Strict::text(value("admin"), 64);
    const std::optional<QString> host = Strict::text(value("host"), 64);
    // Both roles must belong to listed members, or the admin checks could never succeed for anyone
    // present.
    if (!admin || !host || !members->contains(*admin) || !members->contains(*host)) return std::nullopt;

    room.id = *id;
    room.name = *name;
    room.visibility = *visibility;
    room.size = static_cast<int>(*size);
    room.admin_id = *admin;
    room.host_id = *host;
    room.epoch = *epoch;
    room.started = *started;
    room.paused = *paused;
    room.seconds = static_cast<int>(*seconds);
    room.goals = static_cast<int>(*goals);
    room.field = *field;
    room.goal_width = *goal_width;
    room.gameplay = gameplay.toString();
    room.arena_theme = theme.toString();
    room.ball_skin = ball.toString();
    room.bans = *bans;
    room.invites = *invites;
    room.salt = *salt;
    room.password_hash = *hash;
    // Walks the bans, not the labels: each ban gets a label, and labels for ids that aren't banned
    // are dropped.
    for (const QString &actor : *bans) {
        const QVariant label = labels->value(actor);
        const QString text = label.typeId() == QMetaType::QString ? cut(label.toString(), MEMBER_NAME_LIMIT) : QString();
        room.ban_labels.insert(actor, text.isEmpty() ? BAN_FALLBACK_LABEL : text);
    }
    return room;
}

bool RoomState::migrate_to_provider_owner(const QString &owner, const QStringList &provider_members) {
    // The new owner must be known to both the room and the provider. False also means it is
    // already host, and then neither members nor epoch change.
    if (owner == host_id || !members.contains(owner) || !provider_members.contains(owner)) return false;
    // Iterates over a copy, because _remove_member edits arrival inside the loop.
    const QStringList current = arrival;
    for (const QString &actor : current) {
        if (!provider_members.contains(actor)) _remove_member(actor);
    }
    // The admin keeps the role if still present; otherwise it goes to the smallest remaining id.
    if (!members.contains(admin_id)) {
        QStringList remaining = members.keys();
        std::sort(remaining.begin(), remaining.end());
        admin_id = remaining.isEmpty() ? QString() : remaining.first();
    }
    host_id = owner;
    epoch += 1;
    return true;
}

// --- member table helpers ---

bool RoomState::_is_bot(const QString &actor) const {
    // An unknown actor or a record without the key gives false.
    return members.value(actor).toMap().value(MessageKeys::BOT).toBool();
}

void RoomState::_add_member(const QString &actor, const QVariantMap &member) {
    // Must come before the insert, after which the actor would always be found. Replacing a record
    // keeps its place in arrival.
    if (!members.contains(actor)) arrival.append(actor);
    members.insert(actor, member);
}

void RoomState::_remove_member(const QString &actor) {
    // Both tables change together; removing from members alone would leave a stale id in arrival.
    members.remove(actor);
    arrival.removeAll(actor);
}

void RoomState::_set_member_key(const QString &actor, const QString &key, const QVariant &value) {
    // The record is stored by value inside a QVariant, so it is copied out, changed and put back.
    // Callers check membership first: an unknown id would get a record with this single key and no
    // arrival entry.
    QVariantMap member = members.value(actor).toMap();
    member.insert(key, value);
    members.insert(actor, member);
}

}  // namespace kovrat
