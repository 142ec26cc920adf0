// torvane-batch over a sequence of 200 frames: one picture at a time (each picture's search on
// every processor), against --jobs (several pictures at once, the processors shared out among
// them). Prints how many times faster each --jobs form is at the end of the run.
//
//   torvane_batch_bench [google benchmark options]
// The frames are 160x50 crops of a bundled photograph, moving across it as a pan would, so
// that a run takes seconds rather than minutes; each is matched at 320x50 samples in 1bpp.

#include "app/batch/batch_run.h"
#include "app/batch/progress_bar.h"
#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"
#include "support/worker_pool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int frameCount = 200;

class SilentReport : public BatchReport {
public:
    void converted(const BatchPicture&, const BatchOptions&, const BatchResult&) override {}
    void skipped(const BatchPicture&) override {}
    void failed(const BatchPicture& picture, const std::string& message) override {
        std::fprintf(stderr, "%s: %s\n", picture.input.toStdString().c_str(), message.c_str());
        ++failures;
    }
    int failures = 0;
};

// The folder of frames, made once for the whole run and removed at its end.
class Frames {
public:
    Frames() {
        std::random_device random;
        folder = fs::temp_directory_path() / ("torvane-batch-bench-" + std::to_string(random()));
        fs::create_directories(folder / "frames");
        PNGFileFormat<Vector3<Byte>> png;
        Bitmap<Vector3<Byte>> photograph = png.load(
            FileSystemObject(String(std::string(TORVANE_SAMPLES) + "/chelsea_320x200.png")));
        for (int i = 0; i < frameCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%03d.png", i);
            int left = i * (photograph.width() - 160) / frameCount;
            int top = (i * 3) % (photograph.height() - 50);
            png.save(photograph.subBitmap(left, top, 160, 50),
                     FileSystemObject(String((folder / "frames" / name).string())));
        }
    }
    ~Frames() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

const Frames& frames() {
    static Frames made;
    return made;
}

void convertFrames(benchmark::State& state) {
    int jobs = static_cast<int>(state.range(0));
    BatchOptions options;
    options.inputs = {String((frames().folder / "frames").string())};
    options.outputDirectory = String((frames().folder / ("out" + std::to_string(jobs))).string());
    options.settings.matcher.match = MatcherSettings::Match::on;
    options.jobs = jobs;
    std::vector<BatchPicture> pictures = listBatchPictures(options);
    ProgressBar silent(nullptr, false);
    for (auto _ : state) {
        SilentReport report;
        BatchSummary summary = runBatch(options, pictures, report, silent);
        if (summary.converted != frameCount || report.failures != 0)
            state.SkipWithError("a frame failed");
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frameCount) *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Keeps the times to print the speed-up of each --jobs over one at a time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Names read convertFrames/jobs:N/iterations:n/real_time.
            std::string name = run.benchmark_name();
            std::size_t at = name.find("/jobs:");
            if (at != std::string::npos)
                seconds[std::atoi(name.c_str() + at + 6)] = run.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        auto one = seconds.find(1);
        if (one == seconds.end())
            return;
        std::printf("\n%d frames: time one at a time / time with --jobs N (%d processors)\n",
                    frameCount, WorkerPool::usableProcessors());
        for (const auto& [jobs, time] : seconds) {
            if (jobs != 1 && time > 0)
                std::printf("  --jobs %-3d %6.2fx\n", jobs, one->second / time);
        }
    }

private:
    std::map<int, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    int processors = WorkerPool::usableProcessors();
    auto* benchmark = benchmark::RegisterBenchmark("convertFrames", convertFrames);
    benchmark->ArgName("jobs")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    for (int jobs : {1, 2, 4, processors})
        if (jobs == 1 || jobs <= processors)
            benchmark->Arg(jobs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    frames();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
