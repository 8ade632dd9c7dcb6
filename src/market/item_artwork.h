#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kovrat {

// A shop item's picture drawn to fit its box with its aspect kept, multiplied by a tint (white leaves it
// as it is). It lets pointer input through to whatever holds it. With no picture it stays an empty area.
class ItemArtwork : public QWidget {
    Q_OBJECT

public:
    explicit ItemArtwork(QWidget *parent = nullptr);

    void set_picture(const QImage &image, const QColor &tint = Qt::white);
    // The picture as drawn: the source multiplied by the tint, alpha kept.
    const QImage &picture() const { return tinted; }
    QColor tint() const { return colour; }

    static QImage tinted_copy(const QImage &image, const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage tinted;
    QColor colour = Qt::white;
};

}  // namespace kovrat
