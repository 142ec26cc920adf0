// The signal side of InterruptCleanup on Linux. The handler may only make async-signal-safe
// calls (unlink, sigaction, raise) over names copied before the signal could come.
//
// The process has other threads (the search's workers), and a signal for the process may land
// on any of them, so blocking signals in the writing thread holds nothing off. Instead the
// handler first records the signal, then looks whether the writing thread is in a held
// section (creating and registering a file, the renames): if so it leaves the work to that
// thread, which finds the record when the section ends. The writing thread looks for the record
// both when a section starts and when it ends, so a file is either registered before the
// handler reads the names or never made. Several writing threads may hold sections at once
// (torvane-batch --jobs): the last one to leave its section ends the process, and the others
// stop where they are until it has.
#ifndef _WIN32

#include "support/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int capacity = 256;
constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

// The files of every live object, each place an atomic pointer the handler can read.
std::atomic<char*> paths[capacity];
std::atomic<int> arrived{0}; // the signal that came, 0 for none
std::atomic<int> holders{0}; // held sections open, on any thread
struct sigaction previous[std::size(signals)];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<char*>::is_always_lock_free,
              "the handler needs lock-free atomics");

// Handlers and places are installed and handed out under this lock, never in the handler.
std::mutex& registry() {
    static std::mutex lock;
    return lock;
}
int liveObjects = 0;

[[noreturn]] void removeAndEnd(int signal) {
    for (std::atomic<char*>& path : paths) {
        if (char* name = path.load())
            unlink(name);
    }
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
    if (holders.load() > 0)
        return;
    removeAndEnd(signal);
}

// Another thread's held section is open and will end the process when it closes: make nothing
// more meanwhile.
[[noreturn]] void awaitTheEnd() {
    for (;;)
        pause();
}

} // namespace

InterruptCleanup::InterruptCleanup() {
    std::lock_guard<std::mutex> lock(registry());
    if (liveObjects++ > 0)
        return;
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
    std::lock_guard<std::mutex> lock(registry());
    if (--liveObjects > 0)
        return;
    for (std::size_t i = 0; i < std::size(signals); ++i)
        sigaction(signals[i], &previous[i], nullptr);
}

void InterruptCleanup::add(const String& path) {
    std::string name = path.toStdString();
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    std::lock_guard<std::mutex> lock(registry());
    for (int i = 0; i < capacity; ++i) {
        if (paths[i].load() == nullptr) {
            // Stored only once the copy is complete, so the handler never sees half a name.
            paths[i].store(copy);
            slots.push_back(i);
            return;
        }
    }
    delete[] copy;
}

void InterruptCleanup::clear() {
    hold();
    for (int i : slots)
        delete[] paths[i].exchange(nullptr);
    slots.clear();
    release();
}

void InterruptCleanup::hold() {
    ++holders;
    // A signal whose handler saw no held section is removing the files and ending the process
    // now; one that saw one has left the work to the section's thread. Either way nothing more
    // may be made.
    if (int signal = arrived.load()) {
        if (--holders == 0)
            removeAndEnd(signal);
        awaitTheEnd();
    }
}

void InterruptCleanup::release() {
    if (--holders > 0)
        return;
    if (int signal = arrived.load())
        removeAndEnd(signal);
}

#endif
