/*
 * Posts WM_QUIT when the leaving child, still linked, is the only one.
 */
#include "toolkit/root_window.h"

void RootWindow::childRemoved(WindowTemplate* child) {
    if (nextChild(child) == nullptr && firstChild() == child)
        PostQuitMessage(0);
    ContainerWindow::childRemoved(child);
}
