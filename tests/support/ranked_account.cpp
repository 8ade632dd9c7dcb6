#include "support/ranked_account.h"

#include "support/json_request.h"
#include "support/terms_acceptance.h"

#include <QVariantMap>

namespace kovrat::testing {

bool make_ranked_ready(const QString &origin, const QString &token, const QString &username) {
    if (!accept_terms(origin, token)) return false;
    const QVariantMap challenge = json_request(origin, token, "POST", "/google/challenge", {{"action", "link"}});
    const QVariantMap issued = json_request(origin, token, "POST", "/google/stand-in-token",
                                            {{"client_id", challenge.value("client_id")},
                                             {"nonce", challenge.value("nonce")},
                                             {"subject", "g-" + username}});
    int status = 0;
    json_request(origin, token, "POST", "/google/complete",
                 {{"nonce", challenge.value("nonce")}, {"id_token", issued.value("id_token")}, {"confirm_recovery", false}},
                 &status);
    if (status != 200) return false;
    // Read after the link, so that the rename sends the revision the profile has at that point.
    const QVariantMap profile = json_request(origin, token, "GET", "/profile").value("profile").toMap();
    // Reuses `status`, which now tells the outcome of the rename.
    json_request(origin, token, "POST", "/profile", {{"username", username}, {"revision", profile.value("revision")}},
                 &status);
    return status == 200;
}

}  // namespace kovrat::testing
