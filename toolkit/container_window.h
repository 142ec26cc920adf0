// ContainerWindow: a window with children. It keeps the list of children (not owned: they are
// members of the classes that contain them), which child has the keyboard focus and which one
// holds the mouse capture, and routes keys, characters and mouse events to them.
#pragma once

#include "toolkit/window_template.h"

class ContainerWindow : public WindowTemplate {
public:
    ContainerWindow();
    ~ContainerWindow() override;

    // Keys and characters go to the focus child.
    void character(int c) override;
    bool key(int key, bool up) override;
    // Routes the event to the capture child, else to the first child under the position. A
    // newly pressed button gives that child the focus; a child that asks for the capture
    // gets it (and this window then asks its own parent or the system for it).
    bool mouse(int x, int y, int buttons) override;
    void releaseCapture() override;

    // Called before child leaves the list: moves the focus on if child had it.
    virtual void childRemoved(WindowTemplate* child);

    // Appends child at the end of the list; the first child added gets the focus.
    void addChild(WindowTemplate* child);

    // The children in list order: for (auto c = firstChild(); c; c = nextChild(c)).
    WindowTemplate* firstChild() const { return itemOf(children.next()); }
    WindowTemplate* nextChild(const WindowTemplate* child) const { return itemOf(child->next()); }
    WindowTemplate* focusChild() const { return focus; }
    WindowTemplate* captureChild() const { return capture; }

protected:
    // The head of the child list.
    LinkedListMember<WindowTemplate> children;

private:
    WindowTemplate* itemOf(LinkedListMember<WindowTemplate>* link) const {
        return link == &children ? nullptr : link->item();
    }

    WindowTemplate* focus;
    WindowTemplate* capture;
    int lastButtons;
};
