/*
 * Allocates the textures, renderbuffers and framebuffers of one view and rebuilds them only when a
 * size or the sample count changes. `ensure` runs before each frame; the scene is then drawn into
 * `draw_fbo`, resolved if multisampled, and presented to the output, which `read_output` copies
 * back. The scene group and the output group are rebuilt independently, but a failure in either
 * frees both. A zero handle means "not made", and the release helpers restore that state.
 */
#include "engine/render/render_target.h"

namespace kovrat {

namespace {

void delete_fbo(QOpenGLExtraFunctions &gl, GLuint &fbo) {
    if (fbo) {
        gl.glDeleteFramebuffers(1, &fbo);
    }
    fbo = 0;
}
void delete_rb(QOpenGLExtraFunctions &gl, GLuint &rb) {
    if (rb) {
        gl.glDeleteRenderbuffers(1, &rb);
    }
    rb = 0;
}
void delete_tex(QOpenGLExtraFunctions &gl, GLuint &tex) {
    if (tex) {
        gl.glDeleteTextures(1, &tex);
    }
    tex = 0;
}

// Only level 0 is allocated, so the minifying filter must be set: GL's default one expects mipmaps
// and would leave the texture incomplete.
GLuint color_texture(QOpenGLExtraFunctions &gl, QSize size, GLenum format) {
    GLuint tex = 0;
    gl.glGenTextures(1, &tex);
    gl.glBindTexture(GL_TEXTURE_2D, tex);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

GLuint renderbuffer(QOpenGLExtraFunctions &gl, QSize size, GLenum format, int samples) {
    GLuint rb = 0;
    gl.glGenRenderbuffers(1, &rb);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0) {
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.width(), size.height());
    } else {
        gl.glRenderbufferStorage(GL_RENDERBUFFER, format, size.width(), size.height());
    }
    return rb;
}

// Tests whichever framebuffer is bound, so call it right after attaching.
bool complete(QOpenGLExtraFunctions &gl) {
    return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

// Changes the framebuffer, texture and renderbuffer bindings when it rebuilds something; callers
// bind their own target afterwards.
bool RenderTarget::ensure(QOpenGLExtraFunctions &gl, QSize scene_size, int samples, QSize output_size) {
    bool ok = true;
    // A zero `scene_fbo` covers the first call and the first one after `release`.
    if (scene_size != scene || samples != sample_count || !scene_fbo) {
        _release_scene(gl);
        scene = scene_size;
        sample_count = samples;
        // The scene is stored sRGB-encoded so that blending and filtering happen on linear values.
        scene_color = color_texture(gl, scene, GL_SRGB8_ALPHA8);
        scene_depth = renderbuffer(gl, scene, GL_DEPTH_COMPONENT24, 0);
        gl.glGenFramebuffers(1, &scene_fbo);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color, 0);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth);
        ok = complete(gl);
        if (ok && samples > 0) {
            // Same size and colour format as the single-sampled pair, as the resolving blit
            // between them requires.
            msaa_color = renderbuffer(gl, scene, GL_SRGB8_ALPHA8, samples);
            msaa_depth = renderbuffer(gl, scene, GL_DEPTH_COMPONENT24, samples);
            gl.glGenFramebuffers(1, &msaa_fbo);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth);
            ok = complete(gl);
        }
    }
    if (ok && output_size != output) {
        _release_output(gl);
        output = output_size;
        // An empty size means the view draws straight to its destination: the old output is freed
        // and `output_fbo` stays zero.
        if (output.isValid() && !output.isEmpty()) {
            output_color = color_texture(gl, output, GL_RGBA8);
            gl.glGenFramebuffers(1, &output_fbo);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, output_fbo);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output_color, 0);
            ok = complete(gl);
        }
    }
    if (!ok) {
        // Clears the remembered sizes too, so the next call starts from nothing instead of taking
        // a half-built target as current.
        release(gl);
    }
    return ok;
}

void RenderTarget::_release_scene(QOpenGLExtraFunctions &gl) {
    delete_fbo(gl, scene_fbo);
    delete_tex(gl, scene_color);
    delete_rb(gl, scene_depth);
    delete_fbo(gl, msaa_fbo);
    delete_rb(gl, msaa_color);
    delete_rb(gl, msaa_depth);
}

void RenderTarget::_release_output(QOpenGLExtraFunctions &gl) {
    delete_fbo(gl, output_fbo);
    delete_tex(gl, output_color);
}

void RenderTarget::release(QOpenGLExtraFunctions &gl) {
    _release_scene(gl);
    _release_output(gl);
    scene = output = QSize();
    sample_count = 0;
}

QImage RenderTarget::read_output(QOpenGLExtraFunctions &gl) const {
    // Without an output there is nothing to read, and the caller gets a null image.
    if (!output_fbo) {
        return {};
    }
    QImage image(output, QImage::Format_RGBA8888_Premultiplied);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, output_fbo);
    // Rows of four-byte pixels are always a multiple of 4, so GL's rows match QImage's without
    // padding: 5 pixels take 20 bytes in both.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, output.width(), output.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL delivers the bottom row first; the vertical flip puts the top row first.
    return image.mirrored();
}

}  // namespace kovrat
