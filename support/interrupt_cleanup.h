// Temporary files that must not outlive an interrupted process: while a file is registered, a
// SIGINT, SIGTERM or SIGHUP removes it before the process ends as the signal says. Used by
// OutputSet while it writes. Several objects may live at once on different threads
// (torvane-batch --jobs writes several pictures' outputs at a time): a signal removes the files
// of all of them, once no held section of any of them is open. Windows builds do nothing here (a console Ctrl+C there ends the
// process from another thread, and the temporaries are hidden only by their names).
#pragma once

#include "support/string.h"

#include <vector>

class InterruptCleanup {
public:
    // Installs the handlers; the previous ones come back when the object goes.
    InterruptCleanup();
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // Removes the file should a signal come. At most a few dozen files at once.
    void add(const String& path);
    // Forgets every file (they have been renamed or removed).
    void clear();
    // Holds the signals off (creating and registering a file, a rename step that must finish)
    // and lets them through again; a signal that came meanwhile then takes effect, with the
    // files registered at that moment removed. Sections do not nest.
    void hold();
    void release();

private:
    std::vector<int> slots; // this object's places in the process's list of files
};
