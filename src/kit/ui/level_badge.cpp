/*
 * Paints a level number centred over a medallion, replacing QLabel's own painting while still
 * using its text and font.
 */
#include "kit/ui/level_badge.h"

#include "engine/canvas/painter_canvas.h"
#include "engine/text/font_library.h"
#include "kit/ui/app_style.h"
#include "kit/ui/profile_progress.h"
#include "kit/ui/progress_surface.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kovrat {

// The font scales with the disc: a diameter of 40 gives 22 pixels, and 64 gives 35.2, rounded to
// 35.
LevelBadge::LevelBadge(int diameter, QWidget *parent)
    : QLabel(parent), pixel_size(static_cast<int>(std::lround(0.55 * diameter))) {
    setObjectName(QStringLiteral("ProfileLevelBadge"));
    setMinimumSize(diameter, diameter);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setFont(FontLibrary::font(QString::fromLatin1(AppStyle::FONT), pixel_size));
    UiTree::ignore_pointer(this);
}

void LevelBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    {
        PainterCanvas canvas(painter);
        ProgressSurface::draw_medallion(canvas, QSizeF(size()));
    }
    if (text().isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont face = font();
    const QFontMetricsF metrics(face);
    const double width = metrics.horizontalAdvance(text());
    // Centres by capital height, leaving no room for descenders. With a height of 40 and capitals
    // of 16, the baseline is at 28 and the glyphs span 12 to 28.
    const QPointF baseline((this->width() - width) / 2.0, (height() + metrics.capHeight()) / 2.0);
    QPainterPath path;
    path.addText(baseline, face, text());
    // The stroke straddles the glyph edge, so the fill must come second to cover its inner half.
    painter.strokePath(path, QPen(ProfileProgress::OUTLINE, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, ProfileProgress::BADGE_TEXT);
}

}  // namespace kovrat
