// WindowTemplate: a node of the window tree, the base of every window of the program. It knows
// its parent and its recorded size and position; the operations below are the hooks the window
// procedure and the parents call.
#pragma once

#include "toolkit/linked_list_member.h"

class ContainerWindow;

class WindowTemplate : public LinkedListMember<WindowTemplate> {
public:
    // The system's "choose for me" value, which every size and position starts with so that a
    // window created before it was laid out is placed by the system.
    static constexpr int useDefault = static_cast<int>(0x80000000u);

    WindowTemplate();
    virtual ~WindowTemplate();

    // Makes the native windows of this window and its children.
    virtual void create() = 0;
    // The recorded size changed (native window resized) and is not zero.
    virtual void sizeChanged() {}
    // The user let go of the frame after resizing.
    virtual void resizeFinished() {}
    // A typed character (WM_CHAR) for the window that has the keyboard focus.
    virtual void character(int) {}
    // A key went down or up; true when handled (no default processing follows).
    virtual bool key(int, bool) { return false; }
    // A mouse event at (x, y) of this window's client area with the message's button flags;
    // true asks for the mouse capture.
    virtual bool mouse(int, int, int) { return false; }
    virtual void releaseCapture() {}
    // Marks the whole window for repainting.
    virtual void invalidate();
    // Marks a rectangle of this window for repainting; a window without a native window of
    // its own passes it on to its parent, shifted by its own position.
    virtual void invalidateRectangle(int x, int y, int width, int height);
    // Renders the window's picture (bitmap windows) or a frame (animation targets).
    virtual void draw() {}

    ContainerWindow* parent() const { return parentWindow; }
    void setParent(ContainerWindow* parent) { parentWindow = parent; }
    int width() const { return sizeWidth; }
    int height() const { return sizeHeight; }
    int x() const { return positionX; }
    int y() const { return positionY; }

protected:
    void recordSize(int width, int height) {
        sizeWidth = width;
        sizeHeight = height;
    }
    void recordPosition(int x, int y) {
        positionX = x;
        positionY = y;
    }

private:
    ContainerWindow* parentWindow;
    int sizeWidth;
    int sizeHeight;
    int positionX;
    int positionY;
};
