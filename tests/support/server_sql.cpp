/*
 * Runs one statement on the database file from the test's own process, reusing the connection of
 * the given name when Qt already knows it.
 */
#include "support/server_sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace kovrat::testing {

bool server_sql(const QString &database_file, const QString &connection, const QString &statement,
                const QVariantList &values, QVariant *first) {
    QSqlDatabase db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection)
                                                         : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // Takes effect only on opening: a connection already open stays on its first file.
    db.setDatabaseName(database_file);
    if (!db.isOpen() && !db.open()) return false;
    QSqlQuery query(db);
    query.prepare(statement);
    for (const QVariant &value : values) query.addBindValue(value);
    if (!query.exec()) return false;
    if (first) *first = query.next() ? query.value(0) : QVariant();
    return true;
}

}  // namespace kovrat::testing
