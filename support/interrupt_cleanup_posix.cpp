// The signal side of InterruptCleanup on Linux. The handler may only make async-signal-safe
// calls: unlink, sigaction and raise, over names copied before the signal could come, read
// through lock-free atomics.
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

// The files of every live object. The handler reads them without a lock, so each place is an
// atomic pointer, which is lock-free and so safe to read there.
std::atomic<char*> paths[capacity];
// Objects inside hold() and release(), on any thread; a signal that comes meanwhile waits.
std::atomic<int> holders{0};
volatile std::sig_atomic_t pending = 0;
struct sigaction previous[std::size(signals)];

// Handlers and places are installed and handed out under this lock, never in the handler.
std::mutex& registry() {
    static std::mutex lock;
    return lock;
}
int liveObjects = 0;

void removeAndEnd(int signal) {
    for (std::atomic<char*>& path : paths) {
        char* name = path.load();
        if (name != nullptr)
            unlink(name);
    }
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        if (signals[i] == signal)
            sigaction(signal, &previous[i], nullptr);
    }
    // As the previous disposition says: the default ends the process with the signal's status.
    raise(signal);
}

void onSignal(int signal) {
    // Another thread is renaming a finished set into place: the last one to let go ends it.
    if (holders.load() > 0) {
        pending = signal;
        return;
    }
    removeAndEnd(signal);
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
    std::lock_guard<std::mutex> hold(registry());
    if (liveObjects++ > 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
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
    std::lock_guard<std::mutex> hold(registry());
    if (--liveObjects > 0)
        return;
    for (std::size_t i = 0; i < std::size(signals); ++i)
        sigaction(signals[i], &previous[i], nullptr);
}

void InterruptCleanup::add(const String& path) {
    std::string name = path.toStdString();
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    std::lock_guard<std::mutex> hold(registry());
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
    // Held, so that no handler is reading a name while it is freed.
    hold();
    for (int i : slots)
        delete[] paths[i].exchange(nullptr);
    slots.clear();
    release();
}

void InterruptCleanup::hold() {
    sigset_t set = signalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ++holders;
}

void InterruptCleanup::release() {
    --holders;
    sigset_t set = signalSet();
    // A signal blocked on this thread comes now, and finds the files to remove.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    int signal = pending;
    if (signal != 0 && holders.load() == 0)
        removeAndEnd(signal);
}

#endif
