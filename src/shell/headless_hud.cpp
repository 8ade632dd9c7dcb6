#include "shell/headless_hud.h"

#include "match/hud/touch_hud.h"

namespace kovrat {

// It starts with the touch HUD's first note, so that a run without a display shows what the controller left.
HeadlessHud::HeadlessHud(const QString &actor, QObject *parent)
    : MatchHud(parent), actor_id(actor), note_text(QString::fromUtf8(TouchHUD::FIRST_NOTE)) {}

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
