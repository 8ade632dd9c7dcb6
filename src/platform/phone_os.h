#pragma once

#include <optional>

namespace kovrat {

// Whether the program runs on the phone OS (Android). The phone-only roads (the connectivity guard, the release
// gate at boot, the content and market downloads at boot) ask here; tests force either answer.
class PhoneOs {
public:
    static bool android();
    // Forces the answer (tests); nothing restores the build's own.
    static void force(std::optional<bool> value);
};

}  // namespace kovrat
