#pragma once

#include <QColor>
#include <QWidget>

namespace kovrat {

class Canvas;

// The crowd banner of a tifo preview: one of the five banner patterns (crest, stripes, thunder, galaxy,
// phoenix) drawn in the team colour over its whole rectangle, at the pattern scale of the market recipe.
class TifoCard : public QWidget {
    Q_OBJECT

public:
    explicit TifoCard(QWidget *parent = nullptr);

    int pattern = 0;
    double style_scale = 1.0;
    QColor team_color{0xbf, 0x40, 0x5c};

    void draw(Canvas &canvas, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace kovrat
