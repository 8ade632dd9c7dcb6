#pragma once

#include <QString>
#include <QUrl>

namespace kovrat {

// The one rule for the game server's address, which every client of its HTTP faces and socket applies: a base
// address is "https://" and a host (with a port, if any) and nothing after it, or the loopback stand-in
// "http://127.0.0.1:" and a port from 1 to 65535; printable ASCII only, no path, query, fragment, user
// information or trailing "/". A request goes only to an address under such a base.
class ServerAddress {
public:
    static bool valid(const QString &base);
    // The request address lies under a valid base: its origin (scheme, host, port) is one, and it carries no
    // user information.
    static bool valid_request(const QUrl &url);
};

}  // namespace kovrat
