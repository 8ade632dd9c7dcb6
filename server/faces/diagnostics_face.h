#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

// POST /diagnostics: one match diagnostics report ({"schema": 2, "id", ..., "samples"}) from the caller, stored
// with its account and answered 204. A report already stored is answered 204 again without a second copy. Each
// account may send REPORT_BURST reports within REPORT_WINDOW_SECONDS (429 DIAGNOSTICS_RATE_LIMIT); a body over
// MAX_BODY_BYTES is 413 at the gate; a report that is not of this form is 400 BAD_REPORT.
class DiagnosticsFace {
public:
    static constexpr qint64 MAX_BODY_BYTES = 65536;
    static constexpr qint64 REPORT_BURST = 24;
    static constexpr qint64 REPORT_WINDOW_SECONDS = 3600;
    static constexpr int MAX_ROWS = 120;

    explicit DiagnosticsFace(AccountFace &accounts);
    QList<ServerRoute> routes();

    static bool valid_report(const QVariantMap &report);

private:
    AccountFace &accounts;
};

}  // namespace kovrat::server
