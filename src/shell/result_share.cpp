#include "shell/result_share.h"

#include "core/sim/game_config.h"
#include "core/records/match_journal.h"
#include "core/base/safe_file.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/offscreen_canvas.h"
#include "core/base/build_identity.h"

#include <QFont>

namespace kovrat {

namespace {

const QColor BACKGROUND_TOP(0x0d, 0x1b, 0x2e);
const QColor BACKGROUND_BOTTOM(0x05, 0x0a, 0x12);
const QColor GOLD(0xe4, 0xc7, 0x7e);
const QColor RED(0xe2, 0x4b, 0x4b);
const QColor BLUE(0x3f, 0x8c, 0xe8);
const QColor TEXT(0xf2, 0xf6, 0xff);
const QColor MUTED(0x9d, 0xb0, 0xcc);

QFont font_of(int pixels, bool bold) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void centred(Canvas &canvas, double y, const QString &text, const QFont &font, const QColor &color) {
    canvas.draw_text(QPointF((ResultShare::WIDTH - canvas.text_width(text, font)) / 2.0, y), text, font, color);
}

qint64 whole(const QVariantMap &entry, const char *key) { return entry.value(QLatin1String(key)).toLongLong(); }

}  // namespace

QString ResultShare::text(const QVariantMap &last_result) {
    if (last_result.isEmpty()) {
        return QString();
    }
    const QVariantMap entry = last_result.value(QStringLiteral("entry")).toMap();
    const qint64 size = whole(entry, "size");
    return QStringList{
        QStringLiteral("KOVRAT · ") + MatchJournal::outcome(entry),
        QStringLiteral("Kırmızı %1 – %2 Mavi · %3v%3").arg(whole(entry, "red")).arg(whole(entry, "blue")).arg(size),
        entry.value(QStringLiteral("source")).toString() == QLatin1String("training") ? QStringLiteral("Bot antrenmanı")
                                                                                      : QStringLiteral("Online maç"),
        BuildIdentity::HOME_SERVER_URL,
    }.join(QLatin1Char('\n'));
}

QImage ResultShare::render(const QVariantMap &entry) {
    return OffscreenCanvas::render(QSize(WIDTH, HEIGHT), [&entry](Canvas &canvas) {
        const QRectF card(0, 0, WIDTH, HEIGHT);
        canvas.fill_rect(card, CanvasPaint::linear(QPointF(0, 0), QPointF(0, HEIGHT),
                                                   {{0.0, BACKGROUND_TOP}, {1.0, BACKGROUND_BOTTOM}}));
        canvas.stroke_rounded_rect(card.adjusted(18, 18, -18, -18), 24, GOLD, 4);
        centred(canvas, 110, QStringLiteral("KOVRAT"), font_of(44, true), GOLD);
        const QString outcome = MatchJournal::outcome(entry).toUpper();
        centred(canvas, 200, outcome, font_of(64, true), TEXT);
        const QFont score = font_of(120, true);
        const QString red = QString::number(whole(entry, "red"));
        const QString blue = QString::number(whole(entry, "blue"));
        canvas.draw_text(QPointF(WIDTH / 2.0 - 90 - canvas.text_width(red, score), 380), red, score, RED);
        centred(canvas, 370, QStringLiteral("–"), font_of(90, true), MUTED);
        canvas.draw_text(QPointF(WIDTH / 2.0 + 90, 380), blue, score, BLUE);
        canvas.fill_circle(QPointF(150, 330), 46, RED);
        canvas.fill_circle(QPointF(WIDTH - 150, 330), 46, BLUE);
        const qint64 seconds = whole(entry, "seconds");
        const QString detail = QStringLiteral("%1v%1 · %2:%3 · %4")
                                   .arg(whole(entry, "size"))
                                   .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                   .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                   .arg(entry.value(QStringLiteral("source")).toString() == QLatin1String("training")
                                            ? QStringLiteral("Bot antrenmanı")
                                            : QStringLiteral("Çevrimiçi maç"));
        centred(canvas, 480, detail, font_of(34, false), MUTED);
    });
}

bool ResultShare::save(const QImage &picture, const QString &path) {
    const QByteArray png = OffscreenCanvas::to_png(picture);
    return !png.isEmpty() && SafeFile::replace(path, png);
}

}  // namespace kovrat
