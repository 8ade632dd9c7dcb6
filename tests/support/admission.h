#pragma once

#include <QString>

namespace kovrat::testing {

// The admission a device makes before it opens its socket: POST "/auth" with `token` (a connect token) as the
// bearer, and the socket ticket the server answers; empty when it answers none within five seconds.
QString admission_ticket(const QString &origin, const QString &token);

}  // namespace kovrat::testing
