#pragma once

#include <QWidget>

namespace kovrat {

class Canvas;

// The gold connection-signal icon of the internet notice: three arcs opening upward over a dot.
class ConnectionSignal : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionSignal(QWidget *parent = nullptr);
    void draw(Canvas &canvas, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace kovrat
