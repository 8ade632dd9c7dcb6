#pragma once

#include <QString>

namespace kovrat {

// The pages of the main controller, one value per page it can show. The router holds the current one; its
// text form (`screen_name`) is what logs, the render-scale governor and the matchmaking overlays read.
//
// A new page: add its value here and its text in screen.cpp, then show it through the controller's router.
enum class Screen {
    WELCOME,
    MENU,
    PLAY_SELECTION,
    FUN_SELECTION,
    BOT_SELECTION,
    CONNECTION,
    ROOMS,
    QUICK_MATCH,
    QUICK_UNAVAILABLE,
    ROOM_CODE,
    ROOM_PASSWORD,
    CREATE,
    LOBBY,
    CLUBS,
    TRAINING_SELECTION,
    PRACTICE_RECORDS,
    GAME,
    SETTINGS,
    UPDATES,
    TOUCH_SETTINGS,
    TRAINING_LOBBY,
    MARKET_ACTIVITY,
    MARKET,
    NICKNAME,
    PROFILE,
    ACCESS,
    SERVER_RESULTS,
    MATCH_RESULT,
    FRIENDS,
    NOTIFICATIONS,
    MATCH_INTRO,
    PLAYER_CARD,
    PARTY,
    CUP,
    SNIPER_SELECTION,
    RANKED,
};

// The page's identifier text ("menu", "quick-match", "training_lobby", ...).
QString screen_name(Screen screen);

}  // namespace kovrat
