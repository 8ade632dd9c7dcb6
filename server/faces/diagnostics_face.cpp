/*
 * Checks a match diagnostics report strictly and stores it once for the authenticated caller. The
 * order is caller, form, then one transaction that looks up the id, counts the account's recent
 * reports and adds the new one.
 */
#include "server/faces/diagnostics_face.h"

#include "core/base/strict.h"

namespace kovrat::server {

DiagnosticsFace::DiagnosticsFace(AccountFace &accounts) : accounts(accounts) {}

bool DiagnosticsFace::valid_report(const QVariantMap &report) {
    // The key set must match exactly, so an additional field is refused just as a missing one is.
    // The `!` tests ask whether a value was accepted, not whether it is zero: a size of 0 passes,
    // 17 does not.
    if (!Strict::exact_keys(report, {"schema", "id", "at", "build", "platform", "mode", "size", "end", "variant",
                                     "samples"}) ||
        Strict::whole(report.value("schema"), 2, 2) != 2 || !Strict::hex(report.value("id"), 32) ||
        !Strict::whole(report.value("at"), 0, 4102444800) || !Strict::whole(report.value("build"), 0, 2147483647) ||
        !Strict::whole(report.value("size"), 0, 16) || !Strict::text(report.value("mode"), 64) ||
        !Strict::text(report.value("variant"), 64)) {
        return false;
    }
    const QString platform = report.value("platform").toString();
    const QString end = report.value("end").toString();
    if ((platform != u"android" && platform != u"desktop") || (end != u"completed" && end != u"interrupted")) {
        return false;
    }
    // An empty list of samples is valid; each row must hold exactly 16 whole numbers, and one bad
    // value refuses the whole report.
    const auto samples = Strict::list(report.value("samples"), 0, MAX_ROWS);
    if (!samples) return false;
    for (const QVariant &row : *samples) {
        const auto values = Strict::list(row, 16, 16);
        if (!values) return false;
        for (const QVariant &value : *values) {
            if (!Strict::whole(value, -1, 7200000)) return false;
        }
    }
    return true;
}

QList<ServerRoute> DiagnosticsFace::routes() {
    ServerRoute diagnostics;
    diagnostics.method = "POST";
    diagnostics.path = QStringLiteral("/diagnostics");
    diagnostics.body = ServerRoute::Body::JSON_OBJECT;
    diagnostics.max_body_bytes = MAX_BODY_BYTES;
    diagnostics.handler = [this](const ServerRequest &request) {
        AccountFace::Caller caller;
        if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
        if (!valid_report(request.json)) return ServerReply::error(400, "BAD_REPORT");
        const QString id = request.json.value("id").toString();
        AccountStore &store = accounts.store();
        AccountStore::Transaction transaction(store.connection());
        const auto known = store.has_report(id);
        const auto recent = store.reports_since(caller.account.id, accounts.now() - REPORT_WINDOW_SECONDS);
        if (!transaction.begun() || !known || !recent) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        // A known id skips the limit and the insert, so a client that resends after a lost answer
        // gets its 204 even with 24 reports in the window. A new report is refused once 24 are
        // there. The body is stored as received, not written anew from the parsed JSON.
        if (!*known) {
            if (*recent >= REPORT_BURST) return ServerReply::error(429, "DIAGNOSTICS_RATE_LIMIT");
            if (!store.add_report(id, caller.account.id, accounts.now(), request.body) || !transaction.commit()) {
                return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
            }
        }
        return ServerReply::bytes({}, "application/json", 204);
    };
    return {diagnostics};
}

}  // namespace kovrat::server
