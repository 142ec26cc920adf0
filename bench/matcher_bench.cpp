// Full 640x200 matches of a sample picture, in the plain form of the
// candidate search and in the fast one (on one thread and on all), and a
// whole 1bpp conversion, with the fast forms' speed-ups over the plain one
// printed at the end of the run.
//
//   torvane_bench [--benchmark_filter=...] [google benchmark options]
// TORVANE_BENCH_SAMPLE names another picture in the samples folder.

#include "app/batch/batch_conversion.h"
#include "app/batch/progress_bar.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"
#include "support/worker_pool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

// Times single matches and whole conversions through Google Benchmark and compares the forms of
// the search with one another. main registers every scenario in each of its forms, the library
// then calls fullMatch or wholeConversion for each, and RatioReporter files the measured times by
// scenario and form for printRatios to divide once all runs are over. The registered name
// "scenario/form" is the only link between the registering functions and the reporter, so both
// sides must agree on it. QuietObserver gives the matcher its pattern set and ignores updates, so
// that no drawing enters the times.
class QuietObserver : public MatchObserver {
public:
    PatternSet& patternSet() override { return patterns; }
    void update() override {}
    PatternSet patterns;
};

// The sample doubled to 640 samples a scanline, as the driver does.
const Bitmap<Vector3<Byte>>& samplePicture() {
    // The static's initialiser runs once, on the first call, so loading and doubling happen a
    // single time and the environment variable is not read again for later benchmarks.
    static Bitmap<Vector3<Byte>> picture = [] {
        const char* name = std::getenv("TORVANE_BENCH_SAMPLE");
        String path =
            String(TORVANE_SAMPLES) + "/" + (name != nullptr ? name : "chelsea_320x200.png");
        Bitmap<Vector3<Byte>> loaded = PNGFileFormat<Vector3<Byte>>().load(FileSystemObject(path));
        Bitmap<Vector3<Byte>> doubled(loaded.width() * 2, loaded.height());
        for (int y = 0; y < loaded.height(); ++y) {
            for (int x = 0; x < loaded.width(); ++x) {
                // Each source pixel fills two neighbouring samples: in a row of 320, pixel 319
                // goes to samples 638 and 639.
                doubled.row(y)[2 * x] = loaded.row(y)[x];
                doubled.row(y)[2 * x + 1] = loaded.row(y)[x];
            }
        }
        return doubled;
    }();
    return picture;
}

struct Scenario {
    MatcherSettings::Mode mode;
    int background;
    int characterHeight;
};

// The plain search on one thread, the fast one on one thread, on eight threads, and on every
// processor.
enum class Form { plain, fastOneThread, fastEightThreads, fast };

// Everything up to the loop is set-up and stays outside the measured time; an iteration covers
// only initialise and the steps of one complete match.
void fullMatch(benchmark::State& state, Scenario scenario, Form form) {
    // The matcher is handed the addresses of the table, the decoder and the observer, so they are
    // declared before it and destroyed after it.
    CompositeTable table;
    table.build();
    NTSCDecoder decoder;
    Byte burst[4];
    // The decoder is calibrated from the burst of the finished table, so build has to come first.
    table.burst(burst);
    decoder.calculateBurst(burst);
    QuietObserver observer;
    auto matcher = std::make_unique<CGAMatcher>();
    matcher->setTelevision(&table, &decoder);
    matcher->setObserver(&observer);
    matcher->setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
    MatcherSettings settings;
    settings.mode = scenario.mode;
    settings.background = scenario.background;
    settings.characterHeight = scenario.characterHeight;
    settings.match = MatcherSettings::Match::on;
    matcher->setSettings(settings);
    matcher->searchForm =
        form == Form::plain ? CGAMatcher::SearchForm::plain : CGAMatcher::SearchForm::fast;
    // Declared outside the condition because the matcher receives only a pointer: a pool local to
    // the if would be gone before the first step. The plain and fast forms leave the matcher's
    // pool as it was constructed.
    std::optional<WorkerPool> pool;
    if (form == Form::fastOneThread || form == Form::fastEightThreads)
        matcher->pool = &pool.emplace(form == Form::fastOneThread ? 1 : 8);
    matcher->setInput(samplePicture());
    long steps = 0;
    for (auto _ : state) {
        matcher->initialise();
        while (matcher->step())
            ++steps;
        // The call of step that returns false did work too but is not counted inside the loop;
        // nine true results and the final false make ten steps.
        ++steps;
    }
    // An average for one match: 3000 steps over 3 iterations show as 1000.
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["fallbacks"] = static_cast<double>(matcher->searchFallbacks());
}

void registerScenario(const char* name, Scenario scenario) {
    for (auto [form, formName] :
         {std::pair{Form::plain, "plain"}, std::pair{Form::fastOneThread, "fast1"},
          std::pair{Form::fastEightThreads, "fast8"}, std::pair{Form::fast, "fast"}}) {
        // ReportRuns splits at the slashes, so a scenario name must not contain one itself.
        std::string full = std::string(name) + "/" + formName;
        benchmark::RegisterBenchmark(full.c_str(), fullMatch, scenario, form)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(form == Form::plain ? 1 : 3);
    }
}

// A whole conversion as torvane-batch runs it, from the PNG file to the five outputs and the
// quality figure, with its threads started afresh: in the plain forms on one thread, and in the
// fast forms on every usable processor.
void wholeConversion(benchmark::State& state, Form form) {
    const char* name = std::getenv("TORVANE_BENCH_SAMPLE");
    // The random suffix keeps two runs at the same time from writing into one folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("torvane-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    BatchOptions options;
    options.input =
        String(TORVANE_SAMPLES) + "/" + (name != nullptr ? name : "chelsea_320x200.png");
    options.output = String((folder / "bench").string());
    options.quiet = true;
    options.plainForms = form == Form::plain;
    options.threads = form == Form::fastOneThread ? 1 : WorkerPool::usableProcessors();
    ProgressBar progress(stderr, false);
    // Each iteration writes to the same output base, and the folder is removed only after the
    // loop, so the deletion is not timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(runBatchConversion(options, progress));
    std::filesystem::remove_all(folder);
}

// There is no eight-thread form here, so the fast8 column of these rows shows a dash.
void registerWholeConversion(const char* name) {
    for (auto [form, formName] :
         {std::pair{Form::plain, "plain"}, std::pair{Form::fastOneThread, "fast1"},
          std::pair{Form::fast, "fast"}}) {
        std::string full = std::string(name) + "/" + formName;
        benchmark::RegisterBenchmark(full.c_str(), wholeConversion, form)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
}

// Keeps the times of the run to print the fast form's speed-up.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual console table; this override only adds the
        // bookkeeping.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Names read scenario/form/iterations:n/real_time.
            std::string name = run.benchmark_name();
            // From "match_text40_height8/fast1/iterations:3/real_time" this takes the scenario
            // "match_text40_height8" and the form "fast1". A later run with the same pair replaces
            // the earlier time.
            std::size_t first = name.find('/');
            std::size_t second = name.find('/', first + 1);
            if (first != std::string::npos && second != std::string::npos)
                seconds[name.substr(0, first)][name.substr(first + 1, second - first - 1)] =
                    run.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        for (const auto& [scenario, forms] : seconds) {
            auto batch = forms.find("batch");
            auto window = forms.find("window");
            if (batch != forms.end() && window != forms.end() && batch->second > 0)
                std::printf("\n%s: window time / batch time %.2fx\n", scenario.c_str(),
                            window->second / batch->second);
        }
        std::printf("\nplain time / fast time (fast1, fast8: the fast form on one thread, on eight"
                    " threads; last column: fast1 time / fast8 time):\n");
        std::printf("  %-40s %9s %9s %9s %9s\n", "", "fast1", "fast8", "fast", "8 vs 1");
        for (const auto& [scenario, forms] : seconds) {
            // A run of the fast forms alone (--benchmark_filter) still shows 8 against 1.
            auto plain = forms.find("plain");
            // With neither plain nor fast1 there is no numerator for any column, so the row is
            // left out.
            if (plain == forms.end() && forms.find("fast1") == forms.end())
                continue;
            std::printf("  %-40s", scenario.c_str());
            for (const char* form : {"fast1", "fast8", "fast"}) {
                auto fast = forms.find(form);
                // With plain at 1200 ms and fast1 at 300 ms the cell reads 4.0x. A missing time,
                // or a zero divisor, gives a dash of the same width, which keeps the columns
                // aligned.
                if (plain != forms.end() && fast != forms.end() && fast->second > 0)
                    std::printf(" %8.1fx", plain->second / fast->second);
                else
                    std::printf(" %9s", "-");
            }
            auto one = forms.find("fast1");
            auto eight = forms.find("fast8");
            if (one != forms.end() && eight != forms.end() && eight->second > 0)
                std::printf(" %8.1fx", one->second / eight->second);
            std::printf("\n");
        }
    }

private:
    // Scenario, then form, to the real time of one iteration, so forms run once and three times
    // compare directly. Both registering functions choose milliseconds, and the unit cancels in
    // the ratios.
    std::map<std::string, std::map<std::string, double>> seconds;
};

} // namespace

int main(int argc, char** argv) {
    registerWholeConversion("conversion_1bpp");
    registerScenario("match_2bpp_auto_background", {MatcherSettings::Mode::graphics2bpp, 16, 1});
    registerScenario("match_text40_height8", {MatcherSettings::Mode::text40, 15, 8});
    registerScenario("match_text80_height8", {MatcherSettings::Mode::text80, 15, 8});
    registerScenario("match_text40_height2", {MatcherSettings::Mode::text40, 15, 2});
    registerScenario("match_auto_mode_height1", {MatcherSettings::Mode::automatic, 15, 1});
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv; whatever remains is reported here and
    // ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
