/*
 * Turns one finished-match entry, a loosely typed map, into Turkish text and then into a card of
 * labels. The text is built first, without touching any widget, and the drawing step only places
 * the resulting strings. A line left empty in the first step means no label in the second, so that
 * is where optional rows are decided. Nothing is kept between calls.
 */
#include "pages/server_result_card.h"

#include "kit/ui/app_style.h"
#include "shell/page_kit.h"

#include <QDateTime>
#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr qint64 TURKEY_OFFSET_S = 3 * 3600;

// A missing key or a value that can't be converted reads as 0, so absent scores show as 0.
qint64 whole(const QVariantMap &entry, const char *key) {
    return entry.value(QString::fromLatin1(key)).toLongLong();
}

}  // namespace

QString ServerResultCard::outcome_text(const QVariantMap &entry) {
    const QString outcome = entry.value(QStringLiteral("outcome")).toString();
    const QString reason = entry.value(QStringLiteral("reason")).toString();
    // The reason is tested before the outcome: "left_match" reads as a forfeit loss even if the
    // outcome says "win".
    if (reason == u"left_match") return QStringLiteral("Hükmen mağlubiyet");
    if (reason == u"forfeit") return outcome == u"win" ? QStringLiteral("Hükmen galibiyet") : QStringLiteral("Hükmen mağlubiyet");
    if (outcome == u"win") return QStringLiteral("Galibiyet");
    if (outcome == u"draw") return QStringLiteral("Beraberlik");
    if (outcome == u"loss") return QStringLiteral("Mağlubiyet");
    // "aborted" lands here, as does any missing or unknown outcome.
    return QStringLiteral("Tamamlanmadı");
}

QString ServerResultCard::match_date(qint64 unix_seconds) {
    // Adding the offset and reading the sum as UTC gives Turkish wall-clock fields whatever the
    // device's time zone. For example, 75600 (21:00 UTC on 1 January 1970) becomes "02.01.1970 ·
    // 00:00 (TSİ)".
    const QDateTime at = QDateTime::fromSecsSinceEpoch(unix_seconds + TURKEY_OFFSET_S, Qt::UTC);
    const QDate day = at.date();
    const QTime time = at.time();
    return QStringLiteral("%1.%2.%3 · %4:%5 (TSİ)")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

ServerResultCard::Lines ServerResultCard::lines(const QVariantMap &entry) {
    Lines out;
    const qint64 size = whole(entry, "size");
    // %2 appears twice, so one size fills both sides: an unranked 3-a-side win at 5 to 2 gives
    // "3v3 · Galibiyet · Kırmızı 5 – 2 Mavi".
    out.headline = QStringLiteral("%1%2v%2 · %3 · Kırmızı %4 – %5 Mavi")
                       .arg(entry.value(QStringLiteral("ranked")).toBool() ? QStringLiteral("DERECELİ · ") : QString())
                       .arg(size)
                       .arg(outcome_text(entry))
                       .arg(whole(entry, "red"))
                       .arg(whole(entry, "blue"));
    QStringList names;
    for (const QVariant &name : entry.value(QStringLiteral("opponents")).toList()) names.append(name.toString());
    out.opponents = QStringLiteral("Rakip: ") + (names.isEmpty() ? QStringLiteral("Oyuncu") : names.join(QStringLiteral(", ")));
    out.date = match_date(whole(entry, "ended"));
    const QVariantList stats = entry.value(QStringLiteral("stats")).toList();
    // The pair is positional, goals then assists; any other length leaves the line empty.
    if (stats.size() == 2) {
        out.stats = QStringLiteral("%1 gol / %2 asist").arg(stats.at(0).toLongLong()).arg(stats.at(1).toLongLong());
    }
    const QVariantList defense = entry.value(QStringLiteral("defense")).toList();
    if (defense.size() == 2) {
        out.defense =
            QStringLiteral("%1 kurtarış · %2 top kesme").arg(defense.at(0).toLongLong()).arg(defense.at(1).toLongLong());
    }
    if (entry.value(QStringLiteral("outcome")).toString() == u"aborted") {
        // Every reason except "server_restart" gets the text saying that everyone left.
        out.aborted = entry.value(QStringLiteral("reason")).toString() == u"server_restart"
                          ? QStringLiteral("Sunucu yeniden başladı.")
                          : QStringLiteral("Maç herkes ayrıldığı için tamamlanmadı.");
    }
    return out;
}

QVBoxLayout *ServerResultCard::render(QBoxLayout *parent, const QVariantMap &entry) {
    const Lines text = lines(entry);
    QVBoxLayout *card = PageKit::card(parent);
    // The name goes on the widget that holds the card's layout, since the layout itself isn't a
    // widget.
    if (QWidget *panel = card->parentWidget()) panel->setObjectName(QStringLiteral("ServerMatchCard"));
    PageKit::label(card, text.headline, 24, AppStyle::GOLD)->setObjectName(QStringLiteral("ServerMatchHeadline"));
    // Opponents' names are other players' text: the kit's labels are plain text.
    PageKit::label(card, text.opponents, 18)->setObjectName(QStringLiteral("ServerMatchOpponents"));
    PageKit::label(card, text.date, 16, QColor(0x8d, 0x9a, 0xb0))->setObjectName(QStringLiteral("ServerMatchDate"));
    if (!text.stats.isEmpty()) PageKit::label(card, text.stats, 17, QColor(TEAL))->setObjectName(QStringLiteral("ServerMatchStats"));
    if (!text.defense.isEmpty()) {
        PageKit::label(card, text.defense, 17, QColor(TEAL))->setObjectName(QStringLiteral("ServerMatchDefense"));
    }
    if (!text.aborted.isEmpty()) PageKit::label(card, text.aborted, 17)->setObjectName(QStringLiteral("ServerMatchAborted"));
    // The caller gets the card's layout and can append further rows below these.
    return card;
}

}  // namespace kovrat
