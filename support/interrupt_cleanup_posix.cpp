// The signal side of InterruptCleanup on Linux. The handler may only make async-signal-safe
// calls: unlink, sigaction and raise, over names copied before the signal could come.
#ifndef _WIN32

#include "support/interrupt_cleanup.h"

#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr int capacity = 32;
constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

char* paths[capacity];
volatile std::sig_atomic_t pathCount = 0;
struct sigaction previous[std::size(signals)];

void removeAndEnd(int signal) {
    for (int i = 0; i < pathCount; ++i)
        unlink(paths[i]);
    pathCount = 0;
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        if (signals[i] == signal)
            sigaction(signal, &previous[i], nullptr);
    }
    // As the previous disposition says: the default ends the process with the signal's status.
    raise(signal);
}

sigset_t signalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

InterruptCleanup::InterruptCleanup() {
    struct sigaction action = {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        sigaction(signals[i], nullptr, &previous[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(signals[i], &action, nullptr);
    }
}

InterruptCleanup::~InterruptCleanup() {
    clear();
    for (std::size_t i = 0; i < std::size(signals); ++i)
        sigaction(signals[i], &previous[i], nullptr);
}

void InterruptCleanup::add(const String& path) {
    if (pathCount >= capacity)
        return;
    std::string name = path.toStdString();
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    paths[pathCount] = copy;
    // Counted only once the copy is complete, so the handler never sees half a name.
    pathCount = pathCount + 1;
}

void InterruptCleanup::clear() {
    sigset_t set = signalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    int count = pathCount;
    pathCount = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    for (int i = 0; i < count; ++i)
        delete[] paths[i];
}

void InterruptCleanup::hold() {
    sigset_t set = signalSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void InterruptCleanup::release() {
    sigset_t set = signalSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

#endif
