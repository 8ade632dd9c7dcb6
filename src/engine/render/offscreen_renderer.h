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
    // Gives back the GPU copies and the GL context itself, where the renderer exists and made one, for a
    // stretch in which no offscreen picture is likely to be asked for (a match plays in a view of its own):
    // under a software driver a context's own state is a few MiB of the process's heap, and a picture drawn
    // earlier (the home screen's showcase disc) keeps its programs, meshes and textures there too. The next
    // picture asked for makes a context again.
    static void set_aside();

private:
    OffscreenRenderer();
    bool _create_context();
    bool _make_current();
    void _schedule();
    // Whether this renderer draws the viewport: its world is offscreen (its own, or another viewport's).
    static bool _draws(Viewport3D &viewport);

    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    Renderer renderer;
    QTimer timer;
    bool tried = false;
    // A context could be made here (it may have been set aside since).
    bool usable = false;
};

}  // namespace kovrat
