#pragma once

#include <QVariant>

class QWidget;

namespace kovrat {

// The global reduced-motion flag ("reduce_motion" of the settings) and the kit's fade-in. Every animated
// widget reads `reduced` itself when it starts or checks, so a change takes effect from then on.
class UiMotion {
public:
    static inline bool reduced = false;

    // Only a real bool counts; anything else (a number, a text, nothing) turns motion back on.
    static void configure(const QVariant &value);
    // Opaque at once under reduced motion; else transparent, then faded in over `seconds`.
    static void fade_in(QWidget *item, double seconds);
};

}  // namespace kovrat
