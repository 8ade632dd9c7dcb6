#include "kit/ui/state_size_hint.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

namespace kovrat {

void StateSizeHint::attach(QAbstractButton *button) {
    if (button == nullptr || button->findChild<StateSizeHint *>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    new StateSizeHint(button);
}

StateSizeHint::StateSizeHint(QAbstractButton *owner) : QObject(owner), button(owner) {
    setObjectName(QStringLiteral("StateSizeHint"));
    button->installEventFilter(this);
}

bool StateSizeHint::eventFilter(QObject *watched, QEvent *event) {
    if (watched == button && event->type() == QEvent::EnabledChange) {
        // A style change is the one notice after which a button measures itself again; its sheet is unchanged
        // and is read for the new state.
        QEvent restyled(QEvent::StyleChange);
        QCoreApplication::sendEvent(button, &restyled);
    }
    return false;
}

}  // namespace kovrat
