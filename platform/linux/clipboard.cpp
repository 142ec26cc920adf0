// KERNEL32's global memory (the clipboard's currency) and USER32's clipboard. Only text is
// exchanged with the display; other formats stay within the process.
#include "platform/linux/clipboard.h"

#include "platform/linux/window_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

namespace {

struct GlobalBlock {
    SIZE_T size = 0;
    int locks = 0;
    // The bytes follow.
};

// The blocks and the clipboard live as long as the process, as the system's do on Windows:
// never destroyed, so that what the clipboard still owns at exit stays reachable and is not
// freed behind the back of a static destructor that might still use it.
std::unordered_set<GlobalBlock*>& blocks() {
    static auto* all = new std::unordered_set<GlobalBlock*>;
    return *all;
}

GlobalBlock* blockOf(HGLOBAL memory) {
    auto* block = static_cast<GlobalBlock*>(memory);
    if (block == nullptr || blocks().count(block) == 0) {
        errno = EINVAL;
        return nullptr;
    }
    return block;
}

// The clipboard as this process knows it: opened by one window at a time, owning the blocks
// handed to it until it is emptied.
struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    std::map<UINT, HGLOBAL> data;
    bool textChanged = false;
    HGLOBAL fetched = nullptr; // the display's text, read by GetClipboardData
};

Clipboard& clipboard() {
    static auto* state = new Clipboard;
    return *state;
}

void release(HGLOBAL& memory) {
    if (memory != nullptr)
        GlobalFree(memory);
    memory = nullptr;
}

std::u16string textOf(HGLOBAL memory) {
    GlobalBlock* block = blockOf(memory);
    if (block == nullptr)
        return {};
    const auto* text = reinterpret_cast<const char16_t*>(block + 1);
    size_t count = block->size / sizeof(char16_t);
    size_t length = 0;
    while (length < count && text[length] != 0)
        ++length;
    return std::u16string(text, length);
}

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    void* memory = std::malloc(sizeof(GlobalBlock) + bytes);
    if (memory == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    auto* block = new (memory) GlobalBlock;
    block->size = bytes;
    if ((flags & GMEM_ZEROINIT) != 0)
        std::memset(static_cast<void*>(block + 1), 0, bytes);
    blocks().insert(block);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    GlobalBlock* block = blockOf(memory);
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    return block + 1;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    GlobalBlock* block = blockOf(memory);
    if (block == nullptr)
        return FALSE;
    if (block->locks > 0)
        --block->locks;
    // As on Windows: FALSE (with no error) once the block is no longer locked.
    errno = 0;
    return block->locks > 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
    GlobalBlock* block = blockOf(memory);
    return block == nullptr ? 0 : block->size;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    GlobalBlock* block = blockOf(memory);
    if (block == nullptr)
        return memory;
    blocks().erase(block);
    block->~GlobalBlock();
    std::free(block);
    return nullptr;
}

BOOL WINAPI OpenClipboard(HWND owner) {
    Clipboard& state = clipboard();
    if (state.open) {
        errno = EBUSY;
        return FALSE;
    }
    state.open = true;
    state.opener = owner;
    state.textChanged = false;
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    Clipboard& state = clipboard();
    if (!state.open) {
        errno = EACCES;
        return FALSE;
    }
    for (auto& entry : state.data)
        release(entry.second);
    state.data.clear();
    state.textChanged = true;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE memory) {
    Clipboard& state = clipboard();
    if (!state.open || blockOf(memory) == nullptr) {
        errno = state.open ? EINVAL : EACCES;
        return nullptr;
    }
    HGLOBAL& slot = state.data[format];
    if (slot != memory)
        release(slot);
    slot = memory;
    if (format == CF_UNICODETEXT)
        state.textChanged = true;
    return memory;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    Clipboard& state = clipboard();
    if (!state.open) {
        errno = EACCES;
        return nullptr;
    }
    auto found = state.data.find(format);
    if (found != state.data.end())
        return found->second;
    if (format != CF_UNICODETEXT)
        return nullptr;
    // Another program's text, read through the display; kept until the clipboard closes.
    Display* display = windowSystem().display();
    std::u16string text;
    if (display == nullptr || !display->clipboardText(text))
        return nullptr;
    release(state.fetched);
    state.fetched = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (state.fetched == nullptr)
        return nullptr;
    auto* bytes = static_cast<char16_t*>(GlobalLock(state.fetched));
    std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(state.fetched);
    return state.fetched;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    Clipboard& state = clipboard();
    if (state.data.count(format) != 0)
        return TRUE;
    if (format != CF_UNICODETEXT)
        return FALSE;
    Display* display = windowSystem().display();
    std::u16string text;
    return display != nullptr && display->clipboardText(text);
}

BOOL WINAPI CloseClipboard() {
    Clipboard& state = clipboard();
    if (!state.open) {
        errno = EACCES;
        return FALSE;
    }
    state.open = false;
    release(state.fetched);
    if (state.textChanged) {
        state.textChanged = false;
        auto found = state.data.find(CF_UNICODETEXT);
        if (Display* display = windowSystem().display())
            display->setClipboardText(found == state.data.end() ? std::u16string()
                                                                : textOf(found->second));
    }
    return TRUE;
}

void resetClipboard() {
    Clipboard& state = clipboard();
    for (auto& entry : state.data)
        release(entry.second);
    state = Clipboard();
}
