/*
 * Accepts the terms in two requests that share one status variable: the GET must answer 200 before
 * anything is posted, and the values it returned go back unchanged. A failure of either request
 * gives false, without telling which one it was.
 */
#include "support/terms_acceptance.h"

#include "support/json_request.h"

#include <QVariantMap>

namespace kovrat::testing {

bool accept_terms(const QString &origin, const QString &token) {
    int status = 0;
    const QVariantMap state = json_request(origin, token, "GET", QStringLiteral("/terms"), {}, &status);
    if (status != 200) return false;
    const QVariantMap terms = state.value(QStringLiteral("terms")).toMap();
    const QVariantMap acceptance{{QStringLiteral("account"), state.value(QStringLiteral("account"))},
                                 {QStringLiteral("version"), terms.value(QStringLiteral("version"))},
                                 {QStringLiteral("digest"), terms.value(QStringLiteral("digest"))}};
    json_request(origin, token, "POST", QStringLiteral("/terms"), acceptance, &status);
    return status == 200;
}

}  // namespace kovrat::testing
