/*
 * Places widgets in their parents, stretches a child over its parent by means of an event filter,
 * and lets pointer input pass through a widget.
 */
#include "kit/ui/ui_tree.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

namespace kovrat {
namespace {

// Resizes its child whenever the parent resizes.
class ParentFill : public QObject {
public:
    // The child owns this filter, so both go together. It must already have a parent.
    explicit ParentFill(QWidget *child) : QObject(child), child(child) {
        child->parentWidget()->installEventFilter(this);
        child->setGeometry(child->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Once the child moves to another parent, resizes of the old one are ignored.
        if (event->type() == QEvent::Resize && watched == child->parentWidget()) {
            child->setGeometry(child->parentWidget()->rect());
        }
        // Returning false lets the parent handle its event as usual.
        return false;
    }

private:
    QWidget *child;
};

}  // namespace

void UiTree::add(QWidget *parent, QWidget *child, Qt::Alignment alignment, int stretch) {
    if (parent == nullptr || child == nullptr) {
        return;
    }
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
        box->addWidget(child, stretch, alignment);
        return;
    }
    // Other layouts, such as a grid, get neither alignment nor stretch.
    if (parent->layout() != nullptr) {
        parent->layout()->addWidget(child);
        return;
    }
    // setParent() hides the widget, hence the show() after it.
    child->setParent(parent);
    child->show();
}

void UiTree::fill_parent(QWidget *child) {
    if (child != nullptr && child->parentWidget() != nullptr) {
        new ParentFill(child);
    }
}

void UiTree::ignore_pointer(QWidget *widget) {
    if (widget != nullptr) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        widget->setFocusPolicy(Qt::NoFocus);
    }
}

}  // namespace kovrat
