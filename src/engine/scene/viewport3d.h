#pragma once

#include "engine/scene/node3d.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <vector>

namespace kovrat {

// An offscreen picture of a 3D world, drawn from the current camera below this node. With `own_world` the
// viewport's children are a world of their own (a showroom, the warm-up); otherwise it draws the world it
// sits in from its own camera (the rear view). Its content is never drawn into an enclosing world.
//
// It renders every frame, once (then switches itself off) or not at all. Each render reads the picture back
// (`image`) and emits `frame_drawn`. Renderers find every live viewport through `all()`.
class Viewport3D : public QObject, public Node3D {
    Q_OBJECT

public:
    enum class Update { DISABLED, ONCE, ALWAYS };

    explicit Viewport3D(QString name = {}, QSize size = QSize(512, 512), bool own_world = true);
    ~Viewport3D() override;

    // The tree parent (not the QObject one, which is never set).
    using Node3D::parent;

    QSize size() const { return pixel_size; }
    void set_size(QSize size) { pixel_size = size; }
    bool has_own_world() const { return own; }
    void set_own_world(bool own_world) { own = own_world; }
    Update update_mode() const { return mode; }
    void set_update_mode(Update update);
    void render_once() { set_update_mode(Update::ONCE); }
    bool needs_render() const { return mode != Update::DISABLED && pixel_size.isValid() && !pixel_size.isEmpty(); }

    // Rendering options.
    bool msaa = false;
    float render_scale = 1.0f;
    bool transparent_background = false;

    // The node whose subtree this viewport draws: itself, or the enclosing world.
    Node3D *world();
    // The last picture drawn (RGBA, premultiplied alpha); null before the first render.
    const QImage &image() const { return picture; }
    int frames_drawn() const { return drawn; }

    // For renderers: stores the picture, ends a one-time render and tells listeners.
    void deliver_frame(QImage image);

    static const std::vector<Viewport3D *> &all();
    // Called whenever a viewport asks to be rendered (so an idle renderer can schedule a frame).
    static void set_render_request_hook(std::function<void()> hook);

signals:
    void frame_drawn();

private:
    QSize pixel_size;
    bool own;
    Update mode = Update::DISABLED;
    QImage picture;
    int drawn = 0;
};

}  // namespace kovrat
