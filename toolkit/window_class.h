// WindowClass: the program's one registered window class and the message font that every
// native window is given. One record per program; every window keeps a pointer to it.
#pragma once

#include "platform/win32.h"
#include "support/reference_counted.h"

class WindowClass : public Uncopyable {
public:
    WindowClass();
    // Unregisters the class (a failure is ignored: at the end there is nobody left to tell)
    // and deletes the font.
    ~WindowClass();

    // The system's message font (the one dialogs use). Throws on failure.
    void createMessageFont();
    // Registers "Tessel Window" for module. Throws on failure.
    void registerClass(HINSTANCE module);

    HINSTANCE module() const { return moduleHandle; }
    ATOM atom() const { return classAtom; }
    HFONT font() const { return messageFont; }

private:
    HINSTANCE moduleHandle;
    ATOM classAtom;
    HFONT messageFont;
};
