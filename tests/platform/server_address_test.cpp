/*
 * Runs two tables of addresses through the address checks, one for bare base addresses and one for
 * full request URLs. Bases are judged as raw text and requests as parsed QUrl values, so the same
 * spelling can fare differently in the two. Each failure prints the address that caused it.
 */
#include "platform/http_request.h"
#include "platform/server_address.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

using kovrat::HttpRequest;
using kovrat::ServerAddress;

// The one address rule: base addresses as settings, invitations and match hints give them, and the request
// addresses the HTTP client is asked to reach, which must lie under such a base.
TEST(ServerAddressTest, BaseAddressesAndTheRequestsUnderThem) {
    struct Case {
        const char *address;
        bool valid;
    };
    const std::vector<Case> bases = {
        {"https://game.example", true},
        {"https://game.example:8443", true},
        {"https://game.example/", false},
        {"https://game.example/path", false},
        {"https://game.example?x=1", false},
        {"https://game.example#top", false},
        {"https://user@game.example", false},
        {"https://game example", false},
        {"https://game\texample", false},
        {"https://oyun.örnek", false},
        {"https://", false},
        {"HTTPS://game.example", false},
        {"http://game.example", false},
        {"http://127.0.0.1", false},
        {"http://127.0.0.1:0", false},
        {"http://127.0.0.1:1", true},
        {"http://127.0.0.1:65535", true},
        {"http://127.0.0.1:65536", false},
        {"http://127.0.0.1:+80", false},
        {"http://127.0.0.1:-80", false},
        {"http://127.0.0.1:80/", false},
        {"http://localhost:80", false},
    };
    for (const Case &c : bases) EXPECT_EQ(ServerAddress::valid(QString::fromUtf8(c.address)), c.valid) << c.address;

    // Paths and queries are allowed here, but the limits on scheme, host and user info still hold.
    // The capitals in GAME.example pass because QUrl lowercases the host while parsing.
    const std::vector<Case> requests = {
        {"https://game.example/auth", true},
        {"https://game.example:8443/matches?after=3", true},
        {"https://GAME.example/x", true},
        {"http://127.0.0.1:8080/healthz", true},
        {"http://127.0.0.1/healthz", false},
        {"http://10.0.0.1:8080/x", false},
        {"https://user:pw@game.example/x", false},
        {"ftp://127.0.0.1:21/x", false},
        {"ws://127.0.0.1:8080/ws", false},
        {"not a url", false},
    };
    // HttpRequest must give the same verdict as ServerAddress on every row, so a change to one
    // rule that misses the other fails here.
    for (const Case &c : requests) {
        EXPECT_EQ(ServerAddress::valid_request(QUrl(QString::fromUtf8(c.address))), c.valid) << c.address;
        EXPECT_EQ(HttpRequest::allowed_url(QUrl(QString::fromUtf8(c.address))), c.valid) << c.address;
    }
}
