#pragma once

#include <QObject>

class QAbstractButton;

namespace kovrat {

// Keeps a kit button's size hint true to the state it is in. The kit's boxes differ per state (a disabled
// plate has other margins than the nine-patch art), but Qt keeps a push button's size hint across a change of
// its enabled state: a button laid out while disabled kept the narrower hint once enabled and cut its label.
// On every such change the cached hint is dropped and the layout asked again. A child of its button; one per
// button.
class StateSizeHint : public QObject {
    Q_OBJECT

public:
    // Installs the watch unless the button already has it.
    static void attach(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StateSizeHint(QAbstractButton *button);

    QAbstractButton *button;
};

}  // namespace kovrat
