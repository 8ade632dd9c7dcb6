#include "shell/headless_hud.h"

namespace kovrat {

HeadlessHud::HeadlessHud(const QString &actor, QObject *parent) : MatchHud(parent), actor_id(actor) {}

bool HeadlessHud::input_down() {
    const bool down = held || tap_pending;
    tap_pending = false;
    return down;
}

void HeadlessHud::clear_input() {
    stick = Vec2();
    held = false;
    tap_pending = false;
}

bool HeadlessHud::close_overlay() {
    clear_input();
    if (!menu_open) {
        return false;
    }
    menu_open = false;
    return true;
}

void HeadlessHud::advance_tutorial(int from_stage) {
    if (tutorial_stage == from_stage) {
        ++tutorial_stage;
    }
}

void HeadlessHud::press() {
    ++serial;
    tap_pending = true;
}

}  // namespace kovrat
