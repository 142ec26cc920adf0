#include "toolkit/container_window.h"

#include "platform/win32.h"

ContainerWindow::ContainerWindow() : focus(nullptr), capture(nullptr), lastButtons(0) {}

// Children outlive a container only when the owner destroys them in an unusual order; they
// must not keep pointing at it.
ContainerWindow::~ContainerWindow() {
    while (WindowTemplate* child = firstChild()) {
        child->setParent(nullptr);
        child->unlink();
    }
}

void ContainerWindow::addChild(WindowTemplate* child) {
    child->linkBefore(&children);
    child->setParent(this);
    if (focus == nullptr)
        focus = child;
}

void ContainerWindow::character(int c) {
    if (focus != nullptr)
        focus->character(c);
}

bool ContainerWindow::key(int key, bool up) {
    if (focus == nullptr)
        return false;
    return focus->key(key, up);
}

bool ContainerWindow::mouse(int x, int y, int buttons) {
    if (capture != nullptr) {
        capture->mouse(x - capture->x(), y - capture->y(), buttons);
        if (buttons == 0)
            releaseCapture();
        return false;
    }
    // In 64 bits: a child not laid out yet has CW_USEDEFAULT (the most negative int) for its
    // position and size, which contains nothing but would overflow an int difference.
    WindowTemplate* child = firstChild();
    for (; child != nullptr; child = nextChild(child)) {
        long long childX = static_cast<long long>(x) - child->x();
        long long childY = static_cast<long long>(y) - child->y();
        if (childX >= 0 && childY >= 0 && childX < child->width() && childY < child->height())
            break;
    }
    if (child == nullptr)
        return false;
    bool result = child->mouse(x - child->x(), y - child->y(), buttons);
    if ((buttons & ~lastButtons) != 0)
        focus = child;
    lastButtons = buttons;
    if (result)
        capture = child;
    return result;
}

void ContainerWindow::releaseCapture() {
    ReleaseCapture();
    capture = nullptr;
}

void ContainerWindow::childRemoved(WindowTemplate* child) {
    // A capture child that leaves must not receive the rest of the drag.
    if (child == capture)
        capture = nullptr;
    if (child != focus)
        return;
    if (!child->linked()) {
        focus = nullptr;
        return;
    }
    WindowTemplate* successor = nextChild(child);
    if (successor == nullptr) {
        successor = firstChild();
        if (successor == child)
            successor = nullptr;
    }
    focus = successor;
}
