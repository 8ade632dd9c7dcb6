/*
 * Paints the result of one finished match at fixed pixel positions on a 1080 x 600 card. draw lays
 * down the background first and then the brand, outcome, discs, score and info line over it,
 * taking the texts from the static helpers. render runs the same draw on an offscreen canvas of
 * exactly that size, so the image and a directly drawn card share one layout.
 */
#include "match/cards/result_share_card.h"

#include "core/records/match_journal.h"
#include "core/base/build_identity.h"
#include "core/base/turkish_case.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/offscreen_canvas.h"
#include "kit/ui/app_style.h"

#include <QUrl>

namespace kovrat {

namespace {

const QColor BACKGROUND(0x07, 0x17, 0x25);
const QColor FRAME(0x24, 0x42, 0x50);
const QColor LIGHT(0xf4, 0xea, 0xd5);
const QColor SUBTITLE(0x83, 0xa9, 0xbc);
const QColor RED_DISC(0xee, 0x59, 0x67);
const QColor BLUE_DISC(0x54, 0xaa, 0xf1);
const QColor RED_NAME(0xff, 0xb3, 0xbb);
const QColor BLUE_NAME(0xa1, 0xd9, 0xff);
const QColor INFO(0xa9, 0xbd, 0xc9);
constexpr double DISC_RADIUS = 40.0;
constexpr double DISC_X = 232.0;
constexpr double NAME_BOX = 180.0;
const char *const SUBTITLE_TEXT = "ÇEVRİMİÇİ DİSK FUTBOLU";

// A key the entry lacks reads as 0, so a missing score is drawn as 0 and not left blank.
qint64 whole(const QVariantMap &entry, const char *key) { return entry.value(QLatin1String(key)).toLongLong(); }

QFont spaced(int pixels) {
    QFont font = Canvas::font(pixels);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4.0);
    return font;
}

void centred_in(Canvas &canvas, double left, double width, double baseline, const QString &text, const QFont &font,
                const QColor &color) {
    canvas.draw_text_centered(left + width / 2.0, baseline, text, font, color);
}

}  // namespace

QString ResultShareCard::outcome_word(const QVariantMap &entry) {
    return TurkishCase::upper(MatchJournal::outcome(entry));
}

// An entry of size 2, 125 seconds and source "training" gives "2v2  ·  02:05  ·  BOT ANTRENMANI".
// Minutes are not folded into hours: 3725 seconds reads 62:05.
QString ResultShareCard::info_line(const QVariantMap &entry) {
    const qint64 size = whole(entry, "size");
    const qint64 seconds = whole(entry, "seconds");
    // Any other source, a missing one included, is labelled as an online match.
    const bool training = entry.value(QStringLiteral("source")).toString() == QLatin1String("training");
    return QStringLiteral("%1v%1  ·  %2:%3  ·  %4")
        .arg(size)
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(training ? QStringLiteral("BOT ANTRENMANI") : QStringLiteral("ONLINE MAÇ"));
}

QString ResultShareCard::web_address() {
    // host() leaves out scheme, port and path. A setting without a scheme parses as a path and has
    // no host, so the setting itself is shown instead.
    const QString host = QUrl(BuildIdentity::HOME_SERVER_URL).host();
    return host.isEmpty() ? BuildIdentity::HOME_SERVER_URL : host;
}

void ResultShareCard::draw(Canvas &canvas) const {
    if (entry.isEmpty()) {
        return;
    }
    const QColor gold = AppStyle::GOLD;
    canvas.fill_rect(QRectF(0, 0, WIDTH, HEIGHT), BACKGROUND);
    canvas.stroke_rect(QRectF(20, 20, WIDTH - 40, HEIGHT - 40), FRAME, 2.0);
    canvas.fill_rect(QRectF(48, 48, 7, 54), gold);
    canvas.draw_text(QPointF(76, 91), QStringLiteral("KOVRAT"), Canvas::font(48, true), LIGHT);
    // The subtitle is a plain char literal with Turkish letters, so it has to be decoded as UTF-8.
    canvas.draw_text(QPointF(76, 123), QString::fromUtf8(SUBTITLE_TEXT), spaced(18), SUBTITLE);
    canvas.draw_text_centered(WIDTH / 2.0, 224, outcome_word(entry), Canvas::font(54, true), gold);
    canvas.fill_circle(QPointF(DISC_X, 315), DISC_RADIUS, RED_DISC);
    // Mirrors the red disc about the middle of the card: 232 on the left, 1080 - 232 = 848 on the
    // right.
    canvas.fill_circle(QPointF(WIDTH - DISC_X, 315), DISC_RADIUS, BLUE_DISC);
    const QString score = QStringLiteral("%1  :  %2").arg(whole(entry, "red")).arg(whole(entry, "blue"));
    canvas.draw_text_centered(WIDTH / 2.0, 350, score, Canvas::font(100, true), LIGHT);
    // The box from 142 with width 180 has its middle at 232, which is DISC_X, so the name sits
    // under its disc. The blue box starts at 1080 - 322 = 758 and centres on 848 in the same way.
    // Moving the discs means moving both boxes.
    centred_in(canvas, 142, NAME_BOX, 400, QStringLiteral("KIRMIZI"), Canvas::font(24, true), RED_NAME);
    centred_in(canvas, WIDTH - 322, NAME_BOX, 400, QStringLiteral("MAVİ"), Canvas::font(24, true), BLUE_NAME);
    canvas.draw_text_centered(WIDTH / 2.0, 467, info_line(entry), Canvas::font(26), INFO);
    canvas.draw_text_centered(WIDTH / 2.0, 548, web_address(), Canvas::font(26), gold);
}

QImage ResultShareCard::render() const {
    return OffscreenCanvas::render(QSize(WIDTH, HEIGHT), [this](Canvas &canvas) { draw(canvas); });
}

}  // namespace kovrat
