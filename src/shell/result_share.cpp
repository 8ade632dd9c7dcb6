/*
 * Turns a finished match into what a player can send: a short text, a picture and a PNG file. The
 * text and the picture are made independently, text() from the whole last result and render() from
 * a journal entry, and save() writes whatever image it is handed.
 */
#include "shell/result_share.h"

#include "core/sim/game_config.h"
#include "core/records/match_journal.h"
#include "core/base/safe_file.h"
#include "engine/canvas/offscreen_canvas.h"
#include "core/base/build_identity.h"
#include "match/cards/result_share_card.h"

namespace kovrat {

namespace {

qint64 whole(const QVariantMap &entry, const char *key) { return entry.value(QLatin1String(key)).toLongLong(); }

}  // namespace

QString ResultShare::text(const QVariantMap &last_result) {
    if (last_result.isEmpty()) {
        return QString();
    }
    const QVariantMap entry = last_result.value(QStringLiteral("entry")).toMap();
    const qint64 size = whole(entry, "size");
    // One arg(size) fills both %3 places: red 3, blue 1 and size 2 read "Kırmızı 3 – 1 Mavi ·
    // 2v2".
    return QStringList{
        QStringLiteral("KOVRAT · ") + MatchJournal::outcome(entry),
        QStringLiteral("Kırmızı %1 – %2 Mavi · %3v%3").arg(whole(entry, "red")).arg(whole(entry, "blue")).arg(size),
        entry.value(QStringLiteral("source")).toString() == QLatin1String("training") ? QStringLiteral("Bot antrenmanı")
                                                                                      : QStringLiteral("Online maç"),
        BuildIdentity::HOME_SERVER_URL,
    }.join(QLatin1Char('\n'));
}

QImage ResultShare::render(const QVariantMap &entry) {
    ResultShareCard card;
    card.entry = entry;
    return card.render();
}

bool ResultShare::save(const QImage &picture, const QString &path) {
    const QByteArray png = OffscreenCanvas::to_png(picture);
    // An empty encoding stops here, before replace() runs, so it never overwrites the file at the
    // path.
    return !png.isEmpty() && SafeFile::replace(path, png);
}

}  // namespace kovrat
