#pragma once

#include "platform/display_facts.h"

namespace kovrat {

// Display facts that a test scripts: a phone-like display by default (safe-area rules on, on-screen
// keyboard present) with every size set by hand. Installs itself as the program's facts for its lifetime.
class FakeDisplayFacts : public DisplayFacts {
public:
    FakeDisplayFacts();
    ~FakeDisplayFacts() override;
    FakeDisplayFacts(const FakeDisplayFacts &) = delete;
    FakeDisplayFacts &operator=(const FakeDisplayFacts &) = delete;

    bool has_safe_area() const override { return phone; }
    QSize screen_size() const override { return screen; }
    QSize window_size() const override { return window.isValid() ? window : screen; }
    QRect safe_area() const override { return safe; }
    int keyboard_height() const override { return keyboard; }
    bool has_on_screen_keyboard() const override { return phone; }
    void hide_keyboard() override;

    bool phone = true;
    QSize screen;
    QSize window;  // invalid: the window covers the screen
    QRect safe;
    int keyboard = 0;
    int hide_calls = 0;
};

}  // namespace kovrat
