#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kovrat {

class CosmeticShowcase;
class ProductArt;
class RemoteMarket;

// The large product preview: the product in a 3D showroom of its own in a borderless modal window of up to
// 1100 x 620, with buttons to replay its animation, pause it, turn the camera and zoom. A stadium, which the
// showroom does not stage, shows its flat art and no buttons. Owners watch it appear and disappear through
// `visibility_changed`; hidden, its showroom neither updates nor renders.
class MarketPreviewDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MAX_WIDTH = 1100;
    static constexpr int MAX_HEIGHT = 620;
    static constexpr int WINDOW_MARGIN = 64;
    static constexpr double ZOOMED = 1.3;

    explicit MarketPreviewDialog(const RemoteMarket &market, QWidget *parent = nullptr);

    // Shows product `id` of `category`; `disk` and `ball` are the equipped ones, which the flat art draws in
    // the other slot; `label` is the heading.
    void open_preview(const QString &category, const QString &id, const QString &disk, const QString &ball,
                      const QString &label);
    // Plays the product's animation from the start, unpaused.
    void restart();
    void set_paused(bool value);
    // The size the window opens at for a parent window of `window` pixels.
    static QSize fitted(QSize window);

    QString kind() const { return category; }
    QString item_id() const { return item; }
    bool paused() const { return pause_state; }
    double angle() const { return orbit; }
    double zoom() const { return magnification; }
    QString heading() const { return full_heading; }
    CosmeticShowcase *showcase() const { return effect_preview; }
    ProductArt *flat_art() const { return skin_preview; }

signals:
    void visibility_changed(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *_preview_action(const QString &name, const QString &text);
    void _turn();
    void _toggle_zoom();
    void _elide_heading();

    QString category;
    QString item;
    QString full_heading;
    bool pause_state = false;
    double orbit = 0.0;
    double magnification = 1.0;
    ProductArt *skin_preview = nullptr;
    CosmeticShowcase *effect_preview = nullptr;
    QLabel *title = nullptr;
    QWidget *controls = nullptr;
    QPushButton *pause_button = nullptr;
    QPushButton *zoom_button = nullptr;
};

}  // namespace kovrat
