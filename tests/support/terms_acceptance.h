#pragma once

#include <QString>

namespace kovrat::testing {

// Accepts the server's current user terms for the account of the actor whose connect token is `token`, as the
// player would on the terms page: reads "/terms" and posts back the account, version and digest it named.
// True when the server recorded the acceptance.
bool accept_terms(const QString &origin, const QString &token);

}  // namespace kovrat::testing
