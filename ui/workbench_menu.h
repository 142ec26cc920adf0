// The main window's menu bar: the commands of an evening's work around the match (pictures,
// outputs, settings, the batch command line) and their keys.
#pragma once

#include "platform/win32.h"

// Command ids, as WM_COMMAND carries them from the menu (and the keys that stand for them).
enum WorkbenchCommand : UINT {
    openPictureCommand = 40001,
    openRomCommand,
    saveOutputsCommand,
    saveOutputsAsCommand,
    exportForDosCommand,
    loadSettingsCommand,
    saveSettingsCommand,
    copyCommandLineCommand,
    matchAgainCommand,
    autoRematchCommand,
    quitCommand,
    // The view, which the window handles itself.
    showInputCommand,
    zoomCommand,
    aspectCommand,
};

// Which entries exist: those whose back end is not part of this build are left out.
struct WorkbenchMenuEntries {
    bool exportForDos = false;
    bool settings = false;
};

// A new menu bar with every entry (to be given to the window with SetMenu; it is destroyed with
// the window). Throws when the system cannot make it.
HMENU createWorkbenchMenu(const WorkbenchMenuEntries& entries);

// The command a typed character stands for (Ctrl+O is 15, Escape 27), or 0.
UINT commandForCharacter(int c);
// The command a function key stands for (F5: match again; F6, F7, F8: the view), or 0.
UINT commandForKey(int virtualKey);
