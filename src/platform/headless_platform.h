#pragma once

namespace kovrat {

// Facts of the operating system that must be settled before the application object exists.
class HeadlessPlatform {
public:
    // Without a display the program runs on Qt's offscreen platform, as CI and servers do. Returns whether the
    // run is headless (no display, or an offscreen/minimal platform chosen by the environment).
    static bool prepare();
    // Gives the process a private runtime folder when the session has none (XDG_RUNTIME_DIR unset, as under
    // sudo, cron or a bare container), so that Qt neither warns nor guesses one.
    static void ensure_runtime_folder();
};

}  // namespace kovrat
