// COMDLG32's file dialogs: the request is read into a FileDialogRequest, the display asks the
// user, and the answer goes back into the caller's buffer as Windows leaves it.
#include "platform/linux/window_system.h"

namespace {

DWORD lastDialogError = 0;

std::vector<std::pair<std::u16string, std::u16string>> filtersOf(LPCWSTR list) {
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    if (list == nullptr)
        return filters;
    while (*list != 0) {
        std::u16string name(list);
        list += name.size() + 1;
        // A name with no patterns ends the list: its zero is the list's last.
        if (*list == 0)
            break;
        std::u16string patterns(list);
        list += patterns.size() + 1;
        filters.emplace_back(std::move(name), std::move(patterns));
    }
    return filters;
}

// The name part and the extension's start (0 when there is none), as nFileOffset and
// nFileExtension give them.
void offsets(const std::u16string& path, WORD& nameOffset, WORD& extensionOffset) {
    size_t slash = path.find_last_of(u'/');
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of(u'.');
    nameOffset = static_cast<WORD>(name);
    extensionOffset = dot == std::u16string::npos || dot < name ? 0 : static_cast<WORD>(dot + 1);
}

BOOL fileDialog(LPOPENFILENAMEW request, bool save) {
    lastDialogError = 0;
    if (request == nullptr || request->lpstrFile == nullptr || request->nMaxFile == 0) {
        lastDialogError = 0x0002; // CDERR_INITIALIZATION
        return FALSE;
    }
    WindowSystem& system = windowSystem();
    Display* display = system.display();
    if (display == nullptr) {
        lastDialogError = 0x0002;
        return FALSE;
    }
    FileDialogRequest ask;
    ask.owner = system.find(request->hwndOwner);
    ask.save = save;
    ask.overwritePrompt = (request->Flags & OFN_OVERWRITEPROMPT) != 0;
    ask.title = wideText(request->lpstrTitle);
    ask.initialFolder = wideText(request->lpstrInitialDir);
    ask.initialName = wideText(request->lpstrFile);
    ask.filters = filtersOf(request->lpstrFilter);
    ask.filterIndex = request->nFilterIndex > 0 ? static_cast<int>(request->nFilterIndex) - 1 : 0;

    std::u16string chosen;
    if (!display->fileDialog(ask, chosen))
        return FALSE;
    // The default extension goes onto a name that has none.
    WORD nameOffset = 0, extensionOffset = 0;
    offsets(chosen, nameOffset, extensionOffset);
    if (extensionOffset == 0 && request->lpstrDefExt != nullptr && *request->lpstrDefExt != 0) {
        chosen += u'.';
        chosen += request->lpstrDefExt;
        offsets(chosen, nameOffset, extensionOffset);
    }
    if (chosen.size() + 1 > request->nMaxFile) {
        // Windows leaves the size needed in the first two bytes.
        lastDialogError = FNERR_BUFFERTOOSMALL;
        if (request->nMaxFile >= 1)
            request->lpstrFile[0] = static_cast<WCHAR>(chosen.size() + 1);
        return FALSE;
    }
    std::copy(chosen.begin(), chosen.end(), request->lpstrFile);
    request->lpstrFile[chosen.size()] = 0;
    request->nFileOffset = nameOffset;
    request->nFileExtension = extensionOffset;
    return TRUE;
}

} // namespace

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW request) {
    return fileDialog(request, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW request) {
    return fileDialog(request, true);
}

DWORD WINAPI CommDlgExtendedError() {
    return lastDialogError;
}
