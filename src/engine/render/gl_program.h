#pragma once

#include <QHash>
#include <QOpenGLExtraFunctions>
#include <QString>

namespace kovrat {

class ProgramBinaryCache;

// One linked GL program with its active uniforms by name. Created and destroyed with a current context.
class GlProgram {
public:
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
    };

    // Compiles and links; on failure logs the driver's message once with `name` and returns false. With a
    // cache and a key (the program and its pass), a binary the cache holds for these sources and this driver
    // is loaded instead, and a freshly linked one is written to it.
    bool build(QOpenGLExtraFunctions &gl, const QString &name, const QString &vertex, const QString &fragment,
               ProgramBinaryCache *cache = nullptr, const QString &cache_key = QString());
    void release(QOpenGLExtraFunctions &gl);

    GLuint id() const { return program; }
    bool is_valid() const { return program != 0; }
    const Uniform *uniform(const QString &name) const;
    const QHash<QString, Uniform> &uniforms() const { return table; }
    // Locations of the engine's own per-draw uniforms, looked up once (-1 when the program has none).
    GLint shadow_map_location() const { return shadow_map; }
    GLint node_transform_location() const { return node_transform; }
    GLint opaque_location() const { return opaque; }

private:
    bool _link(QOpenGLExtraFunctions &gl, const QString &name, const QString &vertex, const QString &fragment,
               bool retrievable);
    void _read_uniforms(QOpenGLExtraFunctions &gl);

    GLuint program = 0;
    QHash<QString, Uniform> table;
    GLint shadow_map = -1;
    GLint node_transform = -1;
    GLint opaque = -1;
};

}  // namespace kovrat
