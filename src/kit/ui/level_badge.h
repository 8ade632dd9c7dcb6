#pragma once

#include <QColor>
#include <QLabel>

namespace kovrat {

// The level medallion: the metal disc behind, the level number on it in light text with a dark outline.
class LevelBadge : public QLabel {
    Q_OBJECT

public:
    explicit LevelBadge(int diameter, QWidget *parent = nullptr);

    int font_size() const { return pixel_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int pixel_size = 0;
};

}  // namespace kovrat
