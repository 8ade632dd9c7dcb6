#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>

class QEvent;
class QLabel;
class QWidget;

namespace kovrat {

class MeshNode;
class Node3D;
class ProductArt;
class RemoteMarket;
class Viewport3D;

// The home screen's showcase disc, in the player's chosen skin, standing on the platform painted into the
// backdrop. On a display it is a real 3D disc rendered off screen once per change of skin, never per frame;
// headless, a 2D drawn disc takes its place. It ignores the pointer and lies above the backdrop and below
// every control.
class FeaturedDisc : public QObject {
    Q_OBJECT

public:
    static constexpr int VIEW_WIDTH = 600;
    static constexpr int VIEW_HEIGHT = 518;
    // The sizes of the pieces in backdrop pixels (they scale with the backdrop, not with the home layout).
    static constexpr QSizeF PREVIEW_SIZE{490.0, 423.0};
    static constexpr QSizeF SHADOW_SIZE{235.0, 46.0};
    // The platform point lies at half the preview's width and at this share of its height.
    static constexpr double FOOT = 0.87;

    // Builds the 2D preview into `screen`; the 3D pieces come with build_featured_disk.
    // Reads the skins from `market` (which must outlive it).
    FeaturedDisc(const RemoteMarket &market, QWidget *screen);
    ~FeaturedDisc() override;

    // The off-screen 3D showcase; only on a display (see headless()).
    void build_featured_disk();
    // The appearance of `skin` (an unknown id shows "plain"); rebuilds the face and renders once only when it
    // changed. Returns the appearance.
    QString set_skin(const QString &skin);
    // Places the pieces on the backdrop's platform for a screen of `screen_size`.
    void align_platform_profile(QSizeF screen_size);

    static bool headless();

    ProductArt *featured_skin = nullptr;  // the 2D preview, "FeaturedSkin"; always placed, hidden when 3D exists
    std::unique_ptr<Viewport3D> featured_view;
    MeshNode *featured_mesh = nullptr;
    Node3D *featured_face = nullptr;
    QLabel *featured_shadow = nullptr;
    QLabel *featured_art = nullptr;

    QString skin() const;
    int renders_requested() const { return requested; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild_face(const QString &appearance);
    void _show_frame();

    QWidget *screen;
    int requested = 0;
    bool screen_painted = false;
    bool render_waiting = false;
    const RemoteMarket &_market;
};

}  // namespace kovrat
