// WindowsWindow: a window bound one to one to a native window. It creates the native window
// (and those of its children), sub-classes it with the toolkit's one window procedure, keeps
// the recorded size and position in step with it and turns its messages into the virtual
// operations of the tree.
//
// Life cycle: constructed (no native window) -> setClass -> laid out (setSize, setPosition) ->
// create -> native window destroyed (WM_NCDESTROY: unbound and detached from the tree) ->
// object destroyed. Destroying the object destroys a native window that still exists.
#pragma once

#include "platform/win32.h"
#include "support/string.h"
#include "toolkit/container_window.h"
#include "toolkit/window_class.h"

class WindowsWindow : public ContainerWindow {
public:
    WindowsWindow();
    ~WindowsWindow() override;

    // Creates the native window anew (a native window that exists is destroyed first), binds
    // it to this object, records its client size and creates the children in list order.
    void create() override;
    void invalidateRectangle(int x, int y, int width, int height) override;

    // Gives this window and every child that is a WindowsWindow the class record, with the
    // program's own class, the default text and an overlapped style. Controls override it
    // to put their system class and style in place after calling this.
    virtual void setClass(WindowClass* windowClass);
    // Records the client size (WM_SIZE, creation, setSize before creation).
    virtual void sizeSet(int width, int height);
    // Records the position (creation, setPosition before creation).
    virtual void positionSet(int x, int y);
    // The messages the window procedure does not handle itself; the default passes on what
    // it does not use to the window's previous procedure.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The title or caption; shown at once when the native window exists.
    void setText(const String& text);
    const String& text() const { return windowText; }
    // The client-area size; before creation only recorded.
    void setSize(int width, int height);
    // The position in the parent's client area; before creation only recorded.
    void setPosition(int x, int y);
    // Takes the children out of the list, then this window out of its parent's, telling the
    // parent each time (a root window posts the quit message when its last child goes).
    void detach();

    HWND hWnd() const { return handle; }
    HDC deviceContext() const { return dc; }
    WindowClass* windowClass() const { return classRecord; }
    DWORD style() const { return windowStyle; }

    // The one window procedure of every native window the toolkit creates. No exception ever
    // leaves it: a failure posts the quit message and waits in pendingException.
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    // The object bound to a native window the toolkit made, or null (also for windows that
    // are not the toolkit's).
    static WindowsWindow* boundObject(HWND window);

protected:
    void setStyle(DWORD style) { windowStyle = style; }
    void setExtendedStyle(DWORD style) { extendedStyle = style; }
    void setClassName(LPCWSTR name) { className = name; }
    // The default processing of a message: the previous window procedure, or DefWindowProcW.
    LRESULT callPrevious(UINT message, WPARAM wParam, LPARAM lParam);
    // The size of text on this window's device context (on Linux in the font the control
    // draws with). Throws on failure.
    SIZE textExtent(const String& text);

private:
    friend class WindowProcedure;

    // Destroys the native windows of this window and of every descendant that has one,
    // unbinding each first, so that the tree stays as it is.
    void destroyNativeWindows();

    HWND handle;
    HDC dc;
    String windowText;
    DWORD windowStyle;
    bool resizing;
    WindowClass* classRecord;
    DWORD extendedStyle;
    LPCWSTR className;
    HMENU menu;
    WNDPROC previousWindowProcedure;
};
