#pragma once

#include "core/base/log.h"

#include <QSqlError>
#include <QString>

namespace kovrat::server {

// The one line a failed database statement leaves in the log, so that a store that stopped taking writes
// (a full disk, a file turned read-only) is seen at once. It names the statement by its first words (our own
// SQL) and the driver's error code, never the driver's message: that may quote the values that broke a rule.
struct StoreFailure {
    static void log(const QString &sql, const QSqlError &error) {
        const QStringList words = sql.simplified().split(u' ');
        Log::event(QStringLiteral("store_write_failed"),
                   {{QStringLiteral("statement"), words.mid(0, 3).join(u'_')},
                    {QStringLiteral("code"), error.nativeErrorCode().isEmpty() ? QStringLiteral("none") : error.nativeErrorCode()}});
    }
};

}  // namespace kovrat::server
