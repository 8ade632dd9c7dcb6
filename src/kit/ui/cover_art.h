#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace kovrat {

class Canvas;

// A packaged picture that covers its whole widget: scaled with its aspect kept until no edge is left bare,
// the overflow cropped evenly on both sides. Ignores pointer input.
class CoverArt : public QWidget {
    Q_OBJECT

public:
    explicit CoverArt(const QString &path, QWidget *parent = nullptr);

    QString path() const { return art_path; }
    // The region of an image of `art` size that covers a `target` size, centred.
    static QRectF cover_source(QSizeF art, QSizeF target);
    // Draws `image` covering `target` on `canvas`.
    static void draw_cover(Canvas &canvas, const QImage &image, const QRectF &target);
    void draw(Canvas &canvas) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString art_path;
};

}  // namespace kovrat
