#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace kovrat {

class ModeIllustration;

// The picture of a play mode: its packaged portrait when there is one, else the mode drawn in code. A carousel
// medallion draws the drawn mode inside a round badge. It ignores the pointer and emits nothing.
class PlayModeArt : public QWidget {
    Q_OBJECT

public:
    // The modes that have a portrait of their own, in this order.
    static const QStringList IDS;

    explicit PlayModeArt(QWidget *parent = nullptr, bool medallion = false);

    QString mode = QStringLiteral("quick");
    const bool medallion;

    QLabel *portrait = nullptr;
    ModeIllustration *fallback = nullptr;

    // Shows `value`: the portrait of the id (an unknown id takes the "quick" portrait); without a packaged image,
    // the illustration of `value` itself, so modes without a portrait still draw.
    void select(const QString &value);
    void highlight(bool active);
    bool highlighted() const { return lit; }
    // The portrait as a centred square of min(width, height) × 0.97 (0.98 for a medallion).
    void layout_portrait();

    // The packaged portrait of a mode id; a null image when none is packaged.
    static QImage portrait_image(const QString &id);
    static QString portrait_path(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _show_portrait();

    QImage image;
    bool lit = false;
};

}  // namespace kovrat
