#pragma once

#include <QWidget>

class QStackedLayout;

namespace kovrat {

class SceneView;

// The program's one top-level window: the boot screen and then the main controller in one page stack, and the
// match's 3D view, made hidden with the window. Qt draws a window that holds a GL view through GL, and it
// destroys and makes again the native window of one made without a GL view the moment the first one joins it:
// the window would lose the place and size the user gave it when the first match opens. A view made before the
// window is first shown keeps it one native window for the program's life.
class ShellWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    ShellWindow();

    QStackedLayout *pages() const { return stack; }
    // Hands the window's match view to the match parts of `widget` (the view becomes its child), or null when
    // the window of `widget` is no ShellWindow or its view was already handed over.
    static SceneView *take_match_view(QWidget *widget);

private:
    QStackedLayout *stack = nullptr;
    SceneView *match_view = nullptr;
};

}  // namespace kovrat
