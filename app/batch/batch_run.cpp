#include "app/batch/batch_run.h"

#include "app/batch/progress_bar.h"
#include "support/exception.h"
#include "support/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// The reason of a failure as one line: the system's texts end in a line break of their own on
// Windows.
std::string oneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

void makeOutputDirectory(const String& folder) {
    std::string name = folder.toStdString();
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(std::u8string(name.begin(), name.end())), error);
    if (error)
        throw Exception(String("Creating folder " + name + " : " + error.message()));
}

} // namespace

BatchSummary runBatch(const BatchOptions& options, const std::vector<BatchPicture>& pictures,
                      BatchReport& report, ProgressBar& progress) {
    if (!options.outputDirectory.empty())
        makeOutputDirectory(options.outputDirectory);

    int total = static_cast<int>(pictures.size());
    int jobs = std::clamp(options.jobs, 1, std::max(total, 1));
    BatchOptions shared = options;
    // Each picture then has a pool of its own: one shared pool runs one job at a time, and the
    // pictures would wait for each other's steps.
    if (jobs > 1 && shared.threads == 0)
        shared.threads = std::max(1, WorkerPool::usableProcessors() / jobs);
    // A lone picture shows its rows on the bar; several show the pictures done.
    bool lone = total == 1;
    ProgressBar silent(nullptr, false);

    std::mutex lock; // the report, the bar and the summary
    BatchSummary summary;
    std::atomic<int> next{0};
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto ended = [&] {
        int done = summary.converted + summary.skipped + summary.failed;
        if (!lone)
            progress.show(done, total, elapsed());
    };

    auto work = [&] {
        for (int i = next++; i < total; i = next++) {
            const BatchPicture& picture = pictures[i];
            BatchOptions own = shared;
            own.input = picture.input;
            own.output = picture.base;
            if (own.skipExisting && outputsExist(picture, own)) {
                std::lock_guard<std::mutex> hold(lock);
                ++summary.skipped;
                progress.clear();
                report.skipped(picture);
                ended();
                continue;
            }
            std::string failure;
            try {
                BatchResult result = runBatchConversion(own, lone ? progress : silent);
                std::lock_guard<std::mutex> hold(lock);
                // A DOS program the card cannot show makes the picture fail, its outputs there.
                ++(result.dosRefusal.empty() ? summary.converted : summary.failed);
                progress.clear();
                report.converted(picture, own, result);
                ended();
                continue;
            } catch (const Exception& error) {
                failure = error.message().toStdString();
            } catch (const std::bad_alloc&) {
                failure = outOfMemoryException().message().toStdString();
            } catch (const std::exception& error) {
                failure = error.what();
            }
            std::lock_guard<std::mutex> hold(lock);
            ++summary.failed;
            if (lone)
                progress.finish();
            progress.clear();
            report.failed(picture, oneLine(failure));
            ended();
        }
    };

    if (!lone)
        progress.show(0, total, 0);
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: the ones there do the work
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (!lone)
        progress.finish();
    return summary;
}
