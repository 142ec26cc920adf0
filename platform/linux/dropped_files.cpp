// SHELL32's dropped files: the display hands over the names the user dropped on a window that
// accepts them, as WM_DROPFILES with an HDROP the receiver reads and finishes.
#include "platform/linux/dropped_files.h"

#include "platform/linux/window_system.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace {

struct Drop {
    std::vector<std::u16string> files;
};

std::unordered_set<Drop*>& drops() {
    static std::unordered_set<Drop*> all;
    return all;
}

Drop* dropOf(HDROP handle) {
    auto* drop = reinterpret_cast<Drop*>(handle);
    return drops().count(drop) != 0 ? drop : nullptr;
}

} // namespace

bool deliverDroppedFiles(NativeWindow* window, const std::vector<std::u16string>& files) {
    while (window != nullptr && (window->exStyle & WS_EX_ACCEPTFILES) == 0)
        window = window->isChild() ? window->parent : nullptr;
    if (window == nullptr || files.empty())
        return false;
    auto* drop = new Drop{files};
    drops().insert(drop);
    // Windows posts it; sending keeps the order with the input around it the same here.
    sendTo(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    return true;
}

void resetDroppedFiles() {
    for (Drop* drop : drops())
        delete drop;
    drops().clear();
}

void WINAPI DragAcceptFiles(HWND handle, BOOL accept) {
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return;
    DWORD before = window->exStyle;
    if (accept)
        window->exStyle |= WS_EX_ACCEPTFILES;
    else
        window->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
    if (before != window->exStyle)
        if (Display* display = windowSystem().display())
            display->acceptFilesChanged(*window);
}

UINT WINAPI DragQueryFileW(HDROP handle, UINT index, LPWSTR file, UINT size) {
    Drop* drop = dropOf(handle);
    if (drop == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size())
        return 0;
    const std::u16string& name = drop->files[index];
    if (file == nullptr)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    // Cut to the buffer, as Windows does; the count says how much was copied.
    UINT count = std::min<UINT>(static_cast<UINT>(name.size()), size - 1);
    std::copy(name.begin(), name.begin() + count, file);
    file[count] = 0;
    return count;
}

void WINAPI DragFinish(HDROP handle) {
    if (Drop* drop = dropOf(handle)) {
        drops().erase(drop);
        delete drop;
    }
}
