#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kovrat::testing {

// Runs one prepared statement with `values` bound in order on the SQLite database in `database_file` (a
// running test server's), through the named connection `connection`, opened on first use and kept until the
// test removes it. Whether it ran; the first column of its first row goes to `first` when given (invalid when
// there is no row).
bool server_sql(const QString &database_file, const QString &connection, const QString &statement,
                const QVariantList &values = {}, QVariant *first = nullptr);

}  // namespace kovrat::testing
