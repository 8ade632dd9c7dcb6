/*
 * Tints a button while it is held and fades the tint out after release. attach() marks the button
 * with a dynamic property and makes the helper its child, so a second call does nothing. Press,
 * release and pointer leave all write the tint of the same SurfaceEffect, so each stops the
 * running tween first.
 */
#include "kit/ui/tap_feedback.h"

#include "kit/ui/surface_effect.h"
#include "kit/ui/ui_motion.h"

#include <QAbstractButton>
#include <QEvent>
#include <QVariantAnimation>

namespace kovrat {
namespace {

constexpr const char *MARKER = "kovrat_interactive";

}  // namespace

bool TapFeedback::attached(const QAbstractButton *button) {
    return button != nullptr && button->property(MARKER).toBool();
}

bool TapFeedback::attach(QAbstractButton *button) {
    if (button == nullptr || attached(button)) {
        return false;
    }
    button->setProperty(MARKER, true);
    new TapFeedback(button);
    return true;
}

TapFeedback::TapFeedback(QAbstractButton *owner) : QObject(owner), button(owner) {
    setObjectName(QStringLiteral("TapFeedback"));
    button->setCursor(Qt::PointingHandCursor);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, &TapFeedback::_pressed);
    connect(button, &QAbstractButton::released, this, &TapFeedback::_released);
}

void TapFeedback::_pressed() {
    // A second press can land while the last release still fades; left running, the tween would
    // overwrite the pressed tint on its next tick.
    if (tween != nullptr) {
        tween->stop();
    }
    SurfaceEffect::of(button)->set_tint(PRESSED_TINT);
}

void TapFeedback::_released() {
    if (UiMotion::reduced) {
        _reset();
        return;
    }
    if (tween == nullptr) {
        // Made on the first animated release and reused: start() by default keeps a finished
        // animation, so the pointer stays valid.
        tween = new QVariantAnimation(this);
        tween->setDuration(static_cast<int>(RELEASE_SECONDS * 1000.0));
        connect(tween, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            SurfaceEffect::of(button)->set_tint(value.value<QColor>());
        });
    }
    tween->stop();
    tween->setStartValue(SurfaceEffect::of(button)->tint());
    tween->setEndValue(QColor(Qt::white));
    tween->start();
}

void TapFeedback::_reset() {
    if (tween != nullptr) {
        tween->stop();
    }
    SurfaceEffect::of(button)->set_tint(Qt::white);
}

bool TapFeedback::eventFilter(QObject *watched, QEvent *event) {
    if (watched == button && event->type() == QEvent::Leave) {
        _reset();
    }
    return false;
}

}  // namespace kovrat
