// The signal side of InterruptCleanup, in a child process that the test signals: files of
// objects on several threads are removed, and a held section finishes before the end.
#ifndef _WIN32

#include "support/interrupt_cleanup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class InterruptCleanupTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::temp_directory_path() / ("interrupt-cleanup-" + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string file(const char* name) const { return (folder / name).string(); }

    // Runs body in a child process, sends SIGTERM once the child says it is ready (one byte on
    // the pipe it is given), and returns the child's wait status.
    template <class Body> int signalled(Body body) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            body(ready[1]);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    fs::path folder;
};

void touch(const std::string& name) {
    std::ofstream(name) << "temporary";
}

TEST_F(InterruptCleanupTest, FilesOfEveryThreadGoWithTheSignal) {
    std::string a = file("a.tmp"), b = file("b.tmp"), kept = file("kept");
    touch(kept);
    int status = signalled([&](int ready) {
        std::thread other([&] {
            InterruptCleanup cleanup;
            touch(b);
            cleanup.add(String(b));
            pause();
        });
        InterruptCleanup cleanup;
        touch(a);
        cleanup.add(String(a));
        // The other thread's file is registered once it exists.
        while (!fs::exists(b))
            std::this_thread::yield();
        usleep(20000);
        char byte = 1;
        (void)!write(ready, &byte, 1);
        pause();
        other.join();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(InterruptCleanupTest, AHeldSectionOnAnotherThreadFinishesFirst) {
    std::string temporary = file("set.tmp"), renamed = file("renamed");
    int status = signalled([&](int ready) {
        std::thread writer([&] {
            InterruptCleanup cleanup;
            touch(temporary);
            cleanup.add(String(temporary));
            cleanup.hold();
            char byte = 1;
            (void)!write(ready, &byte, 1);
            // The signal comes meanwhile, on another thread: this section still ends.
            usleep(200000);
            touch(renamed);
            cleanup.release();
            pause();
        });
        writer.join();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(temporary));
}

} // namespace

#endif
