#include "engine/render/scene_view.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/node3d.h"

#include <QOpenGLContext>
#include <algorithm>

namespace kovrat {

QSurfaceFormat SceneView::default_format() {
    QSurfaceFormat format;
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 0);
    } else {
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    }
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    return format;
}

SceneView::SceneView(QWidget *parent) : QOpenGLWidget(parent) {
    // The picture is drawn with its depth into the renderer's own target and only copied into the widget's
    // framebuffer, whose depth buffer would never be read: the view's framebuffer has none.
    QSurfaceFormat format = default_format();
    format.setDepthBufferSize(0);
    setFormat(format);
}

SceneView::~SceneView() {
    if (context()) {
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        _release_gl();
        doneCurrent();
    }
}

void SceneView::set_world(Node3D *world) {
    root = world;
    if (!world && context()) {
        makeCurrent();
        _release_gl();
        doneCurrent();
    }
}

void SceneView::set_render_scale(float scale) {
    settings.render_scale = std::clamp(scale, MIN_RENDER_SCALE, MAX_RENDER_SCALE);
}

void SceneView::initializeGL() {
    // A context can be replaced (the widget's window recreated): free what belonged to the old one first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &SceneView::_context_lost, Qt::UniqueConnection);
}

void SceneView::_context_lost() {
    makeCurrent();
    _release_gl();
    doneCurrent();
}

void SceneView::_release_gl() {
    if (QOpenGLContext::currentContext()) {
        target.release(*QOpenGLContext::currentContext()->extraFunctions());
    }
    renderer.release();
}

void SceneView::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)));
    if (root) {
        renderer.render_shared_viewports(root);
        renderer.render(root, Camera3D::find_current(root), target, defaultFramebufferObject(), size, settings);
    } else {
        auto *gl = QOpenGLContext::currentContext()->extraFunctions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    ++frames;
    emit frame_drawn();
}

}  // namespace kovrat
