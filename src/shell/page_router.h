#pragma once

#include "shell/page_kit.h"
#include "shell/screen.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace kovrat {

// Holds the one page the main controller shows: its `Screen`, its root widget, the status line that status
// messages go to and the route the back key takes from it. Showing a page replaces the old one, which is
// hidden at once and freed at the end of the frame; a match only hides the page (`cover_with_match`).
//
// Showing a page is one call, from the controller or a page class's wiring:
//     router.show(Screen::MARKET, screen, screen->status_label(), [this] { menu(); });
//     PageKit::Frame frame = router.show_frame(Screen::ROOMS, title, subtitle, [this] { menu(); });
class PageRouter : public QObject {
    Q_OBJECT
public:
    using BackRoute = std::function<void()>;

    // Pages are laid into `stack` (the host's grid, over its whole area, cell 0,0); page-kit frames are built
    // with `kit`. Both outlive the router.
    PageRouter(QWidget *host, QGridLayout *stack, const PageKit &kit);

    // Makes `page` the current page under `screen` and takes it into the host. `status` is the page's status
    // line (none: messages only go to the log and the HUD); `back` is where the back key leads from it (none:
    // the controller's default).
    void show(Screen screen, QWidget *page, QLabel *status = nullptr, BackRoute back = {});
    // Shows a new page-kit frame under `screen` and returns it to be filled. With `back` it is the page shell,
    // whose back button and the back key both run it (in the match look on the queue, intro and result pages);
    // without, a plain frame (give it a back-key route with `set_back`).
    PageKit::Frame show_frame(Screen screen, const QString &title, const QString &subtitle, BackRoute back = {});
    // Replaces the current page's back-key route.
    void set_back(BackRoute back);
    // A match opens over the page: the page is hidden but kept (a match only hides it), the screen is GAME.
    void cover_with_match();
    // Frees the current page (hidden at once, deleted at the end of the frame); the screen stays.
    void drop();

    // Runs the current page's back route; false when it has none.
    bool back();

    Screen screen() const { return current; }
    QWidget *page() const { return root; }
    QLabel *status() const { return status_line; }
    // The current page as a `T`: its root, or the page object that fills its frame (a direct child of the
    // root); null when it is neither.
    template <class T>
    T *page_as() const {
        if (T *page = qobject_cast<T *>(root.data())) {
            return page;
        }
        return root ? root->template findChild<T *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    const PageKit &kit() const { return page_kit; }

    // The screens whose page shell takes the matchmaking look.
    static bool match_look(Screen screen);

signals:
    // After every change of the current page or screen.
    void changed(Screen screen);

private:
    void _release();

    QWidget *host = nullptr;
    QGridLayout *stack = nullptr;
    const PageKit &page_kit;
    Screen current = Screen::MENU;
    QPointer<QWidget> root;
    QPointer<QLabel> status_line;
    BackRoute back_route;
};

}  // namespace kovrat
