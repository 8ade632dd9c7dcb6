/*
 * Holds the texts that messages are built from and looked up by, as shared constants that need no
 * instance. A constant can serve in two places: an input message has INPUT as the value of its
 * TYPE member and again as the key of its command, as in {"type": "input", "epoch": 7, "input":
 * {...}}, so changing that text changes both. The texts are the wire format itself: a peer built
 * with another text for a name will not find the member. The compiler refuses a constant declared
 * twice but not one text under two constants, so that has to be watched by hand.
 */
#pragma once

#include <QString>

namespace kovrat {

// The names on the game server's socket, one table for both sides: the "type" of every message and the keys of
// the members that messages and the room and social views they carry hold. Client and server spell a name
// through this table only, so that the two cannot drift apart. A name that is both a type and a key ("room",
// "team", "snapshot_codec") is one constant. Values that are not names (error codes, team and mode names) stay
// with the code that gives them meaning.
class MessageKeys {
public:
    // The member that names every message.
    static inline const QString TYPE = QStringLiteral("type");

    // Connection: greeting, ping, negotiation, errors.
    static inline const QString HELLO = QStringLiteral("hello");
    static inline const QString WELCOME = QStringLiteral("welcome");
    static inline const QString PING = QStringLiteral("ping");
    static inline const QString PONG = QStringLiteral("pong");
    // The Windows header wingdi.h defines ERROR as a macro, so a source that includes it before
    // this header, without NOGDI, does not compile here.
    static inline const QString ERROR = QStringLiteral("error");
    // Not to be confused with DedicatedWire::SNAPSHOT_CODEC, which has the same name but holds the
    // codec's own name, "deflate-v1". This one names a message or a member.
    static inline const QString SNAPSHOT_CODEC = QStringLiteral("snapshot_codec");
    static inline const QString SPLIT_SUPPORT = QStringLiteral("split_support");

    // Match: input up, snapshots down.
    static inline const QString INPUT = QStringLiteral("input");
    // DedicatedWire compares a message's type with this same text written as a literal, so the two
    // have to change together; otherwise its generic road would refuse every snapshot.
    static inline const QString SNAPSHOT = QStringLiteral("snapshot");

    // Rooms.
    static inline const QString LIST = QStringLiteral("list");
    // Differs from ROOM by one letter in name and text. Using one for the other compiles, and the
    // lookup then just finds nothing.
    static inline const QString ROOMS = QStringLiteral("rooms");
    static inline const QString CREATE = QStringLiteral("create");
    static inline const QString JOIN = QStringLiteral("join");
    static inline const QString LEAVE = QStringLiteral("leave");
    static inline const QString RESUME = QStringLiteral("resume");
    // As a member key, this is where InputMessage::from_record() looks for the room of an input;
    // it takes the value only when it is a text, so a number there leaves the room absent.
    static inline const QString ROOM = QStringLiteral("room");
    static inline const QString READY = QStringLiteral("ready");
    static inline const QString START = QStringLiteral("start");
    static inline const QString TEAM = QStringLiteral("team");
    static inline const QString SKIN = QStringLiteral("skin");
    static inline const QString COSMETICS = QStringLiteral("cosmetics");
    static inline const QString CHAT = QStringLiteral("chat");
    static inline const QString INVITE = QStringLiteral("invite");
    static inline const QString INVITE_LINK = QStringLiteral("invite_link");
    static inline const QString SHARE_INVITE = QStringLiteral("share_invite");
    static inline const QString ADD_BOT = QStringLiteral("add_bot");
    static inline const QString ADMIN = QStringLiteral("admin");
    static inline const QString KICK = QStringLiteral("kick");
    static inline const QString BAN = QStringLiteral("ban");
    static inline const QString UNBAN = QStringLiteral("unban");
    // PAUSE and START are distinct from the keys PAUSED and STARTED further down. A lookup in a
    // QVariantMap with the wrong one gives an invalid QVariant, whose toBool() is false, so the
    // mistake reads as a plain "no" and raises no error.
    static inline const QString PAUSE = QStringLiteral("pause");
    static inline const QString RESET = QStringLiteral("reset");
    static inline const QString RESTORE_SPECTATOR = QStringLiteral("restore_spectator");
    static inline const QString REPLACEMENT_VOTE = QStringLiteral("replacement_vote");
    static inline const QString MANAGEMENT = QStringLiteral("management");
    static inline const QString LEFT = QStringLiteral("left");
    static inline const QString REMOVED = QStringLiteral("removed");

    // Social.
    static inline const QString SOCIAL = QStringLiteral("social");
    // The trailing underscore matters to a test by prefix: "social_get" begins with this text,
    // while "social" alone does not. The SOCIAL_ message names below all begin with it, and a new
    // one has to as well if such a test is to find it.
    static inline const QString SOCIAL_PREFIX = QStringLiteral("social_");
    static inline const QString SOCIAL_GET = QStringLiteral("social_get");
    static inline const QString SOCIAL_READ = QStringLiteral("social_read");
    static inline const QString SOCIAL_REQUEST = QStringLiteral("social_request");
    static inline const QString SOCIAL_ACCEPT = QStringLiteral("social_accept");
    static inline const QString SOCIAL_REMOVE = QStringLiteral("social_remove");
    static inline const QString SOCIAL_INVITE = QStringLiteral("social_invite");
    static inline const QString SOCIAL_BLOCK = QStringLiteral("social_block");
    static inline const QString SOCIAL_UNBLOCK = QStringLiteral("social_unblock");
    static inline const QString SOCIAL_DISMISS = QStringLiteral("social_dismiss");
    static inline const QString SOCIAL_REPORT = QStringLiteral("social_report");
    static inline const QString SOCIAL_NOTICE = QStringLiteral("social_notice");
    // This text does not begin with SOCIAL_PREFIX although it stands among the social names, so a
    // test by prefix passes it by and it has to be compared by itself. It is also a different text
    // from both "invite" and "social_invite".
    static inline const QString FRIEND_INVITE = QStringLiteral("friend_invite");

    // Member keys of the greeting and the welcome.
    static inline const QString PROTOCOL = QStringLiteral("protocol");
    static inline const QString TICKET = QStringLiteral("ticket");
    static inline const QString ACTOR = QStringLiteral("actor");
    static inline const QString AUTHORITY = QStringLiteral("authority");
    // The short key "codec" is separate from "snapshot_codec" above, just as "split" is from
    // "split_support"; neither lookup finds the other's member.
    static inline const QString CODEC = QStringLiteral("codec");
    static inline const QString SPLIT = QStringLiteral("split");
    static inline const QString VOICE_AVAILABLE = QStringLiteral("voice_available");
    static inline const QString VOICE_MODE = QStringLiteral("voice_mode");
    // The loopback port of the online-services stand-in that the game server hosts for its clients.
    static inline const QString SERVICES_PORT = QStringLiteral("services_port");
    static inline const QString QUICK_MATCH = QStringLiteral("quick_match");
    static inline const QString WEEKLY_CUP = QStringLiteral("weekly_cup");
    static inline const QString RANKED_AVAILABLE = QStringLiteral("ranked_available");
    static inline const QString AT = QStringLiteral("at");
    static inline const QString CODE = QStringLiteral("code");
    static inline const QString REASON = QStringLiteral("reason");

    // Member keys of match messages.
    static inline const QString EPOCH = QStringLiteral("epoch");
    // DedicatedWire takes a compact frame only when the value under this key is an object, and
    // hands that object to MatchSnapshot::parse() on the generic road. A snapshot message without
    // it is refused.
    static inline const QString STATE = QStringLiteral("state");
    static inline const QString SEQ = QStringLiteral("seq");
    static inline const QString MOVE = QStringLiteral("move");
    static inline const QString YAW = QStringLiteral("yaw");
    static inline const QString DOWN = QStringLiteral("down");

    // Member keys of room messages and of the room view and its rows.
    static inline const QString ID = QStringLiteral("id");
    static inline const QString VIEW = QStringLiteral("view");
    static inline const QString OPTIONS = QStringLiteral("options");
    static inline const QString NAME = QStringLiteral("name");
    static inline const QString PASSWORD = QStringLiteral("password");
    static inline const QString VISIBILITY = QStringLiteral("visibility");
    static inline const QString SIZE = QStringLiteral("size");
    static inline const QString COUNT = QStringLiteral("count");
    static inline const QString CAPACITY = QStringLiteral("capacity");
    static inline const QString GAMEPLAY = QStringLiteral("gameplay");
    static inline const QString ARENA_THEME = QStringLiteral("arena_theme");
    static inline const QString HOST = QStringLiteral("host");
    static inline const QString MATCHMAKING = QStringLiteral("matchmaking");
    static inline const QString RANKED = QStringLiteral("ranked");
    static inline const QString CUP = QStringLiteral("cup");
    static inline const QString RESULT_ID = QStringLiteral("result_id");
    static inline const QString PARTY_VOICE = QStringLiteral("party_voice");
    static inline const QString MEMBERS = QStringLiteral("members");
    static inline const QString BANS = QStringLiteral("bans");
    static inline const QString ACCOUNT = QStringLiteral("account");
    static inline const QString BOT = QStringLiteral("bot");
    static inline const QString DISK_SKIN = QStringLiteral("disk_skin");
    static inline const QString PLAYER_NAME = QStringLiteral("player_name");
    static inline const QString STYLES = QStringLiteral("styles");
    static inline const QString STARTED = QStringLiteral("started");
    static inline const QString PAUSED = QStringLiteral("paused");
    static inline const QString SECONDS = QStringLiteral("seconds");
    static inline const QString GOALS = QStringLiteral("goals");
    static inline const QString FIELD = QStringLiteral("field");
    static inline const QString GOAL_WIDTH = QStringLiteral("goal_width");
    // DedicatedWire sets 4096 characters as the longest string, and a message that breaks a limit
    // decodes empty as a whole, so an overlong text loses the other members too. At three UTF-8
    // bytes a character, 4096 of them take 12288 bytes, still within the 32768 of a message.
    static inline const QString TEXT = QStringLiteral("text");
    static inline const QString TOKEN = QStringLiteral("token");
    static inline const QString INVITE_TOKEN = QStringLiteral("invite_token");
    static inline const QString REMAINING_MS = QStringLiteral("remaining_ms");
    static inline const QString ACCEPT = QStringLiteral("accept");
    // In Objective-C++ sources YES and NO are macros from objc.h, so this header has to be
    // included before that one there.
    static inline const QString YES = QStringLiteral("yes");
    static inline const QString NO = QStringLiteral("no");
    static inline const QString ANSWERED = QStringLiteral("answered");
    static inline const QString VOTERS = QStringLiteral("voters");
    static inline const QString TOTAL = QStringLiteral("total");
    static inline const QString CLOSED = QStringLiteral("closed");
    static inline const QString ADDED = QStringLiteral("added");

    // Member keys of social messages and of the social view.
    static inline const QString TARGET = QStringLiteral("target");
    static inline const QString KIND = QStringLiteral("kind");
    static inline const QString SENDER = QStringLiteral("sender");
    // READ, "read", is a member key; the message name is SOCIAL_READ, "social_read". Likewise
    // ACCEPT is not SOCIAL_ACCEPT.
    static inline const QString READ = QStringLiteral("read");
    static inline const QString CREATED = QStringLiteral("created");
    static inline const QString EXPIRES = QStringLiteral("expires");
    static inline const QString ACTIVE = QStringLiteral("active");
    static inline const QString PLAYED_AT = QStringLiteral("played_at");
};

}  // namespace kovrat
