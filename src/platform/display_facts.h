#pragma once

#include <QRect>
#include <QSize>

namespace kovrat {

// What the interface needs to know about the display it is shown on: the physical screen and window sizes,
// the part of the screen that cut-outs and rounded corners leave free, and the on-screen keyboard. Only a
// phone reports insets or a keyboard; a desktop has neither (DesktopDisplayFacts). Tests script the answers
// with FakeDisplayFacts.
//
// All sizes are physical pixels. One instance serves the whole program (current()); setting another one
// (tests, the phone bridge) replaces it until it is reset.
class DisplayFacts {
public:
    virtual ~DisplayFacts() = default;

    // Whether this display follows the phone's safe-area and keyboard rules at all.
    virtual bool has_safe_area() const = 0;
    // The physical screen size; an empty size when not known.
    virtual QSize screen_size() const = 0;
    // The window's physical size (smaller than the screen when the system shrank it for the keyboard).
    virtual QSize window_size() const = 0;
    // The part of the screen free of cut-outs, in screen pixels; an empty rectangle when not reported.
    virtual QRect safe_area() const = 0;
    // The on-screen keyboard's height in physical pixels; 0 while it is hidden or where there is none.
    virtual int keyboard_height() const = 0;
    // Whether text entry brings up an on-screen keyboard.
    virtual bool has_on_screen_keyboard() const = 0;
    virtual void hide_keyboard() = 0;

    // The program's display facts: the desktop ones unless others were set.
    static DisplayFacts &current();
    // Replaces the program's facts (not owned; the caller keeps them alive until reset); nullptr restores the
    // desktop ones.
    static void set_current(DisplayFacts *facts);
};

}  // namespace kovrat
