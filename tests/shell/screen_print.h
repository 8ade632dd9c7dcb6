#pragma once

#include "shell/screen.h"

#include <ostream>

namespace kovrat {

// Test failures name a screen by its identifier text.
inline void PrintTo(Screen screen, std::ostream *out) { *out << screen_name(screen).toStdString(); }

}  // namespace kovrat
