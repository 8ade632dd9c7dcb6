#pragma once

#include <QColor>
#include <QObject>

class QAbstractButton;
class QVariantAnimation;

namespace kovrat {

// The tap feedback of a button: tinted while held, back to white on release (at once under reduced motion,
// else over RELEASE_SECONDS) and at once when the pointer leaves. A child of its button; one per button.
class TapFeedback : public QObject {
    Q_OBJECT

public:
    static constexpr double RELEASE_SECONDS = 0.12;
    static inline const QColor PRESSED_TINT = QColor::fromRgbF(0.82f, 0.88f, 0.9f);

    // Installs the feedback unless the button already has it; returns whether it was installed now.
    static bool attach(QAbstractButton *button);
    static bool attached(const QAbstractButton *button);

    // The release tween while it runs, for tests.
    QVariantAnimation *release_tween() const { return tween; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TapFeedback(QAbstractButton *button);
    void _pressed();
    void _released();
    void _reset();

    QAbstractButton *button;
    QVariantAnimation *tween = nullptr;
};

}  // namespace kovrat
