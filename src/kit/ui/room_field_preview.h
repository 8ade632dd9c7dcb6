#pragma once

#include "core/sim/vec2.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace kovrat {

class Canvas;
class RemoteMarket;

// The drawn preview of a room's pitch: arena artwork behind, the turf in the stadium's two colours with the
// gameplay's markings, bumpers and goals. Its inputs are callables read anew at every redraw, so it follows
// live room settings; owners ask for a redraw (update()) when a setting changes.
class RoomFieldPreview : public QWidget {
    Q_OBJECT

public:
    using Dimensions = std::function<Vec2()>;
    using Text = std::function<QString()>;
    using Number = std::function<double()>;

    static inline const QColor MARKING{0xdc, 0xec, 0xe2, 0xdc};
    static inline const QColor RED{0xf4, 0x77, 0x80};
    static inline const QColor BLUE{0x72, 0xbf, 0xff};

    // Reads the stadium palettes from `market` (which must outlive it).
    explicit RoomFieldPreview(const RemoteMarket &market, Dimensions dimensions, Text arena = {}, Text gameplay = {},
                              Number goal_width = {}, QWidget *parent = nullptr);

    void draw(Canvas &canvas, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Frame {
        QRectF pitch;
        double scale = 0.0;
        QString mode;
        double goal_width = 0.0;
    };

    void _background(Canvas &canvas, QSizeF size) const;
    void _turf(Canvas &canvas, const Frame &frame) const;
    void _markings(Canvas &canvas, const Frame &frame) const;
    void _variant_marks(Canvas &canvas, const Frame &frame, Vec2 field) const;
    void _goals(Canvas &canvas, const Frame &frame, Vec2 field) const;

    Dimensions dimensions;
    Text arena;
    Text gameplay;
    Number goal_width;
    const RemoteMarket &_market;
};

}  // namespace kovrat
