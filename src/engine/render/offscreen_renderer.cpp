#include "engine/render/offscreen_renderer.h"

#include "core/base/heap_trim.h"
#include "engine/render/scene_view.h"
#include "engine/scene/viewport3d.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace kovrat {

namespace {
OffscreenRenderer *made = nullptr;
}  // namespace

OffscreenRenderer &OffscreenRenderer::instance() {
    static OffscreenRenderer *renderer = made = new OffscreenRenderer;  // lives until the process ends
    return *renderer;
}

void OffscreenRenderer::set_aside() {
    if (!made || !made->context) {
        return;
    }
    made->release();
    made->surface.reset();
    made->context.reset();
    give_back_freed_memory();
}

OffscreenRenderer::OffscreenRenderer() {
    timer.setSingleShot(true);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (render_pending() > 0 && _make_current() && renderer.release_idle_viewport_targets() > 0) {
            // A picture drawn on request (a showcase disc, a thumbnail) is kept as its image: its framebuffers,
            // a multisampled pair among them, would otherwise stay for as long as the viewport lives. Under a
            // software driver they are the heap's, and freed they would still be counted as the program's.
            give_back_freed_memory();
        }
        for (Viewport3D *viewport : Viewport3D::all()) {
            if (viewport->update_mode() == Viewport3D::Update::ALWAYS && _draws(*viewport)) {
                _schedule();
                break;
            }
        }
    });
    Viewport3D::set_render_request_hook([this] { _schedule(); });
    // Viewports that asked for a frame before this renderer existed get it too.
    for (Viewport3D *viewport : Viewport3D::all()) {
        if (viewport->needs_render() && _draws(*viewport)) {
            _schedule();
            break;
        }
    }
}

OffscreenRenderer::~OffscreenRenderer() {
    Viewport3D::set_render_request_hook({});
    if (context && _make_current()) {
        renderer.release();
        context->doneCurrent();
    }
}

void OffscreenRenderer::_schedule() {
    if (!timer.isActive()) {
        timer.start();
    }
}

bool OffscreenRenderer::available() {
    if (!tried) {
        tried = true;
        usable = QGuiApplication::platformName() != u"offscreen" && QGuiApplication::platformName() != u"minimal" &&
                 _create_context();
    }
    return usable;
}

bool OffscreenRenderer::_create_context() {
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(SceneView::default_format());
    if (!context->create()) {
        context.reset();
        return false;
    }
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid()) {
        context.reset();
        surface.reset();
        return false;
    }
    return true;
}

bool OffscreenRenderer::_draws(Viewport3D &viewport) {
    return viewport.has_own_world() || dynamic_cast<Viewport3D *>(viewport.world());
}

bool OffscreenRenderer::_make_current() {
    // A context set aside is made again for the next picture.
    if (!context && usable && !_create_context()) {
        usable = false;
    }
    return context && surface && context->makeCurrent(surface.get());
}

void OffscreenRenderer::release() {
    if (context && _make_current()) {
        renderer.release();
        context->doneCurrent();
    }
}

bool OffscreenRenderer::render_now(Viewport3D &viewport) {
    if (!available() || !_make_current()) {
        return false;
    }
    return renderer.render_viewport(viewport);
}

int OffscreenRenderer::render_pending() {
    if (!available()) {
        return 0;
    }
    int drawn = 0;
    const std::vector<Viewport3D *> viewports = Viewport3D::all();
    for (Viewport3D *viewport : viewports) {
        // The list may shrink while frames are delivered.
        const auto &live = Viewport3D::all();
        if (std::find(live.begin(), live.end(), viewport) == live.end() || !viewport->needs_render()) {
            continue;
        }
        if (_draws(*viewport) && render_now(*viewport)) {
            ++drawn;
        }
    }
    return drawn;
}

}  // namespace kovrat
