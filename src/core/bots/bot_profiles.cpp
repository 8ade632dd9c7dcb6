#include "core/bots/bot_profiles.h"

#include "core/base/seeded_random.h"
#include "core/base/strict.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

namespace kovrat {

namespace {

// The process-wide cache. Rooms may be served from more than one thread (the stand-in server), so the cache
// and its source are guarded.
struct Cache {
    QMutex mutex;
    QString source = BotProfiles::DEFAULT_SOURCE;
    QVariantList rows;
};

Cache &cache() {
    static Cache instance;
    return instance;
}

std::optional<QVariantMap> valid_row(const QVariant &value) {
    static const QRegularExpression SKIN(QStringLiteral("[a-z][a-z0-9_]{0,31}"));
    const auto row = Strict::map(value);
    if (!row || !Strict::exact_keys(*row, {"account", "name", "skin"})) {
        return std::nullopt;
    }
    if (!Strict::hex(row->value(QStringLiteral("account")), BotProfiles::ACCOUNT_LENGTH) ||
        !Strict::display_text(row->value(QStringLiteral("name")), BotProfiles::NAME_LENGTH, 1) ||
        !Strict::matching(row->value(QStringLiteral("skin")), SKIN)) {
        return std::nullopt;
    }
    return row;
}

}  // namespace

QVariantList BotProfiles::parse(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    const auto list = Strict::list(document.toVariant(), ROW_COUNT, ROW_COUNT);
    if (!list) {
        return {};
    }
    QVariantList rows;
    rows.reserve(ROW_COUNT);
    QSet<QString> accounts;
    for (const QVariant &value : *list) {
        const auto row = valid_row(value);
        if (!row) {
            return {};
        }
        const QString account = row->value(QStringLiteral("account")).toString();
        if (accounts.contains(account)) {
            return {};
        }
        accounts.insert(account);
        rows.append(*row);
    }
    return rows;
}

QVariantList BotProfiles::all() {
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (c.rows.isEmpty()) {
        QFile file(c.source);
        if (file.open(QIODevice::ReadOnly)) {
            c.rows = parse(file.readAll());
        }
    }
    return c.rows;
}

QVariantMap BotProfiles::choose(SeededRandom &rng, const QStringList &excluded) {
    const QSet<QString> taken(excluded.cbegin(), excluded.cend());
    QVariantList free_rows;
    for (const QVariant &row : all()) {
        if (!taken.contains(row.toMap().value(QStringLiteral("account")).toString())) {
            free_rows.append(row);
        }
    }
    if (free_rows.isEmpty()) {
        return {};
    }
    const qint64 index = rng.uniform_int(0, free_rows.size() - 1);
    // QVariantMap is shared on copy and detaches on the first change, so the caller's copy never reaches the
    // cached table.
    return free_rows.at(index).toMap();
}

void BotProfiles::set_source(const QString &path) {
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.source = path;
    c.rows.clear();
}

}  // namespace kovrat
