#include "kit/ui/surface_effect.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kovrat {

SurfaceEffect::SurfaceEffect(QObject *parent) : QGraphicsEffect(parent) {
    _rest_if_neutral();
}

bool SurfaceEffect::neutral() const {
    return alpha >= 1.0 && tint_color == Qt::white && (shadow_extent <= 0 || shadow.alpha() == 0);
}

void SurfaceEffect::_rest_if_neutral() {
    // A neutral effect is switched off, not drawn as a pass-through: Qt draws an enabled effect with a painter
    // of its own on the window's backing store and keeps it open while the subtree paints, so an effect further
    // down (a tapped button's tint inside a faded-in page) could open no painter there and was not drawn at all.
    const bool wanted = !neutral();
    if (isEnabled() != wanted) {
        setEnabled(wanted);
    }
}

SurfaceEffect *SurfaceEffect::find(const QWidget *widget) {
    return widget == nullptr ? nullptr : qobject_cast<SurfaceEffect *>(widget->graphicsEffect());
}

SurfaceEffect *SurfaceEffect::of(QWidget *widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    if (SurfaceEffect *effect = find(widget)) {
        return effect;
    }
    auto *effect = new SurfaceEffect(widget);
    widget->setGraphicsEffect(effect);  // the widget owns it from here
    return effect;
}

void SurfaceEffect::set_tint(const QColor &color) {
    if (color != tint_color) {
        tint_color = color;
        _rest_if_neutral();
        update();
    }
}

void SurfaceEffect::set_opacity(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value != alpha) {
        alpha = value;
        _rest_if_neutral();
        update();
    }
}

void SurfaceEffect::set_shadow(const QColor &color, int size, QPoint offset) {
    shadow = color;
    shadow_extent = std::max(0, size);
    shadow_shift = offset;
    _rest_if_neutral();
    updateBoundingRect();
    update();
}

QRectF SurfaceEffect::boundingRectFor(const QRectF &rect) const {
    if (shadow_extent <= 0) {
        return rect;
    }
    const QRectF moved = rect.translated(shadow_shift).adjusted(-shadow_extent, -shadow_extent, shadow_extent,
                                                                 shadow_extent);
    return rect.united(moved);
}

void SurfaceEffect::_draw_shadow(QPainter *painter, const QRectF &box) const {
    // A soft edge from rings of falling alpha: cheap, and enough for a 5 px shadow under a panel.
    painter->save();
    painter->setPen(Qt::NoPen);
    const QRectF base = box.translated(shadow_shift);
    for (int step = shadow_extent; step >= 1; --step) {
        QColor ring = shadow;
        ring.setAlphaF(shadow.alphaF() / (shadow_extent + 1));
        painter->setBrush(ring);
        painter->drawRoundedRect(base.adjusted(-step, -step, step, step), step + 2.0, step + 2.0);
    }
    painter->setBrush(shadow);
    painter->drawRect(base);
    painter->restore();
}

void SurfaceEffect::draw(QPainter *painter) {
    // At rest the effect is switched off and Qt does not call this; should it still (a render() of its own), the
    // source goes straight onto the painter: a source pixmap would redraw the widget's whole subtree offscreen.
    if (neutral()) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) {
        return;
    }
    const QTransform previous = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * alpha);
    if (shadow_extent > 0 && shadow.alpha() > 0) {
        const qreal ratio = source.devicePixelRatio();
        _draw_shadow(painter, QRectF(offset, QSizeF(source.size()) / ratio));
    }
    if (tint_color == Qt::white) {
        painter->drawPixmap(offset, source);
    } else {
        // Multiply the colours by the tint and keep the source's own alpha.
        QImage tinted = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint_painter(&tinted);
        tint_painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        tint_painter.fillRect(tinted.rect(), tint_color);
        tint_painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint_painter.drawPixmap(0, 0, source);
        tint_painter.end();
        painter->drawImage(offset, tinted);
    }
    painter->setWorldTransform(previous);
}

}  // namespace kovrat
