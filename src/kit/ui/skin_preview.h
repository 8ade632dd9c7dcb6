#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kovrat {

class Canvas;
class RemoteMarket;
class TifoCard;

// A flat drawing of one cosmetic: a disc skin, a ball, or one style of a category (tifo, arena, badge,
// trail, impact, goal, celebration), optionally animated. The owner sets the fields and asks for a redraw.
//
// Drawing goes through draw(Canvas &), the one path the widget paints and tests record. Disc body finishes
// are cached per colour for the whole program, so lists of previews make no textures while redrawing; only
// animated previews redraw every frame.
class SkinPreview : public QWidget {
    Q_OBJECT

public:
    static inline const QColor DEFAULT_DISK_COLOR{0xf4, 0x5f, 0x65};
    static constexpr double CLOCK_WRAP_S = 60.0;
    // The clock of a still effect preview: one fixed moment of the animation.
    static constexpr double STILL_TIME_S = 0.65;

    // Reads the market products from `market` (which must outlive it).
    explicit SkinPreview(const RemoteMarket &market, QWidget *parent = nullptr);

    QString disk_skin = QStringLiteral("plain");
    QColor disk_color = DEFAULT_DISK_COLOR;
    QString ball_skin = QStringLiteral("classic");
    bool is_ball = false;
    QString style_category;
    QString style_id;
    // Set before the preview is first shown.
    bool animated = false;
    double preview_time = 0.0;
    TifoCard *tifo_card = nullptr;

    // The radial body texture of a disc of `color`, made once per colour.
    static QImage body_finish(const QColor &color);
    static int finish_count();
    // Tinted disc faces made so far (one per face image and tint).
    static int tinted_face_count();

    // Moves the per-frame clock on (only while animated and shown).
    void advance(double seconds);
    bool ticking() const;
    // Shows, places and feeds the tifo banner for the current fields (done before every paint).
    void update_banner();
    virtual void draw(Canvas &canvas) const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Entering the scene for the first time: decides the per-frame updates.
    virtual void _enter();
    QPointF _centre() const;
    double _radius() const;
    void _draw_preview(Canvas &canvas) const;

    const RemoteMarket &_market;

private:
    void _draw_category(Canvas &canvas, QPointF c, double r) const;
    void _draw_badge(Canvas &canvas, QPointF c, double r) const;
    void _draw_emblem(Canvas &canvas, QPointF c, double r) const;
    void _draw_effect(Canvas &canvas, QPointF c, double r) const;
    void _draw_trail(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const;
    void _draw_celebration(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const;
    void _draw_burst(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const;
    void _draw_ball(Canvas &canvas, QPointF c, double r) const;
    void _draw_disc(Canvas &canvas, QPointF c, double r) const;

    bool entered = false;
    int frame_callback = 0;
};

}  // namespace kovrat
