/*
 * Fades a widget in by animating the opacity of its SurfaceEffect, and holds the flag that turns
 * such motion off.
 */
#include "kit/ui/ui_motion.h"

#include "kit/ui/surface_effect.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace kovrat {

void UiMotion::configure(const QVariant &value) {
    reduced = value.typeId() == QMetaType::Bool && value.toBool();
}

void UiMotion::fade_in(QWidget *item, double seconds) {
    if (item == nullptr) {
        return;
    }
    SurfaceEffect *effect = SurfaceEffect::of(item);
    // A fade still running from an earlier call would fight this one.
    for (auto *running : effect->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        running->stop();
        running->deleteLater();
    }
    // Checked after the loop above, so a stopped fade cannot pull the opacity back down.
    if (reduced || seconds <= 0.0) {
        effect->set_opacity(1.0);
        return;
    }
    effect->set_opacity(0.0);
    // The effect is the parent, so the animation goes with it if the widget is destroyed mid-fade.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(static_cast<int>(seconds * 1000.0));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace kovrat
