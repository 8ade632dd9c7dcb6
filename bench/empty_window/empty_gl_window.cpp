// The peer that the program's start and memory are measured beside: an empty Qt window of the game's size
// holding one GL view that only clears its frame. It prints "KOVRAT empty_window painted" once its first frame
// has gone out and stays open until it is stopped; the launcher times the line from outside.

#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QWidget>

#include <cstdio>

namespace {

class ClearView : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(0.05f, 0.08f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("KOVRAT"));
    window.resize(1280, 720);
    auto *view = new ClearView;
    view->setParent(&window);
    view->resize(1280, 720);
    bool reported = false;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, &app, [&] {
        if (reported) return;
        reported = true;
        std::puts("KOVRAT empty_window painted");
        std::fflush(stdout);
    });
    window.show();
    return app.exec();
}
