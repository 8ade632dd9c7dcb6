/*
 * Keeps the current page, its status line, its back route and the screen value in step, and emits
 * changed() after page or screen changes. show() is the central path: it releases the old page,
 * stores the new state and lays the page into the grid.
 */
#include "shell/page_router.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace kovrat {

PageRouter::PageRouter(QWidget *host_widget, QGridLayout *page_stack, const PageKit &kit)
    : host(host_widget), stack(page_stack), page_kit(kit) {}

bool PageRouter::match_look(Screen screen) {
    switch (screen) {
    case Screen::QUICK_MATCH:
    case Screen::RANKED:
    case Screen::PARTY:
    case Screen::MATCH_INTRO:
    case Screen::MATCH_RESULT:
        return true;
    default:
        return false;
    }
}

void PageRouter::_release() {
    if (root) {
        root->hide();
        // Deletion is deferred because a page is often replaced from a click handler of one of its
        // own buttons.
        root->deleteLater();
    }
    // The old widget still exists until the deferred delete, so the pointers are cleared by hand.
    root.clear();
    status_line.clear();
    back_route = {};
}

void PageRouter::show(Screen screen, QWidget *page, QLabel *status, BackRoute back) {
    // The new page may be built while the old one still shows; it is never the old one itself.
    if (page != root.data()) {
        _release();
    }
    current = screen;
    root = page;
    status_line = status;
    back_route = std::move(back);
    if (page) {
        page->setParent(host);
        stack->addWidget(page, 0, 0);
        page->show();
    }
    emit changed(current);
}

PageKit::Frame PageRouter::show_frame(Screen screen, const QString &title, const QString &subtitle, BackRoute back) {
    // The frame gets a copy of the route, and the original is moved into show() afterwards.
    PageKit::Frame frame = page_kit.frame(title, subtitle, back, match_look(screen));
    show(screen, frame.root, frame.status, std::move(back));
    return frame;
}

void PageRouter::set_back(BackRoute back) { back_route = std::move(back); }

void PageRouter::cover_with_match() {
    if (root) {
        root->hide();
    }
    current = Screen::GAME;
    // Clearing the route makes back() return false during the match.
    back_route = {};
    emit changed(current);
}

void PageRouter::drop() {
    _release();
    emit changed(current);
}

bool PageRouter::back() {
    if (!back_route) {
        return false;
    }
    // The route usually shows another page, which replaces this one's route while it runs.
    const BackRoute route = back_route;
    route();
    return true;
}

}  // namespace kovrat
