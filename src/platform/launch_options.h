#pragma once

#include <QString>
#include <QStringList>

namespace kovrat {

// What the command line asks of the program. It is read once, right after the application object has taken
// Qt's own options (-platform, -style, ...) out of the arguments, and before any window opens.
struct LaunchOptions {
    enum class Action {
        Run,      // start the game
        Help,     // print the usage and stop (exit 0)
        Version,  // print the build and stop (exit 0)
        Refuse,   // an argument nobody understands: print it with the usage and stop (exit 2)
    };
    static constexpr int REFUSED_EXIT_CODE = 2;
    // A run without a display that has nothing it can do headless (no --smoke-training).
    static constexpr int NO_DISPLAY_EXIT_CODE = 3;
    static constexpr int MAX_SMOKE_TEAM = 5;

    Action action = Action::Run;
    bool smoke_training = false;  // "--smoke-training": a bot match at start-up, with or without a display
    bool smoke_online = false;    // "--smoke-online": the quick match road played headless, step by step
    // "--smoke-return": with "--smoke-training" on a display, the match is left after a few seconds of play and the
    // program goes back to the home menu (the memory benchmark's step after a match).
    bool smoke_return = false;
    // "--smoke-team N": the players on each side of the smoke training match, 1 to 5 (the memory benchmark plays
    // 5v5).
    int smoke_team = 1;
    QString server;               // "--server URL": the game server instead of the build's (a valid address only)
    QString refused;              // the first argument that was not understood

    // `arguments` are the user's arguments without the program name.
    static LaunchOptions parse(const QStringList &arguments);
    static QString usage();
    // "kovrat <version> (<build type>)".
    static QString version_line(const QString &version, const QString &build_type);
    // The one line a run without a display prints when there is nothing it can do headless.
    static QString no_display_line();
};

}  // namespace kovrat
