/*
 * Keeps one replaceable pointer behind current(); while it is null, a desktop instance built on
 * first use answers.
 */
#include "platform/display_facts.h"

#include "platform/desktop_display_facts.h"

namespace kovrat {
namespace {

// Returned by reference so that set_current() can assign through it.
DisplayFacts *&override_facts() {
    static DisplayFacts *facts = nullptr;
    return facts;
}

}  // namespace

DisplayFacts &DisplayFacts::current() {
    if (override_facts() != nullptr) {
        return *override_facts();
    }
    static DesktopDisplayFacts desktop;
    return desktop;
}

void DisplayFacts::set_current(DisplayFacts *facts) {
    override_facts() = facts;
}

}  // namespace kovrat
