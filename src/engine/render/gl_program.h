#pragma once

#include <QHash>
#include <QOpenGLExtraFunctions>
#include <QString>

namespace kovrat {

// One linked GL program with its active uniforms by name. Created and destroyed with a current context.
class GlProgram {
public:
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
    };

    // Compiles and links; on failure logs the driver's message once with `name` and returns false.
    bool build(QOpenGLExtraFunctions &gl, const QString &name, const QString &vertex, const QString &fragment);
    void release(QOpenGLExtraFunctions &gl);

    GLuint id() const { return program; }
    bool is_valid() const { return program != 0; }
    const Uniform *uniform(const QString &name) const;
    const QHash<QString, Uniform> &uniforms() const { return table; }

private:
    GLuint program = 0;
    QHash<QString, Uniform> table;
};

}  // namespace kovrat
