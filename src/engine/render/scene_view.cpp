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

void SceneView::_drop_framebuffer_depth() {
    // Qt gives the widget's framebuffer a depth and stencil buffer whatever its format asks for. Nothing here
    // draws into it with depth or stencil (the picture only copies the renderer's target in), so the buffer is
    // taken off the framebuffer and its storage cut to one pixel: under a software driver its full size, four
    // bytes a pixel, is the process's own memory. Qt still owns the buffer and deletes it with the framebuffer;
    // a framebuffer made again (a resize) has a new one, which the next frame finds here.
    if (defaultFramebufferObject() == 0) {
        return;
    }
    auto *gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint type = GL_NONE;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) {
        return;
    }
    GLint buffer = 0;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &buffer);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (buffer > 0) {
        gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(buffer));
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
}

void SceneView::paintGL() {
    _drop_framebuffer_depth();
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
