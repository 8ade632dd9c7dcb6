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

// The first `count` characters (code points: a surrogate pair is never split).
QString first_characters(const QString &text, qsizetype count) {
    const QList<uint> points = text.toUcs4();
    return points.size() <= count ? text : QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), count);
}

// A row as a room seats it: the name cut to NAME_LENGTH characters ("Bot" when absent or not fit to show), the
// skin "plain" when absent or not an id, and other keys left out. A row whose account is missing, malformed or
// already taken keeps its place in the table without one, so it is never drawn (the account is what excludes
// a profile already in use).
QVariantMap repaired_row(const QVariant &value, QSet<QString> &accounts) {
    static const QRegularExpression SKIN(QStringLiteral("[a-z][a-z0-9_]{0,31}"));
    const QVariantMap row = value.toMap();
    QVariantMap repaired;
    const QVariant name = row.value(QStringLiteral("name"));
    const auto shown = name.typeId() == QMetaType::QString
                           ? Strict::display_text(first_characters(name.toString(), BotProfiles::NAME_LENGTH),
                                                  BotProfiles::NAME_LENGTH, 1)
                           : std::nullopt;
    repaired.insert(QStringLiteral("name"), shown ? *shown : BotProfiles::FALLBACK_NAME);
    const auto skin = Strict::matching(row.value(QStringLiteral("skin")), SKIN);
    repaired.insert(QStringLiteral("skin"), skin ? *skin : BotProfiles::FALLBACK_SKIN);
    const auto account = Strict::hex(row.value(QStringLiteral("account")), BotProfiles::ACCOUNT_LENGTH);
    if (account && !accounts.contains(*account)) {
        accounts.insert(*account);
        repaired.insert(QStringLiteral("account"), *account);
    }
    return repaired;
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
        rows.append(repaired_row(value, accounts));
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
        const QVariant account = row.toMap().value(QStringLiteral("account"));
        if (account.isValid() && !taken.contains(account.toString())) {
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
