/*
 * Computes the contents margins of one column layout from the base margin, the display's safe area
 * and the on-screen keyboard. Showing, resizing, set_base and a repeating timer lead to
 * apply_insets, which reads the wanted margins, raises the bottom one for a focused text field
 * inside keyboard_scroll, and writes the result only if it differs. The arithmetic sits in insets
 * and the two static keyboard functions, which depend on nothing but their arguments; the display
 * state comes from the shared DisplayFacts object.
 */
#include "kit/ui/safe_margin.h"

#include "platform/display_facts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {
namespace {

bool is_text_field(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) != nullptr ||
           qobject_cast<const QTextEdit *>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
}

}  // namespace

SafeMargin::SafeMargin(QWidget *parent) : QWidget(parent) {
    column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(base_margin, base_margin, base_margin, base_margin);
}

void SafeMargin::set_base(int value) {
    base_margin = value;
    apply_insets();
}

QMargins SafeMargin::margins() const {
    return column->contentsMargins();
}

// Scales the strip outside the safe area to page units, adds 12 at the sides or 8 at top and
// bottom, and keeps the base if that is larger. With a screen 2400 wide, a viewport 1200 wide,
// base 24 and safe.left() 100, the left margin is 100 * 0.5 + 12 = 62; with safe.left() 0 the sum
// is 12, so 24 is used.
QMarginsF SafeMargin::insets(QSizeF screen, QRectF safe, QSizeF viewport, double base) {
    QMarginsF out(base, base, base, base);
    // An empty screen or safe rectangle yields the plain base, which also keeps the ratios below
    // from dividing by zero.
    if (screen.width() <= 0 || screen.height() <= 0 || safe.width() <= 0 || safe.height() <= 0) {
        return out;
    }
    const double ratio_x = viewport.width() / screen.width();
    const double ratio_y = viewport.height() / screen.height();
    // A strip counts for at most a quarter of the screen, so an extreme safe rectangle cannot
    // squeeze out the content.
    const double quarter_w = screen.width() / 4.0;
    const double quarter_h = screen.height() / 4.0;
    out.setLeft(std::max(base, std::clamp(safe.left(), 0.0, quarter_w) * ratio_x + 12.0));
    out.setTop(std::max(base, std::clamp(safe.top(), 0.0, quarter_h) * ratio_y + 8.0));
    out.setRight(std::max(base, std::clamp(screen.width() - (safe.x() + safe.width()), 0.0, quarter_w) * ratio_x + 12.0));
    out.setBottom(
        std::max(base, std::clamp(screen.height() - (safe.y() + safe.height()), 0.0, quarter_h) * ratio_y + 8.0));
    return out;
}

QSizeF SafeMargin::_viewport_size() const {
    return QSizeF(window()->size());
}

QMarginsF SafeMargin::read_insets() const {
    const DisplayFacts &facts = DisplayFacts::current();
    if (!facts.has_safe_area()) {
        return QMarginsF(base_margin, base_margin, base_margin, base_margin);
    }
    return insets(QSizeF(facts.screen_size()), QRectF(facts.safe_area()), _viewport_size(), base_margin);
}

// Takes off what the window has already given up to the keyboard: height 800 on a 2400 screen
// leaves 800 for a full-height window, but 0 once the window has shrunk to 1600.
int SafeMargin::keyboard_overlap(int height, int screen_height, int window_height) {
    return std::max(0, height - std::max(0, screen_height - window_height));
}

int SafeMargin::keyboard_inset(double height, double physical_height, double viewport_height, double bottom) {
    if (height <= 0 || physical_height <= 0) {
        return 0;
    }
    const double inset = height * viewport_height / physical_height + 8.0;
    // The upper limit never drops below `bottom`, even in a very short viewport, because
    // std::clamp needs its limits in order.
    const double upper = std::max(bottom, viewport_height - KEYBOARD_VISIBLE_MIN);
    return static_cast<int>(std::lround(std::clamp(inset, bottom, upper)));
}

// Needs a live keyboard_scroll, which apply_insets checks before the call. The height is recorded
// even when no field qualifies, so closing and reopening the keyboard counts as a change.
double SafeMargin::_keyboard_margin(double bottom) {
    DisplayFacts &facts = DisplayFacts::current();
    QScrollArea *scroll = keyboard_scroll.data();
    QWidget *focused = QApplication::focusWidget();
    const int height = facts.keyboard_height();
    double inset = 0.0;
    if (height > 0 && focused != nullptr && is_text_field(focused) && scroll->isAncestorOf(focused)) {
        const int overlap = keyboard_overlap(height, facts.screen_size().height(), facts.window_size().height());
        inset = keyboard_inset(overlap, facts.window_size().height(), _viewport_size().height(), bottom);
        if (height != keyboard_bottom_applied) {
            // Once per change of keyboard height, after this frame's layout work.
            QPointer<QScrollArea> target = scroll;
            QPointer<QWidget> field = focused;
            // Deferred because apply_insets sets the new bottom margin only after this method
            // returns. The scroll is the timer's context, and the guarded pointers cover a field
            // deleted in the meantime.
            QTimer::singleShot(0, scroll, [target, field] {
                if (target && field) {
                    target->ensureWidgetVisible(field);
                }
            });
        }
    }
    keyboard_bottom_applied = height;
    return inset;
}

void SafeMargin::apply_insets() {
    QMarginsF wanted = read_insets();
    if (DisplayFacts::current().has_safe_area() && !keyboard_scroll.isNull()) {
        wanted.setBottom(std::max(wanted.bottom(), _keyboard_margin(wanted.bottom())));
    }
    // Only a changed edge is set, so the half-second watcher causes no relayout while nothing moves.
    QMargins now = column->contentsMargins();
    const QMargins rounded(static_cast<int>(std::lround(wanted.left())), static_cast<int>(std::lround(wanted.top())),
                           static_cast<int>(std::lround(wanted.right())),
                           static_cast<int>(std::lround(wanted.bottom())));
    if (rounded != now) {
        column->setContentsMargins(rounded);
    }
}

// A null input is accepted; the keyboard is then still hidden.
void SafeMargin::finish_entry(QWidget *input) {
    if (input != nullptr) {
        input->clearFocus();
    }
    DisplayFacts &facts = DisplayFacts::current();
    if (facts.has_on_screen_keyboard()) {
        facts.hide_keyboard();
    }
}

void SafeMargin::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    apply_insets();
    // Created on the first show and then kept. Polling picks up keyboard and safe-area changes
    // that bring no show or resize event.
    if (watch_timer == nullptr && DisplayFacts::current().has_safe_area()) {
        watch_timer = new QTimer(this);
        watch_timer->setObjectName(QStringLiteral("SafeAreaWatcher"));
        watch_timer->setInterval(WATCH_INTERVAL_MS);
        connect(watch_timer, &QTimer::timeout, this, &SafeMargin::apply_insets);
        watch_timer->start();
    }
}

void SafeMargin::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    apply_insets();
}

}  // namespace kovrat
