#pragma once

#include "engine/render/frame_stats.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"

#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <memory>

namespace kovrat {

class Node3D;

// The main 3D view: one GL widget (hide it while menus show; re-parenting it would recreate the native window
// and lose the context). The HUD's widgets are its children
// and Qt draws them over the 3D picture. It draws its world from the world's current camera, and before that
// the viewports that look into the same world with a camera of their own (the rear view).
//
// GPU resources are made lazily and freed when the context is about to go away; a new context simply builds
// them again on its first frame.
class SceneView : public QOpenGLWidget {
    Q_OBJECT

public:
    static constexpr float MIN_RENDER_SCALE = 0.6f;
    static constexpr float MAX_RENDER_SCALE = 1.0f;

    explicit SceneView(QWidget *parent = nullptr);
    ~SceneView() override;

    // GL 3.3 core on desktops, GLES 3.0 where GL is GLES; 24-bit depth.
    static QSurfaceFormat default_format();

    // The world drawn from its current camera. Clearing it (the match is over and the view goes back behind
    // the menus) gives back every GPU copy the view holds: meshes, textures, programs and its frame buffers,
    // which under a software driver are the process's own memory. The next world builds them again.
    void set_world(Node3D *world);
    Node3D *world() const { return root; }
    // The 3D picture at this fraction of the widget's size (clamped to 0.6 to 1.0), scaled up bilinearly.
    void set_render_scale(float scale);
    float render_scale() const { return settings.render_scale; }
    void set_msaa(bool enabled) { settings.msaa = enabled; }
    bool msaa() const { return settings.msaa; }
    void set_3d_enabled(bool enabled) { settings.enabled_3d = enabled; }
    bool is_3d_enabled() const { return settings.enabled_3d; }
    const FrameStats &stats() const { return renderer.stats(); }
    Renderer::Resident resident() const { return renderer.resident(); }
    int frames_drawn() const { return frames; }

signals:
    // After each frame the view has drawn.
    void frame_drawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void _context_lost();
    void _release_gl();
    void _drop_framebuffer_depth();

    Node3D *root = nullptr;
    RenderSettings settings;
    Renderer renderer;
    RenderTarget target;
    int frames = 0;
};

}  // namespace kovrat
