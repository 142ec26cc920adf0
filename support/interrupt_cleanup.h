// Temporary files that must not outlive an interrupted process: while a file is registered, a
// SIGINT, SIGTERM or SIGHUP removes it before the process ends as the signal says. Several
// objects may live at once on different threads (torvane-batch --jobs writes several pictures'
// outputs at a time): the signal removes the files of all of them, and waits while any of them
// holds it off. Used by
// OutputSet while it writes. Windows builds do nothing here (a console Ctrl+C there ends the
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
    // Holds the signals off (a rename step that must finish) and lets them through again;
    // a signal that came meanwhile then takes effect once no object holds it off.
    void hold();
    void release();

private:
    std::vector<int> slots; // this object's places in the process's list of files
};
