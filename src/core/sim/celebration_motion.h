#pragma once

#include <QString>

namespace kovrat {

// A goal celebration style as a motion: the built-in template it moves like and the speed of its clock.
struct CelebrationMotion {
    QString template_id;
    double speed = 1.0;
};

}  // namespace kovrat
