#pragma once

#include "engine/render/renderer.h"

#include <QObject>
#include <QTimer>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;

namespace kovrat {

class Viewport3D;

// Renders the offscreen viewports that hold a world of their own (showrooms, thumbnails, the warm-up) with a
// GL context of its own, so they render while the main 3D view is hidden behind the menus. Whenever a viewport
// asks for a frame, a render is scheduled for the next turn of the event loop (and kept going about 60 times
// a second while any viewport renders every frame). Viewports that draw a world from a second camera are
// rendered by the view that draws that world (SceneView), or here when that world is itself offscreen.
//
// On a display-less run no context can be made: `available` is false and nothing is ever rendered.
class OffscreenRenderer : public QObject {
    Q_OBJECT

public:
    static OffscreenRenderer &instance();
    ~OffscreenRenderer() override;

    bool available();
    // Renders every viewport due now; returns how many were drawn.
    int render_pending();
    // Renders one viewport now, whatever its update mode; false when GL is unavailable or rendering failed.
    bool render_now(Viewport3D &viewport);
    const FrameStats &stats() const { return renderer.stats(); }
    Renderer::Resident resident() const { return renderer.resident(); }
    // Gives back every GPU copy this renderer holds (they are built again for the next frame it draws): for a
    // picture drawn once whose world stays, such as the start-up warm-up's.
    void release();

private:
    OffscreenRenderer();
    bool _make_current();
    void _schedule();
    // Whether this renderer draws the viewport: its world is offscreen (its own, or another viewport's).
    static bool _draws(Viewport3D &viewport);

    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    Renderer renderer;
    QTimer timer;
    bool tried = false;
};

}  // namespace kovrat
