#include "server/social/social_query.h"

#include "server/store_failure.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kovrat::server {

namespace {

// A null text goes in as SQL NULL, which the NOT NULL text columns refuse: an empty text is stored as "".
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values) {
    if (!query.prepare(sql)) {
        StoreFailure::log(sql, query.lastError());
        return false;
    }
    for (const QVariant &value : values) {
        const bool null_text = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(null_text ? QVariant(QStringLiteral("")) : value);
    }
    if (query.exec()) return true;
    StoreFailure::log(sql, query.lastError());
    return false;
}

}  // namespace

bool SocialQuery::exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery query(db);
    return run(query, sql, values);
}

qint64 SocialQuery::number(const QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery query(db);
    if (!run(query, sql, values) || !query.next()) return 0;
    return query.value(0).toLongLong();
}

QList<QVariantList> SocialQuery::rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                      int limit) {
    return try_rows(db, sql, values, limit).value_or(QList<QVariantList>{});
}

std::optional<QList<QVariantList>> SocialQuery::try_rows(const QSqlDatabase &db, const QString &sql,
                                                         const QVariantList &values, int limit) {
    QSqlQuery query(db);
    if (!run(query, sql, values)) return std::nullopt;
    QList<QVariantList> out;
    const int columns = query.record().count();
    while (out.size() < limit && query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row.append(query.value(i));
        out.append(row);
    }
    // A step that failed ends the rows as the last one does.
    if (query.lastError().isValid()) {
        StoreFailure::log(sql, query.lastError());
        return std::nullopt;
    }
    return out;
}

int SocialQuery::changed(const QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery query(db);
    return run(query, sql, values) ? query.numRowsAffected() : -1;
}

}  // namespace kovrat::server
