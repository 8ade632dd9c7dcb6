/*
 * Maps each page value to a fixed identifier through one switch, keeping no state, so the same
 * page gives the same text on every call.
 */
#include "shell/screen.h"

namespace kovrat {

QString screen_name(Screen screen) {
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a page added to the enum but not here. The texts are spelled out rather than
    // derived from the enumerator names. Other code reads them as identifiers, so changing one
    // means changing its readers too.
    switch (screen) {
    case Screen::WELCOME: return QStringLiteral("welcome");
    case Screen::MENU: return QStringLiteral("menu");
    case Screen::PLAY_SELECTION: return QStringLiteral("play-selection");
    case Screen::FUN_SELECTION: return QStringLiteral("fun-selection");
    case Screen::BOT_SELECTION: return QStringLiteral("bot-selection");
    case Screen::CONNECTION: return QStringLiteral("connection");
    case Screen::ROOMS: return QStringLiteral("rooms");
    case Screen::QUICK_MATCH: return QStringLiteral("quick-match");
    case Screen::QUICK_UNAVAILABLE: return QStringLiteral("quick-unavailable");
    case Screen::ROOM_CODE: return QStringLiteral("room-code");
    case Screen::ROOM_PASSWORD: return QStringLiteral("room-password");
    case Screen::CREATE: return QStringLiteral("create");
    case Screen::LOBBY: return QStringLiteral("lobby");
    case Screen::CLUBS: return QStringLiteral("clubs");
    case Screen::TRAINING_SELECTION: return QStringLiteral("training-selection");
    case Screen::PRACTICE_RECORDS: return QStringLiteral("practice-records");
    case Screen::GAME: return QStringLiteral("game");
    case Screen::SETTINGS: return QStringLiteral("settings");
    case Screen::UPDATES: return QStringLiteral("updates");
    case Screen::TOUCH_SETTINGS: return QStringLiteral("touch-settings");
    // The one identifier written with an underscore.
    case Screen::TRAINING_LOBBY: return QStringLiteral("training_lobby");
    case Screen::MARKET_ACTIVITY: return QStringLiteral("market-activity");
    case Screen::MARKET: return QStringLiteral("market");
    case Screen::NICKNAME: return QStringLiteral("nickname");
    case Screen::PROFILE: return QStringLiteral("profile");
    case Screen::ACCESS: return QStringLiteral("access");
    case Screen::SERVER_RESULTS: return QStringLiteral("server-results");
    case Screen::MATCH_RESULT: return QStringLiteral("match-result");
    case Screen::FRIENDS: return QStringLiteral("friends");
    case Screen::NOTIFICATIONS: return QStringLiteral("notifications");
    case Screen::MATCH_INTRO: return QStringLiteral("match-intro");
    case Screen::PLAYER_CARD: return QStringLiteral("player-card");
    case Screen::PARTY: return QStringLiteral("party");
    case Screen::CUP: return QStringLiteral("cup");
    case Screen::SNIPER_SELECTION: return QStringLiteral("sniper-selection");
    case Screen::RANKED: return QStringLiteral("ranked");
    }
    // Reached only by a value outside the enumerators, such as a number cast to Screen. The caller
    // then gets a null QString, which isEmpty() reports as empty, and no page has an empty text.
    return QString();
}

}  // namespace kovrat
