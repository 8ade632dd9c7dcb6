/*
 * Ties the installed display facts to this object's lifetime and counts the requests to hide the
 * keyboard.
 */
#include "platform/fake_display_facts.h"

namespace kovrat {

FakeDisplayFacts::FakeDisplayFacts() {
    DisplayFacts::set_current(this);
}

FakeDisplayFacts::~FakeDisplayFacts() {
    // When a later fake has been installed, destroying this one leaves that one in place.
    if (&DisplayFacts::current() == this) {
        DisplayFacts::set_current(nullptr);
    }
}

void FakeDisplayFacts::hide_keyboard() {
    ++hide_calls;
    keyboard = 0;
}

}  // namespace kovrat
