#pragma once

#include <QPointer>
#include <QWidget>

namespace kovrat {

class Viewport3D;

// Shows an offscreen viewport's latest picture inside a 2D widget, stretched over the widget with linear
// filtering, repainted whenever the viewport draws a frame. It does not own the viewport.
class ViewportWidget : public QWidget {
    Q_OBJECT

public:
    explicit ViewportWidget(Viewport3D *viewport = nullptr, QWidget *parent = nullptr);

    void set_viewport(Viewport3D *viewport);
    Viewport3D *viewport() const { return source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Viewport3D> source;
    QMetaObject::Connection connection;
};

}  // namespace kovrat
