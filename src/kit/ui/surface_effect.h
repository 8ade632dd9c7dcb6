#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPoint>

class QWidget;

namespace kovrat {

// The one graphics effect the kit puts on a widget (Qt allows one per widget): a box's soft drop shadow
// behind it, a multiplying tint over it (the tap feedback of buttons) and an overall opacity (fade-ins).
// Each part is off at its neutral value: no shadow, white tint, opacity 1; with all three neutral the effect
// is switched off, so that effects further down the tree are drawn.
class SurfaceEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(QColor tint READ tint WRITE set_tint)
    Q_PROPERTY(double opacity READ opacity WRITE set_opacity)

public:
    explicit SurfaceEffect(QObject *parent = nullptr);

    // The widget's surface effect, made and installed on first use (replacing any other effect).
    static SurfaceEffect *of(QWidget *widget);
    // The installed one, or nullptr.
    static SurfaceEffect *find(const QWidget *widget);

    QColor tint() const { return tint_color; }
    void set_tint(const QColor &color);
    double opacity() const { return alpha; }
    void set_opacity(double value);
    void set_shadow(const QColor &color, int size, QPoint offset);
    QColor shadow_color() const { return shadow; }
    int shadow_size() const { return shadow_extent; }
    QPoint shadow_offset() const { return shadow_shift; }
    // No shadow, a white tint and full opacity: the effect is then switched off (isEnabled() false).
    bool neutral() const;

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    void _rest_if_neutral();
    void _draw_shadow(QPainter *painter, const QRectF &box) const;

    QColor tint_color = Qt::white;
    double alpha = 1.0;
    QColor shadow = Qt::transparent;
    int shadow_extent = 0;
    QPoint shadow_shift;
};

}  // namespace kovrat
