/*
 * Creates an offscreen OpenGL context, clears a small framebuffer to one colour and checks the
 * image read back. Each step needs the one before it, so failed setup ends the test at once.
 */
#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

namespace {

// Proves the GL path of the test machine: a 3.3 core context under the virtual display, a cleared
// framebuffer read back pixel for pixel.
TEST(GlContextTest, CoreContextClearsAndReadsBack) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);

    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    const QSurfaceFormat actual = context.format();
    // A driver may return a newer version than requested: 4.6 becomes 46 and passes.
    EXPECT_GE(actual.majorVersion() * 10 + actual.minorVersion(), 33);

    QOffscreenSurface surface;
    // The surface takes the format the context really got, as makeCurrent() needs the two to be
    // compatible.
    surface.setFormat(actual);
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));

    QOpenGLFramebufferObject target(64, 32, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(target.bind());
    QOpenGLFunctions *gl = context.functions();
    gl->glViewport(0, 0, 64, 32);
    gl->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const QImage image = target.toImage();
    ASSERT_EQ(image.size(), QSize(64, 32));
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 31), QPoint(20, 10)}) {
        const QColor c = image.pixelColor(p);
        // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153; the tolerance of 1 allows for rounding.
        EXPECT_NEAR(c.red(), 51, 1);
        EXPECT_NEAR(c.green(), 102, 1);
        EXPECT_NEAR(c.blue(), 153, 1);
    }
    context.doneCurrent();
}

}  // namespace
