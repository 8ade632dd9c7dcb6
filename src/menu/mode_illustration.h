#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace kovrat {

class Canvas;

// A play mode drawn in code: a small pitch seen obliquely with the mode's goals, markings, discs and ball, in a
// circular badge when it is a carousel medallion. It ignores the pointer.
class ModeIllustration : public QWidget {
    Q_OBJECT

public:
    explicit ModeIllustration(QWidget *parent = nullptr);

    QString mode = QStringLiteral("quick");
    QColor accent{0xd9, 0xbd, 0x83};
    bool medallion = false;

    // Stores the mode, derives its accent and asks for a redraw.
    void select(const QString &value);

    static QColor accent_of(const QString &mode);
    static QColor floor_of(const QString &mode);

    // The whole drawing of `mode` into a W × H area (nothing below 1 px either way).
    static void draw(Canvas &canvas, QSizeF size, const QString &mode, bool medallion);
    // A pitch point (x along, y across, both -1..1) in the area's pixels.
    static QPointF field_point(QPointF at, QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace kovrat
