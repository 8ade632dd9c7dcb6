/*
 * Builds a GL program from a cached binary or from source, then reads back its uniform locations.
 * A build first releases whatever the object held, then tries the cache, and compiles and links
 * only if that yields nothing. The program handle carries the state between these steps: zero
 * means there is nothing usable, both inside a build and for callers afterwards. The calls need
 * the context that owns the program to be current.
 */
#include "engine/render/gl_program.h"

#include "core/base/log.h"
#include "engine/render/program_binary_cache.h"

#include <QByteArray>

namespace kovrat {

namespace {

// Returns 0 after logging the failure, having deleted the shader itself; on success the caller
// owns the shader and must delete it.
GLuint compile(QOpenGLExtraFunctions &gl, GLenum type, const QString &text, const QString &name) {
    const GLuint shader = gl.glCreateShader(type);
    // Kept in a named variable because the pointer handed to the driver refers to its bytes.
    const QByteArray source = text.toUtf8();
    const char *data = source.constData();
    gl.glShaderSource(shader, 1, &data, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The driver may report a log length of 0, so the buffer is given at least one byte.
        QByteArray message(std::max(1, length), '\0');
        gl.glGetShaderInfoLog(shader, length, nullptr, message.data());
        Log::event(QStringLiteral("shader_error"),
                   {{QStringLiteral("shader"), name},
                    {QStringLiteral("stage"), type == GL_VERTEX_SHADER ? "vertex" : "fragment"},
                    {QStringLiteral("message"), QString::fromUtf8(message).simplified()}});
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool GlProgram::build(QOpenGLExtraFunctions &gl, const QString &name, const QString &vertex,
                      const QString &fragment, ProgramBinaryCache *cache, const QString &cache_key) {
    // The old program goes before the new one is attempted, so a failed build leaves the object
    // invalid with an empty table rather than still holding the previous program.
    release(gl);
    const bool cached = cache && cache->enabled() && !cache_key.isEmpty();
    const QByteArray digest = cached ? ProgramBinaryCache::source_digest(vertex, fragment) : QByteArray();
    if (cached) {
        program = gl.glCreateProgram();
        if (!cache->load(gl, program, cache_key, digest)) {
            // On a cache miss the empty program is deleted and the handle reset to 0, which is
            // what sends the build on to compile from source.
            gl.glDeleteProgram(program);
            program = 0;
        }
    }
    if (!program) {
        if (!_link(gl, name, vertex, fragment, cached)) {
            return false;
        }
        if (cached) {
            // Stored under the same key and digest that the load above asks for, so a later build
            // with unchanged sources can find it.
            cache->store(gl, program, cache_key, digest);
        }
    }
    // Needed on both paths, since the locations are asked of this program object and do not come
    // from the cache call.
    _read_uniforms(gl);
    return true;
}

bool GlProgram::_link(QOpenGLExtraFunctions &gl, const QString &name, const QString &vertex,
                      const QString &fragment, bool retrievable) {
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex, name);
    // The fragment stage is skipped when the vertex stage failed, so one build logs at most one
    // error.
    const GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, fragment, name) : 0;
    if (!vs || !fs) {
        if (vs) {
            gl.glDeleteShader(vs);
        }
        return false;
    }
    program = gl.glCreateProgram();
    if (retrievable) {
        // The hint must be set before linking, because it takes effect at the next link.
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    }
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glLinkProgram(program);
    // Attached shaders are only flagged for deletion and live until the program lets go of them,
    // so this is right whether or not the link succeeded.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        QByteArray message(std::max(1, length), '\0');
        gl.glGetProgramInfoLog(program, length, nullptr, message.data());
        Log::event(QStringLiteral("shader_error"), {{QStringLiteral("shader"), name},
                                                    {QStringLiteral("stage"), "link"},
                                                    {QStringLiteral("message"), QString::fromUtf8(message).simplified()}});
        gl.glDeleteProgram(program);
        program = 0;
        return false;
    }
    return true;
}

void GlProgram::_read_uniforms(QOpenGLExtraFunctions &gl) {
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buffer[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(i), sizeof(buffer), &length, &size, &type, buffer);
        QString uniform_name = QString::fromLatin1(buffer, length);
        // GL reports an array by its first element, so "weights[0]" is stored as "weights". The
        // location is still asked for with the reported name.
        if (uniform_name.endsWith(u"[0]")) {
            uniform_name.chop(3);
        }
        const GLint location = gl.glGetUniformLocation(program, buffer);
        // Members of a uniform block are listed as active uniforms too but have no location, so
        // they stay out of the table.
        if (location >= 0) {
            table.insert(uniform_name, Uniform{location, type});
        }
    }
    shadow_map = gl.glGetUniformLocation(program, "engine_shadow_map");
    node_transform = gl.glGetUniformLocation(program, "engine_node_transform");
    opaque = gl.glGetUniformLocation(program, "engine_opaque");
    const GLuint block = gl.glGetUniformBlockIndex(program, "EngineFrame");
    // The block binding belongs to the program, so each one that uses the block ties it to point
    // 0; the buffer with the frame data must be bound there.
    if (block != GL_INVALID_INDEX) {
        gl.glUniformBlockBinding(program, block, 0);
    }
}

// Can be called repeatedly or on an object never built. There is no destructor to do this, so the
// owner must call it while the context is current.
void GlProgram::release(QOpenGLExtraFunctions &gl) {
    if (program) {
        gl.glDeleteProgram(program);
    }
    program = 0;
    table.clear();
    shadow_map = node_transform = opaque = -1;
}

// Returns null for an unknown name. The pointer refers into the table, so it must not be kept
// across a build or release.
const GlProgram::Uniform *GlProgram::uniform(const QString &name) const {
    auto it = table.constFind(name);
    return it == table.constEnd() ? nullptr : &*it;
}

}  // namespace kovrat
