#pragma once

#include <QString>

namespace kovrat {

// The voice relay's base URL as a grant may name it, one rule for the server that issues grants and the client
// that checks them: "https" or "wss", "://", a host of ASCII letters, digits, dots and hyphens, optionally a
// port, optionally a plain path ("/" then letters, digits, "/", "_", "." and "-"), nothing after it (no user
// part, query or fragment), at most 512 characters. A public host may name no port but 443; a loopback host
// ("localhost" or 127.x.y.z) may name any port from 1 to 65535, so that a server on this machine's test port can
// be reached from a grant while a deployment's grants still point at the standard port only.
class VoiceUrl {
public:
    static constexpr int MAX_CHARACTERS = 512;

    static bool valid(const QString &url);
    static bool loopback_host(const QString &host);
};

}  // namespace kovrat
