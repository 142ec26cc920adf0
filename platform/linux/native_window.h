// The window object behind an HWND, with the state of the system control it may be.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <string>
#include <vector>

struct NativeWindow;
struct WindowClassRecord;

// A device context: the window it draws on and the rectangle drawing is clipped to (the update
// rectangle while painting, else the client area).
struct DeviceContext {
    NativeWindow* window = nullptr;
    bool painting = false;
    RECT clip{};
};

struct Font {
    LOGFONTW logFont{};
};

// The control class a window belongs to; decides the native widget and the built-in behaviour.
enum class ControlKind { plain, button, staticText, comboBox, trackbar, edit };

struct NativeWindow {
    HWND handle = nullptr;
    WindowClassRecord* windowClass = nullptr;
    ControlKind kind = ControlKind::plain;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    // Position relative to the parent's client area (child windows) or the screen; the size
    // is the client size: the platform draws no frame of its own.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    NativeWindow* parent = nullptr; // WS_CHILD windows
    NativeWindow* owner = nullptr;  // top-level windows created with a parent handle
    std::vector<NativeWindow*> children;
    std::vector<NativeWindow*> owned;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    uint64_t serial = 0; // creation order, for the order of paint messages
    bool destroying = false;
    bool defaultPosition = false; // top level placed by the display

    // What still has to be painted; empty when left == right or top == bottom.
    RECT update{};
    DeviceContext dc;
    HFONT font = nullptr;
    // Top level: the menu bar (SetMenu), shown above the client area.
    HMENU menu = nullptr;

    // What has been painted, 0x00RRGGBB, client width x height; made at the first paint.
    std::vector<uint32_t> pixels;
    int pixelsWidth = 0;
    int pixelsHeight = 0;

    // Button.
    int check = BST_UNCHECKED;
    bool pressed = false;
    // Combo box.
    std::vector<std::u16string> items;
    int selection = CB_ERR;
    // Trackbar.
    int rangeMinimum = 0;
    int rangeMaximum = 100;
    int position = 0;
    // Edit control: the selection, caret at its end (both 0 to the text's length).
    int selectionStart = 0;
    int selectionEnd = 0;

    // The display's own data (its widgets).
    void* native = nullptr;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
};

// Visible itself and all its parents.
bool shownOnScreen(const NativeWindow* window);
// The window's client origin in the client coordinates of its top-level window.
POINT offsetInTopLevel(const NativeWindow* window);
NativeWindow* topLevelOf(NativeWindow* window);
