#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kovrat::server {

// The social tables' statements: every value goes in as a bound parameter, never into the SQL text.
class SocialQuery {
public:
    static bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values);
    // The first column of the first row as a number; 0 when there is none or the statement fails.
    static qint64 number(const QSqlDatabase &db, const QString &sql, const QVariantList &values);
    // Every row as its columns, at most `limit` rows; empty when the statement or a step of it fails.
    static QList<QVariantList> rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                    int limit);
    // The same, or nothing when the query fails (a held database, a broken connection): for a reader that must
    // tell no rows from no answer.
    static std::optional<QList<QVariantList>> try_rows(const QSqlDatabase &db, const QString &sql,
                                                       const QVariantList &values, int limit);
    // The number of rows the statement changed, or -1 when it fails.
    static int changed(const QSqlDatabase &db, const QString &sql, const QVariantList &values);
};

}  // namespace kovrat::server
