#include "toolkit/window_template.h"

#include "toolkit/container_window.h"

WindowTemplate::WindowTemplate()
    : parentWindow(nullptr), sizeWidth(useDefault), sizeHeight(useDefault), positionX(useDefault),
      positionY(useDefault) {}

// A window that goes while still in a tree tells its parent first, so that the parent's focus
// and capture never point at it.
WindowTemplate::~WindowTemplate() {
    if (parentWindow != nullptr) {
        ContainerWindow* parent = parentWindow;
        parentWindow = nullptr;
        parent->childRemoved(this);
        unlink();
    }
}

void WindowTemplate::invalidate() {
    invalidateRectangle(0, 0, sizeWidth, sizeHeight);
}

void WindowTemplate::invalidateRectangle(int x, int y, int width, int height) {
    if (parentWindow != nullptr)
        parentWindow->invalidateRectangle(x + positionX, y + positionY, width, height);
}
