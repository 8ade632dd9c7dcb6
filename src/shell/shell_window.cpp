#include "shell/shell_window.h"

#include "engine/render/scene_view.h"

#include <QStackedLayout>

namespace kovrat {

ShellWindow::ShellWindow() {
    setObjectName(QStringLiteral("ShellWindow"));
    setWindowTitle(QStringLiteral("KOVRAT"));
    resize(WIDTH, HEIGHT);
    stack = new QStackedLayout(this);
    // Outside the page stack, hidden: it only has to be in the window when the window is made.
    match_view = new SceneView(this);
    match_view->setObjectName(QStringLiteral("MatchSceneView"));
    match_view->hide();
}

SceneView *ShellWindow::take_match_view(QWidget *widget) {
    auto *window = widget ? qobject_cast<ShellWindow *>(widget->window()) : nullptr;
    if (!window || !window->match_view) return nullptr;
    SceneView *view = window->match_view;
    window->match_view = nullptr;
    // Within one window: the native window stays as it is.
    view->setParent(widget);
    view->hide();
    return view;
}

}  // namespace kovrat
