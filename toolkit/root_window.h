// RootWindow: the top-level window of the program. When its last child leaves the tree (the
// native windows were destroyed, or the children were detached) it posts the quit message that
// ends the message loop.
//
// A top-level window owns its children as members, lists them in setClass and lays them out
// once they exist:
//
//     class MainWindow : public RootWindow {
//     public:
//         void setClass(WindowClass* windowClass) override {
//             addChild(&picture);                 // creation (and stacking) order
//             addChild(&button);
//             RootWindow::setClass(windowClass);  // passes the record on to the children
//         }
//         void create() override {
//             setText(String("Title"));
//             RootWindow::create();               // native windows, children in list order
//             picture.setPosition(20, 20);        // now that the children know their sizes
//             setSize(picture.width() + 40, picture.height() + 40);
//         }
//     private:
//         Picture picture;                        // a BitmapWindow
//         SomeToggle button;                      // a ToggleButton with create and clicked
//     };
//
//     WindowClass windowClass;                    // outlives every window
//     windowClass.createMessageFont();
//     windowClass.registerClass(GetModuleHandleW(nullptr));
//     MainWindow window;
//     window.setClass(&windowClass);
//     window.create();
//     ShowWindow(window.hWnd(), SW_SHOWNORMAL);
//     ... GetMessageW / DispatchMessageW until WM_QUIT ...
//     if (exceptionPending)
//         throw pendingException;                 // a handler failed: report it now
#pragma once

#include "toolkit/windows_window.h"

class RootWindow : public WindowsWindow {
public:
    void childRemoved(WindowTemplate* child) override;
};
