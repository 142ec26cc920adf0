// The signal side of InterruptCleanup on Linux. The handler may only make async-signal-safe
// calls (unlink, sigaction, raise) over names copied before the signal could come.
//
// The process has other threads (the search's workers), and a signal for the process may land
// on any of them, so blocking signals in the writing thread holds nothing off. Instead the
// handler first records the signal, then looks whether the writing thread is in a held
// section (creating and registering a file, the renames): if so it leaves the work to that
// thread, which finds the record when the section ends. The writing thread looks for the record
// both when a section starts and when it ends, so a file is either registered before the
// handler reads the names or never made.
#ifndef _WIN32

#include "support/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int capacity = 32;
constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

char* paths[capacity];
std::atomic<int> pathCount{0};
std::atomic<int> arrived{0}; // the signal that came, 0 for none
std::atomic<bool> held{false};
struct sigaction previous[std::size(signals)];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler needs lock-free atomics");

[[noreturn]] void removeAndEnd(int signal) {
    int count = pathCount.load();
    for (int i = 0; i < count; ++i)
        unlink(paths[i]);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        if (signals[i] == signal)
            sigaction(signal, &previous[i], nullptr);
    }
    // As the previous disposition says: the default ends the process with the signal's status.
    // Inside the handler the signal is blocked until it returns: let it through first.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // A previous handler that returned: end as the signal would have.
    _exit(128 + signal);
}

void handler(int signal) {
    arrived.store(signal);
    if (held.load())
        return;
    removeAndEnd(signal);
}

} // namespace

InterruptCleanup::InterruptCleanup() {
    struct sigaction action = {};
    action.sa_handler = handler;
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
    if (pathCount.load() >= capacity)
        return;
    std::string name = path.toStdString();
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    paths[pathCount.load()] = copy;
    // Counted only once the copy is complete, so the handler never sees half a name.
    pathCount.store(pathCount.load() + 1);
}

void InterruptCleanup::clear() {
    hold();
    int count = pathCount.exchange(0);
    for (int i = 0; i < count; ++i)
        delete[] paths[i];
    release();
}

void InterruptCleanup::hold() {
    held.store(true);
    // A signal whose handler saw no held section is removing the files and ending the process
    // now; one that saw it has left the work here. Either way nothing more may be made.
    if (int signal = arrived.load())
        removeAndEnd(signal);
}

void InterruptCleanup::release() {
    held.store(false);
    if (int signal = arrived.load())
        removeAndEnd(signal);
}

#endif
