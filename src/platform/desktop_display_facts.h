#pragma once

#include "platform/display_facts.h"

namespace kovrat {

// A desktop display: no cut-outs and no on-screen keyboard, so pages keep their base margins. The sizes are
// the primary screen's, in physical pixels, for whoever wants them.
class DesktopDisplayFacts : public DisplayFacts {
public:
    bool has_safe_area() const override { return false; }
    QSize screen_size() const override;
    QSize window_size() const override { return screen_size(); }
    QRect safe_area() const override;
    int keyboard_height() const override { return 0; }
    bool has_on_screen_keyboard() const override { return false; }
    void hide_keyboard() override {}
};

}  // namespace kovrat
