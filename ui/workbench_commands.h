// What the main window asks of the program around it: the menu's commands, dropped files and
// the character ROM. The program (app/) implements it; the window only reports.
#pragma once

#include "support/string.h"

#include <vector>

class WorkbenchCommands {
public:
    // A menu entry chosen, or the key that stands for it (WorkbenchCommand ids).
    virtual void command(unsigned int id) = 0;
    // Files dropped on the window, in the order the system gave them.
    virtual void filesDropped(const std::vector<String>& names) = 0;
    // Reads the character ROM if it has not been read yet. False when it cannot be read; the
    // status line then says so.
    virtual bool romAvailable() = 0;
    // The window started the match again from the current settings.
    virtual void matchRestarted() = 0;
    // The periodic look at the match's progress (a few times a second).
    virtual void tick() = 0;
    // A note for the user from the window (a typed value refused, say), for the status line.
    virtual void showNote(const String& text) = 0;

protected:
    ~WorkbenchCommands() = default;
};
