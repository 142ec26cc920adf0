/*
 * Picks the window that receives a mouse message and restates the pointer in that window's client
 * coordinates. A capture overrides the window under the pointer; without one, the message climbs
 * through statics that take no notifications. The receiver's class then decides about double
 * clicks, so that test must follow the choice.
 */
#include "platform/linux/input.h"

#include "platform/linux/window_system.h"

namespace {

bool transparent(const NativeWindow& window) {
    return window.kind == ControlKind::staticText && !(window.style & SS_NOTIFY) &&
           window.isChild() && window.parent != nullptr;
}

} // namespace

void routeMouse(NativeWindow* under, UINT message, int x, int y, WPARAM flags,
                DoubleClick doubleClick) {
    WindowSystem& system = windowSystem();
    if (under == nullptr)
        return;
    NativeWindow* target = under;
    if (system.capture != nullptr) {
        target = system.capture;
        if (topLevelOf(target) == topLevelOf(under)) {
            // Both offsets count from the shared top level: (5, 5) in a child at (100, 50) becomes
            // (105, 55) for a capturing top level.
            POINT from = offsetInTopLevel(under);
            POINT to = offsetInTopLevel(target);
            x += from.x - to.x;
            y += from.y - to.y;
        }
    } else {
        while (transparent(*target)) {
            x += target->x;
            y += target->y;
            target = target->parent;
        }
    }
    // A double click reaches only windows whose class asks for it; the others see a second
    // press, or nothing when that press has been sent already.
    if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK)
        if (target->windowClass == nullptr || !(target->windowClass->info.style & CS_DBLCLKS)) {
            if (doubleClick == DoubleClick::afterSecondPress)
                return;
            // Press and double click lie equally far apart for all three buttons.
            message -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        }
    sendTo(target, message, flags, MAKELPARAM(x, y));
}
