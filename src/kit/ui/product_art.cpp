/*
 * Paints a product either live or from a shared cache of finished pictures. paintEvent() sends
 * animated previews to the base class; for still ones it builds a key, and draw() runs only when
 * no picture is stored under it. draw() chooses between given artwork, a placeholder, a plain flag
 * disc and the framed preview, which _draw_framed() builds in layers from back to front. The glow
 * is cached separately in each widget, so a new picture with the same accent reuses it.
 */
#include "kit/ui/product_art.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/painter_canvas.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/cover_art.h"

#include <QCache>
#include <QPainter>
#include <QRadialGradient>

namespace kovrat {
namespace {

const QColor WAITING_FILL{0x0d, 0x19, 0x27};
const QColor WAITING_RING{0x22, 0x3d, 0x50};
const QColor FLOOR_SHADOW{0x02, 0x07, 0x0e, 0x77};
const QColor PEDESTAL{0x02, 0x07, 0x0e, 0xaa};
const QColor PEDESTAL_RIM{0xb8, 0xa3, 0x71, 0x66};
const QColor DISC_SIDE{0x6c, 0x3b, 0x48};
const QColor HERO_LINE{0x58, 0x76, 0x87, 0x55};
constexpr double TILT = 0.8;
int glow_count = 0;
int picture_count = 0;

// Finished still drawings by key. QImage rather than QPixmap: the cache outlives the application object.
QCache<QString, QImage> &pictures() {
    static QCache<QString, QImage> cache(ProductArt::PICTURE_CACHE_BYTES);
    return cache;
}

// A disc squashed vertically about `centre` by `factor`.
void squashed_disc(Canvas &canvas, QPointF centre, double radius, double factor, const CanvasPaint &paint) {
    canvas.save();
    canvas.translate(centre);
    canvas.scale(1.0, factor);
    canvas.fill_circle(QPointF(0, 0), radius, paint);
    canvas.restore();
}

}  // namespace

ProductArt::ProductArt(const RemoteMarket &market, QWidget *parent) : SkinPreview(market, parent) {
    setObjectName(QStringLiteral("ProductArt"));
}

// Goal and celebration styles are violet and other styles green. A disc takes the first colour the
// market lists for it; a ball, or a disc without listed colours, gets the default.
QColor ProductArt::accent() const {
    if (!style_category.isEmpty()) {
        const bool violet = style_category == QLatin1String("goal") || style_category == QLatin1String("celebration");
        return violet ? QColor(0xbb, 0x9c, 0xde) : QColor(0x7c, 0xcc, 0xb2);
    }
    if (!is_ball) {
        const QList<QColor> colors = _market.colors(QStringLiteral("disk"), disk_skin);
        if (!colors.isEmpty()) {
            return colors.first();
        }
    }
    return DEFAULT_ACCENT;
}

void ProductArt::_refresh_glow(const QColor &colour) const {
    if (!glow_image.isNull() && glow_for == colour) {
        return;
    }
    // The texture has a fixed size and is stretched over the widget when drawn, so resizing does
    // not rebuild it. The gradient's radius of 128 reaches the middle of each edge, and the
    // corners beyond it stay transparent.
    glow_image = QImage(256, 256, QImage::Format_ARGB32_Premultiplied);
    glow_image.fill(Qt::transparent);
    QPainter painter(&glow_image);
    QRadialGradient gradient(QPointF(128, 128), 128);
    gradient.setColorAt(0.0, ColorShade::with_alpha(colour, 0.22));
    gradient.setColorAt(1.0, ColorShade::with_alpha(colour, 0.0));
    painter.fillRect(glow_image.rect(), gradient);
    painter.end();
    glow_for = colour;
    ++glow_count;
}

int ProductArt::glows_made() {
    return glow_count;
}

int ProductArt::pictures_drawn() {
    return picture_count;
}

// Whatever draw() reads must appear in this key, or a stale picture would be shown after that
// value changes. The market revision covers changed catalogue data, the image's cache key covers
// replaced artwork, and the pixel ratio separates screens of different density.
QString ProductArt::_picture_key(const QSize &pixels) const {
    return QStringLiteral("%1x%2|%3|%4|%5%6%7%8|%9|%10|%11|%12|%13|%14|%15")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(_market.revision())
        .arg(render_art.isNull() ? 0 : render_art.cacheKey())
        .arg(int(waiting_for_art))
        .arg(int(hero))
        .arg(int(on_platform))
        .arg(int(is_ball))
        .arg(disk_skin, QString::number(disk_color.rgba(), 16), ball_skin, style_category, style_id)
        .arg(preview_time)
        .arg(devicePixelRatioF());
}

void ProductArt::paintEvent(QPaintEvent *event) {
    if (animated) {
        SkinPreview::paintEvent(event);
        return;
    }
    update_banner();
    const qreal ratio = devicePixelRatioF();
    // The picture is made in device pixels: a 100 by 80 widget at ratio 1.5 needs 150 by 120.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    const QString key = _picture_key(pixels);
    const QImage *picture = pictures().object(key);
    if (picture == nullptr) {
        auto drawn = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set before painting starts, draw() can keep working in the widget's
        // logical units.
        drawn->setDevicePixelRatio(ratio);
        drawn->fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is handed to the cache.
            QPainter painter(drawn.get());
            painter.setRenderHint(QPainter::Antialiasing);
            PainterCanvas canvas(painter);
            draw(canvas);
        }
        ++picture_count;
        // The size is read before release() gives the pointer away. It is the entry's cost: a 200
        // by 200 picture takes 160,000 bytes, so about 104 of them fit.
        const qsizetype bytes = drawn->sizeInBytes();
        // The cache takes ownership even when it refuses the entry, in which case it deletes the
        // image at once; drawn must not be used after this call.
        if (!pictures().insert(key, drawn.release(), bytes)) {
            // Larger than the whole cache: drawn straight away instead.
            SkinPreview::paintEvent(event);
            return;
        }
        picture = pictures().object(key);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), *picture);
}

// The order of the checks sets the priority: finished artwork wins even while the waiting flag is
// still set, and the placeholder is only for styles, so discs and balls are drawn meanwhile.
void ProductArt::draw(Canvas &canvas) const {
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    if (!render_art.isNull()) {
        CoverArt::draw_cover(canvas, render_art, all);
        return;
    }
    if (waiting_for_art && !style_category.isEmpty()) {
        canvas.fill_rect(all, WAITING_FILL);
        canvas.stroke_ring(all.center(), 0.2 * std::min(width(), height()), 64, WAITING_RING, 2.0);
        return;
    }
    const bool disc = style_category.isEmpty() && !is_ball;
    if (disc && CosmeticCatalog::is_flag_disk(disk_skin)) {
        _draw_preview(canvas);
        return;
    }
    _draw_framed(canvas);
}

void ProductArt::_draw_framed(Canvas &canvas) const {
    const QPointF c = _centre();
    const double r = _radius();
    _refresh_glow(accent());
    canvas.draw_image(QRectF(QPointF(0, 0), QSizeF(size())), glow_image);
    // The platform shadow sits at a fixed 87% of the widget's height, while the pedestal follows
    // the product, 0.72 r below its centre. The pedestal is 1.25 r wide to each side and 0.275 r
    // high to each side.
    if (on_platform) {
        squashed_disc(canvas, QPointF(c.x(), 0.87 * height()), 0.85 * r, 0.1, FLOOR_SHADOW);
    } else {
        const QPointF foot(c.x(), c.y() + 0.72 * r);
        squashed_disc(canvas, foot, 1.25 * r, 0.22, PEDESTAL);
        canvas.save();
        canvas.translate(foot);
        canvas.scale(1.0, 0.22);
        canvas.stroke_ring(QPointF(0, 0), 1.24 * r, 96, PEDESTAL_RIM, 1.5);
        canvas.restore();
    }
    const bool disc = style_category.isEmpty() && !is_ball;
    if (disc) {
        // Tilted into perspective: the side shows 0.1 r below the face, the face sits 0.03 r above centre.
        canvas.save();
        canvas.translate(c);
        canvas.scale(1.0, TILT);
        // Scaling between the two translations keeps the centre in place while the height shrinks
        // to 80%.
        canvas.translate(-c);
        // Offsets are divided by TILT because the scale shrinks them again. With r = 100, the side
        // is moved 12.5 units, which is 10 on screen, and the face 3.75 units up, which is 3. The
        // side goes first so that the face covers it.
        canvas.fill_circle(c + QPointF(0, 0.1 * r / TILT), r, DISC_SIDE);
        canvas.translate(QPointF(0, -0.03 * r / TILT));
        _draw_preview(canvas);
        canvas.restore();
    } else {
        _draw_preview(canvas);
    }
    if (hero) {
        canvas.draw_line(QPointF(0.15 * width(), 0.88 * height()), QPointF(0.85 * width(), 0.88 * height()), HERO_LINE,
                         1.0);
    }
}

}  // namespace kovrat
