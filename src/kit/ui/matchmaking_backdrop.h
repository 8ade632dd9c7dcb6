#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QImage>
#include <QVariantMap>
#include <QWidget>

namespace kovrat {

class Canvas;

// The full-screen background of everything around a match: the arena artwork cropped to cover, a shade, and
// two faint light beams, red from the top-left and blue from the top-right, whose feet swing slowly in
// opposite phase. The matchmaking overlays animate it; the page shell shows it still with a darker shade.
class MatchmakingBackdrop : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *ARTWORK = "assets/ui/boutique/match-arena-v1.svg";
    // Radians of swing phase per second: one full swing in about 28.6 s.
    static constexpr double SWING_SPEED = 0.22;
    static inline const QColor DEFAULT_SHADE{0x05, 0x0c, 0x17, 0x60};

    explicit MatchmakingBackdrop(QWidget *parent = nullptr);

    double phase = 0.0;
    QString artwork = QString::fromLatin1(ARTWORK);
    QColor shade = DEFAULT_SHADE;
    bool animated() const { return animate; }
    void set_animated(bool value);

    // Whether the per-frame swing runs now.
    bool moving() const;
    void check_motion();
    void advance(double seconds);
    void draw(Canvas &canvas, QSizeF size) const;
    // The five layered triangles of beam `side` (0 red, 1 blue) at a swing phase, apex first in each.
    static QList<QList<QPointF>> beam_layers(QSizeF size, double phase, int side);
    // The still part of a frame, the cover-cropped artwork under the shade, composed once per size, shade and
    // artwork: every frame then costs one picture and the beams.
    QImage still_layer(QSize size) const;

    // The caption naming the queue searched: "DERECELİ  ·  1v1" for ranked play, else "EŞLEŞME  ·  NvN" for
    // a queue `size` among the team sizes, else "EŞLEŞME". Takes the queue client's state and whether the
    // client is the ranked one.
    static QString match_format(const QVariantMap &queue_state, bool ranked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A beam is drawn from a picture of its layers at rest, sheared about its apex to where its foot swings:
    // one picture a frame instead of five large translucent triangles.
    void _draw_beam(Canvas &canvas, QSizeF size, int side) const;
    const QImage &_beam_at_rest(QSize size, int side, QRectF *bounds) const;

    bool animate = true;
    int frame_callback = 0;
    mutable QImage still;
    mutable QString still_artwork;
    mutable QColor still_shade;
    mutable QImage beams[2];
    mutable QRectF beam_bounds[2];
    mutable QRectF beam_box[2];
};

}  // namespace kovrat
