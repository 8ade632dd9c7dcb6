#pragma once

#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QSize>

namespace kovrat {

// The framebuffers one view draws through: the scene at its render size (sRGB colour texture, 24-bit depth,
// optionally a multisampled pair resolved into it), and for offscreen views an 8-bit output at full size that
// is read back into an image. Created and destroyed with a current context.
class RenderTarget {
public:
    // (Re)creates what changed; false when the driver refuses a framebuffer.
    bool ensure(QOpenGLExtraFunctions &gl, QSize scene_size, int samples, QSize output_size);
    void release(QOpenGLExtraFunctions &gl);
    // The output picture, top row first, premultiplied alpha.
    QImage read_output(QOpenGLExtraFunctions &gl) const;

    QSize scene_size() const { return scene; }
    QSize output_size() const { return output; }

    GLuint draw_fbo() const { return sample_count > 0 ? msaa_fbo : scene_fbo; }
    GLuint scene_fbo = 0;
    GLuint scene_color = 0;
    GLuint scene_depth = 0;
    GLuint msaa_fbo = 0;
    GLuint msaa_color = 0;
    GLuint msaa_depth = 0;
    GLuint output_fbo = 0;
    GLuint output_color = 0;

private:
    void _release_scene(QOpenGLExtraFunctions &gl);
    void _release_output(QOpenGLExtraFunctions &gl);

    QSize scene;
    QSize output;
    int sample_count = 0;
};

}  // namespace kovrat
