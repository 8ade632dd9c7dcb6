#pragma once

#include <QString>

namespace kovrat::testing {

// Makes the account of the device holding `token` one that ranked play counts: the user terms accepted, linked
// to Google through the server's stand-in issuer (subject "g-" + `username`) and named `username`. True when
// the server took each step.
bool make_ranked_ready(const QString &origin, const QString &token, const QString &username);

}  // namespace kovrat::testing
