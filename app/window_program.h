// WindowProgram: the layer between ProgramBase and the concrete program. It owns the main
// window and runs the message loop that drives the whole interactive phase: the program's
// background work (idle) gets every moment in which no message is waiting, and the loop blocks
// in the system only when that work says nothing is left to do.
#pragma once

#include "app/program_base.h"
#include "platform/win32.h"
#include "support/exception.h"

template <class Window> class WindowProgram : public ProgramBase {
public:
    // The message loop: creates and shows the main window, then alternates idle work and
    // messages until the quit message arrives, whose code becomes the exit code.
    void run() override;
    // One bounded piece of background work between messages; true to be called again as soon
    // as the queue is empty, false to let the loop wait for the next message.
    virtual bool idle() { return false; }

protected:
    Window window;
};

template <class Window> void WindowProgram<Window>::run() {
    window.setParent(nullptr);
    window.setClass(&windowClass);
    window.create();
    ShowWindow(window.hWnd(), showCommand);

    MSG message{};
    for (;;) {
        if (idle()) {
            // Busy: serve everything that is waiting, then take the next step.
            bool quit = false;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    break;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (quit)
                break;
            continue;
        }
        // Nothing to do: sleep until the next message.
        BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == -1)
            throw lastErrorException();
        if (result == 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    exitCodeValue = static_cast<int>(message.wParam);
}
